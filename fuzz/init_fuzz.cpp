// The loader of `init` over any bytes: it loads whatever whole records the
// file holds and nothing from outside it, calls a file whole exactly when
// its count and length agree, and every directory it loads saves and loads
// back the same.
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "directory/directory.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string init = fuzz_scratch_dir() + "/init";
    const std::string saved = fuzz_scratch_dir() + "/saved";
    fuzz_write_file(init, data, size);

    Directory dir;
    const DirectoryLoad load = directory_read(init, dir);
    FUZZ_CHECK(load.status != LoadStatus::kMissing, "a file that is there loads as missing");

    // What the file holds, worked out from its bytes alone.
    const int count = size >= 2 ? static_cast<int16_t>(data[0] | data[1] << 8) : 0;
    const size_t whole = size >= 2 ? (size - 2) / kRecordSize : 0;
    size_t expected = std::min<size_t>(whole, kMaxRecords);
    if (count >= 0) expected = std::min(expected, static_cast<size_t>(count));
    const bool is_whole =
        size >= 2 && count >= 0 && size == 2 + kRecordSize * static_cast<size_t>(count);

    FUZZ_CHECK((load.status == LoadStatus::kOk) == is_whole, "whole or damaged: " + load.problem);
    FUZZ_CHECK(dir.damaged == !is_whole, "the damaged flag disagrees with the status");
    FUZZ_CHECK(load.status == LoadStatus::kOk || !load.problem.empty(), "damage without a reason");
    FUZZ_CHECK(load.problem.find('\n') == std::string::npos, "the reason is more than one line");
    FUZZ_CHECK(dir.records.size() == expected, "loaded " + std::to_string(dir.records.size()) +
                                                   " records, the file holds " +
                                                   std::to_string(expected));
    for (size_t i = 0; i < dir.records.size(); i++) {
        uint8_t bytes[kRecordSize];
        record_encode(dir.records[i], bytes);
        FUZZ_CHECK(std::memcmp(bytes, data + 2 + i * kRecordSize, kRecordSize) == 0,
                   "record " + std::to_string(i) + " is not the file's bytes");
        FUZZ_CHECK(record_name(dir.records[i]).size() <= kNameMax, "a name longer than 34");
    }

    // Saved to a new file (no backup to make), then read back.
    unlink(saved.c_str());
    const std::vector<BbsRecord> loaded = dir.records;
    const std::string reason = directory_write(saved, dir);
    FUZZ_CHECK(reason.empty(), "a loaded directory does not save: " + reason);
    FUZZ_CHECK(!dir.damaged, "still damaged after a save");
    Directory back;
    const DirectoryLoad again = directory_read(saved, back);
    FUZZ_CHECK(again.status == LoadStatus::kOk,
               "a saved file does not load whole: " + again.problem);
    FUZZ_CHECK(back.records.size() == loaded.size(), "a saved file loads another count");
    for (size_t i = 0; i < loaded.size(); i++) {
        uint8_t a[kRecordSize], b[kRecordSize];
        record_encode(loaded[i], a);
        record_encode(back.records[i], b);
        FUZZ_CHECK(std::memcmp(a, b, kRecordSize) == 0,
                   "record " + std::to_string(i) + " changed through a save");
    }
    if (is_whole) {
        // A whole file saves as the very same bytes, stray name bytes and all.
        FUZZ_CHECK(directory_write(init, dir).empty(), "a whole file does not save over itself");
        std::vector<uint8_t> written(size + 1);
        FILE* f = std::fopen(init.c_str(), "rb");
        FUZZ_CHECK(f != nullptr, "the saved file is gone");
        const size_t n = std::fread(written.data(), 1, written.size(), f);
        std::fclose(f);
        FUZZ_CHECK(n == size && std::memcmp(written.data(), data, size) == 0,
                   "a whole file saved as other bytes");
    }
    return 0;
}
