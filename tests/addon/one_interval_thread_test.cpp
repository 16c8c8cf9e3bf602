// The continuous-play timer thread, running for real: an elapsed interval opens the real
// assistant program, which ticks a real host process through the registry (observed with the
// host's bounded await-runs); what must start nothing is observed through the shell's record of
// the programs it started. Every test ends the thread with a quit message and waits for its end.
#include "addon/one_interval_thread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/win_shell.h"
#include "tests/addon_fixture/host_process.h"

namespace {

using host_process::DrawingWithIcon;
using host_process::HostProcess;
using host_process::ScratchDir;

struct Message {
    UINT message;
    WPARAM wParam;
};

const Message kStop{UM_STOP_INTERVAL, 0};
Message Start(WPARAM ms) { return {UM_START_INTERVAL, ms}; }
Message Timer(WPARAM id) { return {WM_TIMER, id}; }

// Long enough never to elapse during a test.
constexpr WPARAM kNever = 600000;

class IntervalThread : public ::testing::Test {
  protected:
    void SetUp() override {
        // The assistants started here look for a host in this empty folder (none there), never
        // in the user's own registry.
        UseRegistry(scratch_.Path());
    }
    void TearDown() override {
        winos_set_program_dir(nullptr);
        EXPECT_TRUE(winos_wait_children(20000));
        unsetenv("VHOST_REGISTRY_DIR");
    }

    static void UseRegistry(const std::string& dir) {
        setenv("VHOST_REGISTRY_DIR", dir.c_str(), 1);
    }

    // Starts a thread that handles `messages` in order before any of its timers can elapse
    // (posted messages come before timers); returns its identifier.
    static DWORD StartWith(const std::vector<Message>& messages) {
        CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(COneIntervalThread),
                                            THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
        if (thread == nullptr) return 0;
        DWORD id = thread->m_nThreadID;
        for (const Message& m : messages) PostThreadMessageA(id, m.message, m.wParam, 0);
        thread->ResumeThread();
        return id;
    }

    // The quit message ends the thread, a pending interval or not.
    static void Quit(DWORD id) {
        ASSERT_TRUE(PostThreadMessageA(id, WM_QUIT, 0, 0));
        EXPECT_TRUE(winos_wait_thread_exit(id, 10000));
    }

    ScratchDir scratch_;
};

TEST_F(IntervalThread, AnElapsedIntervalStartsTheAssistantBesideTheModuleOnce) {
    // A program of the same name where the shell's search by name would look first; the thread
    // must not start it.
    std::string decoy = scratch_.File("Pavlen.exe");
    std::ofstream(decoy) << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(decoy, std::filesystem::perms::owner_all);
    winos_set_program_dir(scratch_.Path().c_str());

    HostProcess host(QUORIN_TEST_VHOST, QUORIN_TEST_FIXTURE_ADDON);
    // After the tick the host goes on serving a while: a second start would tick again.
    ASSERT_TRUE(host.Start(DrawingWithIcon(true), "await-runs 1 20000\nwait 300\n", "Quorin"))
        << host.Output();
    UseRegistry(host.RegistryDir());
    DWORD id = StartWith({Start(1)});
    ASSERT_NE(id, 0u);
    EXPECT_EQ(host.Wait(), 0) << host.Output();
    EXPECT_EQ(host.Runs(), std::vector<std::string>{"CmdAction_TickFired"});
    Quit(id);
}

TEST_F(IntervalThread, AStartWhilePendingArmsTheNewInterval) {
    HostProcess host(QUORIN_TEST_VHOST, QUORIN_TEST_FIXTURE_ADDON);
    ASSERT_TRUE(host.Start(DrawingWithIcon(true), "await-runs 1 20000\n", "Quorin"))
        << host.Output();
    UseRegistry(host.RegistryDir());
    DWORD id = StartWith({Start(kNever), Start(1)});
    ASSERT_NE(id, 0u);
    EXPECT_EQ(host.Wait(), 0) << host.Output();
    EXPECT_EQ(host.Runs(), std::vector<std::string>{"CmdAction_TickFired"});
    Quit(id);
}

struct SilentCase {
    const char* what;
    std::vector<Message> messages;
};

void PrintTo(const SilentCase& c, std::ostream* os) { *os << c.what; }

class IntervalThreadSilent : public IntervalThread,
                             public ::testing::WithParamInterface<SilentCase> {};

TEST_P(IntervalThreadSilent, StartsNoAssistant) {
    pid_t before = winos_last_spawned_pid();
    DWORD id = StartWith(GetParam().messages);
    ASSERT_NE(id, 0u);
    // Time for a wrongly armed 1 ms interval to elapse; nothing correct waits on this.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Quit(id);
    EXPECT_EQ(winos_last_spawned_pid(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IntervalThreadSilent,
    ::testing::Values(SilentCase{"StopBeforeTheIntervalElapses", {Start(1), kStop}},
                      SilentCase{"AStartWhilePendingForgetsTheEarlierInterval",
                                 {Start(1), Start(kNever)}},
                      SilentCase{"ATimerMessageOfAnotherTimer", {Start(kNever), Timer(0x7FFFFFF0)}},
                      SilentCase{"ATimerMessageWithNoIntervalArmed", {Timer(0)}},
                      SilentCase{"AStopWithNothingArmed", {kStop, kStop}}),
    [](const ::testing::TestParamInfo<SilentCase>& info) { return std::string(info.param.what); });

}  // namespace
