#include "pictures/psf_font.h"

#include <zlib.h>

#include "base/cp437.h"

namespace {

constexpr uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr uint8_t kPsf2Magic[4] = {0x72, 0xb5, 0x4a, 0x86};
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeTable = 0x02;
constexpr uint8_t kPsf1ModeSequences = 0x04;
constexpr uint32_t kPsf2HasTable = 0x01;
// More than any console font has: a header that claims more is damaged.
constexpr uint32_t kMaxGlyphs = 65536;
constexpr uint32_t kMaxSide = 64;

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The first code point of a UTF-8 sequence at b[i], advancing i; -1 for a
// malformed one (i then past its first byte).
long utf8_next(const std::vector<uint8_t>& b, size_t end, size_t& i) {
    const uint8_t lead = b[i++];
    int more = lead < 0x80             ? 0
               : (lead & 0xe0) == 0xc0 ? 1
               : (lead & 0xf0) == 0xe0 ? 2
               : (lead & 0xf8) == 0xf0 ? 3
                                       : -1;
    if (more < 0) return -1;
    long cp = more == 0 ? lead : lead & (0x3f >> more);
    for (; more > 0; more--) {
        if (i >= end || (b[i] & 0xc0) != 0x80) return -1;
        cp = cp << 6 | (b[i++] & 0x3f);
    }
    return cp;
}

// Keeps the first glyph named for a character: fonts list a glyph's own
// character before the ones it stands in for.
void name_glyph(PsfFont& font, long cp, int glyph) {
    if (cp >= 0) font.glyph_of.emplace(static_cast<char32_t>(cp), glyph);
}

// Version 1 table: per glyph, 16-bit characters up to 0xFFFF; 0xFFFE
// starts sequences of several characters, which draw nothing alone.
void read_psf1_table(const std::vector<uint8_t>& b, size_t at, PsfFont& font) {
    for (int glyph = 0; glyph < font.glyph_count && at + 1 < b.size(); glyph++) {
        bool in_sequence = false;
        for (; at + 1 < b.size(); at += 2) {
            const uint16_t u = static_cast<uint16_t>(b[at] | b[at + 1] << 8);
            if (u == 0xffff) break;
            if (u == 0xfffe)
                in_sequence = true;
            else if (!in_sequence)
                name_glyph(font, u, glyph);
        }
        at += 2;
    }
}

// Version 2 table: per glyph, UTF-8 characters, 0xFE before sequences,
// 0xFF at the end.
void read_psf2_table(const std::vector<uint8_t>& b, size_t at, PsfFont& font) {
    for (int glyph = 0; glyph < font.glyph_count && at < b.size(); glyph++) {
        bool in_sequence = false;
        while (at < b.size() && b[at] != 0xff) {
            if (b[at] == 0xfe) {
                in_sequence = true;
                at++;
                continue;
            }
            const long cp = utf8_next(b, b.size(), at);
            if (!in_sequence) name_glyph(font, cp, glyph);
        }
        at++;
    }
}

}  // namespace

std::string psf_parse(const std::vector<uint8_t>& b, PsfFont& font) {
    font = PsfFont{};
    size_t header = 0;
    uint32_t glyph_bytes = 0;
    bool table = false;
    bool version2 = false;
    if (b.size() >= 4 && b[0] == kPsf1Magic[0] && b[1] == kPsf1Magic[1]) {
        const uint8_t mode = b[2];
        header = 4;
        font.width = 8;
        font.height = b[3];
        font.glyph_count = mode & kPsf1Mode512 ? 512 : 256;
        glyph_bytes = font.height;
        table = mode & (kPsf1ModeTable | kPsf1ModeSequences);
    } else if (b.size() >= 32 &&
               std::equal(std::begin(kPsf2Magic), std::end(kPsf2Magic), b.begin())) {
        version2 = true;
        header = le32(b, 8);
        const uint32_t count = le32(b, 16), size = le32(b, 20), height = le32(b, 24),
                       width = le32(b, 28);
        if (count == 0 || count > kMaxGlyphs || width == 0 || width > kMaxSide || height == 0 ||
            height > kMaxSide || size != (width + 7) / 8 * height || header < 32 ||
            header > b.size())
            return "damaged PSF 2 header";
        font.width = static_cast<int>(width);
        font.height = static_cast<int>(height);
        font.glyph_count = static_cast<int>(count);
        glyph_bytes = size;
        table = le32(b, 12) & kPsf2HasTable;
    } else {
        return "not a PSF font";
    }
    if (font.height == 0) return "glyphs of no height";
    const size_t bitmap_bytes = static_cast<size_t>(glyph_bytes) * font.glyph_count;
    if (b.size() - header < bitmap_bytes) return "the glyphs are cut short";
    const uint8_t* glyphs = b.data() + header;
    font.bitmaps.assign(glyphs, glyphs + bitmap_bytes);
    if (table) {
        if (version2)
            read_psf2_table(b, header + bitmap_bytes, font);
        else
            read_psf1_table(b, header + bitmap_bytes, font);
    }
    return "";
}

std::string psf_load(const std::string& path, PsfFont& font) {
    // gzread reads a file that is not compressed as it is.
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in) return "cannot open " + path;
    std::vector<uint8_t> bytes;
    uint8_t chunk[16384];
    int n;
    while ((n = gzread(in, chunk, sizeof chunk)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (bytes.size() > (16u << 20)) break;  // no font is this large
    }
    const bool failed = n < 0;
    gzclose(in);
    if (failed) return "cannot read " + path;
    const std::string problem = psf_parse(bytes, font);
    return problem.empty() ? "" : path + ": " + problem;
}

const uint8_t* psf_glyph_cp437(const PsfFont& font, uint8_t ch) {
    int glyph = ch;
    if (!font.glyph_of.empty()) {
        // The character the PC showed for this byte, as the console maps it.
        const char* utf8 = cp437_utf8(ch);
        const std::vector<uint8_t> b(utf8, utf8 + std::char_traits<char>::length(utf8));
        size_t i = 0;
        const long cp = b.empty() ? ' ' : utf8_next(b, b.size(), i);
        const auto found = font.glyph_of.find(static_cast<char32_t>(cp));
        if (found != font.glyph_of.end()) glyph = found->second;
    }
    if (glyph >= font.glyph_count) glyph = 0;
    const size_t glyph_bytes = static_cast<size_t>((font.width + 7) / 8) * font.height;
    return font.bitmaps.data() + glyph * glyph_bytes;
}
