// The drawing of the docs' "your own network" walkthrough opens and calculates to the
// spanning tree worked out by hand, and its Port Probe shows the port it is glued to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_run.h"

#ifdef HOST_TEST_QUORIN

namespace {

// The formula of `cell` in the dump of shape `path` ("" when the dump lacks it).
std::string DumpedCell(const std::string& out, const std::string& path, const std::string& cell) {
    const size_t at = out.find("shape " + path + " (");
    if (at == std::string::npos) return "";
    const size_t end = out.find("\nshape ", at + 1);
    const std::string dump = out.substr(at, end == std::string::npos ? end : end - at);
    const std::string key = "\n  " + cell + " = \"";
    const size_t c = dump.find(key);
    if (c == std::string::npos) return "";
    const size_t v = c + key.size();
    return dump.substr(v, dump.find('"', v) - v);
}

TEST(RingExample, CalculatesToTheTreeWorkedOutByHand) {
    vhost_test::ScratchDir dir;
    // The script renders into the current folder: run it from the scratch folder.
    const std::string script =
        vhost_test::ReadFile(std::string(HOST_TEST_EXAMPLES) + "/quorin-ring.vhs");
    ASSERT_FALSE(script.empty());
    const std::string here = "render quorin-ring.svg";
    std::string local = script;
    local.replace(local.find(here), here.size(), "render " + dir.File("quorin-ring.svg"));
    const auto run =
        vhost_test::RunWithInput({HOST_TEST_VHOST, "--no-registry", "--addon", HOST_TEST_QUORIN,
                                  "-", std::string(HOST_TEST_EXAMPLES) + "/quorin-ring.json"},
                                 local);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("msgboxes (0)"), std::string::npos) << run.out;  // nothing refused

    // Bridge 1 (the lowest number) is the root. Bridges 2 and 4 reach it over their
    // own links (cost 10); bridge 3 is two links away either way (cost 20) and takes the
    // way through bridge 2, the lower bridge number. Every link but the hub is
    // point-to-point, so the tree forwards at once; the hub's Designated port forwards
    // after twice the forward delay, within the drawing's 30 s of stability.
    for (const auto& [bridge, text] :
         std::vector<std::pair<std::string, std::string>>{{"Bridge.1", "  1, 0"},
                                                          {"Bridge.2", "  1, 10"},
                                                          {"Bridge.3", "  1, 20"},
                                                          {"Bridge.4", "  1, 10"}}) {
        const size_t at = run.out.find("shape " + bridge + "/RootId_PathCost (2d)\n  text \"");
        ASSERT_NE(at, std::string::npos) << bridge;
        EXPECT_EQ(run.out.substr(run.out.find('"', at) + 1, text.size() + 1), text + "\"")
            << bridge;
    }
    struct End {
        const char* seg;
        const char* cell;
        const char* code;  // 42 Designated forwarding, 41 Root forwarding, 25 Alternate
    };
    const End ends[] = {
        {"Seg.8", "BeginArrow", "42"},  {"Seg.8", "EndArrow", "41"},   // 1.a - 2.6
        {"Seg.9", "BeginArrow", "42"},  {"Seg.9", "EndArrow", "41"},   // 2.8 - 3.3
        {"Seg.10", "BeginArrow", "25"}, {"Seg.10", "EndArrow", "42"},  // 3.1 - 4.5
        {"Seg.11", "BeginArrow", "41"}, {"Seg.11", "EndArrow", "42"},  // 4.3 - 1.8
        {"Seg.12", "BeginArrow", "25"},                                // 3.8 on the hub
        {"Seg.13", "BeginArrow", "42"},                                // 4.8 on the hub
    };
    for (const End& e : ends)
        EXPECT_EQ(DumpedCell(run.out, e.seg, e.cell), e.code) << e.seg << " " << e.cell;

    // The probe, glued to point 8 of bridge 4's body, shows port 8 of bridge 4.
    const size_t probe = run.out.find("shape ProbeOutput (2d)");
    ASSERT_NE(probe, std::string::npos);
    const std::string shown = run.out.substr(probe, run.out.find('\n', probe + 30) - probe);
    EXPECT_NE(shown.find("Bridge, port =          4,8"), std::string::npos) << shown;
    EXPECT_NE(shown.find("role =       DesignatedPort"), std::string::npos) << shown;
    EXPECT_NE(shown.find("forwarding =           true"), std::string::npos) << shown;
    EXPECT_FALSE(vhost_test::ReadFile(dir.File("quorin-ring.svg")).empty());
}

}  // namespace

#endif  // HOST_TEST_QUORIN
