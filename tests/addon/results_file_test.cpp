// The results file as the user meets it in the host: the drawing names the file, so a
// calculation writes it only where nothing is yet or where an earlier results file is that the
// user may write; anything else at the name, and a folder the user cannot write, is left as it
// was, with one message after the calculation. A write that fails part way leaves the earlier
// file whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

// A results folder's file system as the tests pretend it through the library with test hooks:
// the machine's, or one without unnamed files, or without the flags of a rename (exchanging two
// names, not replacing the target), or without either.
struct FileSystem {
    const char* name;
    bool unnamedFiles;
    bool renameFlags;
};
const FileSystem kFileSystems[] = {
    {"the machine's", true, true},
    {"without the flags of a rename", true, false},
    {"without unnamed files", false, true},
    {"without unnamed files or the flags of a rename", false, false},
};

// Whether the folder's file system makes unnamed files.
bool MakesUnnamedFiles(const std::string& folder) {
    const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd >= 0) close(fd);
    return fd >= 0;
}

// The add-on library with test hooks, with a function the results file calls just before the
// new file is put at its name, the results folder's file system, and an errno with which making
// the new file fails (0: none); disarmed at the end, since the library may stay loaded.
class PlacingUser : public UserSession {
  public:
    using PlacedFn = void (*)(void (*)(const char*));
    using FileSystemFn = void (*)(int, int);
    using FailFn = void (*)(int);
    explicit PlacingUser(void (*placing)(const char* path), const FileSystem& fs = kFileSystems[0],
                         int creationError = 0)
        : UserSession(QUORIN_TEST_HOOKS_LIBRARY) {
        Hook<PlacedFn>("QuorinTestBeforeResultsFilePlaced")(placing);
        Hook<FileSystemFn>("QuorinTestResultsFileSystem")(fs.unnamedFiles, fs.renameFlags);
        Hook<FailFn>("QuorinTestFailResultsFileCreation")(creationError);
    }
    ~PlacingUser() {
        Hook<PlacedFn>("QuorinTestBeforeResultsFilePlaced")(nullptr);
        Hook<FileSystemFn>("QuorinTestResultsFileSystem")(1, 1);
        Hook<FailFn>("QuorinTestFailResultsFileCreation")(0);
    }
    // Calculates the demo drawing with its results file in `folder`; returns the boxes shown.
    std::vector<std::string> Calculate(const std::string& folder) {
        Open(WithResultsFile(folder));
        Do("click CmdCalc_StabTime");
        return Boxes();
    }
};

// What the folder holds just before the new results file is put at its name, which is what a
// run killed at that moment leaves, and which of those files someone holds locked then.
std::set<std::string> namesBeforePlacing;
std::set<std::string> lockedBeforePlacing;
void RememberTheFolder(const char* path) {
    const std::string file = path;
    const std::string folder = file.substr(0, file.rfind('/'));
    namesBeforePlacing = Folder::NamesIn(folder);
    lockedBeforePlacing.clear();
    for (const std::string& name : namesBeforePlacing) {
        const int fd = open((folder + "/" + name).c_str(), O_RDONLY);
        if (fd < 0) continue;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            lockedBeforePlacing.insert(name);
        }
        close(fd);
    }
}

// Where the file system makes unnamed files, the new file has no name until it is whole, so
// that a run killed while it writes leaves nothing. Elsewhere it has a name of its own beside the
// final one, hidden, telling whose unfinished file it is, and locked while it is written.
TEST(ResultsFile, TheUnfinishedFileIsUnnamedOrNamedForWhatItIs) {
    const std::string stem = ".results.txt.quorin-unfinished-";
    for (const FileSystem& fs : kFileSystems) {
        for (const bool earlier : {false, true}) {
            SCOPED_TRACE(std::string(fs.name) + (earlier ? ", over an earlier file" : ""));
            Folder folder;
            const std::string file = folder.path + "/results.txt";
            if (earlier) WriteFile(file, kResultsStart + "an earlier run\n");
            namesBeforePlacing.clear();
            {
                PlacingUser user(&RememberTheFolder, fs);
                EXPECT_TRUE(user.Calculate(folder.path).empty());
            }
            std::set<std::string> hidden = namesBeforePlacing;
            EXPECT_EQ(hidden.erase("results.txt"), earlier ? 1u : 0u);
            if (fs.unnamedFiles && MakesUnnamedFiles(folder.path)) {
                EXPECT_EQ(hidden, std::set<std::string>{});
            } else {
                ASSERT_EQ(hidden.size(), 1u);
                const std::string unfinished = *hidden.begin();
                EXPECT_EQ(unfinished.compare(0, stem.size(), stem), 0) << unfinished;
                EXPECT_EQ(unfinished.size(), stem.size() + 6) << unfinished;
                EXPECT_EQ(lockedBeforePlacing, hidden);
            }
            EXPECT_GT(ReadFile(file).size(), kResultsStart.size() + 1000);
            EXPECT_EQ(folder.Names(), std::set<std::string>{"results.txt"});
        }
    }
}

// On every file system the whole new file takes the earlier one's place and keeps its mode; a
// first file gets 0666 less the umask.
TEST(ResultsFile, AnEarlierResultsFileIsReplacedWithItsModeOnEveryFileSystem) {
    const mode_t umaskBefore = umask(027);
    for (const FileSystem& fs : kFileSystems) {
        SCOPED_TRACE(fs.name);
        Folder folder;
        const std::string file = folder.path + "/results.txt";
        struct stat st {};
        {
            PlacingUser user(nullptr, fs);
            EXPECT_TRUE(user.Calculate(folder.path).empty());
        }
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        const std::string first = ReadFile(file);
        ASSERT_GT(first.size(), kResultsStart.size() + 1000);

        WriteFile(file, kResultsStart + "an older run\n");
        ASSERT_EQ(chmod(file.c_str(), 0604), 0);
        {
            PlacingUser user(nullptr, fs);
            EXPECT_TRUE(user.Calculate(folder.path).empty());
        }
        EXPECT_EQ(ReadFile(file), first);
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0604u);
        EXPECT_EQ(folder.Names(), std::set<std::string>{"results.txt"});
    }
    umask(umaskBefore);
}

// Ways in which another program puts its own file in the earlier results file's place after
// the last look; where it keeps the earlier file, it does so at "results.txt.old".
void RenameNotesOver(const char* path) {
    const std::string mine = std::string(path) + ".mine";
    WriteFile(mine, "my notes\n");
    ASSERT_EQ(rename(mine.c_str(), path), 0);
}
void WriteNotesOver(const char* path) { WriteFile(path, "my notes\n"); }
void PutALinkThere(const char* path) {
    ASSERT_EQ(rename(path, (std::string(path) + ".old").c_str()), 0);
    ASSERT_EQ(symlink("results.txt.old", path), 0);
}
void PutAFolderThere(const char* path) {
    ASSERT_EQ(rename(path, (std::string(path) + ".old").c_str()), 0);
    ASSERT_EQ(mkdir(path, 0700), 0);
}

// Over an earlier results file, the new file goes to the name only when what it takes the
// place of is still the file the last look found, as it found it: another program's file put
// there meanwhile, or written over it, is kept, and the user told.
TEST(ResultsFile, AnEarlierResultsFileSwappedMeanwhileIsKeptWithAMessage) {
    struct Swap {
        const char* name;
        void (*swap)(const char* path);
        mode_t type;  // of what is at the name after it
        std::set<std::string> names;
    } swaps[] = {
        {"the user's file renamed over it", &RenameNotesOver, S_IFREG, {"results.txt"}},
        {"the user's notes written over it", &WriteNotesOver, S_IFREG, {"results.txt"}},
        {"a link put in its place", &PutALinkThere, S_IFLNK, {"results.txt", "results.txt.old"}},
        {"a folder put in its place",
         &PutAFolderThere,
         S_IFDIR,
         {"results.txt", "results.txt.old"}},
    };
    const std::string earlier = kResultsStart + "an earlier run\n";
    for (const FileSystem& fs : kFileSystems) {
        for (const Swap& s : swaps) {
            SCOPED_TRACE(std::string(fs.name) + ", " + s.name);
            Folder folder;
            const std::string file = folder.path + "/results.txt";
            WriteFile(file, earlier);
            std::vector<std::string> boxes;
            {
                PlacingUser user(s.swap, fs);
                boxes = user.Calculate(folder.path);
            }
            EXPECT_EQ(boxes, std::vector<std::string>{
                                 "[Quorin] The results file was not written: " + file +
                                 " was replaced while it was written; the file at that name is "
                                 "left as it is"});
            struct stat st {};
            ASSERT_EQ(lstat(file.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & S_IFMT, s.type);
            if (s.type == S_IFREG) {
                EXPECT_EQ(ReadFile(file), "my notes\n");
            } else {
                EXPECT_EQ(ReadFile(file + ".old"), earlier);
            }
            EXPECT_EQ(folder.Names(), s.names);
        }
    }
}

// Files left at the hidden names of unfinished results files, made by hand.
void MakeResultsStart(const std::string& path) { WriteFile(path, kResultsStart + "a run\n"); }
void MakeEmpty(const std::string& path) { WriteFile(path, ""); }
void MakeNotes(const std::string& path) { WriteFile(path, "my notes\n"); }
void MakeALink(const std::string& path) { ASSERT_EQ(symlink("nowhere", path.c_str()), 0); }
void MakeAFolder(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }
void MakeAnotherUsers(const std::string& path) {
    MakeResultsStart(path);
    ASSERT_EQ(chown(path.c_str(), 12345, 12345), 0);
}

// A run killed while it wrote its file under a hidden name left that file; the next write of the
// same name removes it once its writer is gone, which is when nobody holds it locked. Anything
// else is left alone: a file that a writer holds locked, one of another name or of a name only
// like it, one that is neither empty nor begun as a results file of this name, a link, a folder,
// another user's file.
TEST(ResultsFile, UnfinishedFilesLeftByAGoneWriterAreRemovedNextTime) {
    struct Left {
        const char* name;
        void (*make)(const std::string& path);
        bool locked;  // by a writer that is still at work
        bool removed;
    } left[] = {
        {".results.txt.quorin-unfinished-AbC123", &MakeResultsStart, false, true},
        {".results.txt.quorin-unfinished-000000", &MakeEmpty, false, true},
        {".results.txt.quorin-unfinished-Locked", &MakeResultsStart, true, false},
        {".notes.txt.quorin-unfinished-AbC123", &MakeResultsStart, false, false},
        {".results.txt.quorin-unfinished-AbC12", &MakeResultsStart, false, false},
        {".results.txt.quorin-unfinished-AbC1234", &MakeResultsStart, false, false},
        {".results.txt.quorin-unfinished-AbC_23", &MakeResultsStart, false, false},
        {"results.txt.quorin-unfinished-AbC123", &MakeResultsStart, false, false},
        {".results.txt.quorin-finished-AbC123", &MakeResultsStart, false, false},
        {".results.txt.quorin-unfinished-Notes1", &MakeNotes, false, false},
        {".results.txt.quorin-unfinished-Link01", &MakeALink, false, false},
        {".results.txt.quorin-unfinished-Fold01", &MakeAFolder, false, false},
        {".results.txt.quorin-unfinished-Other1", &MakeAnotherUsers, false, geteuid() != 0},
    };
    for (const FileSystem& fs : kFileSystems) {
        SCOPED_TRACE(fs.name);
        Folder folder;
        std::set<std::string> kept{"results.txt"};
        std::vector<int> locks;
        for (const Left& l : left) {
            const std::string path = folder.path + "/" + l.name;
            if (l.make == &MakeAnotherUsers && geteuid() != 0) continue;  // no other user's file
            l.make(path);
            if (!l.removed) kept.insert(l.name);
            if (!l.locked) continue;
            locks.push_back(open(path.c_str(), O_RDONLY));
            ASSERT_EQ(flock(locks.back(), LOCK_EX), 0);
        }
        {
            PlacingUser user(nullptr, fs);
            EXPECT_TRUE(user.Calculate(folder.path).empty());
        }
        for (const int fd : locks) close(fd);
        EXPECT_EQ(folder.Names(), kept);
        EXPECT_GT(ReadFile(folder.path + "/results.txt").size(), kResultsStart.size() + 1000);
    }
}

// The new file cannot be made for a reason that the look at the folder before writing does not
// see: the message names the reason.
TEST(ResultsFile, ANewFileThatCannotBeMadeIsToldWithTheReason) {
    struct Reason {
        int error;
        const char* text;
    } reasons[] = {
        {EMFILE, "Too many open files"},
        {ENOSPC, "No space left on device"},
    };
    for (const FileSystem& fs : {kFileSystems[0], kFileSystems[2]}) {
        for (const bool earlier : {false, true}) {
            for (const Reason& r : reasons) {
                SCOPED_TRACE(std::string(fs.name) + (earlier ? ", over an earlier file, " : ", ") +
                             r.text);
                Folder folder;
                const std::string file = folder.path + "/results.txt";
                if (earlier) WriteFile(file, kResultsStart + "an earlier run\n");
                const std::set<std::string> names = folder.Names();
                std::vector<std::string> boxes;
                {
                    PlacingUser user(nullptr, fs, r.error);
                    boxes = user.Calculate(folder.path);
                }
                const std::string how =
                    earlier ? "; the new file is made beside it and renamed over it, but" : ";";
                EXPECT_EQ(boxes, std::vector<std::string>{
                                     "[Quorin] The results file cannot be opened: " + file + how +
                                     " no file can be made in the folder " + folder.path + " (" +
                                     r.text + ")"});
                if (earlier) {
                    EXPECT_EQ(ReadFile(file), kResultsStart + "an earlier run\n");
                }
                EXPECT_EQ(folder.Names(), names);
            }
        }
    }
}

// Another program's file made at the name after the last look, when nothing was there.
void MakeNotesAt(const char* path) { WriteFile(path, "my notes\n"); }

// Where nothing was at the name, the new file is put there only while nothing still is: a file
// that another program made at the name in the meantime is kept, and the user told.
TEST(ResultsFile, AFileMadeAtTheNameMeanwhileIsKeptWithAMessage) {
    for (const FileSystem& fs : kFileSystems) {
        SCOPED_TRACE(fs.name);
        Folder folder;
        const std::string file = folder.path + "/results.txt";
        PlacingUser user(&MakeNotesAt, fs);
        user.Open(WithResultsFile(folder.path));
        user.Do("click CmdCalc_StabTime");
        EXPECT_EQ(user.Boxes(),
                  std::vector<std::string>{"[Quorin] The results file was not written: " + file +
                                           " appeared while it was written; the file at that "
                                           "name is left as it is"});
        EXPECT_EQ(ReadFile(file), "my notes\n");
        EXPECT_EQ(folder.Names(), std::set<std::string>{"results.txt"});
    }
}

}  // namespace
