// The delete record over any bytes, in a folder whose advertisements stand
// as the first input byte says: a record that is refused is kept byte for
// byte and moves no file; one that is taken leaves no file lost; and where
// a reader finds each board's advertisement before the completion is where
// the completion puts it.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "directory/change.h"
#include "directory/directory.h"
#include "directory/journal.h"
#include "support.h"

namespace {

// The folder's advertisement files and their contents.
std::map<std::string, std::string> folder_files() {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        const std::string name = e.path().filename().string();
        if (name.compare(0, 4, "file") != 0) continue;
        std::ifstream in(name, std::ios::binary);
        files[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FUZZ_CHECK(chdir(fuzz_scratch_dir().c_str()) == 0, "no scratch folder");
    for (const auto& e : std::filesystem::directory_iterator("."))
        std::filesystem::remove_all(e.path());

    // init of 3 boards, as after a delete of one of 4; the first byte says
    // which of file0000..file0004 and file0001.deleted are there.
    Directory dir;
    for (int i = 0; i < 3; i++) {
        BbsRecord r;
        record_set_name(r, "Board " + std::to_string(i));
        dir.records.push_back(r);
    }
    FUZZ_CHECK(directory_write("init", dir).empty(), "init does not save");
    for (int i = 0; i < 6; i++) {
        if (!(data[0] & (1 << i))) continue;
        const std::string name = i < 5 ? advertisement_file(i) : "file0001.deleted";
        const std::string text = "ad " + std::to_string(i);
        fuzz_write_file(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    fuzz_write_file(kDeleteRecordName, data + 1, size - 1);
    const std::string record = read_file(kDeleteRecordName);
    const std::map<std::string, std::string> before = folder_files();

    const AdvertisementPlaces places = advertisement_places("init", -1);
    std::vector<std::string> shown;  // what a reader shows each board now
    for (int i = 0; i < 3; i++) {
        const std::string file = places.file(i);
        shown.push_back(file.empty() ? "<missing>" : read_file(file));
    }
    FUZZ_CHECK(places.problem == directory_delete_problem("init"), "two readings disagree");
    FUZZ_CHECK(read_file(kDeleteRecordName) == record, "a reader changed the record");

    const std::string said = directory_recover("init");
    const std::map<std::string, std::string> after = folder_files();
    if (!places.problem.empty()) {
        FUZZ_CHECK(said == places.problem, "the completion says otherwise: " + said);
        FUZZ_CHECK(journal_delete_refused(said), "a refusal not told as one");
        FUZZ_CHECK(places.problem.find('\n') == std::string::npos, "more than one line");
        FUZZ_CHECK(read_file(kDeleteRecordName) == record, "a refused record was changed");
        FUZZ_CHECK(after == before, "a refused record moved files");
        return 0;
    }
    FUZZ_CHECK(!journal_delete_refused(said), "a record read whole was refused: " + said);
    FUZZ_CHECK(read_file(kDeleteRecordName) == "<missing>", "a whole record was left");
    // Renames only: the same contents under whatever names.
    std::multiset<std::string> was, is;
    for (const auto& [name, text] : before) was.insert(text);
    for (const auto& [name, text] : after) is.insert(text);
    FUZZ_CHECK(was == is, "an advertisement was lost or made");
    if (!places.pending) {
        FUZZ_CHECK(after == before, "a record of a delete that never happened moved files");
        return 0;
    }
    for (int i = 0; i < 3; i++) {
        FUZZ_CHECK(shown[static_cast<size_t>(i)] == read_file(advertisement_file(i)),
                   "board " + std::to_string(i) + " was shown '" + shown[static_cast<size_t>(i)] +
                       "' before the completion, '" + read_file(advertisement_file(i)) + "' after");
    }
    return 0;
}
