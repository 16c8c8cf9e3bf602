// The settings boxes and the readouts of the TIME, target, step-counter and elapsed-time boxes.
//
// A settings box holds a label line ending in "=" and three blanks, then the value. The reader
// takes what follows the box's last "=", turns it into the page's setting by the row's rule,
// and writes the box back normalised: the label with the value. The labels are part of stored
// drawings and are kept exactly, every blank included.
#include <iterator>

#include "addon/page.h"
#include "drawing/number_text.h"
#include "drawing/shape_access.h"
#include "engine/rst_port.h"
#include "shared/names.h"
#include "shared/prefix.h"

namespace {

// How a row reads its box and what it does with the value.
enum class Rule {
    Number,       // outside [low, high] gives the default
    RaisedFloor,  // 0 or less gives the default, 1 .. low-1 gives low, over high the default
    Seconds,      // a number of seconds in [low, high], held in milliseconds
    PathCost,     // a number setting of the process-wide default port path cost
    YesNo,        // letter: `letter` gives `whenLetter`, any other value the opposite
    ColourMode,   // letter: b, c, n, p
    LastChar,     // the last non-blank character of the whole text, as a digit
    About,        // not read; the whole text becomes the about line
    Title,        // the whole text, untrimmed; not written back
    Folder,       // the results path
};

struct SettingRow {
    const CString* prefix;  // the box's shape name starts with it
    PageSlot slot;
    Rule rule;
    const char* label;
    std::int32_t low = 0;
    std::int32_t high = 0;
    std::int32_t fallback = 0;  // the default, in the unit of the box
    std::int32_t PageSettings::*number = nullptr;
    bool PageSettings::*flag = nullptr;
    char letter = 0;
    bool whenLetter = false;
    const char* yesWord = "Yes";
    const char* noWord = "No";
};

using S = PageSettings;

// The play-step label holds two single quotation marks of the ANSI code page (0x91, 0x92).
// The rows in the order the reader handles them; the random seed is read by discovery.
constexpr SettingRow kSettingRows[] = {
    {.prefix = &names::PatColBoth,
     .slot = SlotPatColBoth,
     .rule = Rule::ColourMode,
     .label = "Color Lans (No, Pat, Col, Both)   =   "},
    {.prefix = &names::LineEndSize,
     .slot = SlotLineEndSize,
     .rule = Rule::LastChar,
     .label = "Line (Lan) Ending  Size   (1-6)   =   %d",
     .low = 1,
     .high = 6,
     .fallback = 5,
     .number = &S::lineEndSize},
    {.prefix = &names::CheckpointEvery,
     .slot = SlotCheckpointEvery,
     .rule = Rule::RaisedFloor,
     .label = "Check Point Every (steps)   =   %d",
     .low = 50,
     .high = 1000,
     .fallback = 200,
     .number = &S::checkpointEvery},
    {.prefix = &names::ActListHeight,
     .slot = SlotActListHeight,
     .rule = Rule::RaisedFloor,
     .label = "Activity List  Height  (lines)   =   %d",
     .low = 10,
     .high = 200,
     .fallback = 40,
     .number = &S::actListHeight},
    {.prefix = &names::ActListWidth,
     .slot = SlotActListWidth,
     .rule = Rule::RaisedFloor,
     .label = "Activity List  Width  (chars)   =   %d",
     .low = 40,
     .high = 450,
     .fallback = 89,
     .number = &S::actListWidth},
    {.prefix = &names::ZorvInfo, .slot = SlotZorvInfo, .rule = Rule::About, .label = ""},
    {.prefix = &names::ShowPortIDs,
     .slot = SlotShowPortIDs,
     .rule = Rule::YesNo,
     .label = "Show Ports IDs Used  (Yes, No)   =   ",
     .flag = &S::showPortIds,
     .letter = 'n',
     .whenLetter = false},
    {.prefix = &names::ShowBridgeIDs,
     .slot = SlotShowBridgeIDs,
     .rule = Rule::YesNo,
     .label = "Show  Bridge IDs  (Yes, No)   =   ",
     .flag = &S::showBridgeIds,
     .letter = 'n',
     .whenLetter = false},
    {.prefix = &names::ShowRootBridgePathCost,
     .slot = SlotShowRootBridgePathCost,
     .rule = Rule::YesNo,
     .label = "Show  Root & Path Cost  (Yes, No)   =   ",
     .flag = &S::showRootBridgePathCost,
     .letter = 'n',
     .whenLetter = false},
    {.prefix = &names::ShowLanIDs,
     .slot = SlotShowLanIDs,
     .rule = Rule::YesNo,
     .label = "Show  Lan IDs  (Yes, No)   =   ",
     .flag = &S::showLanIds,
     .letter = 'y',
     .whenLetter = true},
    // No upper bound of its own: the run limits built from it are clamped where they are made.
    {.prefix = &names::BackstopSecs,
     .slot = SlotBackstopSecs,
     .rule = Rule::Number,
     .label = "Backstop, always stop at (secs)   =   %d",
     .low = 1,
     .high = 0x7FFFFFFF,
     .fallback = 99,
     .number = &S::backstopSecs},
    // Above the standard's largest path cost (IEEE 802.1D-2004, 17.14) root path costs would
    // overflow; such a value takes the default like any other value out of range.
    {.prefix = &names::DefaultPathCost,
     .slot = SlotDefaultPathCost,
     .rule = Rule::PathCost,
     .label = "Default Path Cost   (for every port)   =   %d",
     .low = 1,
     .high = 200000000,
     .fallback = 10},
    {.prefix = &names::TxHoldCount,
     .slot = SlotTxHoldCount,
     .rule = Rule::Number,
     .label = "TxHoldCount (for all ports)    =   %d",
     .low = 1,
     .high = 10,
     .fallback = 6,
     .number = &S::txHoldCount},
    {.prefix = &names::MaxAge,
     .slot = SlotMaxAge,
     .rule = Rule::Seconds,
     .label = "MaxAge (for all ports)    =   %d",
     .low = 3,
     .high = 32,
     .fallback = 20,
     .number = &S::maxAgeMs},
    {.prefix = &names::HelloTime,
     .slot = SlotHelloTime,
     .rule = Rule::Seconds,
     .label = "HelloTime (for all ports)    =   %d",
     .low = 1,
     .high = 8,
     .fallback = 2,
     .number = &S::helloTimeMs},
    {.prefix = &names::FwdDelay,
     .slot = SlotFwdDelay,
     .rule = Rule::Seconds,
     .label = "FwdDelay (for all ports)    =   %d",
     .low = 4,
     .high = 32,
     .fallback = 15,
     .number = &S::fwdDelayMs},
    {.prefix = &names::ButtMillisecsFwd,
     .slot = SlotButtMillisecsFwd,
     .rule = Rule::Number,
     .label = "Play - Fwd \x91x\x92 msecs button (msecs)  =   %d",
     .low = 1,
     .high = 100000,
     .fallback = 1000,
     .number = &S::buttMillisecsFwd},
    {.prefix = &names::CpMillisecsPause,
     .slot = SlotCpMillisecsPause,
     .rule = Rule::Number,
     .label = "CP - Pause after display (msecs)  =   %d",
     .low = 1,
     .high = 10000,
     .fallback = 1,
     .number = &S::cpMillisecsPause},
    {.prefix = &names::CpWhichFwdButton,
     .slot = SlotCpWhichFwdButton,
     .rule = Rule::Number,
     .label = "CP - Which Fwd Button? (1,2,3)  =   %d",
     .low = 1,
     .high = 3,
     .fallback = 1,
     .number = &S::cpWhichFwdButton},
    {.prefix = &names::CpAtEndBeginAgain,
     .slot = SlotCpAtEndBeginAgain,
     .rule = Rule::YesNo,
     .label = "CP - At end, Begin again  (Yes, No)   =   ",
     .flag = &S::cpAtEndBeginAgain,
     .letter = 'n',
     .whenLetter = false},
    {.prefix = &names::StabilitySecs,
     .slot = SlotStabilitySecs,
     .rule = Rule::Number,
     .label = "Stability is, no change for (secs)   =   %d",
     .low = 3,
     .high = 99999,
     .fallback = 16,
     .number = &S::stabilitySecs},
    {.prefix = &names::AutoEdge,
     .slot = SlotAutoEdge,
     .rule = Rule::YesNo,
     .label = "AutoEdge, all ports (True, False)   =   ",
     .number = &S::autoEdge,
     .letter = 'f',
     .whenLetter = false,
     .yesWord = "True",
     .noWord = "False"},
    {.prefix = &names::ScenarioTitle, .slot = SlotScenarioTitle, .rule = Rule::Title, .label = ""},
    // An empty value reads as yes although the default is no, as it always has.
    {.prefix = &names::MakeResultsFile,
     .slot = SlotMakeResultsFile,
     .rule = Rule::YesNo,
     .label = "Make Results File  (Yes, No)   =   ",
     .flag = &S::makeResultsFile,
     .letter = 'n',
     .whenLetter = false},
    {.prefix = &names::ResultsPath,
     .slot = SlotResultsPath,
     .rule = Rule::Folder,
     .label = "Path to Results file   =   "},
};

// Every settings slot has exactly one row: a box that discovery binds is always read.
constexpr bool EverySettingsSlotHasOneRow() {
    for (std::int32_t slot = SlotZorvInfo; slot <= SlotResultsPath; ++slot) {
        if (slot == SlotRandomSeed) continue;
        std::int32_t rows = 0;
        for (const SettingRow& row : kSettingRows) rows += row.slot == slot ? 1 : 0;
        if (rows != 1) return false;
    }
    return std::size(kSettingRows) == SlotResultsPath - SlotZorvInfo;
}
static_assert(EverySettingsSlotHasOneRow(), "a settings slot without its row, or a row twice");

// LAN colour modes by the value's first letter, and the word written back for each.
struct ColourWord {
    char letter;
    std::int32_t mode;
    const char* word;
};
const ColourWord kColourWords[] = {
    {'b', LanColourBoth, "Both"},
    {'c', LanColourColours, "Col"},
    {'n', LanColourNone, "No"},
    {'p', LanColourPatterns, "Pat"},
};

// What follows the text's last "=" (the whole text without one), leading white space removed.
CString SettingValue(const CVisioShape& box) {
    CString text = ShapeText(box);
    std::int32_t equals = text.ReverseFind('=');
    if (equals >= 0) text = text.Mid(equals + 1);
    return text.TrimLeft();
}

std::int32_t NumberRule(const SettingRow& row, std::int32_t value) {
    if (row.rule == Rule::RaisedFloor) {
        if (value <= 0) return row.fallback;
        if (value < row.low) return row.low;
        return value > row.high ? row.fallback : value;
    }
    return value < row.low || value > row.high ? row.fallback : value;
}

CString NumberText(const SettingRow& row, std::int32_t value) {
    CString text;
    text.Format(row.label, value);
    return text;
}

// Reads one bound box into the settings and returns its normalised text; false when the box is
// not written back.
bool ReadSettingRow(const SettingRow& row, const CVisioShape& box, PageSettings& s,
                    CString* written) {
    switch (row.rule) {
        case Rule::Number:
        case Rule::RaisedFloor: {
            s.*row.number = NumberRule(row, GetSettingNumber(box));
            *written = NumberText(row, s.*row.number);
            return true;
        }
        case Rule::Seconds: {
            std::int32_t secs = NumberRule(row, GetSettingNumber(box));
            s.*row.number = secs * 1000;
            *written = NumberText(row, secs);
            return true;
        }
        case Rule::PathCost:
            DefaultPortPathCost = NumberRule(row, GetSettingNumber(box));
            *written = NumberText(row, DefaultPortPathCost);
            return true;
        case Rule::YesNo: {
            bool yes = (GetSettingLetter(box) == row.letter) == row.whenLetter;
            if (row.flag) s.*row.flag = yes;
            if (row.number) s.*row.number = yes ? 1 : 0;
            *written = CString(row.label) + (yes ? row.yesWord : row.noWord);
            return true;
        }
        case Rule::ColourMode: {
            char letter = GetSettingLetter(box);
            s.lanColourMode = LanColourColours;
            for (const ColourWord& c : kColourWords) {
                if (c.letter == letter) s.lanColourMode = c.mode;
            }
            for (const ColourWord& c : kColourWords) {
                if (c.mode == s.lanColourMode) *written = CString(row.label) + c.word;
            }
            return true;
        }
        case Rule::LastChar: {
            // The box's last character is the value ("12" reads as 2), as it always has been.
            CString text = ShapeText(box);
            text.TrimRight();
            char last = text.IsEmpty() ? 0 : text[text.GetLength() - 1];
            s.lineEndSize = NumberRule(row, last >= '0' && last <= '9' ? last - '0' : 0);
            *written = NumberText(row, s.lineEndSize);
            return true;
        }
        case Rule::About:
            *written = names::AboutLine;
            return true;
        case Rule::Title:
            s.scenarioTitle = ShapeText(box);
            return false;
        case Rule::Folder: {
            CString text = ShapeText(box);
            std::int32_t equals = text.ReverseFind('=');
            if (equals <= 0) return false;
            CString path = text.Mid(equals + 1).Trim();
            // Blanks before a trailing backslash go with it: the box shows the folder without
            // them, so the text written back must read as the same folder again.
            while (!path.IsEmpty() && path[path.GetLength() - 1] == '\\')
                path = path.Left(path.GetLength() - 1).TrimRight();
            *written = CString(row.label) + path;
            // An empty value gives the root of the current drive, as it always has.
            s.resultsPath = path + "\\";
            return true;
        }
    }
    return false;
}

}  // namespace

char GetSettingLetter(const CVisioShape& box) {
    CString value = SettingValue(box);
    if (value.IsEmpty()) return 0;
    char c = value[0];
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::int32_t GetSettingNumber(const CVisioShape& box) {
    return LeadingInteger(SettingValue(box).Str());
}

bool SettingsSlotOf(const CString& name, PageSlot* slot) {
    for (const SettingRow& row : kSettingRows) {
        if (StartsWith(name, *row.prefix)) {
            *slot = row.slot;
            return true;
        }
    }
    return false;
}

void CMoxPage::ReadSettings() {
    CString written;
    for (const SettingRow& row : kSettingRows) {
        const CVisioShape& box = Slot(row.slot);
        if (!box.IsSet()) continue;
        if (ReadSettingRow(row, box, settings, &written)) PutShapeText(box, written);
    }
}

std::int32_t CMoxPage::GetDisplayedStep() const {
    return LeadingInteger(ShapeText(Slot(SlotStepNumb)).Str());
}

std::int32_t CMoxPage::ParseTimeText(const CString& text) { return ::ParseTimeText(text.Str()); }

std::int32_t CMoxPage::GetTimeShapeMs() const { return ParseTimeText(ShapeText(Slot(SlotTime))); }

std::int32_t CMoxPage::GetTargetTimeMs() {
    const CVisioShape& box =
        Slot(SlotInterestingTime).IsSet() ? Slot(SlotInterestingTime) : Slot(SlotTime);
    if (!box.IsSet()) return 0;
    std::int32_t t = ParseTimeText(ShapeText(box));
    PutShapeText(box, CString(TimeText(t)));
    return t;
}

void CMoxPage::StartStopwatch() { crt_ftime(&stopwatch); }

CString CMoxPage::ElapsedText(std::int64_t elapsedMs) {
    CString text;
    text.Format("%d.%02d", static_cast<std::int32_t>(elapsedMs / 1000),
                static_cast<std::int32_t>((elapsedMs % 1000) / 10));
    return text;
}

void CMoxPage::ShowElapsedTime() {
    const CVisioShape& box = Slot(SlotRealElapsedTime);
    if (!box.IsSet()) return;
    CrtTimeb now;
    crt_ftime(&now);
    std::int64_t elapsed = (std::int64_t{now.time} - stopwatch.time) * 1000 +
                           (std::int32_t{now.millitm} - std::int32_t{stopwatch.millitm});
    PutShapeText(box, ElapsedText(elapsed));
}
