// The bytes of a zip file, built by hand from its layout (local headers,
// then the central directory, then its end record), so that tests can
// hand the archive reader what real tools make and what they never would:
// a member that claims a gigabyte, an encrypted one, a link, a file cut
// short.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ZipMember {
    std::string name;
    std::string bytes;
    bool deflate = true;     ///< compressed (raw deflate), else stored
    bool encrypted = false;  ///< flagged as encrypted (the bytes are left as they are)
    bool link = false;       ///< a symbolic link to `bytes`, as a Unix zip marks one
    /// The uncompressed size the headers claim, when not the real one.
    std::optional<uint32_t> claimed_size = std::nullopt;
};

/// A zip holding `members` in order.
std::string zip_image(const std::vector<ZipMember>& members);
