// The host program at a user's hands: typed commands go on past a wrong one, a
// script's error is told once, a host that cannot register says so, and the help
// says where a command's result shows.
#include <gtest/gtest.h>

#include "host/host.h"
#include "platform/visio/registry_server.h"
#include "program_run.h"

namespace {

using vhost_test::Occurrences;
using vhost_test::RunWithInput;

const std::string kDemo = std::string(HOST_TEST_EXAMPLES) + "/quorin-demo.json";

TEST(VhostInUse, InteractiveUseGoesOnPastAFailingLine) {
    // Standard output and standard error are captured apart here, so the tests can tell results
    // from complaints.
    const auto run = RunWithInput({HOST_TEST_VHOST, "--no-registry", "--interactive", kDemo},
                                  "select Nothing\necho after\nselect Neither\necho end\n");
    EXPECT_EQ(run.status, 1);  // a line failed
    EXPECT_NE(run.out.find("after\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("end\n"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("error: line 1: no shape \"Nothing\""), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("error: line 3: no shape \"Neither\""), std::string::npos) << run.err;
    // The same options with a good line give 0, so the 1 above comes from the failing lines and
    // not from interactive use.
    const auto clean =
        RunWithInput({HOST_TEST_VHOST, "--no-registry", "--interactive", kDemo}, "echo fine\n");
    EXPECT_EQ(clean.status, 0) << clean.err;
}

TEST(VhostInUse, AScriptErrorIsToldOnceAndStopsTheScript) {
    vhost_test::ScratchDir dir;
    vhost_test::WriteFile(dir.File("s.vhs"), "echo one\nselect Nothing\necho two\n");
    // A lone dash reads the script from standard input. Both ways in must report and stop alike.
    for (const bool fromStdin : {false, true}) {
        const auto run =
            fromStdin
                ? RunWithInput({HOST_TEST_VHOST, "--no-registry", "-", kDemo},
                               vhost_test::ReadFile(dir.File("s.vhs")))
                : RunWithInput(
                      {HOST_TEST_VHOST, "--no-registry", "--script", dir.File("s.vhs"), kDemo}, "");
        EXPECT_EQ(run.status, 1);
        // The streams are joined before counting, so a repeat on the other stream would be found
        // as well.
        const std::string both = run.out + run.err;
        EXPECT_EQ(Occurrences(both, "no shape \"Nothing\""), 1u) << both;
        EXPECT_NE(run.err.find("error: line 2: no shape \"Nothing\""), std::string::npos)
            << run.err;
        // Compared whole, so a prompt or an echoed command on standard output would also fail the
        // test.
        EXPECT_EQ(run.out, "one\n");  // stopped there
    }
}

TEST(VhostInUse, AHostThatFindsTheRegistryTakenSaysSoAndNamesTheFolder) {
    vhost_test::ScratchDir dir;
    vhost::Host first;
    RegistryServer registered;
    std::string message;
    // This process takes the folder first. If that failed, the program below would register
    // normally and the test would prove nothing.
    ASSERT_TRUE(registered.Start(first.AppObject(), dir.path, &message)) << message;
    const auto run = RunWithInput({HOST_TEST_VHOST, "--registry-dir", dir.path, kDemo}, "");
    // A taken registry is only a warning: the program still runs and ends with 0.
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("running unregistered"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(dir.path), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("continuous play"), std::string::npos) << run.err;
    // Frees the folder, so the second run can register in the same place. Its silence shows that
    // the warning depends on the folder being taken.
    registered.Stop();
    const auto alone = RunWithInput({HOST_TEST_VHOST, "--registry-dir", dir.path, kDemo}, "");
    EXPECT_EQ(alone.status, 0);
    EXPECT_EQ(alone.err, "");  // registered: nothing to say
}

TEST(VhostInUse, TheHelpSaysWhichCommandsShowTheResults) {
    const auto run = RunWithInput({HOST_TEST_VHOST, "--help"}, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Most commands print nothing: `dump`"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("`msgboxes`"), std::string::npos) << run.out;
}

}  // namespace
