/*
 * Builds the shared text constants at load time and gives access to them by list number. Each NAME
 * line defines one CString with the early initialisation priority, and a separate table holds
 * their addresses in the same order for NameConstant. The declarations in the header, the
 * definitions here and the address table must keep one common order, because the numbers are
 * positions in it. Including the header also matters to the linker: its extern declarations give
 * these const objects external linkage, which a const at namespace scope otherwise lacks.
 */
#include "shared/names.h"

// One translation unit, in list order: constants of equal priority are built in the order they
// are defined here and destroyed in the reverse order.
#define NAME(id, text) \
    const CString id __attribute__((init_priority(QUORIN_NAMES_INIT_PRIORITY))) { text }

namespace names {
NAME(QuorinLower, "quorin");
// The compiler does not check the number of blanks, so an editor that trims or collapses spaces
// would change this constant unnoticed.
NAME(Blanks38, "                                      ");
NAME(AboutLine, "Quorin, a spanning tree simulator: www.quorin.example");
// Lower case matters: StartsWith compares bytes, so "ResultsPath" does not count as beginning with
// this text.
NAME(Results, "results");
NAME(EmptyText, "");
NAME(StpLineColor, "4");
NAME(PavlenExe, "Pavlen.exe");
// The dot is part of the prefix, so joining it with a row name needs no separator: "User." and
// "Pavlen" give "User.Pavlen".
NAME(UserDot, "User.");
// Also the beginning of PavlenExe, so a prefix test against this constant accepts "Pavlen.exe"
// too.
NAME(Pavlen, "Pavlen");
// From here to the end of the list the identifier and the text are the same, with ConnectionsX as
// the one exception.
NAME(CmdDoc_Open, "CmdDoc_Open");
NAME(CmdDoc_Create, "CmdDoc_Create");
NAME(CmdDoc_Close, "CmdDoc_Close");
NAME(CmdPlay_GotoStart, "CmdPlay_GotoStart");
NAME(CmdPlay_BackMajorStep, "CmdPlay_BackMajorStep");
NAME(CmdPlay_BackSeconds, "CmdPlay_BackSeconds");
NAME(CmdPlay_BackOneStep, "CmdPlay_BackOneStep");
NAME(CmdPlay_ShowTime, "CmdPlay_ShowTime");
NAME(CmdPlay_FwdOneStep, "CmdPlay_FwdOneStep");
NAME(CmdPlay_FwdSeconds, "CmdPlay_FwdSeconds");
NAME(CmdPlay_FwdMajorStep, "CmdPlay_FwdMajorStep");
NAME(CmdPlay_FwdToEnd, "CmdPlay_FwdToEnd");
NAME(CmdPlay_ContPlay, "CmdPlay_ContPlay");
NAME(CmdCalc_StabTime, "CmdCalc_StabTime");
NAME(CmdCalc_Reset, "CmdCalc_Reset");
NAME(CmdCalc_MkTime, "CmdCalc_MkTime");
NAME(CmdCalc_ExtendFwd, "CmdCalc_ExtendFwd");
NAME(CmdRec_OnOff, "CmdRec_OnOff");
NAME(CmdAction_TickFired, "CmdAction_TickFired");
NAME(CmdBridge_TogPower, "CmdBridge_TogPower");
NAME(CmdBridge_TogRstRstp, "CmdBridge_TogRstRstp");
NAME(CmdBridge_MenuHelp, "CmdBridge_MenuHelp");
NAME(CmdChgL_AcceptChanges, "CmdChgL_AcceptChanges");
NAME(CmdChgL_RestoreOld, "CmdChgL_RestoreOld");
NAME(CmdChgL_DeleteAll, "CmdChgL_DeleteAll");
NAME(CmdChgL_TogSegNumbs, "CmdChgL_TogSegNumbs");
NAME(CmdChgL_MenuHelp, "CmdChgL_MenuHelp");
NAME(Seg, "Seg");
// "IBridge" and "IdOfBridge" contain this word but do not begin with it, so a prefix test for
// Bridge rejects both.
NAME(Bridge, "Bridge");
NAME(IBridge, "IBridge");
NAME(IdOfBridge, "IdOfBridge");
// A prefix of the next constant: StartsWith accepts "Hublet.3" for Hub as well as for Hublet. Code
// that must tell the two apart has to test for Hublet first.
NAME(Hub, "Hub");
NAME(Hublet, "Hublet");
NAME(EndStation, "EndStation");
NAME(Time, "Time");
// The same overlap as with Hub: a name beginning with "InterestingTimeStab" also passes the test
// for this one, so the longer name has to be tested first.
NAME(InterestingTime, "InterestingTime");
NAME(InterestingTimeStab, "InterestingTimeStab");
NAME(RealElapsedTime, "RealElapsedTime");
NAME(StepNumb, "StepNumb");
// The text has a dot where the identifier cannot have one.
NAME(ConnectionsX, "Connections.X");
NAME(RootId_PathCost, "RootId_PathCost");
NAME(PortNumb, "PortNumb");
NAME(UlvoVersionNumberHopefulyUni, "UlvoVersionNumberHopefulyUni");
NAME(UlvoActivationIcon, "UlvoActivationIcon");
NAME(QuenbyActivationIcon, "QuenbyActivationIcon");
NAME(ShowLanIDs, "ShowLanIDs");
NAME(ShowPortIDs, "ShowPortIDs");
NAME(ShowBridgeIDs, "ShowBridgeIDs");
NAME(ShowRootBridgePathCost, "ShowRootBridgePathCost");
NAME(ZorvInfo, "ZorvInfo");
NAME(PatColBoth, "PatColBoth");
NAME(LineEndSize, "LineEndSize");
NAME(ActivityList, "ActivityList");
NAME(ChangeList, "ChangeList");
NAME(ScenarioTitle, "ScenarioTitle");
NAME(MakeResultsFile, "MakeResultsFile");
NAME(ResultsPath, "ResultsPath");
NAME(ListTxBpdus, "ListTxBpdus");
NAME(ListRxBpdus, "ListRxBpdus");
NAME(ShowTxBpdus, "ShowTxBpdus");
NAME(ListTxLpdus, "ListTxLpdus");
NAME(ListRxLpdus, "ListRxLpdus");
NAME(ShowTxLpdus, "ShowTxLpdus");
NAME(CheckpointEvery, "CheckpointEvery");
NAME(ActListHeight, "ActListHeight");
NAME(ActListWidth, "ActListWidth");
NAME(DefaultPathCost, "DefaultPathCost");
NAME(BackstopSecs, "BackstopSecs");
NAME(QuenbyPortProbe, "QuenbyPortProbe");
NAME(ObjectProbe, "ObjectProbe");
NAME(ProbeOutput, "ProbeOutput");
NAME(RandomSeed, "RandomSeed");
NAME(TxHoldCount, "TxHoldCount");
NAME(MaxAge, "MaxAge");
NAME(HelloTime, "HelloTime");
NAME(FwdDelay, "FwdDelay");
NAME(ButtMillisecsFwd, "ButtMillisecsFwd");
NAME(CpMillisecsPause, "CpMillisecsPause");
NAME(CpWhichFwdButton, "CpWhichFwdButton");
NAME(CpAtEndBeginAgain, "CpAtEndBeginAgain");
NAME(StabilitySecs, "StabilitySecs");
NAME(AutoEdge, "AutoEdge");
NAME(AdminEdge, "AdminEdge");
// Number 93, the last. Appending a constant takes a declaration in the header, a line here, an
// entry in kList and a higher kNameConstantCount. If the count is raised without the kList entry,
// the code still compiles and the last number yields null. Inserting in the middle shifts every
// later number.
NAME(AdminPointToPointMAC, "AdminPointToPointMAC");
}  // namespace names

namespace {
// Addresses only: constant data, usable before and after the constants' own lifetime.
const CString* const kList[kNameConstantCount] = {
    &names::QuorinLower,
    &names::Blanks38,
    &names::AboutLine,
    &names::Results,
    &names::EmptyText,
    &names::StpLineColor,
    &names::PavlenExe,
    &names::UserDot,
    &names::Pavlen,
    &names::CmdDoc_Open,
    &names::CmdDoc_Create,
    &names::CmdDoc_Close,
    &names::CmdPlay_GotoStart,
    &names::CmdPlay_BackMajorStep,
    &names::CmdPlay_BackSeconds,
    &names::CmdPlay_BackOneStep,
    &names::CmdPlay_ShowTime,
    &names::CmdPlay_FwdOneStep,
    &names::CmdPlay_FwdSeconds,
    &names::CmdPlay_FwdMajorStep,
    &names::CmdPlay_FwdToEnd,
    &names::CmdPlay_ContPlay,
    &names::CmdCalc_StabTime,
    &names::CmdCalc_Reset,
    &names::CmdCalc_MkTime,
    &names::CmdCalc_ExtendFwd,
    &names::CmdRec_OnOff,
    &names::CmdAction_TickFired,
    &names::CmdBridge_TogPower,
    &names::CmdBridge_TogRstRstp,
    &names::CmdBridge_MenuHelp,
    &names::CmdChgL_AcceptChanges,
    &names::CmdChgL_RestoreOld,
    &names::CmdChgL_DeleteAll,
    &names::CmdChgL_TogSegNumbs,
    &names::CmdChgL_MenuHelp,
    &names::Seg,
    &names::Bridge,
    &names::IBridge,
    &names::IdOfBridge,
    &names::Hub,
    &names::Hublet,
    &names::EndStation,
    &names::Time,
    &names::InterestingTime,
    &names::InterestingTimeStab,
    &names::RealElapsedTime,
    &names::StepNumb,
    &names::ConnectionsX,
    &names::RootId_PathCost,
    &names::PortNumb,
    &names::UlvoVersionNumberHopefulyUni,
    &names::UlvoActivationIcon,
    &names::QuenbyActivationIcon,
    &names::ShowLanIDs,
    &names::ShowPortIDs,
    &names::ShowBridgeIDs,
    &names::ShowRootBridgePathCost,
    &names::ZorvInfo,
    &names::PatColBoth,
    &names::LineEndSize,
    &names::ActivityList,
    &names::ChangeList,
    &names::ScenarioTitle,
    &names::MakeResultsFile,
    &names::ResultsPath,
    &names::ListTxBpdus,
    &names::ListRxBpdus,
    &names::ShowTxBpdus,
    &names::ListTxLpdus,
    &names::ListRxLpdus,
    &names::ShowTxLpdus,
    &names::CheckpointEvery,
    &names::ActListHeight,
    &names::ActListWidth,
    &names::DefaultPathCost,
    &names::BackstopSecs,
    &names::QuenbyPortProbe,
    &names::ObjectProbe,
    &names::ProbeOutput,
    &names::RandomSeed,
    &names::TxHoldCount,
    &names::MaxAge,
    &names::HelloTime,
    &names::FwdDelay,
    &names::ButtMillisecsFwd,
    &names::CpMillisecsPause,
    &names::CpWhichFwdButton,
    &names::CpAtEndBeginAgain,
    &names::StabilitySecs,
    &names::AutoEdge,
    &names::AdminEdge,
    &names::AdminPointToPointMAC,
};
}  // namespace

// The pointer is right even before the constants are built, but the CString behind it may be read
// only during that constant's lifetime.
const CString* NameConstant(std::int32_t number) {
    // List numbers start at 1 and the table at 0: number 38 reads kList[37], which is Bridge.
    // Without this check, 0 would read before the table and 94 past its end.
    if (number < 1 || number > kNameConstantCount) return nullptr;
    return kList[number - 1];
}
