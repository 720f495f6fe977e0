// The archive reader (libarchive, in memory) over any bytes: never more
// of a member than the cap, nothing kept of a member refused; a member
// the headers call a link, a folder or encrypted, or one that claims more
// than the cap, refused.
#include <algorithm>

#include "support.h"
#include "tools/archive_file.h"

namespace {

// Small, so that the cap is met often.
constexpr size_t kCap = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    archive_file_recognised(bytes);
    std::vector<ArchiveMember> members;
    archive_file_list(bytes, members);
    std::string out;
    for (const ArchiveMember& m : members) {
        const std::string why = archive_file_read(bytes, m.name, kCap, out);
        FUZZ_CHECK(out.size() <= kCap, "more of a member than the cap");
        FUZZ_CHECK(why.empty() || out.empty(), "a refused member's bytes kept");
        const bool refused =
            m.kind != ArchiveMember::kFile || m.encrypted || (m.size && *m.size > kCap);
        // Two members of one name: the first is the one read.
        if (refused &&
            &m == &*std::find_if(members.begin(), members.end(),
                                 [&](const ArchiveMember& o) { return o.name == m.name; }))
            FUZZ_CHECK(!why.empty(), "member '" + m.name + "' read though it must be refused");
    }
    return 0;
}
