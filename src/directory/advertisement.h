// The advertisement made for a board that brings none of its own: a
// framed card in the colours of the bundled ones, from whatever is known
// of the board, with every field it shows in a SAUCE record after it so
// that the tools can read them back: one comment line "Key=Value" per
// field, a long value going on in "+=" lines (base/sauce.h), the
// description last. The card is drawn from the values as the record holds
// them, so a card made again from what the tools read back is the same
// byte for byte.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/sauce.h"

/// The fields a card shows, by lower-case name, in the order it shows them.
const std::vector<std::string>& advertisement_fields();

/// The fields the SAUCE comment lines carry, as pairs of the field's name
/// and the comment's key, in the record's order: address/Address,
/// port/Port, type/ConnectionType, phone/Telephone, sysop/Sysop,
/// location/Location, fidonet/FidoNet (Z:N/F), software/Software,
/// hours/Hours, website/Website, comment/Description.
const std::vector<std::pair<std::string, std::string>>& advertisement_contact_keys();

/// Today as a SAUCE date, "CCYYMMDD" (UTC).
std::string advertisement_today();

/// The advertisement's bytes (CP437 with ANSI colour escapes, CRLF line
/// ends): `name` (CP437) framed at the top, then the fields of `fields`
/// that advertisement_fields names, in that order, each over as many rows
/// as it needs, broken between words (only a word longer than a row is
/// cut); then the SAUCE record: title `name`, group kSauceOurGroup, the
/// comment lines of the fields given, dated `date`. Field values are
/// UTF-8; characters without a CP437 form show as '?', control codes as
/// blanks, blanks at either end are dropped, and what the comment block
/// cannot hold (255 lines in all) is left out.
std::string advertisement_make(const std::string& name,
                               const std::map<std::string, std::string>& fields,
                               const std::string& date = advertisement_today());

/// What an advertisement's SAUCE record says.
struct AdvertisementInfo {
    bool has_sauce = false;
    bool ours = false;  ///< made by advertisement_make: group kSauceOurGroup
    Sauce sauce;        ///< CP437 strings
    /// The contact fields its comment lines carry, by field name, UTF-8.
    std::map<std::string, std::string> contact;
};

/// Reads the SAUCE record at the end of an advertisement's bytes.
AdvertisementInfo advertisement_info(std::string_view bytes);

/// advertisement_info of the file at `path` (through the data-file guard);
/// an info without SAUCE when it cannot be read.
AdvertisementInfo advertisement_info_of(const std::string& path);

/// The contact fields the SAUCE record of advertisement_make(name, fields)
/// carries, as advertisement_info reads them back: what a made
/// advertisement's contact data is compared with.
std::map<std::string, std::string> advertisement_contact(
    const std::map<std::string, std::string>& fields);
