// Continuous play on a host with another host running beside it, each registered in a folder of
// its own: the assistant that the add-on starts must tick the host that started it, found in the
// folder given on that host's command line, and never the other host, whether that one is
// registered in the default folder or in the one the environment names. A host that runs
// unregistered gets no tick, and gives none to the other host either.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "addon_fixture/host_process.h"
#include "host_script.h"

namespace {

using host_process::DrawingWithIcon;
using host_process::HostProcess;
using host_process::ScratchDir;

enum class Folder { Default, FromTheEnvironment };
enum class Ours { OwnFolder, NoRegistry, TheOthersFolder };

struct NeighbourCase {
    const char* what;
    Folder other;  // where the other host registers
    Ours ours;     // how the playing host registers
};

void PrintTo(const NeighbourCase& c, std::ostream* os) { *os << c.what; }

class ContinuousPlayBesideAnotherHost : public ::testing::TestWithParam<NeighbourCase> {
  protected:
    // An environment with a runtime folder of the test's own, so that the default registry
    // folder is private, naming `registry` as the registry folder (empty: none named).
    std::vector<std::string> EnvironmentNaming(const std::string& registry) const {
        return {"XDG_RUNTIME_DIR=" + scratch_.File("runtime"), "VHOST_REGISTRY_DIR=" + registry,
                "VHOST_NO_REGISTRY="};
    }
    // The environment both hosts start with.
    std::vector<std::string> Environment() const {
        const bool named = GetParam().other == Folder::FromTheEnvironment;
        return EnvironmentNaming(named ? OthersFolder() : std::string());
    }
    std::string OthersFolder() const {
        return GetParam().other == Folder::Default ? scratch_.File("runtime") + "/vhost"
                                                   : scratch_.File("other");
    }
    std::vector<std::string> OurOptions() const {
        switch (GetParam().ours) {
            case Ours::OwnFolder:
                return {"--registry-dir", scratch_.File("ours")};
            case Ours::NoRegistry:
                return {"--no-registry"};
            default:
                return {"--registry-dir", OthersFolder()};
        }
    }

    void SetUp() override {
        for (const char* folder : {"runtime", "other", "ours"})
            ASSERT_EQ(mkdir(scratch_.File(folder).c_str(), 0700), 0) << folder;
    }

    ScratchDir scratch_;
};

TEST_P(ContinuousPlayBesideAnotherHost, OnlyTheHostThatStartedItIsTicked) {
    const bool ticked = GetParam().ours == Ours::OwnFolder;
    // The other host counts every tick it gets; the test ends its wait with the marker.
    HostProcess other(QUORIN_TEST_VHOST, QUORIN_TEST_FIXTURE_ADDON);
    other.RegisterBy({}, Environment());
    ASSERT_TRUE(other.Start(DrawingWithIcon(true), "await-runs 1 30000\n", "Quorin"))
        << other.Output();

    quorin_test::HostScript script;
    script.Add("set-text CpMillisecsPause \"= 10\"");
    script.Add("click CmdCalc_StabTime");
    script.Add("click CmdPlay_GotoStart");
    script.Add("click CmdPlay_ContPlay");
    // Unregistered, the host cannot count ticks: it waits long enough for a tick sent to the
    // other host to have arrived there.
    script.Add(ticked ? "await-runs 2 10000" : "wait 1500");
    script.Add("dump shape StepNumb");
    const quorin_test::HostRun run = quorin_test::RunHostScriptAs(
        host_process::ReadFile(QUORIN_TEST_EXAMPLES "/quorin-demo.json"), script.Text(),
        OurOptions(), Environment());
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    const std::vector<std::string> steps = run.StepTexts();
    ASSERT_EQ(steps.size(), 1u) << run.output;
    EXPECT_EQ(steps[0].substr(0, 4), ticked ? "3  o" : "1  o") << run.output;

    const pid_t marker =
        host_process::Spawn({QUORIN_TEST_TRIGGER, "--prefix", "Marker", "--cell", "User.Done"},
                            EnvironmentNaming(OthersFolder()));
    ASSERT_NE(marker, 0);
    EXPECT_EQ(host_process::WaitExit(marker, 20000), 0);
    EXPECT_EQ(other.Wait(), 0) << other.Output();
    EXPECT_EQ(other.Runs(), std::vector<std::string>{"done"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContinuousPlayBesideAnotherHost,
    ::testing::Values(
        NeighbourCase{"OwnFolderTheOtherInTheDefaultFolder", Folder::Default, Ours::OwnFolder},
        NeighbourCase{"OwnFolderTheOtherInTheEnvironmentsFolder", Folder::FromTheEnvironment,
                      Ours::OwnFolder},
        NeighbourCase{"UnregisteredTheOtherInTheDefaultFolder", Folder::Default, Ours::NoRegistry},
        NeighbourCase{"UnregisteredTheOtherInTheEnvironmentsFolder", Folder::FromTheEnvironment,
                      Ours::NoRegistry},
        NeighbourCase{"ItsFolderTakenByTheOther", Folder::FromTheEnvironment,
                      Ours::TheOthersFolder}),
    [](const ::testing::TestParamInfo<NeighbourCase>& info) {
        return std::string(info.param.what);
    });

}  // namespace
