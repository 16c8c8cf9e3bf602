// The assistant program as a real process: it attaches to a real host process through the
// running-host registry and triggers the icon's cell, which runs the (recording) add-on; with no
// host running it ends at once. Every wait is bounded: the host's by its own await-runs timeout.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shared/names.h"
#include "tests/addon_fixture/host_process.h"

namespace {

using host_process::DrawingWithIcon;
using host_process::HostProcess;
using host_process::ScratchDir;
using host_process::Spawn;
using host_process::WaitExit;

int RunPavlen(const std::string& registryEnv) {
    pid_t pid = Spawn({QUORIN_TEST_PAVLEN}, {registryEnv});
    return pid == 0 ? -2 : WaitExit(pid, 20000);
}

TEST(PavlenProgram, IsBuiltUnderItsNameInTheDeliverablesFolder) {
    std::filesystem::path program(QUORIN_TEST_PAVLEN);
    EXPECT_EQ(program.filename().string(), names::PavlenExe.GetString());
    EXPECT_EQ(program.parent_path(), std::filesystem::path(QUORIN_TEST_DELIVERABLES_DIR));
}

TEST(PavlenProgram, TriggersTheIconCellOfTheRunningHost) {
    HostProcess host(QUORIN_TEST_VHOST, QUORIN_TEST_FIXTURE_ADDON);
    ASSERT_TRUE(host.Start(DrawingWithIcon(true), "await-runs 1 20000\n", "Quorin"))
        << host.Output();
    EXPECT_EQ(RunPavlen(host.RegistryEnv()), 0);
    EXPECT_EQ(host.Wait(), 0) << host.Output();
    EXPECT_EQ(host.Runs(), std::vector<std::string>{"CmdAction_TickFired"});
}

TEST(PavlenProgram, AnIconWithoutTheCellTriggersNothing) {
    HostProcess host(QUORIN_TEST_VHOST, QUORIN_TEST_FIXTURE_ADDON);
    ASSERT_TRUE(host.Start(DrawingWithIcon(false), "await-runs 1 20000\n", "Quorin"))
        << host.Output();
    EXPECT_EQ(RunPavlen(host.RegistryEnv()), 0);
    // The assistant has ended, so all it asked of the host was answered; the marker's trigger
    // then ends the host's wait.
    pid_t trigger = Spawn({QUORIN_TEST_TRIGGER, "--prefix", "Marker", "--cell", "User.Done"},
                          {host.RegistryEnv()});
    ASSERT_NE(trigger, 0);
    EXPECT_EQ(WaitExit(trigger, 20000), 0);
    EXPECT_EQ(host.Wait(), 0) << host.Output();
    EXPECT_EQ(host.Runs(), std::vector<std::string>{"done"});
}

TEST(PavlenProgram, WithNoHostRunningEndsAtOnceAndStartsNone) {
    ScratchDir dir;
    const std::string empty = dir.File("registry");
    ASSERT_EQ(mkdir(empty.c_str(), 0700), 0);
    for (const std::string& registry : {empty, dir.File("missing")}) {
        EXPECT_EQ(RunPavlen("VHOST_REGISTRY_DIR=" + registry), 0) << registry;
    }
    // No host registered itself in the meantime.
    EXPECT_TRUE(std::filesystem::is_empty(empty));
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
}

}  // namespace
