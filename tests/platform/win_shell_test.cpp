/*
 * Checks how a program is looked up by name, started and reaped, using small scripts that leave a
 * mark file when they run. Each test plants scripts in a fresh scratch tree, points the registered
 * directory, PATH or the current directory at it, and then looks at the result code and the marks.
 * Those settings outlive a test, so the fixture puts them back. Marks may be judged only after the
 * children have been waited for, because a started program runs on its own.
 */
#include "platform/win/win_shell.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win/win_msgbox.h"

namespace fs = std::filesystem;

namespace {

// ShellExecuteA reports through a handle that is really a number: above 32 means started, anything
// lower is an error code.
bool Started(HINSTANCE result) { return reinterpret_cast<std::intptr_t>(result) > 32; }
std::intptr_t Code(HINSTANCE result) { return reinterpret_cast<std::intptr_t>(result); }

// A scratch tree: a directory for the registered program dir, one on PATH, one that is the
// current directory, each able to hold a small program that leaves a mark when it runs.
class WinShell : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/winshell-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        for (const char* d : {"registered", "onpath", "cwd", "marks"})
            fs::create_directory(root_ / d);
        // The current directory and PATH belong to the whole process, so both are saved before a
        // test changes them.
        oldCwd_ = fs::current_path();
        const char* path = std::getenv("PATH");
        oldPath_ = path != nullptr ? path : "";
    }
    void TearDown() override {
        winos_set_program_dir(nullptr);
        // Leaves the scratch tree before it is deleted, as a test may have made a directory inside
        // it the current one.
        fs::current_path(oldCwd_);
        setenv("PATH", oldPath_.c_str(), 1);
        // Children still running could be writing their marks, so they are waited for before the
        // tree goes.
        winos_wait_children(10000);
        fs::remove_all(root_);
    }

    // Writes an executable program that creates marks/<mark> when run.
    void Plant(const char* dir, const char* name, const char* mark, bool executable = true) {
        fs::path file = root_ / dir / name;
        // The temporary stream closes at the end of this statement, so the script is complete
        // before its mode is set. The script's only act is a redirection that creates an empty
        // mark file.
        std::ofstream(file) << "#!/bin/sh\n: > '" << (root_ / "marks" / mark).string() << "'\n";
        chmod(file.c_str(), executable ? 0755 : 0644);
    }
    bool Marked(const char* mark) const { return fs::exists(root_ / "marks" / mark); }

    fs::path root_;
    fs::path oldCwd_;
    std::string oldPath_;
};

TEST_F(WinShell, ProgramInTheRegisteredDirectoryRunsAndIsReaped) {
    Plant("registered", "Helper.exe", "registered");
    winos_set_program_dir((root_ / "registered").c_str());
    HINSTANCE r = ShellExecuteA(nullptr, "Open", "Helper.exe", nullptr, nullptr, SW_SHOWNORMAL);
    ASSERT_TRUE(Started(r)) << Code(r);
    pid_t pid = winos_last_spawned_pid();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(winos_wait_children(10000));
    EXPECT_TRUE(Marked("registered"));
    // Reaped: no defunct process is left under that id.
    EXPECT_EQ(kill(pid, 0), -1);
    // Signal 0 delivers nothing and only asks whether the process exists. A zombie would still
    // count as existing, so ESRCH shows that the wait collected it.
    EXPECT_EQ(errno, ESRCH);
}

TEST_F(WinShell, ProgramInTheCurrentDirectoryNeverRuns) {
    Plant("cwd", "Planted.exe", "planted");
    fs::current_path(root_ / "cwd");
    // Empty and relative PATH entries would name the current directory: they are skipped.
    setenv("PATH", (std::string(":.:cwd:") + oldPath_).c_str(), 1);
    HINSTANCE r = ShellExecuteA(nullptr, "Open", "Planted.exe", nullptr, nullptr, SW_SHOWNORMAL);
    EXPECT_EQ(Code(r), SE_ERR_FNF);
    // Spelling out the directory does not help: a relative path gets the same answer as a bare
    // name.
    EXPECT_EQ(Code(ShellExecuteA(nullptr, "Open", "./Planted.exe", nullptr, nullptr, 1)),
              SE_ERR_FNF);
    EXPECT_EQ(winos_find_program("Planted.exe", nullptr), "");
    // Gives a wrongly started child time to leave its mark; without the wait the check below could
    // pass too early.
    winos_wait_children(10000);
    EXPECT_FALSE(Marked("planted"));
}

TEST_F(WinShell, SearchOrderIsRegisteredThenCallerThenPath) {
    // Both scripts share one name and differ only in their mark, so the mark tells which of them
    // ran.
    Plant("onpath", "Both.exe", "onpath");
    Plant("registered", "Both.exe", "registered");
    setenv("PATH", (root_ / "onpath").c_str(), 1);
    EXPECT_EQ(winos_find_program("Both.exe", nullptr), (root_ / "onpath" / "Both.exe").string());
    winos_set_program_dir((root_ / "registered").c_str());
    EXPECT_EQ(winos_find_program("Both.exe", nullptr),
              (root_ / "registered" / "Both.exe").string());
    // Also shows that the verb may be in lower case and that an empty parameter string counts as
    // no parameters.
    ASSERT_TRUE(Started(ShellExecuteA(nullptr, "open", "Both.exe", "", nullptr, SW_SHOWNORMAL)));
    ASSERT_TRUE(winos_wait_children(10000));
    EXPECT_TRUE(Marked("registered"));
    EXPECT_FALSE(Marked("onpath"));
}

TEST_F(WinShell, CallerDirectoryIsThatOfTheCallingLibraryOrProgram) {
    // The link is resolved first, because the search result is compared as a full path.
    fs::path self = fs::canonical("/proc/self/exe");
    // From code of this program: its own directory.
    auto inThisProgram = reinterpret_cast<const void*>(&Code);
    EXPECT_EQ(winos_find_program(self.filename().c_str(), inThisProgram), self.string());
    // From code of the OS library: the library's directory.
    Dl_info info;
    // dladdr returns 0 on failure, unlike calls that return 0 for success.
    ASSERT_NE(dladdr(reinterpret_cast<const void*>(&GetActiveWindow), &info), 0);
    fs::path lib = fs::canonical(info.dli_fname);
    // Only the search is tried here: the library is found under its own file name but is not
    // started.
    EXPECT_EQ(
        winos_find_program(lib.filename().c_str(), reinterpret_cast<const void*>(&GetActiveWindow)),
        lib.string());
}

TEST_F(WinShell, MissingOrNotExecutableProgramIsNotFound) {
    Plant("registered", "NotExec.exe", "notexec", false);
    winos_set_program_dir((root_ / "registered").c_str());
    // PATH is narrowed to a directory left empty, so no match can come from the rest of the
    // system.
    setenv("PATH", (root_ / "onpath").c_str(), 1);
    EXPECT_EQ(Code(ShellExecuteA(nullptr, "Open", "NotExec.exe", nullptr, nullptr, 1)), SE_ERR_FNF);
    EXPECT_EQ(Code(ShellExecuteA(nullptr, "Open", "Nowhere.exe", nullptr, nullptr, 1)), SE_ERR_FNF);
    EXPECT_EQ(Code(ShellExecuteA(nullptr, "Open", "", nullptr, nullptr, 1)), SE_ERR_FNF);
    EXPECT_EQ(Code(ShellExecuteA(nullptr, "Open", nullptr, nullptr, nullptr, 1)), SE_ERR_FNF);
}

TEST_F(WinShell, AbsolutePathRunsOtherVerbsAndParametersAreRefused) {
    Plant("onpath", "Abs.exe", "abs");
    std::string abs = (root_ / "onpath" / "Abs.exe").string();
    EXPECT_EQ(Code(ShellExecuteA(nullptr, "print", abs.c_str(), nullptr, nullptr, 1)),
              SE_ERR_NOASSOC);
    // Non-empty parameters are refused even though the program exists and the verb is accepted.
    EXPECT_EQ(Code(ShellExecuteA(nullptr, "Open", abs.c_str(), "x; rm -rf /", nullptr, 1)),
              SE_ERR_NOASSOC);
    // A null verb is taken as open.
    ASSERT_TRUE(Started(ShellExecuteA(nullptr, nullptr, abs.c_str(), nullptr, nullptr, 1)));
    ASSERT_TRUE(winos_wait_children(10000));
    EXPECT_TRUE(Marked("abs"));
}

TEST_F(WinShell, NameIsNeverInterpretedByAShell) {
    // A name with shell syntax is only ever a file name.
    winos_set_program_dir((root_ / "registered").c_str());
    // A shell would split this at the semicolon and create the mark; as a plain file name it
    // matches nothing.
    std::string name = "x;touch " + (root_ / "marks" / "injected").string();
    EXPECT_EQ(Code(ShellExecuteA(nullptr, "Open", name.c_str(), nullptr, nullptr, 1)), SE_ERR_FNF);
    EXPECT_EQ(Code(ShellExecuteA(nullptr, "Open", "$(touch x)", nullptr, nullptr, 1)), SE_ERR_FNF);
    winos_wait_children(10000);
    EXPECT_FALSE(Marked("injected"));
}

}  // namespace
