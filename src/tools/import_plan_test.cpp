/*
 * Checks the import plan against a small fixed directory, with no file touched. One table feeds
 * both sides: its names and masks become the records handed to import_plan, and its advertisement
 * kinds and contacts are answered through the kFiles callbacks by record number. Rows are built in
 * code rather than read from text. The tests then look at which part of the plan each row lands
 * in, which boards are listed as gone, and the exact text of faults.
 */
#include "tools/import_plan.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Fields = std::map<std::string, std::string>;

// The directory a file is imported into again, with what each board's
// advertisement is now.
struct Have {
    const char* name;
    // Not part of the record: it reaches the plan only through kFiles.existing, as does the
    // contact.
    Existing::Kind kind;
    Fields contact;
    AttributeBlock masks;
};

// The position here is the record number the tests expect: "Gone Board" is 3 in the gone list and
// "Twin" is 5 in a note. An entry put in before them shifts those numbers. The last two differ
// only in case, so they compare as one name.
const Have kHave[] = {
    {"Absinthe BBS",
     Existing::kOurs,
     {{"address", "absinthe.example.org"}, {"port", "1940"}},
     {1, 0, 0}},
    {"Hand Made", Existing::kHandMade, {}, {2, 0, 0}},
    {"No Advert", Existing::kNone, {}, {0, 0, 0}},
    {"Gone Board", Existing::kOurs, {{"address", "gone.example.org"}}, {0, 0, 0}},
    {"Own Art Gone", Existing::kHandMade, {}, {0, 0, 0}},
    {"Twin", Existing::kOurs, {}, {0, 0, 0}},
    {"TWIN", Existing::kOurs, {}, {0, 0, 0}},
};

// Keeps the table's order, so that record i and kHave[i] are the same board; the existing callback
// and the checks on u.index rely on it.
std::vector<BbsRecord> have_records() {
    std::vector<BbsRecord> out;
    for (const Have& h : kHave) {
        BbsRecord r;
        record_set_name(r, h.name);
        r.attributes = h.masks;
        out.push_back(r);
    }
    return out;
}

// Files seen as the table says: no advertisement beside the imported file,
// no stray file past the last board.
const ImportFiles kFiles = {
    [](const std::string&) { return false; },
    [](const std::string&) { return AdLook{}; },
    [](size_t record) {
        // No range check: the plan must have been given have_records(), whose numbers all fall
        // within the table.
        const Have& h = kHave[record];
        return Existing{h.kind, h.contact};
    },
};

// Leaving out `masks` keeps BoardRow's own defaults, while {0, 0, 0} sets both page masks to zero
// explicitly. Only the first two numbers reach the row.
BoardRow row(int line, const char* name, Fields extra = {},
             std::optional<AttributeBlock> masks = std::nullopt) {
    BoardRow r;
    r.line = line;
    r.name = name;
    r.extra = std::move(extra);
    if (masks) {
        r.page0_mask = masks->page0_mask;
        r.page1_mask = masks->page1_mask;
    }
    return r;
}

// One "line: message" per entry, each ended by a line end, so a whole list compares as one string;
// an empty list gives "".
std::string joined(const std::vector<RowError>& list) {
    std::string out;
    for (const RowError& e : list) out += std::to_string(e.line) + ": " + e.message + "\n";
    return out;
}

TEST(ImportPlan, ARowOfABoardThereUpdatesItOrLeavesItAsItIs) {
    // The capital in "Address" is deliberate: the card has "address", and the row must still count
    // as the same contact.
    const Fields same = {{"Address", "absinthe.example.org"}, {"port", "1940"}};
    const Fields moved = {{"host", "absinthe.example.org"}, {"port", "1941"}};
    enum Outcome { kAdded, kUpdated, kUnchanged };
    struct Case {
        const char* what;
        BoardRow row;
        Outcome outcome;
        // Both are compared only for kUpdated, as is `masks`; other cases can leave them at their
        // defaults.
        bool write_ad = false, replace = false;
        AttributeBlock masks = {};  ///< kUpdated: the record's masks
        const char* note = "";
    } cases[] = {
        {"same name, other case and blanks, same contact", row(2, "  absinthe BBS ", same),
         kUnchanged},
        {"the port changed", row(2, "ABSINTHE BBS", moved), kUpdated, true, true, {1, 0, 0}},
        {"categories given replace the board's",
         row(2, "Absinthe BBS", same, {{4, 8, 0}}),
         kUpdated,
         false,
         false,
         {4, 8, 0}},
        {"no categories keep the board's", row(2, "Absinthe BBS", same, {{0, 0, 0}}), kUnchanged},
        {"a row without fields a card shows says nothing of them",
         row(2, "Absinthe BBS", {{"password", "X"}}), kUnchanged},
        {"a row's own fields join the card's",
         row(2, "Absinthe BBS", {{"sysop", "Ann"}, {"Address", "absinthe.example.org"}}),
         kUpdated,
         true,
         true,
         {1, 0, 0}},
        {"a hand-made advertisement is kept, and said so",
         row(2, "hand made", {{"address", "new.example.org"}}),
         kUnchanged,
         false,
         false,
         {},
         "file0001 was not made by Dialboard and is kept as it is"},
        {"a board without an advertisement gets one",
         row(2, "No Advert", {{"sysop", "Ann"}}),
         kUpdated,
         true,
         false,
         {0, 0, 0}},
        {"but not from a name alone", row(2, "No Advert"), kUnchanged},
        {"two boards of the name: the first is updated",
         row(2, "twin", {{"port", "23"}}),
         kUpdated,
         true,
         true,
         {0, 0, 0},
         "board 5 is the one updated"},
        {"a name the directory has not", row(2, "Absinthe BBS 2", same), kAdded},
    };
    const std::vector<BbsRecord> have = have_records();
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case is planned alone against the same records, so no case sees another's update or
        // trips the fault for a name given twice.
        const ImportPlan plan = import_plan({c.row}, have, Categories{}, "/in", kFiles);
        ASSERT_EQ(plan.errors.size(), 0u) << joined(plan.errors);
        EXPECT_EQ(plan.boards.size(), c.outcome == kAdded ? 1u : 0u);
        EXPECT_EQ(plan.unchanged, c.outcome == kUnchanged ? 1 : 0);
        // Must be an ASSERT: updates[0] is read below, and an EXPECT would go on into an empty
        // vector.
        ASSERT_EQ(plan.updates.size(), c.outcome == kUpdated ? 1u : 0u);
        // An empty note is found in any text, so this binds only the cases that name one.
        EXPECT_NE(joined(plan.notes).find(c.note), std::string::npos) << joined(plan.notes);
        if (c.outcome != kUpdated) continue;
        const PlannedUpdate& u = plan.updates[0];
        EXPECT_EQ(u.write_ad, c.write_ad);
        EXPECT_EQ(u.replace, c.replace);
        EXPECT_EQ(u.record.attributes, c.masks);
        // A card made again must keep the fields the row leaves out. With a row of sysop and
        // address over a card of address and port, port has to be in u.fields too. Names are
        // checked here, not values.
        if (c.write_ad && c.replace) {
            for (const auto& [field, value] : kHave[u.index].contact)
                EXPECT_EQ(u.fields.count(field), 1u) << field << " lost";
        }
        // The board keeps its name as the directory spells it.
        EXPECT_EQ(record_name(u.record), record_name(have[u.index]));
    }
}

TEST(ImportPlan, BoardsAnEarlierImportMadeThatTheFileHasNoMoreAreListed) {
    const ImportPlan plan = import_plan(
        {row(2, "absinthe bbs"), row(3, "Hand Made"), row(4, "Newcomer"), row(5, "TWIN")},
        have_records(), Categories{}, "/in", kFiles);
    ASSERT_EQ(plan.errors.size(), 0u) << joined(plan.errors);
    // Not a board with a hand-made advertisement or none, nor either twin.
    EXPECT_EQ(plan.gone, (std::vector<size_t>{3}));
    // New boards are numbered straight after the existing ones: seven entries, 0 to 6, so the
    // first added is 7.
    EXPECT_EQ(plan.first, std::size(kHave));
    ASSERT_EQ(plan.boards.size(), 1u);
    EXPECT_EQ(record_name(plan.boards[0].record), "Newcomer");
}

TEST(ImportPlan, ANameGivenTwiceIsAFaultOfItsSecondRow) {
    const ImportPlan plan =
        import_plan({row(2, "Newcomer"), row(3, "Absinthe BBS"), row(4, " NEWCOMER"),
                     row(5, "absinthe bbs", {{"port", "1"}})},
                    have_records(), Categories{}, "/in", kFiles);
    EXPECT_EQ(joined(plan.errors),
              "4: the name is on line 2 already; a board is given once\n"
              "5: the name is on line 3 already; a board is given once\n");
    EXPECT_EQ(plan.boards.size(), 1u);
    EXPECT_EQ(plan.unchanged, 1);
    EXPECT_TRUE(plan.updates.empty());
}

}  // namespace
