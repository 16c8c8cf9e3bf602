// The results file as the user meets it in the host: the drawing names the file, so a
// calculation writes it only where nothing is yet or where an earlier results file is; anything
// else at the name is left as it was, with one message after the calculation. A write that fails
// part way leaves the earlier file whole.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "support/results_folder.h"
#include "user_session.h"

namespace {

using quorin_test::DemoDrawing;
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

// How every results file begins: two empty lines, then the header: an empty line, a line of 66
// asterisks, a line "*" and the title.
const std::string kResultsStart = "\n\n\n" + std::string(66, '*') + "\n*\nresults\n";

// Calculates the demo drawing with its results file in `folder`; returns the boxes shown.
std::vector<std::string> Calculate(const Folder& folder) {
    UserSession user;
    user.Open(WithResultsFile(folder.path));
    user.Do("click CmdCalc_StabTime");
    // The calculation itself goes on whatever happens to the file.
    EXPECT_EQ(user.EnabledButtons(), kPlayingButtons);
    return user.Boxes();
}

TEST(ResultsFile, WrittenWhereNothingIsOrOverAnEarlierResultsFile) {
    Folder folder;
    const std::string file = folder.path + "/results.txt";
    EXPECT_TRUE(Calculate(folder).empty());
    const std::string first = ReadFile(file);
    ASSERT_EQ(first.compare(0, kResultsStart.size(), kResultsStart), 0);
    ASSERT_GT(first.size(), kResultsStart.size() + 1000);

    // An earlier results file, whatever follows its header, is replaced whole.
    WriteFile(file, kResultsStart + "an older run\n");
    EXPECT_TRUE(Calculate(folder).empty());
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

        EXPECT_EQ(Calculate(folder), std::vector<std::string>{"[Quorin] " + box});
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
        boxes = Calculate(folder);
    }
    EXPECT_EQ(boxes,
              std::vector<std::string>{"[Quorin] The results file could not be written: " + file +
                                       " (File too large); the file at that name "
                                       "is unchanged"});
    EXPECT_EQ(ReadFile(file), earlier);
    EXPECT_EQ(folder.Names(), std::set<std::string>{"results.txt"});
}

}  // namespace
