// Pages with more shapes than the host counts: the host reports at most 32,767 shapes, so a page
// of that many or more cannot be read whole. Every command still returns, and a calculation is
// refused with its own message. And Change Lists with as many stored rows as the host's 16-bit
// row numbers reach, or more.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "play_reference.h"
#include "user_session.h"

namespace {

using quorin_test::DemoDrawing;
using quorin_test::kNoScenarioButtons;
using quorin_test::kPlayingButtons;
using quorin_test::UserSession;

constexpr std::size_t kLargestCount = 32767;  // the host's shape count stops here

// The demo drawing with plain shapes added before its own (`before`) or after them, so that the
// page holds `total` top-level shapes.
DemoDrawing WithFillers(std::size_t total, bool before) {
    DemoDrawing drawing;
    quorin_test::Json& shapes = drawing.Shapes();
    const std::size_t own = shapes.size();
    quorin_test::Json fillers = quorin_test::Json::array();
    for (std::size_t i = own; i < total; ++i)
        fillers.push_back({{"name", "Filler." + std::to_string(i)}});
    if (before) {
        for (quorin_test::Json& s : shapes) fillers.push_back(s);
        shapes = fillers;
    } else {
        for (quorin_test::Json& f : fillers) shapes.push_back(f);
    }
    return drawing;
}

const std::string kTooManyBox = "[Quorin] This page has 32,767 shapes or more, too many to be read";

TEST(LargePage, APageTheHostCannotCountWholeIsRefusedWithItsOwnMessage) {
    struct Case {
        const char* name;
        std::size_t total;
        bool before;
    } cases[] = {
        {"objects beyond the count", kLargestCount + 300, true},
        {"objects within the count", kLargestCount + 300, false},
        {"exactly the largest count", kLargestCount, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserSession user;
        user.Open(WithFillers(c.total, c.before));
        // Accept on the Change List without a scenario looks the list up among the shapes the
        // host counts, and returns.
        user.Do("rclick ChangeList 1");
        EXPECT_TRUE(user.Boxes().empty());
        const std::string counter = user.Text("StepNumb");
        user.Do("click CmdCalc_StabTime");
        EXPECT_EQ(user.Boxes(), std::vector<std::string>{kTooManyBox});
        EXPECT_EQ(user.EnabledButtons(), kNoScenarioButtons);
        EXPECT_EQ(user.Text("StepNumb"), counter);
    }
}

TEST(LargePage, APageOneShapeBelowTheLargestCountIsCalculated) {
    UserSession user;
    user.Open(WithFillers(kLargestCount - 1, true));
    user.Do("click CmdCalc_StabTime");
    EXPECT_TRUE(user.Boxes().empty());
    EXPECT_EQ(user.EnabledButtons(), kPlayingButtons);
}

// The Change List commands without a scenario look the list up among the page's shapes; a shape
// the host cannot give ends the search, as every walk over the shapes ends, rather than being
// stepped over. The stored row is a power line, which Delete all removes.
TEST(LargePage, AShapeTheHostCannotGiveEndsTheSearchForTheChangeList) {
    DemoDrawing drawing;
    const std::string powerRow = "\"2 1 4000 {0A0B0C0D-1111-4222-8333-444455556666} 1 3\"";
    drawing.Set("ChangeList", "user",
                quorin_test::Json::array({{{"name", "Row_1"}, {"value", powerRow}}}));
    UserSession user;
    user.Open(drawing);
    auto storedRows = [&user] { return user.Lines("dump shape ChangeList", "User.Row_1").size(); };
    ASSERT_EQ(storedRows(), 1u);
    user.Do("inject-fail Shapes.Item 1");
    user.Do("rclick ChangeList 3");  // Delete all
    user.Do("inject-clear");
    EXPECT_EQ(storedRows(), 1u);
    user.Do("rclick ChangeList 3");
    EXPECT_EQ(storedRows(), 0u);
    EXPECT_TRUE(user.Boxes().empty());
}

// --- Change Lists at the reach of a row number ---

// The host numbers a section's rows 0 to 32,767.
constexpr std::size_t kRowsReached = 32768;

const char kBody2[] = "{51554F52-0000-4000-8000-0000000000B2}";
const std::string kBridge2OffRow = "\"2 1 3000 " + std::string(kBody2) + " 1 3\"";

// `total` stored rows of a type no line is read from, the last of them replaced by Bridge.2's
// power going off at 3 s.
std::vector<std::string> RowsEndingWithBridge2Off(std::size_t total) {
    std::vector<std::string> rows;
    for (std::size_t i = 1; i < total; ++i) rows.push_back("\"9 1 " + std::to_string(i) + "\"");
    rows.push_back(kBridge2OffRow);
    return rows;
}

DemoDrawing WithStoredRows(const std::vector<std::string>& rows) {
    DemoDrawing drawing;
    drawing.Set("Bridge.2", "override", {{"IBridge", {{"uniqueId", kBody2}}}});
    quorin_test::Json user = quorin_test::Json::array();
    for (const std::string& row : rows) user.push_back({{"value", row}});
    drawing.Set("ChangeList", "user", user);
    return drawing;
}

const std::string kUnreadTold =
    "[Quorin] These Change List rows could not be read and are kept in the drawing as they are: "
    "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20 and ";
const std::string kFullBox =
    "[Quorin] The change cannot be recorded: the Change List already holds 32768 rows, as many as "
    "it can";
const std::string kPastReachText =
    "The Change List holds more than 32768 rows, and those after the 32768th cannot be read: they "
    "are kept in the drawing as they are, and the list is not stored while they are there";

bool StoredRowsAre(const UserSession& user, const std::vector<std::string>& rows) {
    return user.StoredRows() == rows;  // not printed: tens of thousands of rows
}

// Record mode at the end of the shown steps tries both kinds of edit; each is refused and put
// back, and the rows stay as they were.
void EditsAreRefused(UserSession& user, const std::vector<std::string>& rows) {
    user.Do("click CmdPlay_FwdToEnd");
    user.Do("clear-msgboxes");
    user.Do("click CmdRec_OnOff");
    user.Do("rclick Bridge.1 \"Toggle Power\"");
    user.Do("drag-end Seg.11 begin to Hub.4 3");
    user.Do("click CmdRec_OnOff");
    EXPECT_EQ(user.Boxes(), (std::vector<std::string>{kFullBox, kFullBox}));
    EXPECT_EQ(user.Formula("Bridge.1/IBridge", "LinePattern"), "1");
    EXPECT_EQ(user.Lines("dump connects", "Seg.11 BeginX"),
              std::vector<std::string>{"Seg.11 BeginX -> Hub.4 Connections.X8"});
    EXPECT_TRUE(StoredRowsAre(user, rows));
}

// Record mode stores the row that fills the last row number, and every later calculation reads
// it like every other row; an edit past it is refused with a message.
TEST(LargeChangeList, TheLastRowARowNumberReachesIsStoredAndReadAndAnEditPastItIsRefused) {
    std::vector<std::string> rows = RowsEndingWithBridge2Off(kRowsReached - 1);
    UserSession user;
    user.Open(WithStoredRows(rows));
    user.Do("click CmdCalc_StabTime");
    EXPECT_EQ(user.Boxes(), std::vector<std::string>{kUnreadTold + "32746 more"});
    user.Do("click CmdPlay_FwdToEnd");
    EXPECT_EQ(user.Formula("Bridge.2/IBridge", "LinePattern"), "3");

    const int end = quorin_test::TimeBoxMs(user.Text("Time"));
    user.Do("clear-msgboxes");
    user.Do("click CmdRec_OnOff");
    user.Do("rclick Bridge.3 \"Toggle Power\"");
    user.Do("click CmdRec_OnOff");
    EXPECT_TRUE(user.Boxes().empty());
    rows.push_back("\"2 1 " + std::to_string(end) + " " + user.Find("Bridge.3/IBridge")->uniqueId +
                   " 1 3\"");
    ASSERT_TRUE(StoredRowsAre(user, rows));
    EditsAreRefused(user, rows);

    // Bridge.3 is on until the recorded row switches it off.
    user.Do("click CmdCalc_Reset");
    user.Do("click CmdCalc_StabTime");
    user.Do("click CmdPlay_GotoStart");
    EXPECT_EQ(user.Formula("Bridge.3/IBridge", "LinePattern"), "1");
    user.Do("click CmdPlay_FwdToEnd");
    EXPECT_EQ(user.Formula("Bridge.3/IBridge", "LinePattern"), "3");
}

// A store the host failed leaves the list a line ahead of the rows, and the next record finds
// room below the last row number; its store, which would pass it, is refused with a message,
// and the rows stay as they were.
TEST(LargeChangeList, AStoreThatWouldPassTheLastRowNumberIsRefusedAndKeepsTheRows) {
    const std::vector<std::string> rows = RowsEndingWithBridge2Off(kRowsReached - 1);
    UserSession user;
    user.Open(WithStoredRows(rows));
    user.Do("click CmdCalc_StabTime");
    user.Do("click CmdPlay_FwdToEnd");
    user.Do("clear-msgboxes");
    user.Do("click CmdRec_OnOff");
    user.Do("select Bridge.3");
    user.Do("inject-fail Shape.CellsSRC 1");
    user.Do("rclick Bridge.3 \"Toggle Power\"");
    user.Do("rclick Bridge.1 \"Toggle Power\"");
    EXPECT_EQ(user.Boxes(), std::vector<std::string>{
                                "[Quorin] The Change List cannot be stored: it would hold more "
                                "than 32768 rows. The rows in the drawing are kept as they are"});
    EXPECT_TRUE(StoredRowsAre(user, rows));
}

// Rows past a row number's reach, from a drawing made elsewhere, cannot be read; they are named
// at each build and no store drops them.
TEST(LargeChangeList, RowsPastTheReachAreNamedAndKept) {
    const std::vector<std::string> rows = RowsEndingWithBridge2Off(kRowsReached + 1);
    UserSession user;
    user.Open(WithStoredRows(rows));
    user.Do("rclick ChangeList \"Delete all\"");
    EXPECT_EQ(user.Boxes(), std::vector<std::string>{"[Quorin] " + kPastReachText});
    EXPECT_TRUE(StoredRowsAre(user, rows));
    user.Do("clear-msgboxes");
    user.Do("click CmdCalc_StabTime");
    EXPECT_EQ(user.Boxes(),
              std::vector<std::string>{kUnreadTold + "32748 more\n" + kPastReachText});
    EXPECT_EQ(user.EnabledButtons(), kPlayingButtons);
    EditsAreRefused(user, rows);
}

}  // namespace
