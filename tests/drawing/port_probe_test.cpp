// The Port Probe: its cells and lines against texts counted out by hand, and the probe on a page
// of the in-process host, glued to a bridge body of a scenario's world as built.
#include "drawing/port_probe.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/display_bindings.h"
#include "drawing/drawn_page.h"
#include "drawing/page_context.h"
#include "drawing/step_display.h"
#include "engine/net_harness.h"
#include "engine/rst_bridge.h"
#include "engine/rst_port.h"
#include "engine/sim_scenario.h"
#include "engine/sim_world.h"
#include "engine/sys_timer.h"
#include "support/demo_page.h"

namespace {

using quorin_test::DemoDrawing;
using quorin_test::HostedPage;

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
const std::string kGap = Blanks(6);
const std::string kEmptyHeading = Blanks(26) + ".";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

TEST(ProbeCell, ValueRightAlignedLabelCutNeverTheValue) {
    struct Case {
        const char* label;
        const char* value;
        std::string cell;
    };
    const std::vector<Case> cases = {
        // 14 + 9 characters: 4 blanks of padding, so 5 between "=" and the value.
        {"selectedRole", "RootPort", "selectedRole =" + Blanks(5) + "RootPort"},
        // 14 + 15 = 29: the label part loses its " =", never the value.
        {"selectedRole", "DesignatedPort", "selectedRole DesignatedPort"},
        // 16 + 14 = 30: " =" and one label letter go.
        {"edgeDelayWhiles", "AlternatePort", "edgeDelayWhil AlternatePort"},
        {"reselect ", "false", "reselect  =" + Blanks(11) + "false"},
        {"", "", " =" + Blanks(25)},
        // A value of 30 characters: no label left, and the cell keeps its last 27.
        {"x", "abcdefghijklmnopqrstuvwxyz0123", "defghijklmnopqrstuvwxyz0123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label + std::string("|") + c.value);
        const CString cell = ProbeCell(c.label, c.value);
        EXPECT_EQ(cell.Str(), c.cell);
        EXPECT_EQ(cell.GetLength(), 27);
    }
}

TEST(ProbeHeading, PaddedOrCutTo26ThenAFullStop) {
    EXPECT_EQ(ProbeHeading("").Str(), kEmptyHeading);
    EXPECT_EQ(ProbeHeading("Vectors").Str(), "Vectors" + Blanks(19) + ".");
    EXPECT_EQ(ProbeHeading("abcdefghijklmnopqrstuvwxyz0123").Str(), "abcdefghijklmnopqrstuvwxyz.");
}

RstPriVect Vector(uint32_t root, uint32_t cost, uint32_t designated, uint8_t port,
                  uint8_t bridgePort) {
    RstPriVect v;
    v.rootId.priority = 0x8000;
    v.rootId.address.SetFromNumber(root);
    v.rootPathCost = cost;
    v.designatedBridgeId.priority = 0x8000;
    v.designatedBridgeId.address.SetFromNumber(designated);
    v.designatedPortId = {128, port};
    v.bridgePortId = {128, bridgePort};
    return v;
}

TEST(ProbeVectorLine, VectorBridgePortIdAndWholeSeconds) {
    const RstTimes times{0x0180, 0x1400, 0x0200, 0x0F00};  // 1.5 s, 20 s, 2 s, 15 s
    EXPECT_EQ(ProbeVectorLine("portPriority/Times      ", Vector(0x111, 4, 0x222, 2, 10), times)
                  .Str(),
              "portPriority/Times       =   8000.111   4  8000.222  80.02  80.0a      1  20  2  15");
}

// One bridge 0x111 with port 10 (connection point 10), its values set by each test.
struct ProbeWorld {
    ProbeWorld() {
        bridge = new RstBridge(&world, 0x111, 6, 20000, 2000, 15000);
        port = new RstPort(bridge, 10, nullptr, 0, 0, Auto);
        port->connectionIndex = 10;
        // BEGIN's values where the checks below read them.
        port->reselect = 0;
        port->helloWhen = 0;
        port->reRoot = 0;
        port->rrWhile = 0;
        port->PortPathCost = 4;
        port->portEnabled = 1;
        port->selected = 1;
        port->selectedRole = DesignatedPort;
        port->role = DesignatedPort;
        port->fdWhile = 1999;        // shows 1
        port->rcvdInfoWhile = 999;   // shows 0
        port->rcvdInfo = NoInfo;     // shows not_set
        port->infoIs = Mine;
        port->operEdge = 1;
        port->fdbFlushes_NS = 3;
        port->txCount = 2;
        port->tick = 1;
        port->sendRSTP = 0;                         // forwardDelay is FwdDelay
        port->bridgeTimes = {0, 0x1400, 0x0200, 0x0F00};  // FwdDelay 15 s
        port->rcvdBpduBuf.msgPriority = Vector(0x111, 0, 0x222, 1, 0);
        port->rcvdBpduBuf.msgTimes = {0x0300, 0x1400, 0x0200, 0x0F00};
    }
    SimWorld world;
    RstBridge* bridge = nullptr;
    RstPort* port = nullptr;
};

std::string Row(const std::vector<std::string>& cells) {
    return cells[0] + kGap + cells[1] + kGap + cells[2] + kGap + cells[3];
}

TEST(PortProbeText, PoweredPortHeaderGridAndVectors) {
    ProbeWorld w;
    const std::string text = PortProbeText(*w.bridge, *w.port).Str();
    const std::vector<std::string> lines = Lines(text);
    // Header, empty, 14 grid rows, empty, 4 vector lines each ending in a line break.
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(lines[0], "Bridge, port =" + Blanks(7) + " 111,a" + kGap + "PortPathCost =" +
                            Blanks(11) + " 4" + kGap + "portEnabled =" + Blanks(9) + " true");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], Row({"reselect  =" + Blanks(10) + " false", "updtInfo =" + Blanks(11) + " false",
                             "proposing =" + Blanks(10) + " false", "helloWhen =" + Blanks(14) + " 0"}));
    EXPECT_EQ(lines[4], Row({"selectedRole DesignatedPort", "rcvdInfoWhile =" + Blanks(10) + " 0",
                             "proposed =" + Blanks(11) + " false", "rcvdRSTP =" + Blanks(11) + " false"}));
    EXPECT_EQ(lines[5], Row({"role =" + Blanks(6) + " DesignatedPort", "rcvdInfo =" + Blanks(9) + " not_set",
                             "agree =" + Blanks(14) + " false", "rcvdSTP =" + Blanks(12) + " false"}));
    EXPECT_EQ(lines[9], Row({"forwarding =" + Blanks(9) + " false", "rcvdTc =" + Blanks(13) + " false",
                             "reRoot =" + Blanks(13) + " false", "forwardDelay =" + Blanks(10) + " 15"}));
    EXPECT_EQ(lines[10], Row({"fdWhile =" + Blanks(16) + " 1", "rcvdTcAck =" + Blanks(10) + " false",
                              "rrWhile =" + Blanks(16) + " 0", kEmptyHeading}));
    EXPECT_EQ(lines[13], Row({"AutoEdge =" + Blanks(11) + " false", "tcProp =" + Blanks(13) + " false",
                              kEmptyHeading, kEmptyHeading}));
    EXPECT_EQ(lines[15], Row({"operEdge =" + Blanks(12) + " true", "#fdbFlushes_NS =" + Blanks(9) + " 3",
                              "txCount =" + Blanks(16) + " 2", "tick =" + Blanks(16) + " true"}));
    for (int i = 2; i <= 15; ++i) EXPECT_EQ(lines[i].size(), 4u * 27 + 18) << "grid row " << i;
    EXPECT_EQ(lines[16], "");
    const std::string tail = "    " + kEmptyHeading;
    EXPECT_EQ(lines[17], "last rcvdBpduBuf/Times   =   8000.111   0  8000.222  80.01  80.00      3  20  2  15" + tail);
    EXPECT_EQ(lines[18].substr(0, 24), "designatedPriority/Times");
    EXPECT_EQ(lines[19].substr(0, 24), "portPriority/Times      ");
    EXPECT_EQ(lines[20].substr(0, 24), "rootPriority/bridgeTimes");
}

TEST(PortProbeText, BridgeNotOnShowsNoPowerUnderTheHeader) {
    ProbeWorld w;
    w.bridge->power = pow_Starting;
    const std::string text = PortProbeText(*w.bridge, *w.port).Str();
    const std::string header = Lines(text)[0];
    EXPECT_EQ(text, header + "\n\n" + "\n\n" + Blanks(30) + "No power");
}

// A port that did not change is shared with the step before; what the probe tells of the
// other ports (reRooted, allSynced) is still that of the step shown.
TEST(PortProbeText, ASharedPortIsReadWithTheOtherPortsOfItsStep) {
    SimScenario scenario(nullptr, "shared");
    auto* bridge = new RstBridge(scenario.GetLiveWorld(), 0x111, 6, 20000, 2000, 15000);
    new RstPort(bridge, 1, nullptr, 0, 0, Auto);
    new RstPort(bridge, 2, nullptr, 0, 0, Auto);
    scenario.AdoptBuiltWorld();
    RstBridge* live = scenario.GetLiveWorld()->FindBridge(0x111);
    for (int32_t rrWhile : {0, 5000}) {
        PortNumbered(live, 2)->rrWhile = rrWhile;
        PortNumbered(live, 2)->synced = rrWhile == 0;
        live->changedSinceStep = 1;  // as the engine marks its changes
        scenario.GetLiveWorld()->timers->clock += 10;
        scenario.TakeSnapshot();
    }
    const RstBridge* before = scenario.GetStep(1)->FindBridge(0x111);
    const RstBridge* shown = scenario.GetStep(2)->FindBridge(0x111);
    const RstPort* port = PortNumbered(shown, 1);
    ASSERT_EQ(port, PortNumbered(before, 1));  // shared indeed
    const std::string text = PortProbeText(*shown, *port).Str();
    EXPECT_NE(text.find(ProbeCell("reRooted", "false").Str()), std::string::npos) << text;
    EXPECT_NE(text.find(ProbeCell("allSynced", "false").Str()), std::string::npos) << text;
    // The step before, with the other port's rrWhile clear and synced, says otherwise.
    const std::string earlier = PortProbeText(*before, *port).Str();
    EXPECT_NE(earlier.find(ProbeCell("reRooted", "true").Str()), std::string::npos) << earlier;
}

// A scenario whose world as built holds bridge 0x111 bound to Bridge.1's group, with port 10;
// two steps, where the port's fdWhile is 1999 ms and then 5000 ms.
class ProbePageTest : public ::testing::Test {
  public:
    ProbePageTest() : host_(DemoDrawing()), page_(host_.page) {
        scenario_ = std::make_unique<SimScenario>(nullptr, "probe");
        SimWorld* live = scenario_->GetLiveWorld();
        auto* bridge = new RstBridge(live, 0x111, 6, 20000, 2000, 15000);
        auto* display = new RstBridgeDisplay;
        display->group = host_.Wrap("Bridge.1");
        bridge->display = display;
        auto* port = new RstPort(bridge, 10, nullptr, 0, 0, Auto);
        port->connectionIndex = 10;
        scenario_->AdoptBuiltWorld();
        for (int32_t fdWhile : {1999, 5000}) {
            SimWorld* now = scenario_->GetLiveWorld();
            now->FindBridge(0x111)->FindPort(10)->fdWhile = fdWhile;
            now->FindBridge(0x111)->changedSinceStep = 1;  // as the engine marks its changes
            now->timers->clock += 10;
            scenario_->TakeSnapshot();
        }
        scenario_->SetDisplayPosition(scenario_->GetFirstStep());
        page_.Slot(SlotProbe) = host_.Wrap("QuenbyPortProbe");
        page_.Slot(SlotProbeOutput) = host_.Wrap("ProbeOutput");
        page_.scenario = scenario_.get();
    }
    ~ProbePageTest() override { page_.scenario = nullptr; }

    void GlueProbe(const std::string& to, const std::string& point) {
        ASSERT_EQ(host_.host.app.Glue(host_.Find("QuenbyPortProbe"), "EndX", host_.Find(to), point),
                  vhost::Status::Ok);
    }
    std::string Output() const { return host_.Find("ProbeOutput")->text; }
    std::string FdWhileCell() const { return Lines(Output()).at(10).substr(0, 27); }

    HostedPage host_;
    PageContext page_;
    std::unique_ptr<SimScenario> scenario_;
};

const std::string kNotOnPort = "\n\n    Probe not on a (simulated) Port";

TEST_F(ProbePageTest, ShowsTheGluedPortAndFollowsPlayback) {
    GlueProbe("Bridge.1/IBridge", "Connections.X10");
    ShowPortProbe(page_);
    EXPECT_EQ(Lines(Output()).at(0).substr(0, 27), "Bridge, port =" + Blanks(7) + " 111,a");
    EXPECT_EQ(FdWhileCell(), "fdWhile =" + Blanks(16) + " 1");
    scenario_->SetDisplayPosition(scenario_->GetNewestStep());
    ShowPortProbe(page_);
    EXPECT_EQ(FdWhileCell(), "fdWhile =" + Blanks(16) + " 5");
}

TEST_F(ProbePageTest, AnythingButASimulatedPortGivesTheNotOnPortText) {
    struct Case {
        const char* name;
        const char* to;  // null: the probe stays unglued
        const char* point;
    };
    const std::vector<Case> cases = {
        {"not glued", nullptr, nullptr},
        {"glued to a hub", "Hub.4", "Connections.X1"},
        {"a point without a simulated port", "Bridge.1/IBridge", "Connections.X3"},
        {"a bridge the scenario does not know", "Bridge.2/IBridge", "Connections.X10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.to != nullptr) GlueProbe(c.to, c.point);
        host_.Find("ProbeOutput")->text = "old";
        ShowPortProbe(page_);
        EXPECT_EQ(Output(), kNotOnPort);
    }
}

TEST_F(ProbePageTest, NoScenarioOrNoOutputShape) {
    GlueProbe("Bridge.1/IBridge", "Connections.X10");
    page_.scenario = nullptr;
    ShowPortProbe(page_);
    EXPECT_EQ(Output(), "\n\n\n        Probe output available only when the page is 'playable'");
    page_.scenario = scenario_.get();
    page_.Slot(SlotProbeOutput).Clear();
    host_.Find("ProbeOutput")->text = "old";
    ShowPortProbe(page_);
    EXPECT_EQ(Output(), "old");
}

// The demo drawing calculated to stability: the probe on port 10 of Bridge.1, the root (the
// lowest bridge number), reads designated and forwarding at the last step, and the header names
// bridge 1 and port a.
TEST(ProbeOnCalculatedDrawing, RootPortAtTheLastStep) {
    DrawnPage p(drawn::Network::Demo().Setting("StabilitySecs", "20"));
    ASSERT_EQ(p.hosted.host.app.Glue(p.Shape("QuenbyPortProbe"), "BeginX",
                                     p.Shape("Bridge.1/IBridge"), "Connections.X10"),
              vhost::Status::Ok);
    ASSERT_EQ(p.BuildAndCalculate(), 0);
    ASSERT_EQ(FindBridgeByShape(*p.Scenario().GetBuiltWorld(), p.hosted.Wrap("Bridge.1"))->number,
              1u);  // its bridge-ID box asks for number 1
    Redisplay(p.page);
    const std::vector<std::string> lines = Lines(p.Text("ProbeOutput"));
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0].substr(0, 27), "Bridge, port =" + Blanks(9) + " 1,a");
    EXPECT_EQ(lines[0].substr(66), "portEnabled =" + Blanks(9) + " true");
    EXPECT_EQ(lines[5].substr(0, 27), "role =" + Blanks(6) + " DesignatedPort");
    EXPECT_EQ(lines[9].substr(0, 27), "forwarding =" + Blanks(10) + " true");
    // At the first step nothing has been selected yet.
    p.Scenario().SetDisplayPosition(p.Scenario().GetFirstStep());
    Redisplay(p.page);
    EXPECT_NE(Lines(p.Text("ProbeOutput")).at(9).substr(0, 27), "forwarding =" + Blanks(10) + " true");
}

}  // namespace
