/*
 * Builds the bytes by shifting, so the host's byte order plays no part; init_bytes joins a count
 * and its records, so two boards take 2 + 2 * 47 = 96 bytes.
 */
#include "init_image.h"

#include "fixtures.h"

std::string init_count_bytes(int count) {
    return std::string{static_cast<char>(count & 0xFF), static_cast<char>((count >> 8) & 0xFF)};
}

std::string init_record_bytes(const std::string& name, uint32_t page0, uint32_t page1,
                              uint32_t group) {
    std::string r(47, '\0');
    r.replace(0, name.size(), name);
    for (int i = 0; i < 4; i++) {
        // Low byte first: 0x01020304 puts 04 at offset 35 and 01 at 38.
        r[35 + i] = static_cast<char>(page0 >> (8 * i));
        r[39 + i] = static_cast<char>(page1 >> (8 * i));
        r[43 + i] = static_cast<char>(group >> (8 * i));
    }
    return r;
}

std::string init_bytes(int count) {
    std::string bytes = init_count_bytes(count);
    for (int i = 0; i < count; i++) bytes += init_record_bytes(fixture_name(i));
    return bytes;
}
