// dialboard.conf over any bytes: read as the program reads it, it is taken
// or refused with one line naming the file and a line, carrying no control
// byte; a refusal changes no text, and what is taken fits its screen line.
#include <algorithm>

#include "base/data_file.h"
#include "base/unicode_text.h"
#include "door/site_config.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_scratch_dir() + "/dialboard.conf";
    fuzz_write_file(path, data, size);
    SiteTexts texts;
    const SiteTexts before = texts;
    const SiteConfigResult got = site_config_read(path, texts);
    if (!got.ok) {
        FUZZ_CHECK(got.error.compare(0, path.size() + 6, path + " line ") == 0 ||
                       got.error == path + ": cannot be read",
                   "the error names no line: " + text_escaped(got.error));
        // The error is well-formed UTF-8 with no C0 byte, no DEL and no C1
        // character (U+0080-U+009F).
        const std::string_view e = got.error;
        for (size_t i = 0; i < e.size();) {
            const auto c = static_cast<uint8_t>(e[i]);
            const size_t n = c < 0x80 ? 1 : utf8_length(e.substr(i));
            const bool c1 = n == 2 && c == 0xc2 && static_cast<uint8_t>(e[i + 1]) <= 0x9f;
            FUZZ_CHECK(n != 0 && c >= 0x20 && c != 0x7f && !c1,
                       "a control byte or broken UTF-8 in the error: " + text_escaped(got.error));
            i += n;
        }
        FUZZ_CHECK(texts.bbs_name == before.bbs_name && texts.phone == before.phone &&
                       texts.maker == before.maker && texts.caller == before.caller,
                   "a refused file changed a text");
        return 0;
    }
    FUZZ_CHECK(got.error.empty(), "taken with an error");
    FUZZ_CHECK(texts.bbs_name.size() <= 30 && texts.phone.size() <= 24 &&
                   texts.maker.size() <= 78 && texts.caller.size() <= 78,
               "a text longer than its screen line");
    return 0;
}
