// Building a scenario from the drawing, as a user meets it through the host: the drawings and
// host failures the build refuses, with the message it shows, and the big drawings it reads.
// Expected numbers and texts come from the rules for bridge numbers and the system's messages.
#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <string>
#include <vector>

#include "support/drawn_network.h"
#include "user_session.h"

namespace {

using quorin_test::DemoDrawing;
using quorin_test::kNoScenarioButtons;
using quorin_test::kPlayingButtons;
using quorin_test::UserSession;

// The host's status for an injected failure, as the message of a code the table lacks shows it.
const std::string kInjectedStatusBox =
    "[Quorin] Ulvo Error - code unknown,   -2032465147   86db0b05";

// Opens a generated drawing in the user's host.
void OpenNetwork(UserSession& user, const drawn::Network& net) {
    const std::string file = user.scratch.File("network.json");
    std::ofstream(file) << net.Text();
    user.Do("open \"" + file + "\"");
}

std::string BridgeNumberOf(const UserSession& user, const std::string& bridge) {
    const vhost::Shape* box = user.Find(bridge + "/IdOfBridge");
    return box != nullptr ? box->data[2] : "<no shape>";
}

TEST(AddonBuild, AWalkMarkThatCannotBeReadOrWrittenFailsTheBuild) {
    // Each mark field read or written by the walk, failing for the whole build: the walk ends
    // at the first failure with the host's status, instead of entering the same shapes again.
    for (const char* method :
         {"Shape.put_Data3", "Shape.Data3", "Shape.Data2", "Shape.put_Data2"}) {
        SCOPED_TRACE(method);
        UserSession user;
        user.Open(DemoDrawing());
        user.Do(std::string("inject-fail ") + method);
        user.Do("click CmdCalc_StabTime");
        user.Do("inject-clear");
        EXPECT_EQ(user.Boxes(), std::vector<std::string>{kInjectedStatusBox});
        EXPECT_EQ(user.EnabledButtons(), kNoScenarioButtons);
        // Nothing of the failed build is left in the way of the next one.
        user.Do("click CmdCalc_StabTime");
        EXPECT_EQ(user.Boxes().size(), 1u);
        EXPECT_EQ(user.EnabledButtons(), kPlayingButtons);
    }
}

TEST(AddonBuild, AFailedReadOfTheWalkEndsTheBuildWithItsMessage) {
    // Each host read the walk makes of bodies, segments and their connections, failing for the
    // whole build and for its first call only: the build ends with the message the failure
    // leads to, and the next build is not hindered by what the failed one left.
    struct Case {
        const char* method;
        std::string box;
    };
    const Case cases[] = {
        {"Shape.Connects", kInjectedStatusBox},
        {"Shape.FromConnects", kInjectedStatusBox},
        {"Connects.Count", kInjectedStatusBox},
        {"Connects.Item", kInjectedStatusBox},
        {"Connect.ToSheet", kInjectedStatusBox},
        {"Connect.FromSheet", kInjectedStatusBox},
        {"Connect.FromCell", kInjectedStatusBox},
        {"Connect.ToCell", kInjectedStatusBox},
        {"Shape.Parent", kInjectedStatusBox},
        // A cell name that cannot be read is no connection point.
        {"Cell.Name", "[Quorin] Sys err, Bridge shape is damaged - a 'PortNumb' is missing"},
        // The group's members cannot be listed: no body is found in it.
        {"Shape.Shapes", "[Quorin] Sys err, Bridge shape is invalid, no internal IBridge found"},
    };
    for (const Case& c : cases) {
        for (const char* times : {"", " 1"}) {
            SCOPED_TRACE(std::string(c.method) + times);
            UserSession user;
            user.Open(DemoDrawing());
            user.Do(std::string("inject-fail ") + c.method + times);
            user.Do("click CmdCalc_StabTime");
            user.Do("inject-clear");
            EXPECT_EQ(user.Boxes(), std::vector<std::string>{c.box});
            EXPECT_EQ(user.EnabledButtons(), kNoScenarioButtons);
            user.Do("click CmdCalc_StabTime");
            EXPECT_EQ(user.Boxes().size(), 1u);
            EXPECT_EQ(user.EnabledButtons(), kPlayingButtons);
        }
    }
    // A segment's LAN number is read back from its Data1 for every port; a read that fails
    // names no LAN of the walk.
    UserSession user;
    user.Open(DemoDrawing());
    user.Do("inject-fail Shape.Data1");
    user.Do("click CmdCalc_StabTime");
    EXPECT_EQ(user.Boxes(), std::vector<std::string>{
                                "[Quorin] Sys err, LAN Number is not allocted by time needed"});
}

TEST(AddonBuild, BridgeNumberRequests) {
    // Bridge.1's bridge-ID box asks for a number; the other two bridges ask for 2 and 3
    // unless the case says otherwise for Bridge.3, which the walk builds second.
    struct Case {
        const char* request;
        const char* number;  // Bridge.1's number in use, in hexadecimal; empty: refused
        const char* bridge3Request = "3";
    };
    const Case cases[] = {
        {"1ab", "1ab"},
        {"fff", "fff"},  // the largest number an address holds
        {"0", "111"},    // no request: the first automatic number
        {"", "111"},
        {"1000", "111"},  // above what an address holds: an automatic number
        {"7fffffff", "111"},
        {"-1", ""},  // a negative request has no number
        {"-5ab", ""},
        // -1 is not raised past 0xffffffff onto a free address when 0xfff is taken.
        {"fff", "", "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        UserSession user;
        DemoDrawing drawing;
        drawing.Shape("Bridge.1")["override"]["IdOfBridge"]["data1"] = c.request;
        drawing.Shape("Bridge.3")["override"]["IdOfBridge"]["data1"] = c.bridge3Request;
        user.Open(drawing);
        user.Do("click CmdCalc_StabTime");
        if (*c.number == '\0') {
            EXPECT_EQ(user.Boxes(), std::vector<std::string>{
                                        "[Quorin] Sys err, Bridge Number is not allocted by time "
                                        "needed"});
            EXPECT_EQ(user.EnabledButtons(), kNoScenarioButtons);
        } else {
            EXPECT_EQ(user.Boxes(), std::vector<std::string>{});
            EXPECT_EQ(BridgeNumberOf(user, "Bridge.1"), c.number);
            EXPECT_EQ(user.EnabledButtons(), kPlayingButtons);
        }
    }
}

TEST(AddonBuild, EveryBridgeAddressInUseRefusesTheNextBridge) {
    // Unnumbered bridges take 0x111 to 0xEEE, then the free numbers from 0x911 upwards: an
    // address holds the low 12 bits, so 4096 bridges use every address, the last of them
    // number 0x1910 (address 0x910, after 0x1000 to 0x190f).
    for (const int32_t bridges : {4096, 4097}) {
        SCOPED_TRACE(bridges);
        UserSession user;
        drawn::Network net;
        for (int32_t i = 1; i <= bridges; ++i) net.Bridge(drawn::Network::BridgeName(i));
        OpenNetwork(user, net.Setting("BackstopSecs", "1"));
        user.Do("click CmdCalc_StabTime");
        if (bridges == 4096) {
            EXPECT_EQ(user.Boxes(), std::vector<std::string>{});
            EXPECT_EQ(BridgeNumberOf(user, "Bridge.15"), "911");
            EXPECT_EQ(BridgeNumberOf(user, "Bridge.4096"), "1910");
        } else {
            EXPECT_EQ(
                user.Boxes(),
                std::vector<std::string>{
                    "[Quorin] No free Bridge Number left: a page holds at most 4096 Bridges"});
            EXPECT_EQ(user.EnabledButtons(), kNoScenarioButtons);
        }
    }
}

TEST(AddonBuild, ABridgeGroupGluedToNothingIsBuiltWhereverItStandsOnThePage) {
    // A bridge group with no segment is reached only by the pass over the page's shapes, here
    // as the first or the last of them. It is built, with the first automatic number: the
    // demo's bridges ask for 1 to 3.
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "first" : "last");
        UserSession user;
        DemoDrawing drawing;
        const quorin_test::Json lone = {{"name", "Bridge.20"}, {"master", "Bridge"}};
        if (first)
            drawing.Shapes().insert(drawing.Shapes().begin(), lone);
        else
            drawing.Shapes().push_back(lone);
        user.Open(drawing);
        user.Do("click CmdCalc_StabTime");
        EXPECT_EQ(user.Boxes(), std::vector<std::string>{});
        EXPECT_EQ(BridgeNumberOf(user, "Bridge.20"), "111");
        EXPECT_EQ(user.EnabledButtons(), kPlayingButtons);
    }
}

TEST(AddonBuild, ABodyOutsideABridgeGroupIsNamed) {
    // A segment from Bridge.1's free point 4 to a bridge body standing alone on the page.
    UserSession user;
    DemoDrawing drawing;
    drawing.Shapes().push_back(
        {{"name", "IBridge.20"}, {"connectionPoints", 10}, {"cells", {{"PinX", "1 in"}}}});
    drawing.Shapes().push_back({{"name", "Seg.21"}, {"master", "Seg"}});
    drawing.Connects().push_back({{"from", "Seg.21"},
                                  {"fromCell", "BeginX"},
                                  {"to", "Bridge.1/IBridge"},
                                  {"toCell", "Connections.X4"}});
    drawing.Connects().push_back({{"from", "Seg.21"},
                                  {"fromCell", "EndX"},
                                  {"to", "IBridge.20"},
                                  {"toCell", "Connections.X1"}});
    user.Open(drawing);
    user.Do("click CmdCalc_StabTime");
    EXPECT_EQ(user.Boxes(),
              std::vector<std::string>{
                  "[Quorin] A segment is glued to an IBridge that is not in a Bridge group"});
    EXPECT_EQ(user.EnabledButtons(), kNoScenarioButtons);
}

// Runs `work` on a thread of its own with a stack of `bytes`, and waits for it.
void RunWithStack(std::size_t bytes, const std::function<void()>& work) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
    pthread_t thread;
    auto run = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&work)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

TEST(AddonBuild, ABigRingIsBuiltOnASmallStack) {
    // The walk goes from bridge to bridge round the whole ring before it comes back: it must
    // not need stack for each bridge it has passed.
    constexpr int32_t kBridges = 2000;
    UserSession user;
    OpenNetwork(user, drawn::Network::Ring(kBridges).Setting("BackstopSecs", "1"));
    RunWithStack(256 * 1024, [&] { user.Do("click CmdCalc_StabTime"); });
    EXPECT_EQ(user.Boxes(), std::vector<std::string>{});
    EXPECT_EQ(user.EnabledButtons(), kPlayingButtons);
    // Bridges are numbered in the order the walk reaches them, which is round the ring.
    EXPECT_EQ(BridgeNumberOf(user, "Bridge.1"), "111");
    EXPECT_EQ(BridgeNumberOf(user, "Bridge.14"), "eee");
    EXPECT_EQ(BridgeNumberOf(user, "Bridge.15"), "911");
    // 0x999 to 0xeee are taken: Bridge.15 + (0x998 - 0x911) = Bridge.150 has 0x998, the next
    // one 0x99a.
    EXPECT_EQ(BridgeNumberOf(user, "Bridge.151"), "99a");
    // Bridge.2000 is the 1986th from 0x911: 1769 free numbers up to 0xfff, then 0x1000 + 216.
    EXPECT_EQ(BridgeNumberOf(user, "Bridge.2000"), "10d8");
}

}  // namespace
