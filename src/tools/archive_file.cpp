/*
 * Lists the members of a zip, 7-Zip, RAR or LHA archive held in memory, or unpacks one of them,
 * using libarchive. Both jobs open a fresh reader on the bytes, walk the headers from the start
 * and turn each into an ArchiveMember, so a name taken from the listing finds the same member when
 * read. Failures come back as text, and an empty string means success.
 */
#include "tools/archive_file.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace {

// How much of a member is read at a time.
constexpr size_t kChunk = 64 * 1024;

struct ReaderFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
using Reader = std::unique_ptr<archive, ReaderFree>;

// A reader of the formats lists come in, on `bytes` in memory.
Reader open_reader(std::string_view bytes, std::string& why) {
    Reader a(archive_read_new());
    if (!a) {
        why = "out of memory";
        return a;
    }
    archive_read_support_format_zip(a.get());
    archive_read_support_format_7zip(a.get());
    archive_read_support_format_rar(a.get());
    archive_read_support_format_rar5(a.get());
    archive_read_support_format_lha(a.get());
    // The reader works on the caller's bytes without copying them, so they must outlive it.
    if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
        const char* said = archive_error_string(a.get());
        why =
            std::string("not an archive that can be read") + (said ? std::string(": ") + said : "");
        // The error text belongs to the handle, so it is copied into `why` before this frees it;
        // callers see the null reader as failure.
        a.reset();
    }
    return a;
}

std::string damaged(archive* a) {
    const char* said = archive_error_string(a);
    return std::string("the archive is damaged or cut short") +
           (said ? std::string(" (") + said + ")" : "");
}

ArchiveMember member_of(archive_entry* e) {
    ArchiveMember m;
    const char* name = archive_entry_pathname_utf8(e);
    if (!name) name = archive_entry_pathname(e);
    m.name = name ? name : "?";
    const auto type = archive_entry_filetype(e);
    // Links are tested first because a hard link's entry can carry the type of a regular file.
    if (archive_entry_hardlink(e) || type == AE_IFLNK)
        m.kind = ArchiveMember::kLink;
    else if (type == AE_IFDIR)
        m.kind = ArchiveMember::kFolder;
    else if (type != AE_IFREG)
        m.kind = ArchiveMember::kOther;
    m.encrypted = archive_entry_is_encrypted(e) != 0;
    // Not every header states a size; without one `size` stays unset and only the count made while
    // reading can enforce the cap.
    if (archive_entry_size_is_set(e) && archive_entry_size(e) >= 0)
        m.size = static_cast<uint64_t>(archive_entry_size(e));
    return m;
}

// A header read, or the end, or a fault: what archive_read_next_header
// said, a warning taken as success.
int next_header(archive* a, archive_entry** e) {
    const int r = archive_read_next_header(a, e);
    return r == ARCHIVE_WARN ? ARCHIVE_OK : r;
}

}  // namespace

bool archive_file_recognised(std::string_view bytes) {
    const auto starts = [&](std::string_view magic, size_t at = 0) {
        // The length is checked first, since substr throws when `at` lies past the end.
        return bytes.size() >= at + magic.size() && bytes.substr(at, magic.size()) == magic;
    };
    // zip (a member first, or empty), 7-Zip, RAR, LHA's "-lh?-" method.
    return starts("PK\x03\x04") || starts("PK\x05\x06") || starts("7z\xBC\xAF\x27\x1C") ||
           starts("Rar!\x1A\x07") || (starts("-lh", 2) && bytes.size() > 6 && bytes[6] == '-');
}

std::string archive_file_list(std::string_view bytes, std::vector<ArchiveMember>& members) {
    members.clear();
    std::string why;
    const Reader a = open_reader(bytes, why);
    if (!a) return why;
    archive_entry* e = nullptr;
    int r = ARCHIVE_OK;
    while ((r = next_header(a.get(), &e)) == ARCHIVE_OK) members.push_back(member_of(e));
    // After a fault, the members read before it stay in `members`.
    return r == ARCHIVE_EOF ? "" : damaged(a.get());
}

// The first member called `name` decides the result, even by a refusal; a later duplicate is not
// reached. `out` is empty whenever an error is returned.
std::string archive_file_read(std::string_view bytes, const std::string& name, size_t cap,
                              std::string& out) {
    out.clear();
    std::string why;
    const Reader a = open_reader(bytes, why);
    if (!a) return why;
    archive_entry* e = nullptr;
    int r = ARCHIVE_OK;
    while ((r = next_header(a.get(), &e)) == ARCHIVE_OK) {
        const ArchiveMember m = member_of(e);
        if (m.name != name) continue;
        if (m.kind == ArchiveMember::kLink) return "a link, not a file of its own; refused";
        if (m.kind != ArchiveMember::kFile) return "not a regular file; refused";
        if (m.encrypted) return "encrypted; unpack it with its password and import it alone";
        // A cap of 2097152 reads "2 MiB", one of 65536 "65536 bytes"; the shift drops any fraction
        // of a MiB.
        const std::string too_large = "larger than " +
                                      (cap >= (1u << 20) ? std::to_string(cap >> 20) + " MiB"
                                                         : std::to_string(cap) + " bytes") +
                                      "; refused";
        if (m.size && *m.size > cap) return too_large;
        // Read as it comes: a header may claim less than there is.
        char chunk[kChunk];
        while (true) {
            const la_ssize_t n = archive_read_data(a.get(), chunk, sizeof chunk);
            if (n < 0) {
                // Swapping with an empty string gives up the partial data's memory too, which
                // clear() need not do.
                std::string().swap(out);
                return damaged(a.get());
            }
            if (n == 0) return "";
            // Tested before appending, so `out` never exceeds the cap: with a cap of 100000, a
            // second full chunk would make 131072 and is refused, while exactly 100000 bytes pass.
            if (out.size() + static_cast<size_t>(n) > cap) {
                std::string().swap(out);
                return too_large;
            }
            out.append(chunk, static_cast<size_t>(n));
        }
    }
    return r == ARCHIVE_EOF ? "no member of that name" : damaged(a.get());
}
