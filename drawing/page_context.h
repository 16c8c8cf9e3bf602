// What the drawing side knows of a simulator page: the page-object shapes, the settings, the
// change list, the walk's marks and counters, the LAN array and the current scenario.
//
// The add-on's page object derives from this plain struct, so that the drawing operations
// (reading the drawing, the calculation, the display, the change list) take the page as a
// PageContext& and never reach up into the add-on. Whatever the drawing side needs of a page
// lives here; the page's state machine, stopwatch and owner stay with the add-on.
//
// Every field has its value before any discovery: the settings start at the defaults that each
// page-object discovery sets again (PageSettings{}), so no field is ever read uninitialised.
#pragma once

#include <array>
#include <cstdint>

#include "drawing/change_list.h"
#include "engine/sim_lan.h"
#include "platform/mfc/mfc_string.h"
#include "platform/visio/visiwrap.h"
#include "shared/names.h"

class PageServices;
class SimScenario;

// The page-object slots, bound by page-object discovery to the page's shapes by name prefix.
enum PageSlot : std::int32_t {
    SlotActivationIcon = 0,  // UlvoActivationIcon or QuenbyActivationIcon
    SlotVersion,             // UlvoVersionNumberHopefulyUni
    SlotTime,                // the TIME box
    SlotInterestingTime,     // the InterestingTime box selected last (not discovered)
    SlotInterestingTimeStab,
    SlotRealElapsedTime,
    SlotStepNumb,
    SlotChangeList,
    SlotActivityList,
    SlotProbe,  // ObjectProbe or QuenbyPortProbe
    SlotProbeOutput,
    // The settings boxes, SlotZorvInfo to SlotResultsPath: each has its row in the settings
    // reader's table, which a compile-time check holds to.
    SlotZorvInfo,
    SlotPatColBoth,
    SlotLineEndSize,
    SlotCheckpointEvery,
    SlotActListHeight,
    SlotActListWidth,
    SlotShowPortIDs,
    SlotShowBridgeIDs,
    SlotShowRootBridgePathCost,
    SlotShowLanIDs,
    SlotBackstopSecs,
    SlotDefaultPathCost,
    SlotRandomSeed,  // read by discovery, not by the settings reader
    SlotTxHoldCount,
    SlotMaxAge,
    SlotHelloTime,
    SlotFwdDelay,
    SlotButtMillisecsFwd,
    SlotCpMillisecsPause,
    SlotCpWhichFwdButton,
    SlotCpAtEndBeginAgain,
    SlotStabilitySecs,
    SlotAutoEdge,
    SlotScenarioTitle,
    SlotMakeResultsFile,
    SlotResultsPath,
    kPageSlotCount
};

// LAN colour modes.
enum LanColourMode : std::int32_t {
    LanColourNone = 0,
    LanColourPatterns = 1,
    LanColourColours = 2,
    LanColourBoth = 3
};

// The settings read from the settings boxes, at their defaults. The process-wide default port
// path cost is not a page setting (DefaultPortPathCost of the engine).
struct PageSettings {
    std::int32_t checkpointEvery = 200;  // steps
    std::int32_t actListHeight = 40;     // lines
    std::int32_t actListWidth = 89;      // characters
    std::int32_t txHoldCount = 6;
    std::int32_t maxAgeMs = 20000;
    std::int32_t helloTimeMs = 2000;
    std::int32_t fwdDelayMs = 15000;
    std::int32_t buttMillisecsFwd = 1000;  // play step of the two "x msecs" buttons
    std::int32_t cpMillisecsPause = 1;     // continuous-play pause
    std::int32_t cpWhichFwdButton = 1;
    bool cpAtEndBeginAgain = true;
    std::int32_t stabilitySecs = 16;
    std::int32_t autoEdge = 1;    // 0 or 1
    std::int32_t randomSeed = 0;  // 0..32767
    std::int32_t backstopSecs = 99;
    bool makeResultsFile = false;
    CString resultsPath;  // ends in one backslash once read from its box
    CString scenarioTitle = names::Results;
    std::int32_t lineEndSize = 5;
    bool showLanIds = false;
    bool showPortIds = true;
    bool showRootBridgePathCost = true;
    bool showBridgeIds = true;
    std::int32_t lanColourMode = LanColourColours;
};

// Who writes what: page-object discovery (the add-on) binds `slots` and resets `settings`; the
// settings reader (the add-on) fills `settings` from the bound boxes; the selection handlers set
// slot SlotInterestingTime; the drawing reader sets the walk fields at the start of every walk;
// the calculation driver creates and replaces `scenario`, which the page object frees; the page
// object sets `bytesHeldElsewhere` before each command, which the calculation driver reads; the
// change-list operations (change_list_page.h) and record mode work on `changeList`.
struct PageContext {
    PageContext() = default;
    explicit PageContext(const CVisioPage& visioPage) : page(visioPage) {}
    PageContext(const PageContext&) = delete;
    PageContext& operator=(const PageContext&) = delete;

    CVisioPage page;                   // its interface identity is the page's identity
    PageServices* services = nullptr;  // the page object above the drawing side
    SimScenario* scenario = nullptr;   // owned by the page object; none without a scenario
    // Bytes of simulation objects (ClassPool::BytesInUse) held by everything but this page's
    // scenario when the page's current command began: the other pages' scenarios. The page
    // object counts it; a calculation stopped by the memory budget tells by it whether its own
    // scenario or the others reached the budget.
    std::int64_t bytesHeldElsewhere = 0;
    std::array<CVisioShape, kPageSlotCount> slots;
    PageSettings settings;
    bool showSegmentNumbers = false;  // flipped by the Change List menu; read by walk and display

    // The drawing reader's walk.
    bool firstPass = true;     // walking for a new scenario, not re-walking after moves
    CSimLanPtrArray lanArray;  // LANs found by the walk; owned by the scenario's worlds
    CString visitMark;         // fresh unique strings of the current walk
    CString hubMark;
    std::int32_t nextLanNumber = 1;
    std::int32_t nextBridgeNumber = 1;

    // Segment-end snapshots of record mode: the selected segment's two ends before and after a
    // connection change. They never enter the change list.
    CSegTermMov beforeBegin, beforeEnd, afterBegin, afterEnd;
    CLinePtrArray changeList;

    const CVisioShape& Slot(PageSlot slot) const { return slots[static_cast<std::size_t>(slot)]; }
    CVisioShape& Slot(PageSlot slot) { return slots[static_cast<std::size_t>(slot)]; }
};
