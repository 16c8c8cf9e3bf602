// The system's vocabulary: 93 narrow text constants, the same list in the same order in the
// add-on library and in the assistant program, so that both agree on the assistant's file name,
// the activation icon's names and its row name. Shapes are recognised by these name prefixes
// (see StartsWith in shared/prefix.h).
//
// The constants are built when their deliverable is loaded or started, before any other global
// of that deliverable (they carry the highest initialisation priority of the project), in list
// order, and destroyed in the reverse order. Nothing writes to them, so any thread may read them.
#pragma once

#include <cstdint>

#include "platform/mfc/mfc_string.h"

// The initialisation priority of the constants; globals that read them at construction (the
// add-on name, the add-on object) use a later priority or none.
#define QUORIN_NAMES_INIT_PRIORITY 200

namespace names {
extern const CString QuorinLower;  // 1: the add-on name in lower case
extern const CString Blanks38;     // 2: 38 blanks, the source of blanks for aligning text columns
extern const CString AboutLine;    // 3: the about line naming the maker's web site
extern const CString Results;      // 4: the default scenario title
extern const CString EmptyText;    // 5: empty; read by neither deliverable
extern const CString
    StpLineColor;  // 6: LineColor formula of a bridge body running the older spanning tree protocol
extern const CString PavlenExe;    // 7: file name of the continuous-play assistant
extern const CString UserDot;      // 8: cell-name prefix of a User-defined row
extern const CString Pavlen;       // 9: the activation icon's User row that the assistant triggers
extern const CString CmdDoc_Open;  // 10
extern const CString CmdDoc_Create;                 // 11
extern const CString CmdDoc_Close;                  // 12
extern const CString CmdPlay_GotoStart;             // 13
extern const CString CmdPlay_BackMajorStep;         // 14
extern const CString CmdPlay_BackSeconds;           // 15
extern const CString CmdPlay_BackOneStep;           // 16
extern const CString CmdPlay_ShowTime;              // 17
extern const CString CmdPlay_FwdOneStep;            // 18
extern const CString CmdPlay_FwdSeconds;            // 19
extern const CString CmdPlay_FwdMajorStep;          // 20
extern const CString CmdPlay_FwdToEnd;              // 21
extern const CString CmdPlay_ContPlay;              // 22
extern const CString CmdCalc_StabTime;              // 23
extern const CString CmdCalc_Reset;                 // 24
extern const CString CmdCalc_MkTime;                // 25
extern const CString CmdCalc_ExtendFwd;             // 26
extern const CString CmdRec_OnOff;                  // 27
extern const CString CmdAction_TickFired;           // 28
extern const CString CmdBridge_TogPower;            // 29
extern const CString CmdBridge_TogRstRstp;          // 30
extern const CString CmdBridge_MenuHelp;            // 31
extern const CString CmdChgL_AcceptChanges;         // 32
extern const CString CmdChgL_RestoreOld;            // 33
extern const CString CmdChgL_DeleteAll;             // 34
extern const CString CmdChgL_TogSegNumbs;           // 35
extern const CString CmdChgL_MenuHelp;              // 36
extern const CString Seg;                           // 37
extern const CString Bridge;                        // 38
extern const CString IBridge;                       // 39
extern const CString IdOfBridge;                    // 40
extern const CString Hub;                           // 41
extern const CString Hublet;                        // 42
extern const CString EndStation;                    // 43
extern const CString Time;                          // 44
extern const CString InterestingTime;               // 45
extern const CString InterestingTimeStab;           // 46
extern const CString RealElapsedTime;               // 47
extern const CString StepNumb;                      // 48
extern const CString ConnectionsX;                  // 49
extern const CString RootId_PathCost;               // 50
extern const CString PortNumb;                      // 51
extern const CString UlvoVersionNumberHopefulyUni;  // 52: as drawings spell it, typo included
extern const CString UlvoActivationIcon;            // 53
extern const CString QuenbyActivationIcon;          // 54
extern const CString ShowLanIDs;                    // 55
extern const CString ShowPortIDs;                   // 56
extern const CString ShowBridgeIDs;                 // 57
extern const CString ShowRootBridgePathCost;        // 58
extern const CString ZorvInfo;                      // 59
extern const CString PatColBoth;                    // 60
extern const CString LineEndSize;                   // 61
extern const CString ActivityList;                  // 62
extern const CString ChangeList;                    // 63
extern const CString ScenarioTitle;                 // 64
extern const CString MakeResultsFile;               // 65
extern const CString ResultsPath;                   // 66
extern const CString ListTxBpdus;                   // 67
extern const CString ListRxBpdus;                   // 68
extern const CString ShowTxBpdus;                   // 69
extern const CString ListTxLpdus;                   // 70
extern const CString ListRxLpdus;                   // 71
extern const CString ShowTxLpdus;                   // 72
extern const CString CheckpointEvery;               // 73
extern const CString ActListHeight;                 // 74
extern const CString ActListWidth;                  // 75
extern const CString DefaultPathCost;               // 76
extern const CString BackstopSecs;                  // 77
extern const CString QuenbyPortProbe;               // 78
extern const CString ObjectProbe;                   // 79
extern const CString ProbeOutput;                   // 80
extern const CString RandomSeed;                    // 81
extern const CString TxHoldCount;                   // 82
extern const CString MaxAge;                        // 83
extern const CString HelloTime;                     // 84
extern const CString FwdDelay;                      // 85
extern const CString ButtMillisecsFwd;              // 86
extern const CString CpMillisecsPause;              // 87
extern const CString CpWhichFwdButton;              // 88
extern const CString CpAtEndBeginAgain;             // 89
extern const CString StabilitySecs;                 // 90
extern const CString AutoEdge;                      // 91
extern const CString AdminEdge;                     // 92
extern const CString AdminPointToPointMAC;          // 93
}  // namespace names

constexpr std::int32_t kNameConstantCount = 93;

// The constant with the given list number, 1 to 93; null for any other number.
const CString* NameConstant(std::int32_t number);
