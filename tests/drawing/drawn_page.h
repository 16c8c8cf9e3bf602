// A generated drawing open in the in-process host with the add-on's page object on it, for
// tests that build, calculate and show scenarios through the drawing side.
#pragma once

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "addon/host_services.h"
#include "addon/page.h"
#include "drawing/calculation.h"
#include "engine/rst_bridge.h"
#include "engine/rst_port.h"
#include "engine/sim_scenario.h"
#include "engine/scenario_harness.h"
#include "engine/sim_world.h"
#include "support/demo_page.h"
#include "support/drawn_network.h"

class DrawnPage {
  public:
    explicit DrawnPage(const drawn::Network& net)
        : hosted(net.Text()), page(nullptr, hosted.page) {}
    ~DrawnPage() { ForgetVisioApplication(); }
    DrawnPage(const DrawnPage&) = delete;
    DrawnPage& operator=(const DrawnPage&) = delete;

    vhost::Shape* Shape(const std::string& path) const {
        vhost::Shape* s = hosted.Find(path);
        if (s == nullptr) throw std::runtime_error("no shape " + path);
        return s;
    }
    std::string Text(const std::string& path) const { return Shape(path)->text; }
    std::string Data(const std::string& path, int n) const { return Shape(path)->data[n - 1]; }
    std::string Formula(const std::string& path, const std::string& cell) const {
        return Shape(path)->Formula(cell).value_or("");
    }

    // Writes of texts, data fields and cell formulas counted while counting is on.
    void CountWrites() {
        hosted.host.callCounts.clear();
        hosted.host.countCalls = true;
    }
    int64_t Writes() const {
        int64_t n = 0;
        for (const auto& [method, count] : hosted.host.callCounts)
            if (method.find(".put_") != std::string::npos) n += count;
        return n;
    }

    SimScenario& Scenario() const { return *page.scenario; }

    // Builds the scenario and calculates it to stability; the display goes to the last step.
    int32_t BuildAndCalculate() {
        int32_t r = BuildScenario(page);
        if (r < 0) return r;
        r = Calculate(page, CalcMode_Stable, 0);
        Scenario().SetDisplayPosition(Scenario().GetNewestStep());
        return r;
    }

    quorin_test::HostedPage hosted;
    CMoxPage page;
};

// The role and state of every port of a step, by bridge and port number: "111.1 R f".
inline std::vector<std::string> RolesAndStates(const SimWorld& step) {
    std::vector<std::string> out;
    for (const RstBridge* b : step.Bridges()) {
        for (const RstPort* p : b->Ports()) {
            std::ostringstream s;
            s << std::hex << b->number << '.' << int(p->number) << std::dec << " role "
              << p->selectedRole << " learning " << int(p->learning) << " forwarding "
              << int(p->forwarding) << " enabled " << int(p->portEnabled);
            out.push_back(s.str());
        }
    }
    return out;
}
