// Building a document's toolbar when the host refuses one of its calls: the build ends at the
// refused call, quietly, and is tried again only when the toolbar set itself could not be had.
#include <gtest/gtest.h>

#include "user_session.h"

namespace {

using quorin_test::DemoDrawing;
using quorin_test::kPlayingButtons;
using quorin_test::UserSession;

const char kNoToolbar[] = "toolbar of \"quorin-test.vsd\": none\n";

// Opens the demo drawing with the host refusing `method` once, then calculates through a cell
// formula (no toolbar to click), which updates the buttons again.
struct Built {
    std::string afterOpen;
    std::string afterCalculation;
    std::vector<std::string> boxes;
};

Built BuildWithOneRefusal(const std::string& method) {
    UserSession user;
    DemoDrawing drawing;
    drawing.Set(
        "Pusher", "user",
        quorin_test::Json::array(
            {{{"name", "Cmd"}, {"value", "RUNADDONWARGS(\"Quorin\",\"CmdCalc_StabTime\")"}}}));
    user.Do("inject-fail " + method + " 1");
    user.Open(drawing);
    Built built;
    built.afterOpen = user.Output("dump toolbar");
    user.Do("inject-clear");
    user.Do("trigger Pusher User.Cmd");
    built.afterCalculation = user.Output("dump toolbar");
    built.boxes = user.Boxes();
    return built;
}

TEST(ToolbarBuild, ARefusedItemWriteEndsTheBuildAndItIsNotTriedAgain) {
    // The first item's writes, in the order the build makes them.
    for (const char* method :
         {"ToolbarItems.Add", "ToolbarItem.TooltipText", "ToolbarItem.AddOnName",
          "ToolbarItem.AddOnArgs", "ToolbarItem.CntrlType", "ToolbarItem.Priority",
          "ToolbarItem.FaceID", "ToolbarItem.Enabled"}) {
        SCOPED_TRACE(method);
        Built built = BuildWithOneRefusal(method);
        // The build stopped before the toolbar set was given to the document.
        EXPECT_EQ(built.afterOpen, kNoToolbar);
        // The set was bound before the failure, so a later update does not build again.
        EXPECT_EQ(built.afterCalculation, kNoToolbar);
        EXPECT_TRUE(built.boxes.empty());
    }
}

TEST(ToolbarBuild, ACustomToolbarSetThatCannotBeReadIsAskedForAgainAtTheNextUpdate) {
    Built built = BuildWithOneRefusal("Application.CustomToolbars");
    EXPECT_EQ(built.afterOpen, kNoToolbar);
    // The calculation's update builds the whole toolbar, once, with the playing buttons.
    std::istringstream lines(built.afterCalculation);
    std::string header;
    std::getline(lines, header);
    EXPECT_EQ(header, "toolbar \"Quorin\" of \"quorin-test.vsd\" visible 1 position 1 (18 items)");
    std::string enabled;
    for (std::string l; std::getline(lines, l);) {
        if (l.find(": button ") == std::string::npos) continue;
        enabled += l.find(" enabled -1 ") != std::string::npos ? '1' : '0';
    }
    EXPECT_EQ(enabled, kPlayingButtons);
    EXPECT_TRUE(built.boxes.empty());
}

}  // namespace
