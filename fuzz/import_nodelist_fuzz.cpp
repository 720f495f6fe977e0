// The FidoNet nodelist reader over any bytes: boards, faults and notes on
// the file's lines, boards in order, each board a telnet system with a
// host, a port from 1 to 65535, the type Telnet and a FidoNet address;
// and the CRC check agrees with a first line that states the CRC of what
// follows it.
#include <cstdio>

#include "import_fuzz.h"
#include "tools/nodelist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<RowError> errors, notes;
    const std::vector<BoardRow> rows = nodelist_read_boards(text, errors, notes);
    check_rows(text, rows, errors);
    check_rows(text, {}, notes);
    for (const BoardRow& r : rows) {
        const auto field = [&](const char* name) {
            const auto it = r.extra.find(name);
            return it == r.extra.end() ? std::string() : it->second;
        };
        FUZZ_CHECK(!field("address").empty(), "a board without an address");
        const std::string port = field("port");
        FUZZ_CHECK(!port.empty() && port.size() <= 5 &&
                       port.find_first_not_of("0123456789") == std::string::npos &&
                       std::stoul(port) >= 1 && std::stoul(port) <= 65535,
                   "a board on port '" + port + "'");
        FUZZ_CHECK(field("type") == "Telnet", "a board not reached by telnet");
        FUZZ_CHECK(field("fidonet").find('/') != std::string::npos, "a board without an address");
    }
    const NodelistCrc crc = nodelist_check_crc(text);
    FUZZ_CHECK((crc.status == NodelistCrc::kRight) == crc.message.empty(),
               "a CRC's message and status disagree");
    // Under a first line stating its CRC, the text checks out.
    std::string body = text;
    if (!body.empty() && body.back() == '\x1a') body.pop_back();
    const std::string stated =
        ";A A list : " + std::to_string(nodelist_crc(body)) + "\r\n" + body + "\x1a";
    FUZZ_CHECK(nodelist_recognised(stated), "a stated CRC not seen");
    FUZZ_CHECK(nodelist_check_crc(stated).status == NodelistCrc::kRight,
               "the CRC of the text itself does not check out");
    return 0;
}
