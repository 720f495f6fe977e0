#include "door/site_config.h"

#include <ini.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/data_file.h"
#include "base/strings.h"

namespace {

struct Key {
    const char* name;
    std::string SiteTexts::*field;
    size_t longest;  ///< what still fits on its screen line, centred
};

// The missing-file screen's "Call NAME at PHONE for an update." must fit
// one 80-column line.
constexpr Key kKeys[] = {
    {"name", &SiteTexts::bbs_name, 30},
    {"phone", &SiteTexts::phone, 24},
    {"maker", &SiteTexts::maker, 78},
    {"caller", &SiteTexts::caller, 78},
};

struct Parse {
    const std::string& path;
    SiteTexts& texts;
    std::FILE* file = nullptr;
    int line = 0;  ///< lines handed to the parser so far
    bool at_line_start = true;
    int bad_line = 0;      ///< the first line the handler refused
    std::string why = "";  ///< and why
};

// Feeds the parser line by line, so that the handler knows where it is.
char* read_line(char* str, int num, void* stream) {
    auto* p = static_cast<Parse*>(stream);
    char* got = std::fgets(str, num, p->file);
    // A line longer than the parser's buffer comes in pieces: count it once.
    if (got && p->at_line_start) p->line++;
    if (got) p->at_line_start = std::strchr(got, '\n') != nullptr;
    return got;
}

int refuse_line(Parse* p, std::string why) {
    if (p->bad_line == 0) {
        p->bad_line = p->line;
        p->why = std::move(why);
    }
    return 0;
}

// A line of [categories]: `word = option label`.
int on_category_word(Parse* p, const char* name, const char* value) {
    const std::string word = lower(trimmed(name));
    if (*value == '\0') return refuse_line(p, "'" + escaped_text(name) + "' names no category");
    p->texts.category_words[word] = value;
    return 1;
}

int on_value(void* user, const char* section, const char* name, const char* value) {
    auto* p = static_cast<Parse*>(user);
    auto refuse = [&](std::string why) { return refuse_line(p, std::move(why)); };
    if (std::strcmp(section, "categories") == 0) return on_category_word(p, name, value);
    if (std::strcmp(section, "bbs") != 0) {
        if (*section == '\0')
            return refuse("'" + escaped_text(name) + "' outside the [bbs] section");
        return refuse("unknown section [" + escaped_text(section) + "]");
    }
    for (const Key& k : kKeys) {
        if (std::strcmp(name, k.name) != 0) continue;
        const size_t length = std::strlen(value);
        if (length > k.longest)
            return refuse(std::string("'") + name + "' is longer than " +
                          std::to_string(k.longest) + " characters");
        p->texts.*k.field = value;
        return 1;
    }
    return refuse("unknown key '" + escaped_text(name) + "'");
}

}  // namespace

SiteConfigResult site_config_read(const std::string& path, SiteTexts& texts) {
    SiteConfigResult result;
    // Through the data-file guard: a FIFO or a device at the name must not
    // hang the start.
    std::FILE* f = data_file_fopen(path.c_str());
    if (!f) {
        if (errno == ENOENT) return result;
        result.ok = false;
        result.error = path + ": " + data_file_error(errno);
        return result;
    }
    SiteTexts read = texts;
    Parse p{path, read, f};
    const int status = ini_parse_stream(read_line, &p, on_value, &p);
    std::fclose(f);
    if (status == 0) {
        texts = read;
        return result;
    }
    result.ok = false;
    if (status < 0) {
        result.error = path + ": cannot be read";
    } else if (p.bad_line != 0 && p.bad_line <= status) {
        result.error = path + " line " + std::to_string(p.bad_line) + ": " + p.why;
    } else {
        result.error =
            path + " line " + std::to_string(status) + ": not a [section] or key = value";
    }
    return result;
}
