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

// A file's header holds its title as the scenario kept it, cut to 83 characters; the file is
// this name's when that title, or a longer one it may be the start of, gives the name.
TEST(ResultsFileName, TitlesThatMayHaveGivenAName) {
    const std::string cut(83, 'x');  // a title of the scenario's longest
    struct Case {
        std::string title;
        bool mayBeCut;
        std::string name;
        bool gives;
    };
    const Case cases[] = {
        {"Run 3", false, "Run 3.txt", true},
        {"Run 3.txt", false, "Run 3.txt", true},
        {"Run:3", false, "Run_3.txt", true},
        {" Run 3\t", false, "Run 3.txt", true},
        {"Run 3", false, "Run 4.txt", false},
        {"Run", false, "Run 3.txt", false},  // a whole title that is only the name's start
        {cut, true, cut + ".txt", true},
        {cut, true, cut + "yz.txt", true},
        {cut, true, cut + "yz.TXT", true},
        {":" + cut.substr(1), true, "_" + cut.substr(1) + "y.txt", true},
        {"  " + cut.substr(2), true, cut.substr(2) + "y.txt", true},
        {cut, true, cut.substr(1) + "y.txt", false},
        {cut, true, "results.txt", false},
        {cut, false, cut + "yz.txt", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TitleMayGiveName(c.title, c.mayBeCut, c.name), c.gives)
            << c.title << " / " << c.name;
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
