// The results file's name made from the scenario title, and its folder.
#include "drawing/results_file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ResultsFileName, FromTitle) {
    struct Case {
        std::string title;
        std::string name;
    };
    const Case cases[] = {
        {"results", "results.txt"},
        {"run 3", "run 3.txt"},
        {"Run.TXT", "Run.TXT"},
        {"a.txt", "a.txt"},
        {"notes.txt.bak", "notes.txt.bak.txt"},
        {"  padded \r\n", "padded.txt"},
        {"../../etc/passwd", ".._.._etc_passwd.txt"},
        {"C:\\x\\y", "C__x_y.txt"},
        {"a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h.txt"},
        {"line\nbreak", "line_break.txt"},
        {"", "results.txt"},
        {"   ", "results.txt"},
        {".", "results.txt"},
        {"..", "results.txt"},
        {std::string(300, 'x'), std::string(196, 'x') + ".txt"},
        {std::string(300, 'x') + ".TxT", std::string(196, 'x') + ".TxT"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResultsFileName(c.title), c.name) << c.title;
        EXPECT_LE(ResultsFileName(c.title).size(), kMaxResultsFileName);
    }
}

TEST(ResultsFileName, InTheFolder) {
    EXPECT_EQ(ResultsFilePath("/tmp/out\\", "run 3"), "/tmp/out/run 3.txt");
    EXPECT_EQ(ResultsFilePath("/tmp/out/\\", "run"), "/tmp/out/run.txt");
    EXPECT_EQ(ResultsFilePath("\\", "run"), "./run.txt");
    EXPECT_EQ(ResultsFilePath("", "../x"), "./.._x.txt");
    EXPECT_EQ(ResultsFilePath("dir\\sub\\", "r"), "dir/sub/r.txt");
}

}  // namespace
