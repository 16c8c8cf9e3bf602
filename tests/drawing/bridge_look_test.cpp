// A Bridge group without a body: its look reads as on and RSTP, and writing it changes no cell,
// neither of the group nor of its other sub-shapes.
#include <gtest/gtest.h>

#include "drawing/bridge_look.h"
#include "engine/rst_power.h"
#include "support/demo_page.h"

namespace {

using quorin_test::DemoDrawing;
using quorin_test::HostedPage;
using quorin_test::Json;

TEST(BridgeLook, AGroupWithoutABodyReadsAsOnAndRstpAndIsNeverWritten) {
    DemoDrawing d;
    d.Set("Bridge.9", "shapes",
          Json::array(
              {{{"name", "PortNumb1"}, {"cells", {{"LinePattern", "3"}, {"LineColor", "4"}}}}}));
    HostedPage host(d);
    const CVisioShape group = host.Wrap("Bridge.9");
    auto formula = [&](const char* path, const char* cell) {
        return host.Find(path)->Formula(cell).value_or("");
    };
    const std::string groupPattern = formula("Bridge.9", "LinePattern");
    const std::string groupColor = formula("Bridge.9", "LineColor");

    EXPECT_EQ(GetBridgePower(group), pow_ON);
    EXPECT_TRUE(GetBridgeUsesRstp(group));
    SetBridgePower(group, pow_OFF);
    SetBridgeUsesRstp(group, false);
    EXPECT_EQ(GetBridgePower(group), pow_ON);
    EXPECT_TRUE(GetBridgeUsesRstp(group));
    EXPECT_EQ(formula("Bridge.9", "LinePattern"), groupPattern);
    EXPECT_EQ(formula("Bridge.9", "LineColor"), groupColor);
    EXPECT_EQ(formula("Bridge.9/PortNumb1", "LinePattern"), "3");
    EXPECT_EQ(formula("Bridge.9/PortNumb1", "LineColor"), "4");
}

}  // namespace
