// The settings boxes: box text in, setting and normalised text out, for every key; and the
// readouts of the TIME, target and step-counter boxes.
#include <gtest/gtest.h>

#include "addon/host_services.h"
#include "addon/page.h"
#include "drawing/shape_access.h"
#include "engine/rst_port.h"
#include "shared/names.h"
#include "hosted_addon_page.h"

namespace {

using quorin_test::DemoDrawing;
using quorin_test::PassingPage;
using HostedPage = quorin_test::HostedAddonPage;


// Runs a CMoxPage against an in-process host holding the demo drawing, and checks what it makes of
// text typed into the page's boxes. A test calls Open, then FindPageObjects to bind the boxes,
// then SetBoxText, and then ReadSettings or one of the readout calls; it compares the value held
// by the page and the text left in the box. The table-driven tests keep one page open for all
// their rows, so state passes from row to row. The default path cost is a process-wide variable,
// not part of the page, so the fixture saves it before and restores it after each test.
class SettingsTest : public ::testing::Test {
  protected:
    // Taken before a test can type into the DefaultPathCost box, because ReadSettings then changes
    // the variable for the whole process.
    void SetUp() override { savedPathCost_ = DefaultPortPathCost; }
    // The path cost is put back here since no page object owns it: the discovery test ends with it
    // at 77, which would otherwise be the starting value of the next test.
    void TearDown() override {
        page_.reset();
        host_.reset();
        ForgetVisioApplication();
        DefaultPortPathCost = savedPathCost_;
    }
    // Can be called again within a test. The old host is reset explicitly because the assignment
    // alone would build the new host while the old one was still alive. No box is bound here; the
    // caller has to run FindPageObjects before reading settings.
    void Open(const DemoDrawing& drawing) {
        page_.reset();  // its wrappers go before the host they point into
        host_.reset();
        host_ = std::make_unique<HostedPage>(drawing);
        page_ = std::make_unique<CMoxPage>(nullptr, host_->page);
    }
    // The box's text as the add-on reads it (ANSI code page).
    CString BoxText(const std::string& name) { return ShapeText(host_->Wrap(name)); }
    // Writes straight into the host's shape and tells page_ nothing, so a setting follows the new
    // text only at the next ReadSettings.
    void SetBoxText(const std::string& name, const CString& text) {
        PutShapeText(host_->Wrap(name), text);
    }

    // Declared before page_, so that even plain member destruction, which runs in reverse order,
    // ends the page before its host.
    std::unique_ptr<HostedPage> host_;
    std::unique_ptr<CMoxPage> page_;
    std::int32_t savedPathCost_ = 10;
};

using Field = std::int64_t (*)(const PageSettings&);

// One row: type the text, read the settings, check value and box. The rows fix what happens to bad
// input, which differs by key. CheckpointEvery raises 20 to its minimum of 50, but sends 0, -5 and
// 1001 to the default of 200. A fallback is the key's default and not the value held before: the
// row giving 200 for 0 comes right after the one that gave 50.
struct SettingCase {
    const char* box;
    const char* text;  // box text in (ANSI code page)
    Field field;       // the setting it gives
    // In the unit of the setting, not of the box: MaxAge typed as 3 is held as 3000 milliseconds.
    // Yes/No and True/False keys give 1 or 0, and the colour modes No, Pat, Col and Both give 0 to
    // 3.
    std::int64_t value;
    // The full label comes back even when the input lacked it: a bare "7" in TxHoldCount is
    // written back as the label, the equals sign and 7.
    const char* written;  // box text out
};

// A lambda without captures converts to the plain function pointer that Field is, so the table can
// name a member of any integral type and compare it as 64 bits.
#define FIELD(member) [](const PageSettings& s) -> std::int64_t { return s.member; }
// Ignores its argument, because this setting lives in the process-wide variable and not in
// PageSettings.
const Field kPathCost = [](const PageSettings&) -> std::int64_t { return DefaultPortPathCost; };

// Expected values from the settings table: defaults, ranges, clamps and written forms.
const SettingCase kSettingCases[] = {
    {"PatColBoth", "Color Lans (No, Pat, Col, Both)   =   pat", FIELD(lanColourMode), 1,
     "Color Lans (No, Pat, Col, Both)   =   Pat"},
    {"PatColBoth", "Color Lans (No, Pat, Col, Both)   =   Both", FIELD(lanColourMode), 3,
     "Color Lans (No, Pat, Col, Both)   =   Both"},
    {"PatColBoth", "x = No", FIELD(lanColourMode), 0, "Color Lans (No, Pat, Col, Both)   =   No"},
    {"PatColBoth", "Color Lans (No, Pat, Col, Both)   =   zebra", FIELD(lanColourMode), 2,
     "Color Lans (No, Pat, Col, Both)   =   Col"},
    {"PatColBoth", "Color Lans (No, Pat, Col, Both)   =   ", FIELD(lanColourMode), 2,
     "Color Lans (No, Pat, Col, Both)   =   Col"},
    {"LineEndSize", "Line (Lan) Ending  Size   (1-6)   =   4   ", FIELD(lineEndSize), 4,
     "Line (Lan) Ending  Size   (1-6)   =   4"},
    {"LineEndSize", "Line (Lan) Ending  Size   (1-6)   =   12", FIELD(lineEndSize), 2,
     "Line (Lan) Ending  Size   (1-6)   =   2"},
    {"LineEndSize", "Line (Lan) Ending  Size   (1-6)   =   7", FIELD(lineEndSize), 5,
     "Line (Lan) Ending  Size   (1-6)   =   5"},
    {"LineEndSize", "Line (Lan) Ending  Size   (1-6)   =   x", FIELD(lineEndSize), 5,
     "Line (Lan) Ending  Size   (1-6)   =   5"},
    {"CheckpointEvery", "Check Point Every (steps)   =   20", FIELD(checkpointEvery), 50,
     "Check Point Every (steps)   =   50"},
    {"CheckpointEvery", "Check Point Every (steps)   =   0", FIELD(checkpointEvery), 200,
     "Check Point Every (steps)   =   200"},
    {"CheckpointEvery", "Check Point Every (steps)   =   -5", FIELD(checkpointEvery), 200,
     "Check Point Every (steps)   =   200"},
    {"CheckpointEvery", "Check Point Every (steps)   =   1001", FIELD(checkpointEvery), 200,
     "Check Point Every (steps)   =   200"},
    {"CheckpointEvery", "Check Point Every (steps)   =   1000", FIELD(checkpointEvery), 1000,
     "Check Point Every (steps)   =   1000"},
    {"ActListHeight", "Activity List  Height  (lines)   =   5", FIELD(actListHeight), 10,
     "Activity List  Height  (lines)   =   10"},
    {"ActListHeight", "Activity List  Height  (lines)   =   201", FIELD(actListHeight), 40,
     "Activity List  Height  (lines)   =   40"},
    {"ActListWidth", "Activity List  Width  (chars)   =   39", FIELD(actListWidth), 40,
     "Activity List  Width  (chars)   =   40"},
    {"ActListWidth", "Activity List  Width  (chars)   =   451", FIELD(actListWidth), 89,
     "Activity List  Width  (chars)   =   89"},
    {"ActListWidth", "Activity List  Width  (chars)   =   120 chars", FIELD(actListWidth), 120,
     "Activity List  Width  (chars)   =   120"},
    {"ShowPortIDs", "Show Ports IDs Used  (Yes, No)   =   no", FIELD(showPortIds), 0,
     "Show Ports IDs Used  (Yes, No)   =   No"},
    {"ShowPortIDs", "Show Ports IDs Used  (Yes, No)   =   maybe", FIELD(showPortIds), 1,
     "Show Ports IDs Used  (Yes, No)   =   Yes"},
    {"ShowBridgeIDs", "Show  Bridge IDs  (Yes, No)   =   Nope", FIELD(showBridgeIds), 0,
     "Show  Bridge IDs  (Yes, No)   =   No"},
    {"ShowRootBridgePathCost", "Show  Root & Path Cost  (Yes, No)   =   ",
     FIELD(showRootBridgePathCost), 1, "Show  Root & Path Cost  (Yes, No)   =   Yes"},
    {"ShowLanIDs", "Show  Lan IDs  (Yes, No)   =   YES", FIELD(showLanIds), 1,
     "Show  Lan IDs  (Yes, No)   =   Yes"},
    {"ShowLanIDs", "Show  Lan IDs  (Yes, No)   =   ja", FIELD(showLanIds), 0,
     "Show  Lan IDs  (Yes, No)   =   No"},
    {"BackstopSecs", "Backstop, always stop at (secs)   =   0", FIELD(backstopSecs), 99,
     "Backstop, always stop at (secs)   =   99"},
    {"BackstopSecs", "Backstop, always stop at (secs)   =   5000000", FIELD(backstopSecs), 5000000,
     "Backstop, always stop at (secs)   =   5000000"},
    {"DefaultPathCost", "Default Path Cost   (for every port)   =   200000000", kPathCost,
     200000000, "Default Path Cost   (for every port)   =   200000000"},
    {"DefaultPathCost", "Default Path Cost   (for every port)   =   200000001", kPathCost, 10,
     "Default Path Cost   (for every port)   =   10"},
    {"DefaultPathCost", "Default Path Cost   (for every port)   =   0", kPathCost, 10,
     "Default Path Cost   (for every port)   =   10"},
    {"DefaultPathCost", "Default Path Cost   (for every port)   =   4", kPathCost, 4,
     "Default Path Cost   (for every port)   =   4"},
    {"TxHoldCount", "7", FIELD(txHoldCount), 7, "TxHoldCount (for all ports)    =   7"},
    {"TxHoldCount", "TxHoldCount (for all ports)    =   11", FIELD(txHoldCount), 6,
     "TxHoldCount (for all ports)    =   6"},
    {"MaxAge", "MaxAge (for all ports)    =   40", FIELD(maxAgeMs), 20000,
     "MaxAge (for all ports)    =   20"},
    {"MaxAge", "MaxAge (for all ports)    =   3", FIELD(maxAgeMs), 3000,
     "MaxAge (for all ports)    =   3"},
    {"HelloTime", "HelloTime (for all ports)    =   9", FIELD(helloTimeMs), 2000,
     "HelloTime (for all ports)    =   2"},
    {"HelloTime", "HelloTime (for all ports)    =   1", FIELD(helloTimeMs), 1000,
     "HelloTime (for all ports)    =   1"},
    {"FwdDelay", "FwdDelay (for all ports)    =   3", FIELD(fwdDelayMs), 15000,
     "FwdDelay (for all ports)    =   15"},
    {"FwdDelay", "FwdDelay (for all ports)    =   32", FIELD(fwdDelayMs), 32000,
     "FwdDelay (for all ports)    =   32"},
    {"ButtMillisecsFwd", "Play - Fwd \x91x\x92 msecs button (msecs)  =   250",
     FIELD(buttMillisecsFwd), 250, "Play - Fwd \x91x\x92 msecs button (msecs)  =   250"},
    {"ButtMillisecsFwd", "=100001", FIELD(buttMillisecsFwd), 1000,
     "Play - Fwd \x91x\x92 msecs button (msecs)  =   1000"},
    {"CpMillisecsPause", "CP - Pause after display (msecs)  =   10001", FIELD(cpMillisecsPause), 1,
     "CP - Pause after display (msecs)  =   1"},
    {"CpMillisecsPause", "CP - Pause after display (msecs)  =   500", FIELD(cpMillisecsPause), 500,
     "CP - Pause after display (msecs)  =   500"},
    {"CpWhichFwdButton", "CP - Which Fwd Button? (1,2,3)  =   4", FIELD(cpWhichFwdButton), 1,
     "CP - Which Fwd Button? (1,2,3)  =   1"},
    {"CpWhichFwdButton", "CP - Which Fwd Button? (1,2,3)  =   3", FIELD(cpWhichFwdButton), 3,
     "CP - Which Fwd Button? (1,2,3)  =   3"},
    {"CpAtEndBeginAgain", "CP - At end, Begin again  (Yes, No)   =   No", FIELD(cpAtEndBeginAgain),
     0, "CP - At end, Begin again  (Yes, No)   =   No"},
    {"StabilitySecs", "Stability is, no change for (secs)   =   2", FIELD(stabilitySecs), 16,
     "Stability is, no change for (secs)   =   16"},
    {"StabilitySecs", "Stability is, no change for (secs)   =   99999", FIELD(stabilitySecs), 99999,
     "Stability is, no change for (secs)   =   99999"},
    {"AutoEdge", "AutoEdge, all ports (True, False)   =   false", FIELD(autoEdge), 0,
     "AutoEdge, all ports (True, False)   =   False"},
    {"AutoEdge", "AutoEdge, all ports (True, False)   =   ", FIELD(autoEdge), 1,
     "AutoEdge, all ports (True, False)   =   True"},
    {"MakeResultsFile", "Make Results File  (Yes, No)   =   ", FIELD(makeResultsFile), 1,
     "Make Results File  (Yes, No)   =   Yes"},
    {"MakeResultsFile", "Make Results File  (Yes, No)   =   no", FIELD(makeResultsFile), 0,
     "Make Results File  (Yes, No)   =   No"},
};

// The page is opened and discovered once, and every row then reuses it, so a row also shows that
// its result does not hang on what earlier rows left behind.
TEST_F(SettingsTest, EveryKeyReadNormalisedAndWrittenBack) {
    Open(PassingPage());
    // An ASSERT, since with boxes left unbound every row below would fail for the same reason.
    ASSERT_EQ(page_->FindPageObjects(), 0);
    // Row order matters for the check after the loop: the last ButtMillisecsFwd row types 100001,
    // falls back to 1000, and that 1000 is the text looked for in the host's shape.
    for (const SettingCase& c : kSettingCases) {
        SetBoxText(c.box, c.text);
        page_->ReadSettings();
        EXPECT_EQ(c.field(page_->settings), c.value) << c.box << " <- " << c.text;
        // Checked apart from the value, as a key could hold the right setting and still leave the
        // user's raw text in the box.
        EXPECT_EQ(BoxText(c.box), c.written) << c.box << " <- " << c.text;
    }
    // The play-step label's quotes are the two code-page bytes, stored as the host's characters.
    EXPECT_EQ(host_->Find("ButtMillisecsFwd")->text,
              "Play - Fwd \u2018x\u2019 msecs button (msecs)  =   1000");
    // This box holds no setting: whatever is typed into it, ReadSettings puts the about line back.
    SetBoxText("ZorvInfo", "anything");
    page_->ReadSettings();
    EXPECT_EQ(BoxText("ZorvInfo"), names::AboutLine);
}

// The title is typed once, before the loop, and checked after it, so it has to come through every
// ReadSettings pass unchanged.
TEST_F(SettingsTest, TitleAndResultsPath) {
    Open(PassingPage());
    ASSERT_EQ(page_->FindPageObjects(), 0);
    SetBoxText("ScenarioTitle", "  My run = one ");
    // The path is what follows the equals sign, without outer blanks and trailing backslashes. In
    // the first row "/tmp/out", two backslashes and two blanks shrink to "/tmp/out"; the setting
    // then gets one backslash added, while the box shows the path without it.
    struct Case {
        const char* text;
        // Ends in exactly one backslash in every row; an empty path is held as the backslash
        // alone.
        const char* path;     // the results path held
        // Text that gives no path, with the equals sign first or missing, stays as typed instead
        // of being normalised.
        const char* written;  // the box afterwards
    } cases[] = {
        {"Path to Results file   =   /tmp/out\\\\  ", "/tmp/out\\",
         "Path to Results file   =   /tmp/out"},
        {"Path to Results file   =   ", "\\", "Path to Results file   =   "},
        {"=C:\\elsewhere", "\\", "=C:\\elsewhere"},  // "=" first: nothing changes
        {"no equals sign", "\\", "no equals sign"},
        {"x=  D:\\runs ", "D:\\runs\\", "Path to Results file   =   D:\\runs"},
        // A blank before the backslashes goes too, so the text written back reads the same again.
        {"x=  D:\\runs \\", "D:\\runs\\", "Path to Results file   =   D:\\runs"},
        {"Path to Results file   =   D:\\runs", "D:\\runs\\", "Path to Results file   =   D:\\runs"},
    };
    // The rows depend on their order: the one starting with an equals sign changes nothing, so the
    // lone backslash it expects is the value held since the empty path before it. Placed after a
    // D:\runs row it would need another expected path.
    for (const Case& c : cases) {
        SetBoxText("ResultsPath", c.text);
        page_->ReadSettings();
        EXPECT_EQ(page_->settings.resultsPath, c.path) << c.text;
        EXPECT_EQ(BoxText("ResultsPath"), c.written) << c.text;
    }
    // Title text is taken whole: the outer blanks and the equals sign are part of it, with no
    // label split off.
    EXPECT_EQ(page_->settings.scenarioTitle, "  My run = one ");
    EXPECT_EQ(BoxText("ScenarioTitle"), "  My run = one ");
}

// Separates two lifetimes: page settings go back to their defaults when discovery does not find
// their box, while the process-wide path cost survives discovery.
TEST_F(SettingsTest, UnboundBoxesKeepTheirValueAndDeletedOnesRevert) {
    DemoDrawing drawing = PassingPage();
    // 10 seconds is chosen to differ from the default of 20, so that a reset to the default can be
    // told from a kept value.
    drawing.Text("MaxAge", "MaxAge (for all ports)    =   10");
    Open(drawing);
    ASSERT_EQ(page_->FindPageObjects(), 0);
    page_->ReadSettings();
    EXPECT_EQ(page_->settings.maxAgeMs, 10000);
    // The box is renamed away: the reader leaves the value, the next discovery resets it.
    host_->Find("MaxAge")->name = "Gone";
    page_->ReadSettings();
    EXPECT_EQ(page_->settings.maxAgeMs, 10000);
    // The second discovery runs on the same page object and finds no shape named MaxAge any more,
    // so the held 10000 gives way to the default 20000.
    ASSERT_EQ(page_->FindPageObjects(), 0);
    EXPECT_EQ(page_->settings.maxAgeMs, 20000);
    // With no box bound, a further read has nothing to replace the default with.
    page_->ReadSettings();
    EXPECT_EQ(page_->settings.maxAgeMs, 20000);
    // The process-wide path cost is not reset by discovery.
    SetBoxText("DefaultPathCost", "=77");
    // An equals sign in first place is accepted for this numeric key, unlike in the results path
    // box, so the cost becomes 77.
    page_->ReadSettings();
    host_->Find("DefaultPathCost")->name = "Gone2";
    ASSERT_EQ(page_->FindPageObjects(), 0);
    page_->ReadSettings();
    EXPECT_EQ(DefaultPortPathCost, 77);
}

// Covers the calls that read a box on demand, without ReadSettings. Before discovery they answer 0
// rather than fail.
TEST_F(SettingsTest, Readouts) {
    Open(PassingPage());
    EXPECT_EQ(page_->GetDisplayedStep(), 0);  // nothing bound yet
    EXPECT_EQ(page_->GetTargetTimeMs(), 0);
    ASSERT_EQ(page_->FindPageObjects(), 0);
    // Only the number before "of" counts; the 230 after it is ignored.
    SetBoxText("StepNumb", "17  of  230");
    EXPECT_EQ(page_->GetDisplayedStep(), 17);
    SetBoxText("Time", "3.5");
    // This reader leaves the box as typed, whereas GetTargetTimeMs also rewrites it with three
    // decimals. That is why "3.5" is checked between the two calls and "3.500" after the second.
    EXPECT_EQ(page_->GetTimeShapeMs(), 3500);
    EXPECT_EQ(BoxText("Time"), "3.5");
    EXPECT_EQ(page_->GetTargetTimeMs(), 3500);
    EXPECT_EQ(BoxText("Time"), "3.500");
    // With an interesting-time box remembered, that box is the target; TIME is left alone.
    page_->Slot(SlotInterestingTime) = host_->Wrap("InterestingTime");
    SetBoxText("InterestingTime", "12.05");
    // 12.05 seconds is 12050 ms: the missing third decimal counts as zero, and the box is filled
    // up to match.
    EXPECT_EQ(page_->GetTargetTimeMs(), 12050);
    EXPECT_EQ(BoxText("InterestingTime"), "12.050");
    EXPECT_EQ(BoxText("Time"), "3.500");
    // Digits after the third decimal are cut off, not rounded up to 1235.
    EXPECT_EQ(CMoxPage::ParseTimeText("1.2345"), 1234);
    // The elapsed time is written as seconds and hundredths.
    page_->StartStopwatch();
    // The time shown varies from run to run, so only its form is checked below.
    page_->ShowElapsedTime();
    CString elapsed = BoxText("RealElapsedTime");
    // A first point three places from the end leaves exactly two digits after it: in "0.00" it
    // stands at index 1, and the length is 4.
    EXPECT_EQ(elapsed.Find('.'), elapsed.GetLength() - 3) << elapsed;
}

}  // namespace
