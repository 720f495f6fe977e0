// Archives read in memory: the zip a BBS guide is published in, the
// FidoNet nodelist's NODELIST.Znn and its kin (zip, 7-Zip, RAR, LHA). The
// one module that sees libarchive's types; nothing is written to disk.
// A member is read whole into memory, never more of it than its cap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// One member as the archive's headers describe it.
struct ArchiveMember {
    std::string name;  ///< its path in the archive (UTF-8 where the archive says how)
    enum Kind { kFile, kFolder, kLink, kOther } kind = kFile;
    bool encrypted = false;
    std::optional<uint64_t> size;  ///< the size its header claims, when it gives one
};

/// Whether `bytes` start as an archive this module reads does.
bool archive_file_recognised(std::string_view bytes);

/// The members of the archive `bytes`, in the archive's order. Returns ""
/// or why it cannot be read (damaged, cut short), `members` then holding
/// those read before.
std::string archive_file_list(std::string_view bytes, std::vector<ArchiveMember>& members);

/// Reads the first member called `name` into `out`. Refused, with nothing
/// allocated for it, when it is no regular file (a link, a folder), when
/// it is encrypted, or when its header claims more than `cap` bytes; and
/// when it turns out longer than `cap`. Returns "" or why, `out` empty then.
std::string archive_file_read(std::string_view bytes, const std::string& name, size_t cap,
                              std::string& out);
