// A drop file over any bytes, DOOR32.SYS or DORINFO1.DEF: read from disk
// as the door reads it, it is taken or refused with one line that names
// the file and carries no control byte; what is taken is within the
// format's ranges, a handle only for a telnet link.
#include <algorithm>

#include "base/data_file.h"
#include "base/unicode_text.h"
#include "door/dropfile.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_scratch_dir() + "/DOOR32.SYS";
    fuzz_write_file(path, data, size);
    const DropFileResult read = dropfile_read(path);
    const DropFileResult parsed =
        dropfile_parse(path, std::string(reinterpret_cast<const char*>(data), size));
    FUZZ_CHECK(read.ok == parsed.ok && read.error == parsed.error,
               "read from disk and parsed from memory disagree");
    if (!read.ok) {
        FUZZ_CHECK(read.error.compare(0, path.size(), path) == 0,
                   "the error does not name the file: " + read.error);
        FUZZ_CHECK(std::none_of(read.error.begin(), read.error.end(),
                                [](char c) { return text_is_control(static_cast<uint8_t>(c)); }),
                   "a control byte in the error: " + text_escaped(read.error));
        return 0;
    }
    FUZZ_CHECK(read.error.empty(), "taken with an error");
    const DropFile& d = read.drop;
    FUZZ_CHECK(d.format == DropFormat::kDorinfo || (d.comm_type >= 0 && d.comm_type <= 2),
               "comm type out of range");
    FUZZ_CHECK(d.handle == -1 || (d.format == DropFormat::kDoor32 && d.comm_type == 2),
               "a handle without a telnet link");
    FUZZ_CHECK(d.minutes_left >= 0 && d.security >= 0 && d.node >= 0 && d.baud >= 0,
               "a negative number taken");
    for (const std::string* s : {&d.bbs_name, &d.real_name, &d.alias})
        FUZZ_CHECK(s->find('\n') == std::string::npos && s->size() <= 2048,
                   "a field with a line end or longer than a line may be");
    return 0;
}
