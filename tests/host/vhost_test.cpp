// vhost end to end: the host program driving the test add-on from a script,
// the add-on loader's unload, the running-host registry with the trigger
// program, and the program's answers to a wrong command line.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host/addons.h"
#include "host/session.h"
#include "host/svg.h"
#include "host_test_util.h"
#include "platform/visio/registry_server.h"

// POSIX leaves this declaration to the program. It is handed to the spawned program so that it
// inherits the test's environment, including variables set with setenv.
extern char** environ;

namespace {

// Gives a test its own directory and deletes it with all its contents at the end of the scope.
// Declare it before whatever uses its files, so that it goes last.
struct TempDir {
    TempDir() {
        // A writable array and not a pointer to a literal, because mkdtemp replaces the X
        // characters in place.
        char buf[] = "/tmp/vhost-test-XXXXXX";
        path = mkdtemp(buf);  // mode 0700
    }
    ~TempDir() { std::system(("rm -rf " + path).c_str()); }
    std::string File(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before a program is started on it.
void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// A file that cannot be opened reads as an empty string, so the mistake shows as a failed
// expectation on the text.
std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a shell-free command line with its output in a file; returns the exit status.
int RunProgram(const std::vector<std::string>& args, const std::string& outFile) {
    // The pointers refer to the strings in args and are valid only as long as args is. The list
    // must end with a null pointer.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Truncation makes a reused output file hold only the latest run. Standard error is then
    // duplicated from standard output, so both share one file offset and messages do not overwrite
    // each other.
    posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the first argument must be a path to the program.
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    // Waiting here means the output file is complete when the caller reads it.
    waitpid(pid, &status, 0);
    // A program ended by a signal gives -1, like one that could not be started. Real exit statuses
    // run from 0 to 255, so the two cannot be confused.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Expects the lines to appear in this order in `text`.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& lines) {
    // The search resumes behind each match, so a line listed twice must occur twice. Other output
    // may stand between the expected lines.
    size_t at = 0;
    for (const auto& l : lines) {
        const size_t found = text.find(l, at);
        // A fatal assertion leaves only this function, so the calling test carries on after a
        // mismatch.
        ASSERT_NE(found, std::string::npos)
            << "missing, or out of order: " << l << "\n--- transcript ---\n"
            << text;
        at = found + l.size();
    }
}

TEST(VhostProgram, WrongCommandLinesGetAClearMessage) {
    TempDir dir;
    const std::string out = dir.File("out.txt");
    // Status 2 is for a wrong command line. A drawing that cannot be loaded or a script line that
    // fails gives 1.
    EXPECT_EQ(RunProgram({HOST_TEST_VHOST, "--bogus"}, out), 2);
    EXPECT_NE(Read(out).find("unknown option --bogus"), std::string::npos);
    EXPECT_EQ(RunProgram({HOST_TEST_VHOST, "--script"}, out), 2);
    EXPECT_NE(Read(out).find("--script needs a value"), std::string::npos);
    EXPECT_EQ(RunProgram({HOST_TEST_VHOST, "--no-registry", dir.File("missing.json")}, out), 1);
    EXPECT_NE(Read(out).find("missing.json: cannot open the file"), std::string::npos);
    // The closing brace is left out on purpose, so the parser fails before the contents can be
    // judged.
    Write(dir.File("bad.json"), "{\"format\":\"vhost-drawing\"");
    EXPECT_EQ(RunProgram({HOST_TEST_VHOST, "--no-registry", dir.File("bad.json")}, out), 1);
    EXPECT_NE(Read(out).find("bad.json: not valid JSON"), std::string::npos);
    Write(dir.File("s.txt"), "echo one\nselect Nothing\necho two\n");
    EXPECT_EQ(RunProgram({HOST_TEST_VHOST, "--no-registry", "--script", dir.File("s.txt"),
                          std::string(HOST_TEST_EXAMPLES) + "/quorin-demo.json"},
                         out),
              1);
    const std::string t = Read(out);
    EXPECT_NE(t.find("error: line 2: no shape \"Nothing\""), std::string::npos) << t;
    EXPECT_EQ(t.find("two"), std::string::npos);  // the script stopped there
    EXPECT_EQ(RunProgram({HOST_TEST_VHOST, "--help"}, out), 0);
    EXPECT_NE(Read(out).find("drag-end SEG begin|end to PATH N|pin"), std::string::npos);
}

TEST(VhostProgram, SavesAndRendersTheDemo) {
    TempDir dir;
    // The script builds one glued, styled connector and writes it out twice, as a drawing and as a
    // picture. The checks below follow it into both files.
    Write(dir.File("s.txt"),
          "drop Bridge at 2 3 as Bridge.9\n"
          "drop Seg at 5 1\n"
          "drag-end Seg begin to Bridge.9/IBridge 7\n"
          "set-formula Seg EndArrow 13\n"
          "set-formula Seg LinePattern 2\n"
          "save " +
              dir.File("saved.json") +
              "\n"
              "render " +
              dir.File("page.svg") + "\n");
    const std::string out = dir.File("out.txt");
    // Fatal on failure, because everything after this reads the files the script should have
    // written.
    ASSERT_EQ(RunProgram({HOST_TEST_VHOST, "--no-registry", "--script", dir.File("s.txt"),
                          std::string(HOST_TEST_EXAMPLES) + "/quorin-demo.json"},
                         out),
              0)
        << Read(out);
    std::string error;
    // The saved file is read back with the host's own loader, so the test covers the round trip
    // and not the wording of the JSON.
    auto saved = vhost::LoadDrawing(dir.File("saved.json"), &error);
    ASSERT_NE(saved, nullptr) << error;
    const vhost::Page& p = *saved->pages[0];
    ASSERT_NE(p.FindTop("Bridge.9"), nullptr);
    const vhost::Shape* seg = p.FindTop("Seg");
    ASSERT_NE(seg, nullptr);
    // The script's word begin appears in the model as the cell name BeginX. The glue target is a
    // shape inside Bridge.9, so its path has two parts.
    const vhost::Connect* c = p.GlueOf(seg, "BeginX");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->to->Path(), "Bridge.9/IBridge");
    const std::string svg = Read(dir.File("page.svg"));
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // file begins with the tag.
    EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
    const size_t g = svg.find("<g id=\"Seg\">");
    ASSERT_NE(g, std::string::npos);
    // Cuts from the shape's group to the first closing tag after it, which may be that of the
    // nested arrow head group. The dash attribute must therefore come before that point.
    const std::string line = svg.substr(g, svg.find("</g>", g) - g);
    EXPECT_NE(line.find("<g class=\"head\" data-code=\"13\""), std::string::npos) << line;
    EXPECT_NE(line.find("stroke-dasharray"), std::string::npos) << line;
    // A shape inside another is drawn under its full path, not its bare name.
    EXPECT_NE(svg.find("<g id=\"Bridge.9/IBridge\">"), std::string::npos);
}

#ifdef HOST_TEST_FIXTURE_ADDON

TEST(VhostProgram, DrivesTheTestAddOnLikeAUser) {
    TempDir dir;
    // One cell is given a new formula before each trigger, so the same icon reaches the add-on
    // with different arguments. Failing lines are reported by their place in this text: click
    // fix_a is the seventh. The last formula has the name in lower case and spaces inside the
    // brackets, both accepted, while the space after Hi belongs to the argument and must survive.
    Write(dir.File("s.txt"),
          "select Bridge.1\n"
          "set-formula UlvoActivationIcon User.Pavlen "
          "\"RUNADDONWARGS(\\\"Fixture\\\",\\\"toolbar\\\")\"\n"
          "trigger UlvoActivationIcon User.Pavlen\n"
          "click fix_b\n"
          "set-formula UlvoActivationIcon User.Pavlen \"RUNADDONWARGS(\\\"Fixture\\\",\\\"disable "
          "1\\\")\"\n"
          "trigger UlvoActivationIcon User.Pavlen\n"
          "click fix_a\n"
          "set-formula UlvoActivationIcon User.Pavlen \"RUNADDONWARGS( \\\"fixture\\\",\\\"msgbox "
          "Hi \\\" )\"\n"
          "trigger UlvoActivationIcon User.Pavlen\n"
          "drag-end Seg.6 begin to Bridge.1/IBridge 9\n"
          "undo\n"
          "about Fixture\n"
          "msgboxes\n");
    // The status is 1 although the script reaches its end: going on past a failing line does not
    // hide the failure.
    const std::string out = dir.File("out.txt");
    // The refused click fails its line; the script goes on past it.
    ASSERT_EQ(RunProgram({HOST_TEST_VHOST, "--no-registry", "--keep-going", "--addon",
                          HOST_TEST_FIXTURE_ADDON, "--script", dir.File("s.txt"),
                          std::string(HOST_TEST_EXAMPLES) + "/quorin-demo.json"},
                         out),
              1)
        << Read(out);
    // Host and add-on lines land in one file, which lets their order be compared. Undoing the glue
    // sends the same two event codes in the same order, marked undo=1. The unload line comes last,
    // when the program ends.
    ExpectInOrder(Read(out), {
                                 "LOAD version=1 host=1100",
                                 "loaded add-on Fixture",
                                 "EVENT code=0x02c0 undo=0",  // the drawing's page is shown
                                 "EVENT code=0x02bd undo=0",  // select
                                 "RUN args=toolbar",
                                 "TOOLBAR hr=0x00000000",
                                 "RUN args=fix_b",
                                 "RUN args=disable 1",
                                 "error: line 7: CLICK refused: button fix_a is disabled",
                                 "RUN args=msgbox Hi ",
                                 "MSGBOX [Fixture] \"Hi \"",
                                 "MSGBOX answer=1",
                                 "EVENT code=0x02bd undo=0",  // drag-end selects the segment first
                                 "EVENT code=0x4100 undo=0",
                                 "EVENT code=0x8100 undo=0",
                                 "EVENT code=0x4100 undo=1",  // undo
                                 "EVENT code=0x8100 undo=1",
                                 "ABOUT",
                                 "msgboxes (1)",
                                 "UNLOAD code=0 advises=9",
                             });
}

TEST(AddonLoader, UnloadDropsTheAdvisesTheAddOnLeft) {
    TempDir dir;
    // Set before the first load so that the add-on's lines go to this file. They are compared once
    // the loader is gone.
    setenv("VIS_FIXTURE_LOG", dir.File("fixture.log").c_str(), 1);
    vhost::Host host;
    ASSERT_NE(vhost_test::OpenSmall(host), nullptr);
    {
        // The inner block ends the loader's life while the host is still alive, so its destructor
        // can unload the add-on and the host can be examined afterwards.
        vhost::AddonLoader addons(host, [](const std::string&) {});
        std::string error;
        ASSERT_TRUE(addons.Load(HOST_TEST_FIXTURE_ADDON, &error)) << error;
        EXPECT_EQ(host.Advises().size(), 9u);
        EXPECT_EQ(addons.Names(), std::vector<std::string>{"Fixture"});
        EXPECT_TRUE(addons.Run("FIXTURE", "active"));  // names match in any case
        EXPECT_FALSE(addons.Run("Other", "x"));
        // The count drops from 9 to 0 in this call, so no advise is left pointing into a library
        // that is gone.
        ASSERT_TRUE(addons.Unload("Fixture"));
        EXPECT_TRUE(host.Advises().empty());
        // Loading again works: the library starts afresh.
        ASSERT_TRUE(addons.Load(HOST_TEST_FIXTURE_ADDON, &error)) << error;
        EXPECT_EQ(host.Advises().size(), 9u);
    }  // the loader unloads what is left
    EXPECT_TRUE(host.Advises().empty());
    unsetenv("VIS_FIXTURE_LOG");
    // The second LOAD and UNLOAD pair comes from the reload and the loader's destructor. Since
    // matches must follow one another, the first pair cannot satisfy it.
    ExpectInOrder(Read(dir.File("fixture.log")),
                  {"LOAD", "RUN args=active", "ACTIVE doc=quorin-small.vsd shapes=6",
                   "UNLOAD code=0 advises=9", "LOAD", "UNLOAD"});
    std::string error;
    vhost::AddonLoader other(host, [](const std::string&) {});
    EXPECT_FALSE(other.Load(dir.File("nothing.so"), &error));
    EXPECT_NE(error.find("cannot load"), std::string::npos);
}

TEST(Registry, TheTriggerProgramRunsTheIconsCell) {
    TempDir dir;
    vhost::Host host;
    vhost::Document* d = vhost_test::OpenSmall(host);
    ASSERT_NE(d, nullptr);
    std::vector<std::string> runs;
    host.runAddon = [&](const std::string& name, const std::string& args) {
        runs.push_back(name + " " + args);
        return true;
    };
    RegistryServer server;
    std::string message;
    // Started before the program is spawned, so that the host is already registered when the
    // program looks for it.
    ASSERT_TRUE(server.Start(host.AppObject(), dir.path, &message)) << message;

    const std::string env = "VHOST_REGISTRY_DIR=" + dir.path;
    // This is the child's whole environment: it gets the test directory as its registry and
    // inherits nothing else. The pointer refers to env, which must stay alive until the spawn.
    std::vector<char*> envp{const_cast<char*>(env.c_str()), nullptr};
    std::vector<char*> argv{const_cast<char*>(HOST_TEST_TRIGGER), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, HOST_TEST_TRIGGER, nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    // Serve until the program ends (it gives up on its own if nobody answers).
    while (waitpid(pid, &status, WNOHANG) == 0) server.Poll(20);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The program was given no arguments; the add-on name and its argument come from the icon's
    // cell in the open drawing.
    EXPECT_EQ(runs, std::vector<std::string>{"Quorin CmdAction_TickFired"});
    EXPECT_EQ(server.TriggersServed(), 1);
    server.Stop();
}

#endif

}  // namespace

namespace {

// A run nested in an event handler (the handler triggers a cell) delivers
// only what it raised itself: the user's later events still reach the
// add-on after its handler, not inside it.
TEST(AddonLoader, NestedRunLeavesTheUsersEventsQueued) {
    TempDir dir;
    setenv("HOST_NESTED_LOG", dir.File("nested.log").c_str(), 1);
    vhost::Host host;
    ASSERT_NE(vhost_test::OpenSmall(host), nullptr);
    vhost::AddonLoader addons(host, [](const std::string&) {});
    // Connects the formula's add-on call to the loader, so that a triggered cell runs the loaded
    // add-on. The tests with a recorder in this place never get that far.
    host.runAddon = [&](const std::string& name, const std::string& args) {
        return addons.Run(name, args);
    };
    std::string error;
    ASSERT_TRUE(addons.Load(HOST_TEST_NESTED_ADDON, &error)) << error;
    // The formula is written straight into the cell's row. The add-on's handler triggers this cell
    // during the deletion, which causes the nested run.
    vhost::Page& page = *host.app.activeDoc->pages[0];
    page.FindTop("UlvoActivationIcon")->FindNamedRow(vhost::kSectionUser, "Pavlen")->cols[0] =
        "RUNADDONWARGS(\"Nested\",\"tick\")";
    std::ostringstream out;
    vhost::Session session(host, addons, out);
    // Deleting the selected hub raises connections deleted, then selection changed.
    ASSERT_TRUE(session.Execute("select Hub.3", &error)) << error;
    ASSERT_TRUE(session.Execute("delete Hub.3", &error)) << error;
    // Unloaded before the log is read and while its variable is still set.
    addons.UnloadAll();
    unsetenv("HOST_NESTED_LOG");
    // The first line is the select. The deletion then raises 0x4100, whose handler causes the tick
    // run, and the selection change is already waiting at that time. It must come after the run
    // with nested=0; delivered too early, it would be logged inside the handler.
    EXPECT_EQ(Read(dir.File("nested.log")),
              "EVENT 0x02bd nested=0\nEVENT 0x4100 nested=0\nRUN tick\nEVENT 0x02bd nested=0\n");
}

}  // namespace
