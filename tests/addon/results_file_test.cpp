// The results file as the user meets it in the host: the drawing names the file, so a
// calculation writes it only where nothing is yet or where an earlier results file is that the
// user may write; anything else at the name, and a folder the user cannot write, is left as it
// was, with one message after the calculation. A write that fails part way leaves the earlier
// file whole.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "support/results_folder.h"
#include "test_hooks.h"
#include "user_session.h"

namespace {

using quorin_test::DemoDrawing;
using quorin_test::Hook;
using quorin_test::kPlayingButtons;
using quorin_test::UserSession;

using Folder = quorin_test::ResultsFolder;
using quorin_test::ReadFile;

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The demo drawing asking for a results file named "results.txt" in `folder`.
DemoDrawing WithResultsFile(const std::string& folder) {
    DemoDrawing drawing;
    drawing.Text("MakeResultsFile", "Make Results File   =   Yes");
    drawing.Text("ResultsPath", "Path to Results file   =   " + folder);
    drawing.Text("ScenarioTitle", "results");
    return drawing;
}

// How every results file of the title "results" begins: two empty lines, then the whole header:
// an empty line, a line of 66 asterisks, a line "*", the title and an empty line.
const std::string kResultsStart = "\n\n\n" + std::string(66, '*') + "\n*\nresults\n\n";

// Calculates the drawing; returns the boxes shown.
std::vector<std::string> Calculate(const DemoDrawing& drawing) {
    UserSession user;
    user.Open(drawing);
    user.Do("click CmdCalc_StabTime");
    // The calculation itself goes on whatever happens to the file.
    EXPECT_EQ(user.EnabledButtons(), kPlayingButtons);
    return user.Boxes();
}

// Calculates the demo drawing with its results file in `folder`; returns the boxes shown.
std::vector<std::string> Calculate(const std::string& folder) {
    return Calculate(WithResultsFile(folder));
}

TEST(ResultsFile, WrittenWhereNothingIsOrOverAnEarlierResultsFile) {
    Folder folder;
    const std::string file = folder.path + "/results.txt";
    EXPECT_TRUE(Calculate(folder.path).empty());
    const std::string first = ReadFile(file);
    ASSERT_EQ(first.compare(0, kResultsStart.size(), kResultsStart), 0);
    ASSERT_GT(first.size(), kResultsStart.size() + 1000);

    // An earlier results file, whatever follows its header, is replaced whole.
    WriteFile(file, kResultsStart + "an older run\n");
    EXPECT_TRUE(Calculate(folder.path).empty());
    EXPECT_EQ(ReadFile(file), first);
    EXPECT_EQ(folder.Names(), std::set<std::string>{"results.txt"});
}

TEST(ResultsFile, AnythingElseAtTheNameIsLeftAsItWasWithOneMessage) {
    const std::string otherFile =
        "The results file was not written: %s exists and is not a results file";
    const std::string notRegular = "The results file was not written: %s is not a regular file";
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
        const std::string* box;
    } cases[] = {
        {"notes", [](const std::string& p) { WriteFile(p, "my notes\n"); }, &otherFile},
        {"an empty file", [](const std::string& p) { WriteFile(p, ""); }, &otherFile},
        {"the header's first lines only",
         [](const std::string& p) { WriteFile(p, kResultsStart.substr(0, 40)); }, &otherFile},
        {"the five lines every results file begins with, then another title",
         [](const std::string& p) {
             WriteFile(p, "\n\n\n" + std::string(66, '*') + "\n*\nmy notes\n\nsee below\n");
         },
         &otherFile},
        {"the header without the empty line after its title",
         [](const std::string& p) {
             WriteFile(p, kResultsStart.substr(0, kResultsStart.size() - 1) + "my notes\n");
         },
         &otherFile},
        {"a header without the line \"*\"",
         [](const std::string& p) {
             WriteFile(p, "\n\n\n" + std::string(66, '*') + "\nresults\n");
         },
         &otherFile},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         &notRegular},
        {"a folder", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); },
         &notRegular},
        {"a link to a results file",
         [](const std::string& p) {
             WriteFile(p + ".target", kResultsStart);
             ASSERT_EQ(symlink((p + ".target").c_str(), p.c_str()), 0);
         },
         &notRegular},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        const std::string file = folder.path + "/results.txt";
        c.make(file);
        struct stat before {};
        ASSERT_EQ(lstat(file.c_str(), &before), 0);
        const std::string content = S_ISREG(before.st_mode) ? ReadFile(file) : "";
        const std::set<std::string> names = folder.Names();
        std::string box = *c.box;
        box.replace(box.find("%s"), 2, file);

        EXPECT_EQ(Calculate(folder.path), std::vector<std::string>{"[Quorin] " + box});
        struct stat after {};
        ASSERT_EQ(lstat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        if (S_ISREG(before.st_mode)) {
            EXPECT_EQ(ReadFile(file), content);
        }
        EXPECT_EQ(folder.Names(), names);  // no file left beside it
        if (S_ISLNK(before.st_mode)) {
            EXPECT_EQ(ReadFile(file + ".target"), kResultsStart);
        }
    }
}

// How a results file of the title begins: as kResultsStart, with the title as the scenario
// keeps it, its first 83 characters.
std::string StartFor(const std::string& title) {
    return "\n\n\n" + std::string(66, '*') + "\n*\n" + title.substr(0, 83) + "\n\n";
}

DemoDrawing Titled(const std::string& folder, const std::string& title) {
    DemoDrawing drawing = WithResultsFile(folder);
    drawing.Text("ScenarioTitle", title);
    return drawing;
}

// The file's name, not its title, says which file is written: a later title that gives the
// same name writes over the file that an earlier one wrote, while a file whose header is not a
// whole results header of a title of this name is still another's.
TEST(ResultsFile, TheNameNotTheTitleSaysWhoseFileItIs) {
    const std::string x81(81, 'x');
    struct Pair {
        std::string earlier, later, name;
    } pairs[] = {
        {"Run 3", "Run 3.txt", "Run 3.txt"},
        {"Run/3.TXT", "Run\\3.TXT", "Run_3.TXT"},
        {"Run:3", "Run_3", "Run_3.txt"},
        {"Run_3", "Run|3", "Run_3.txt"},
        {" Run 3", "Run 3 ", "Run 3.txt"},
        {"Run\n3", "Run_3", "Run_3.txt"},
        {"Run\n\n3", "Run__3", "Run__3.txt"},  // the title holds an empty line
        // Kept cut to 83 characters in the header, the titles differ there but not in the name.
        {"a:" + x81 + "yz", "a_" + x81 + "yz.txt", "a_" + x81 + "yz.txt"},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.earlier + " then " + p.later);
        Folder folder;
        const std::string file = folder.path + "/" + p.name;
        EXPECT_TRUE(Calculate(Titled(folder.path, p.earlier)).empty());
        ASSERT_EQ(ReadFile(file).compare(0, StartFor(p.earlier).size(), StartFor(p.earlier)), 0);

        EXPECT_TRUE(Calculate(Titled(folder.path, p.later)).empty());
        EXPECT_EQ(ReadFile(file).compare(0, StartFor(p.later).size(), StartFor(p.later)), 0);
        EXPECT_EQ(folder.Names(), std::set<std::string>{p.name});
    }

    const std::string before = "\n\n\n" + std::string(66, '*') + "\n*\n";
    struct Other {
        const char* name;
        std::string text;  // at "Run_3.txt", written for the title "Run_3"
    } others[] = {
        {"another name's header", StartFor("Run 3") + "an earlier run\n"},
        {"no empty line after the title", before + "Run:3\nmy notes\n"},
        {"the title's line end and nothing after it", before + "Run:3\n"},
        {"a title as long as kept that the name does not begin with",
         StartFor("Run_3" + std::string(78, 'x'))},
        {"a title longer than kept", before + "Run_3" + std::string(79, ' ') + "\n\n"},
    };
    for (const Other& o : others) {
        SCOPED_TRACE(o.name);
        Folder folder;
        const std::string file = folder.path + "/Run_3.txt";
        WriteFile(file, o.text);
        EXPECT_EQ(Calculate(Titled(folder.path, "Run_3")),
                  std::vector<std::string>{"[Quorin] The results file was not written: " + file +
                                           " exists and is not a results file"});
        EXPECT_EQ(ReadFile(file), o.text);
    }
}

// A file-size limit for this process (the in-process host) while it lives.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }

  private:
    rlimit old_{};
};

TEST(ResultsFile, AWriteThatFailsPartWayKeepsTheEarlierFileAndSaysSoOnce) {
    Folder folder;
    const std::string file = folder.path + "/results.txt";
    const std::string earlier = kResultsStart + "an earlier run\n";
    WriteFile(file, earlier);
    std::vector<std::string> boxes;
    {
        FileSizeLimit limit(4096);  // the demo's results run to far more
        boxes = Calculate(folder.path);
    }
    EXPECT_EQ(boxes,
              std::vector<std::string>{"[Quorin] The results file could not be written: " + file +
                                       " (File too large); the file at that name "
                                       "is unchanged"});
    EXPECT_EQ(ReadFile(file), earlier);
    EXPECT_EQ(folder.Names(), std::set<std::string>{"results.txt"});
}

// A results file the user cannot write: its mode bits give this user no write permission. The
// bits decide even for the superuser, who could write any file, so that a file made read-only
// is kept whoever calculates.
TEST(ResultsFile, AResultsFileTheUserCannotWriteIsKeptWithAMessage) {
    for (const mode_t mode : {0444, 0400, 0466}) {
        SCOPED_TRACE(mode);
        Folder folder;
        const std::string file = folder.path + "/results.txt";
        const std::string earlier = kResultsStart + "an earlier run\n";
        WriteFile(file, earlier);
        ASSERT_EQ(chmod(file.c_str(), mode), 0);
        struct stat before {};
        ASSERT_EQ(stat(file.c_str(), &before), 0);

        EXPECT_EQ(Calculate(folder.path),
                  std::vector<std::string>{"[Quorin] The results file cannot be opened: " + file +
                                           " (Permission denied); the file at that name is "
                                           "unchanged"});
        struct stat after {};
        ASSERT_EQ(stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(ReadFile(file), earlier);
        EXPECT_EQ(folder.Names(), std::set<std::string>{"results.txt"});
    }
}

// The new file is made in the results folder and renamed over the old one, so the folder must
// let this user make a file in it, by its mode bits as for the file; the message names the
// folder and says why.
TEST(ResultsFile, AFolderWithoutRoomForTheNewFileIsNamedWithTheReason) {
    struct Case {
        const char* name;
        const char* folder;       // below the test's folder
        mode_t mode;              // of that folder
        bool earlierResultsFile;  // a writable results file at the name
        const char* reason;
    } cases[] = {
        {"nothing at the name", "out", 0555, false,
         "; no file can be made in the folder %f (Permission denied)"},
        {"a results file the user may write", "out", 0555, true,
         "; the new file is made beside it and renamed over it, but no file can be made in the "
         "folder %f (Permission denied)"},
        {"a folder that is not there", "missing", 0, false,
         "; no file can be made in the folder %f (No such file or directory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder top;
        const std::string folder = top.path + "/" + c.folder;
        const std::string file = folder + "/results.txt";
        const std::string earlier = kResultsStart + "an earlier run\n";
        if (c.mode != 0) {
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
            if (c.earlierResultsFile) WriteFile(file, earlier);
            ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        }
        std::string reason = c.reason;
        reason.replace(reason.find("%f"), 2, folder);

        EXPECT_EQ(Calculate(folder),
                  std::vector<std::string>{"[Quorin] The results file cannot be opened: " + file +
                                           reason});
        if (c.earlierResultsFile) {
            EXPECT_EQ(ReadFile(file), earlier);
        }
        if (c.mode != 0) {
            EXPECT_EQ(Folder::NamesIn(folder), c.earlierResultsFile
                                                   ? std::set<std::string>{"results.txt"}
                                                   : std::set<std::string>{});
            ASSERT_EQ(chmod(folder.c_str(), 0700), 0);  // so that the folder can be removed
        }
    }
}

// The add-on library with test hooks, with a function the results file calls just before the
// new file is put at its name; disarmed at the end, since the library may stay loaded.
class PlacingUser : public UserSession {
  public:
    using PlacedFn = void (*)(void (*)(const char*));
    explicit PlacingUser(void (*placing)(const char* path))
        : UserSession(QUORIN_TEST_HOOKS_LIBRARY) {
        Hook<PlacedFn>("QuorinTestBeforeResultsFilePlaced")(placing);
    }
    ~PlacingUser() { Hook<PlacedFn>("QuorinTestBeforeResultsFilePlaced")(nullptr); }
};

// What the folder holds just before the new results file is put at its name: what a run killed
// at that moment leaves.
std::set<std::string> namesBeforePlacing;
void RememberTheFolder(const char* path) {
    const std::string file = path;
    namesBeforePlacing = Folder::NamesIn(file.substr(0, file.rfind('/')));
}

// Until it is whole the new file has a name of its own beside the final one, hidden, and
// telling whose unfinished file it is; a run killed during the write leaves it so.
TEST(ResultsFile, TheUnfinishedFileIsNamedForWhatItIs) {
    Folder folder;
    namesBeforePlacing.clear();
    {
        PlacingUser user(&RememberTheFolder);
        user.Open(WithResultsFile(folder.path));
        user.Do("click CmdCalc_StabTime");
        EXPECT_TRUE(user.Boxes().empty());
    }
    ASSERT_EQ(namesBeforePlacing.size(), 1u);
    const std::string unfinished = *namesBeforePlacing.begin();
    const std::string stem = ".results.txt.quorin-unfinished-";
    EXPECT_EQ(unfinished.compare(0, stem.size(), stem), 0) << unfinished;
    EXPECT_EQ(unfinished.size(), stem.size() + 6) << unfinished;
    EXPECT_EQ(folder.Names(), std::set<std::string>{"results.txt"});
}

// Another program's file made at the name after the last look, when nothing was there.
void MakeNotesAt(const char* path) { WriteFile(path, "my notes\n"); }

// Where nothing was at the name, the new file is put there only while nothing still is: a file
// that another program made at the name in the meantime is kept, and the user told.
TEST(ResultsFile, AFileMadeAtTheNameMeanwhileIsKeptWithAMessage) {
    Folder folder;
    const std::string file = folder.path + "/results.txt";
    PlacingUser user(&MakeNotesAt);
    user.Open(WithResultsFile(folder.path));
    user.Do("click CmdCalc_StabTime");
    EXPECT_EQ(user.Boxes(),
              std::vector<std::string>{"[Quorin] The results file was not written: " + file +
                                       " appeared while it was written; the file at that name is "
                                       "left as it is"});
    EXPECT_EQ(ReadFile(file), "my notes\n");
    EXPECT_EQ(folder.Names(), std::set<std::string>{"results.txt"});
}

}  // namespace
