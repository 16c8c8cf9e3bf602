// Selection look-ups: the class of the one selected shape, and the sub-shapes of a bridge group.
#include <gtest/gtest.h>

#include "addon/host_services.h"
#include "addon/page.h"
#include "drawing/shape_access.h"
#include "hosted_addon_page.h"

namespace {

using quorin_test::DemoDrawing;
using HostedPage = quorin_test::HostedAddonPage;
using quorin_test::Json;

// Each test sets up a DemoDrawing, serves it through a HostedPage and checks what the add-on's
// look-ups return and leave in the holder passed to them; one test runs with no host at all.
// TearDown calls ForgetVisioApplication after every test, even one stopped by a failed ASSERT,
// since application state can outlast a single call.
class SelectionTest : public ::testing::Test {
  protected:
    void TearDown() override { ForgetVisioApplication(); }
};

TEST_F(SelectionTest, ClassOfTheSelectedShape) {
    struct Case {
        std::vector<std::string> selected;
        std::int32_t selection;
        const char* bound;  // the shape the holder gets; "" for none
    } cases[] = {
        {{"Seg.6"}, SelSeg, "Seg.6"},
        {{"Seg.6.12"}, SelSeg, "Seg.6.12"},  // a copy keeps the prefix
        {{"Bridge.2"}, SelBridge, "Bridge.2"},
        {{"QuenbyPortProbe"}, SelProbe, "QuenbyPortProbe"},
        {{"ObjectProbe.3"}, SelProbe, "ObjectProbe.3"},
        {{"ChangeList"}, SelChangeList, "ChangeList"},
        {{"InterestingTime"}, SelInterestingTime, "InterestingTime"},
        {{"InterestingTimeStab"}, SelInterestingTime, "InterestingTimeStab"},
        {{"Hub.4"}, SelNone, ""},
        {{"Bridge.1/IBridge"}, SelNone, ""},  // a bridge body alone
        {{}, SelNone, ""},
        {{"Bridge.1", "Bridge.2"}, SelNone, ""},
    };
    // A fresh drawing and host per case keep one case's selection from reaching the next.
    for (const Case& c : cases) {
        DemoDrawing d;
        d.Duplicate("Seg.6", "Seg.6.12")
            .Duplicate("QuenbyPortProbe", "ObjectProbe.3")
            .Select(c.selected);
        HostedPage host(d);
        CMoxPage page(nullptr, host.page);
        // Starting on Hub.4 makes the SelNone cases count: a holder that began empty would pass
        // even if ClassifySelection never touched it.
        CVisioShape shape = host.Wrap("Hub.4");  // emptied first
        EXPECT_EQ(page.ClassifySelection(shape), c.selection) << testing::PrintToString(c.selected);
        EXPECT_EQ(ShapeName(shape), c.bound) << testing::PrintToString(c.selected);
        // Tests the first character of bound, so "" expects an unset holder.
        EXPECT_EQ(shape.IsSet(), *c.bound != 0);
    }
}

TEST_F(SelectionTest, WithoutTheHostNothingIsSelected) {
    CMoxPage page(nullptr, CVisioPage());
    CVisioShape shape;
    EXPECT_EQ(page.ClassifySelection(shape), SelNone);
    EXPECT_FALSE(shape.IsSet());
}

TEST_F(SelectionTest, BridgeSubShapes) {
    DemoDrawing d;
    // Two names fit IBridge and none is IdOfBridge: the first match must win, and a missing
    // sub-shape must return 0 with an emptied holder.
    d.Set("Bridge.9", "shapes",
          Json::array({{{"name", "PortNumb1"}}, {{"name", "IBridge.a"}}, {{"name", "IBridge.b"}}}));
    HostedPage host(d);
    CVisioShape body, idBox;
    EXPECT_EQ(FindIBridgeSubShape(host.Wrap("Bridge.9"), body), 0);
    EXPECT_EQ(ShapeName(body), "IBridge.a");
    idBox = host.Wrap("Hub.4");
    EXPECT_EQ(FindIdOfBridgeSubShape(host.Wrap("Bridge.9"), idBox), 0);
    EXPECT_FALSE(idBox.IsSet());
    EXPECT_EQ(FindIdOfBridgeSubShape(host.Wrap("Bridge.1"), idBox), 0);
    EXPECT_EQ(ShapeName(idBox), "IdOfBridge");
    // body still holds IBridge.a here, so this shows that a failing call clears it too.
    EXPECT_LT(FindIBridgeSubShape(CVisioShape(), body), 0);
    EXPECT_FALSE(body.IsSet());
}

TEST_F(SelectionTest, VersionFlagIsSetByExactly60) {
    HostedPage host(DemoDrawing{});
    CVisioApplication app;
    // "6.01" begins with "6.0", so a prefix comparison would wrongly set the flag.
    host.host.app.version = "6.01";
    ASSERT_EQ(GetVisioApplication(app), 0);
    EXPECT_TRUE(app.IsSet());
    EXPECT_FALSE(IsVisio60());
    host.host.app.version = "6.0";
    GetVisioApplication(app);
    EXPECT_TRUE(IsVisio60());
    // The flag stays set although the host now reports 11.0.
    host.host.app.version = "11.0";
    GetVisioApplication(app);
    EXPECT_TRUE(IsVisio60());  // for good
    CString formula;
    EXPECT_EQ(GetShapeCellFormula(host.Wrap("UlvoActivationIcon"), "Height", formula), 0);
    EXPECT_EQ(formula, "0.75 in");
    // Starts at -1 so that the 0.0 below can only come from the failed call.
    double value = -1;
    EXPECT_LT(GetCellFormulaAsDouble(host.Wrap("UlvoActivationIcon"), "NoSuchCell", value), 0);
    EXPECT_EQ(value, 0.0);
}

}  // namespace
