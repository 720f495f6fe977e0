/*
 * Builds the archive in memory in one pass over the members, growing two strings side by side: the
 * local entries and the directory that points back into them. Both get the same block of shared
 * fields, so the two headers of a member agree. Joining the strings at the end makes the length of
 * the first the directory's offset.
 */
#include "zip_image.h"

#include <zlib.h>

namespace {

// Low byte first whatever the host's byte order; bits above 16 are dropped, so 0x04034b50 through
// put32 comes out as 50 4b 03 04.
void put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

std::string deflated(const std::string& bytes) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);  // raw
    // deflateBound leaves room for the worst case, so a single deflate call with Z_FINISH can
    // complete the stream.
    std::string out(deflateBound(&z, bytes.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

std::string zip_image(const std::vector<ZipMember>& members) {
    std::string body, directory;
    for (const ZipMember& m : members) {
        const std::string data = m.deflate ? deflated(m.bytes) : m.bytes;
        // Taken over the uncompressed bytes, even when `data` is deflated.
        const uint32_t crc = static_cast<uint32_t>(crc32(
            0, reinterpret_cast<const Bytef*>(m.bytes.data()), static_cast<uInt>(m.bytes.size())));
        const uint32_t size = m.claimed_size.value_or(static_cast<uint32_t>(m.bytes.size()));
        const uint32_t flags = (m.encrypted ? 1u : 0u) | 0x800u;  // names in UTF-8
        const uint32_t method = m.deflate ? 8 : 0;
        // Must be read before this member's header is appended: the first member gets 0.
        const uint32_t offset = static_cast<uint32_t>(body.size());
        // The fields both headers share, from "version needed" on.
        std::string common;
        put16(common, 20);
        put16(common, flags);
        put16(common, method);
        put32(common, 0);  // time and date
        put32(common, crc);
        put32(common, static_cast<uint32_t>(data.size()));
        put32(common, size);
        put16(common, static_cast<uint32_t>(m.name.size()));
        put16(common, 0);  // no extra field

        put32(body, 0x04034b50);
        body += common + m.name + data;

        put32(directory, 0x02014b50);
        put16(directory, 3u << 8 | 20);  // made on Unix: the mode below counts
        directory += common;
        put16(directory, 0);  // no comment
        put16(directory, 0);  // disk
        put16(directory, 0);  // internal attributes
        // The Unix mode sits in the upper half of the external attributes: 0100644 is 0x81A4,
        // stored as 0x81A40000.
        const uint32_t mode = m.link ? 0120777u : 0100644u;
        put32(directory, mode << 16);
        put32(directory, offset);
        directory += m.name;
    }
    std::string out = body + directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<uint32_t>(members.size()));
    put16(out, static_cast<uint32_t>(members.size()));
    put32(out, static_cast<uint32_t>(directory.size()));
    put32(out, static_cast<uint32_t>(body.size()));
    put16(out, 0);
    return out;
}
