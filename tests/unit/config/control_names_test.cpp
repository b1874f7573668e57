#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "config/control_names.h"

namespace {

// Cuts the row at its first space: "INPUT_ATTACK = 24" gives "INPUT_ATTACK". A row without a space
// comes back whole and then fails the format check. The index must lie below ControlCount, since
// nothing is checked here.
std::string NameOfRow(int controlId) {
    const std::string row = ControlNameTable[controlId];
    return row.substr(0, row.find(' '));
}

TEST(ControlNames, KnownRowsGiveTheirNames) {
    struct Case {
        std::int32_t controlId;
        const char* name;
    };
    const Case cases[] = {
        {0, "INPUT_NEXT_CAMERA"}, {24, "INPUT_ATTACK"},
        {73, "INPUT_VEH_DUCK"},   {289, "INPUT_REPLAY_START_STOP_RECORDING_SECONDARY"},
        {337, "INPUT_MAP_POI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.controlId);
        EXPECT_STREQ(ControlName(c.controlId).text, c.name);
        EXPECT_EQ(ControlNameTable[c.controlId], std::string(c.name) + " = " + std::to_string(c.controlId));
    }
}

TEST(ControlNames, EveryRowIsNameEqualsIdentifierWithAUniqueName) {
    std::set<std::string> seen;
    std::size_t longest = 0;
    int longestRow = -1;
    for (int controlId = 0; controlId < ControlCount; ++controlId) {
        SCOPED_TRACE(controlId);
        const std::string name = NameOfRow(controlId);
        EXPECT_EQ(ControlNameTable[controlId], name + " = " + std::to_string(controlId));
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(name.rfind("INPUT_", 0), 0u);
        EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"), std::string::npos);
        EXPECT_TRUE(seen.insert(name).second) << name << " appears twice";
        EXPECT_STREQ(ControlName(controlId).text, name.c_str());
        // The strict comparison keeps the first of several rows of equal length.
        if (name.size() > longest) {
            longest = name.size();
            longestRow = controlId;
        }
    }
    EXPECT_EQ(ControlCount, 338);
    EXPECT_EQ(longest, 43u);
    EXPECT_EQ(longestRow, 289);
    // Strictly less, because the terminating null needs a byte too: 43 characters take 44 bytes.
    EXPECT_LT(longest, sizeof(ControlNameText{}.text));
}

TEST(ControlNames, IdentifiersWithoutARowGetTheErrorLabel) {
    // ControlCount is the first identifier past the table and -1 the last one before it; the
    // others would show an index check that overflows or looks at one side only.
    const std::int32_t outside[] = {ControlCount, -1, INT32_MIN, INT32_MAX, 100000};
    for (const std::int32_t controlId : outside) {
        SCOPED_TRACE(controlId);
        EXPECT_STREQ(ControlName(controlId).text, "b~ERROR~w");
    }
}

// The settings file may give a control by its name, written in any case.
TEST(ControlNames, ANameInAnyCaseGivesItsIdentifierAndNothingElseDoes) {
    struct Case {
        const char* name;
        std::int32_t controlId; // -1: no control has that name
    } const cases[] = {
        {"INPUT_VEH_DUCK", 73},
        {"input_veh_duck", 73},
        {"Input_Veh_Duck", 73},
        {"INPUT_NEXT_CAMERA", 0},
        {"input_map_poi", 337},
        {"INPUT_REPLAY_START_STOP_RECORDING_SECONDARY", 289},
        {"INPUT_REPLAY_START_STOP_RECORDING", 288},
        {"", -1},
        {"INPUT_VEH", -1},
        {"INPUT_VEH_DUCKS", -1},
        {"INPUT_VEH_DUCK ", -1},
        {"INPUT_VEH_DUCK = 73", -1},
        {"73", -1},
        {"INPUT-VEH-DUCK", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int32_t controlId = -1;
        EXPECT_EQ(ControlByName(c.name, controlId), c.controlId >= 0);
        EXPECT_EQ(controlId, c.controlId) << "a name of no control leaves the identifier as it was";
    }
    for (int controlId = 0; controlId < ControlCount; ++controlId) {
        std::int32_t found = -1;
        EXPECT_TRUE(ControlByName(NameOfRow(controlId), found));
        EXPECT_EQ(found, controlId) << NameOfRow(controlId);
    }
}

TEST(ControlNames, EachCallGivesItsOwnCopy) {
    ControlNameText first = ControlName(73);
    const ControlNameText second = ControlName(73);
    // The change must reach neither the second copy, nor a later call, nor the table itself.
    first.text[0] = 'X';
    EXPECT_STREQ(first.text, "XNPUT_VEH_DUCK");
    EXPECT_STREQ(second.text, "INPUT_VEH_DUCK");
    EXPECT_STREQ(ControlName(73).text, "INPUT_VEH_DUCK");
    EXPECT_STREQ(ControlNameTable[73], "INPUT_VEH_DUCK = 73");
}

// The player's control list is plain text with one "<number>  <NAME>" line per row, the number
// right-aligned in seven columns; the text around the rows names no control that way.
std::vector<std::string> ControlListRows(const char* path) {
    std::vector<std::string> rows;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return rows;
    }
    char line[256];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        int controlId = -1;
        char name[64] = {};
        // Both fields must be read, so headings and blank lines drop out. The limit of 63 leaves
        // room in name for the terminating null.
        if (std::sscanf(line, "%7d  %63[A-Z0-9_]", &controlId, name) == 2 &&
            std::strncmp(name, "INPUT_", 6) == 0) {
            rows.push_back(std::string(name) + " = " + std::to_string(controlId));
        }
    }
    std::fclose(file);
    return rows;
}

TEST(ControlNames, TheShippedControlListShowsEveryRowInOrder) {
    const std::vector<std::string> rows = ControlListRows(HELICREW_CONTROL_LIST);
    // Stops the test before the loop could index past the rows; a list that cannot be opened gives
    // no rows and fails here, with its path in the message.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(ControlCount)) << "reading " << HELICREW_CONTROL_LIST;
    for (int controlId = 0; controlId < ControlCount; ++controlId) {
        EXPECT_EQ(rows[static_cast<std::size_t>(controlId)], ControlNameTable[controlId]);
    }
}

} // namespace
