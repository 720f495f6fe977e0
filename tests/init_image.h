// The bytes of an init file, built by hand from its layout (a 16-bit
// little-endian count, then 47-byte records: a 35-byte name, then the
// masks of page 0, page 1 and the group, each 32-bit little-endian), so
// that tests check the program's reading and writing against the layout
// rather than against the program's own code.
#pragma once

#include <cstdint>
#include <string>

/// The count that starts init.
std::string init_count_bytes(int count);

/// One record: `name` (at most 35 bytes, zero-filled), then its masks.
std::string init_record_bytes(const std::string& name, uint32_t page0 = 0, uint32_t page1 = 0,
                              uint32_t group = 0);

/// A whole init of `count` boards named by fixture_name, with no categories.
std::string init_bytes(int count);
