#include "door/site_config.h"

#include <ini.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/data_file.h"
#include "base/strings.h"
#include "base/unicode_text.h"

namespace {

struct Key {
    const char* name;
    std::string SiteTexts::*field;
    size_t longest;  ///< what still fits on its screen line, centred
};

// The missing-file screen's "Call NAME at PHONE for an update." must fit
// one 80-column line.
constexpr Key kKeys[] = {
    {"name", &SiteTexts::bbs_name, 30}, {"phone", &SiteTexts::phone, 24},
    {"maker", &SiteTexts::maker, 78},   {"caller", &SiteTexts::caller, 78},
    {"thanks", &SiteTexts::thanks, 78}, {"baud", &SiteTexts::baud, 78},
};

struct Parse {
    const std::string& path;
    SiteTexts& texts;
    std::FILE* file = nullptr;
    int line = 0;  ///< lines handed to the parser so far
    bool at_line_start = true;
    int bad_line = 0;                   ///< the first line the handler refused
    std::string why = "";               ///< and why
    int set_on[std::size(kKeys)] = {};  ///< the line that gave each key, 0 none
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
    if (*value == '\0')
        return refuse_line(p, "'" + text_escaped(name, true) + "' names no category");
    p->texts.category_words[word] = value;
    return 1;
}

// A line of [directory]: how the directory's files are kept.
int on_directory_key(Parse* p, const char* name, const char* value) {
    if (std::strcmp(name, "keep_deleted") != 0)
        return refuse_line(p, "unknown key '" + text_escaped(name, true) + "' in [directory]");
    const std::string text = trimmed(value);
    const bool number = !text.empty() && text.size() <= 5 &&
                        text.find_first_not_of("0123456789") == std::string::npos;
    if (!number)
        return refuse_line(
            p, "'keep_deleted' is not a whole number from 0 to " + std::to_string(kKeepDeletedMax));
    p->texts.keep_deleted = std::stoi(text);
    return 1;
}

// A line of [call]: who may call the directory's boards.
int on_call_key(Parse* p, const char* name, const char* value) {
    if (std::strcmp(name, "callers") != 0)
        return refuse_line(p, "unknown key '" + text_escaped(name, true) + "' in [call]");
    const std::string word = lower(trimmed(value));
    if (word == "yes" || word == "no") {
        p->texts.call_callers = word == "yes";
        return 1;
    }
    return refuse_line(p, "'callers' is neither yes nor no");
}

int on_value(void* user, const char* section, const char* name, const char* value) {
    auto* p = static_cast<Parse*>(user);
    auto refuse = [&](std::string why) { return refuse_line(p, std::move(why)); };
    if (std::strcmp(section, "categories") == 0) return on_category_word(p, name, value);
    if (std::strcmp(section, "directory") == 0) return on_directory_key(p, name, value);
    if (std::strcmp(section, "call") == 0) return on_call_key(p, name, value);
    if (std::strcmp(section, "bbs") != 0) {
        if (*section == '\0')
            return refuse("'" + text_escaped(name, true) + "' outside the [bbs] section");
        return refuse("unknown section [" + text_escaped(section, true) + "]");
    }
    for (const Key& k : kKeys) {
        if (std::strcmp(name, k.name) != 0) continue;
        // Written in today's editors as UTF-8; shown in CP437 like every
        // text of the screens. Quotes around a value are not part of it.
        std::string text = value;
        if (text.size() >= 2 && ((text.front() == '"' && text.back() == '"') ||
                                 (text.front() == '\'' && text.back() == '\'')))
            text = text.substr(1, text.size() - 2);
        std::string cp437, bad;
        if (!utf8_to_cp437(text, cp437, bad))
            return refuse(std::string("'") + name + "' holds " + text_escaped(bad, true) +
                          ", which the screens cannot show");
        const size_t length = cp437.size();
        if (length > k.longest)
            return refuse(std::string("'") + name + "' is longer than " +
                          std::to_string(k.longest) + " characters");
        p->texts.*k.field = cp437;
        p->set_on[&k - kKeys] = p->line;
        return 1;
    }
    return refuse("unknown key '" + text_escaped(name, true) + "'");
}

}  // namespace

namespace {

// `text` with each `placeholder` replaced by `value`.
std::string put_in(std::string text, const std::string& placeholder, const std::string& value) {
    for (size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

}  // namespace

std::string site_caller_line(const SiteTexts& texts, const std::string& name, int minutes) {
    std::string line = texts.caller;
    if (line.empty()) {
        if (!name.empty() && minutes >= 0)
            line = "Welcome, {name} - {minutes} - Read Only.";
        else if (!name.empty())
            line = "Welcome, {name} - Read Only.";
        else if (minutes >= 0)
            line = "{minutes} - Read Only.";
        else
            line = kCallerLine;
        line = put_in(line, "{minutes}",
                      std::to_string(minutes) + (minutes == 1 ? " minute left" : " minutes left"));
    }
    // Minutes first: a name that holds "{minutes}" stays as it is.
    line = put_in(line, "{minutes}", minutes >= 0 ? std::to_string(minutes) : "unlimited");
    line = put_in(line, "{name}", name.empty() ? "caller" : name);
    return line.substr(0, kCallerLineMax);
}

SiteConfigResult site_config_read(const std::string& path, SiteTexts& texts) {
    SiteConfigResult result;
    // Through the data-file guard: a FIFO or a device at the name must not
    // hang the start.
    std::FILE* f = data_file_fopen(path.c_str());
    if (!f) {
        if (errno == ENOENT) return result;
        result.ok = false;
        result.why = data_file_error(errno);
        result.error = path + ": " + result.why;
        return result;
    }
    SiteTexts read = texts;
    Parse p{path, read, f};
    const int status = ini_parse_stream(read_line, &p, on_value, &p);
    std::fclose(f);
    if (status == 0) {
        // The board's name and number are one pair: the built-in number is
        // never shown beside another board's name, nor the built-in name
        // beside another number.
        const int name_on = p.set_on[0], phone_on = p.set_on[1], maker_on = p.set_on[2];
        if (phone_on && !name_on) {
            result.ok = false;
            result.line = phone_on;
            result.why = "'phone' without 'name' (a number goes with its board's name)";
            result.error = path + " line " + std::to_string(phone_on) + ": " + result.why;
            return result;
        }
        if (name_on && !phone_on) read.phone.clear();
        if (name_on && !maker_on) read.maker = "Written by the Dialboard team for " + read.bbs_name;
        texts = read;
        return result;
    }
    result.ok = false;
    if (status < 0) {
        result.why = "cannot be read";
    } else if (p.bad_line != 0 && p.bad_line <= status) {
        result.line = p.bad_line;
        result.why = p.why;
    } else {
        result.line = status;
        result.why = "not a [section] or key = value";
    }
    result.error =
        path + (result.line ? " line " + std::to_string(result.line) : "") + ": " + result.why;
    return result;
}

const SiteTexts& site_texts() {
    return g_site;
}

SiteConfigResult site_load(const std::string& path) {
    return site_config_read(path, g_site);
}

void site_reset() {
    g_site = SiteTexts{};
}
