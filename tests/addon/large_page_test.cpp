// Pages with more shapes than the host counts: the host reports at most 32,767 shapes, so a page
// of that many or more cannot be read whole. Every command still returns, and a calculation is
// refused with its own message.
#include <gtest/gtest.h>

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
// stepped over.
TEST(LargePage, AShapeTheHostCannotGiveEndsTheSearchForTheChangeList) {
    DemoDrawing drawing;
    drawing.Set("ChangeList", "user",
                quorin_test::Json::array({{{"name", "Row_1"}, {"value", "\"stored\""}}}));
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

}  // namespace
