// The Port Probe's text and the look-up of the probed port; see port_probe.h.
#include "drawing/port_probe.h"

#include <array>
#include <initializer_list>
#include <sstream>
#include <string>

#include "drawing/display_bindings.h"
#include "drawing/number_text.h"
#include "drawing/shape_access.h"
#include "engine/rst_bridge.h"
#include "engine/rst_port.h"
#include "engine/rst_print.h"
#include "engine/sim_scenario.h"
#include "engine/sim_world.h"
#include "shared/names.h"
#include "shared/prefix.h"

namespace {

// The labels and value texts are shown as they stand, blanks included: users compare them.
constexpr std::int32_t kHeadingWidth = kProbeCellWidth - 1;
constexpr const char kColumnGap[] = "      ";  // 6 blanks between cells
constexpr std::int32_t kGridRows = 14;
constexpr std::int32_t kGridColumns = 4;

// Value texts by kind; a value outside its table gives the table's fallback.
const char* FromTable(std::int32_t value, std::initializer_list<const char*> table,
                      const char* fallback) {
    // Also keeps an unexpected value from reading outside the table. The pointer returned is to a
    // string literal, so it stays valid after the table is gone.
    if (value < 0 || value >= static_cast<std::int32_t>(table.size())) return fallback;
    return table.begin()[value];
}

CString ProbeCellBool(const char* label, bool value) {
    return ProbeCell(label, value ? "true" : "false");
}

CString ProbeCellInt(const char* label, std::int32_t value) {
    CString text;
    text.Format("%d", value);
    return ProbeCell(label, text);
}

// A protocol timer held in milliseconds, in whole seconds (toward zero).
CString ProbeCellSeconds(const char* label, std::int32_t ms) { return ProbeCellInt(label, ms / 1000); }

// Both numbers are in hexadecimal without leading zeros, so 26 and 10 show as "1a,a".
CString ProbeCellHexPair(const char* label, std::uint32_t first, std::uint32_t second) {
    CString text;
    text.Format("%x,%x", first, second);
    return ProbeCell(label, text);
}

// The value itself is the index, so the names must stand in the order of the engine's role values.
// A value outside them leaves the cell's value blank.
CString ProbeCellRole(const char* label, std::int32_t role) {
    return ProbeCell(label, FromTable(role,
                                      {"UnknownPort", "DisabledPort", "RootPort", "DesignatedPort",
                                       "AlternatePort", "BackupPort"},
                                      ""));
}

CString ProbeCellPointToPoint(const char* label, std::int32_t setting) {
    return ProbeCell(label, FromTable(setting, {"ForceFalse", "ForceTrue", "Auto"}, "not_set"));
}

// rcvInfo() results; NoInfo (0) has no name of its own and reads "not_set".
CString ProbeCellRcvdInfo(const char* label, std::int32_t info) {
    return ProbeCell(label, FromTable(info,
                                      {"not_set", "SuperiorDesig", "RepeatedDesig",
                                       "InferiorDesig", "InferiorRtAlt", "OtherInfo"},
                                      "not_set"));
}

// Indexed like the roles: the order of the names must follow the engine's values for infoIs.
CString ProbeCellInfoIs(const char* label, std::int32_t infoIs) {
    return ProbeCell(label, FromTable(infoIs, {"Mine", "Received", "Aged", "Disabled"}, ""));
}

CString EmptyHeading() { return ProbeHeading(""); }

// The 56 cells of the grid, column after column (14 cells each).
using GridCellArray = std::array<CString, kGridRows * kGridColumns>;

// A cell's place in the list is its place on the screen: GridLines takes entries 0 to 13 as the
// first column, 14 to 27 as the second, and so on. A cell added or removed in the middle moves all
// that follow it, so a place that shows nothing is filled with an empty heading. The compiler
// checks the total only, not that each column has its 14.
GridCellArray GridCells(const RstBridge& bridge, const RstPort& p) {
    // Made from the list, so that a list of other than 56 cells does not compile.
    return std::to_array<CString>({
        // column 1: selection, roles and states, the point-to-point and edge settings
        ProbeCellBool("reselect ", p.reselect),
        ProbeCellBool("selected", p.selected),
        ProbeCellRole("selectedRole", p.selectedRole),
        ProbeCellRole("role", p.role),
        ProbeCellBool("learn", p.learn),
        ProbeCellBool("forward", p.forward),
        ProbeCellBool("learning", p.learning),
        ProbeCellBool("forwarding", p.forwarding),
        ProbeCellSeconds("fdWhile", p.fdWhile),
        ProbeCellPointToPoint("AdminPToPMAC", p.AdminPointToPointMAC),
        ProbeCellBool("operPToPMAC", p.operPointToPointMAC),
        ProbeCellBool("AutoEdge", p.AutoEdge),
        ProbeCellBool("AdminEdge", p.AdminEdge),
        ProbeCellBool("operEdge", p.operEdge),
        // column 2: received information and topology change
        ProbeCellBool("updtInfo", p.updtInfo),
        ProbeCellInfoIs("infoIs", p.infoIs),
        ProbeCellSeconds("rcvdInfoWhile", p.rcvdInfoWhile),
        ProbeCellRcvdInfo("rcvdInfo", p.rcvdInfo),
        ProbeCellBool("disputed", p.disputed),
        ProbeCellBool("rcvdBpdu", p.rcvdBpdu),
        ProbeCellBool("rcvdMsg", p.rcvdMsg),
        ProbeCellBool("rcvdTc", p.rcvdTc),
        ProbeCellBool("rcvdTcAck", p.rcvdTcAck),
        ProbeCellBool("rcvdTcn", p.rcvdTcn),
        ProbeCellBool("tcAck", p.tcAck),
        ProbeCellBool("tcProp", p.tcProp),
        ProbeCellSeconds("tcWhile", p.tcWhile),
        ProbeCellInt("#fdbFlushes_NS", p.fdbFlushes_NS),
        // column 3: proposal and agreement, sync and re-root
        ProbeCellBool("proposing", p.proposing),
        ProbeCellBool("agreed", p.agreed),
        ProbeCellBool("proposed", p.proposed),
        ProbeCellBool("agree", p.agree),
        ProbeCellBool("allSynced", p.allSynced(bridge)),
        ProbeCellBool("sync", p.sync),
        ProbeCellBool("synced", p.synced),
        ProbeCellBool("reRoot", p.reRoot),
        ProbeCellSeconds("rrWhile", p.rrWhile),
        ProbeCellSeconds("rbWhile", p.rbWhile),
        ProbeCellBool("reRooted", p.reRooted(bridge)),
        EmptyHeading(),
        ProbeCellBool("newInfo", p.newInfo),
        ProbeCellInt("txCount", p.txCount),
        // column 4: transmit, protocol migration, edge delay
        ProbeCellSeconds("helloWhen", p.helloWhen),
        ProbeCellBool("sendRSTP", p.sendRSTP),
        ProbeCellBool("rcvdRSTP", p.rcvdRSTP),
        ProbeCellBool("rcvdSTP", p.rcvdSTP),
        ProbeCellBool("mcheck", p.mcheck),
        ProbeCellSeconds("mdelayWhile", p.mdelayWhile),
        ProbeCellSeconds("edgeDelayWhile", p.edgeDelayWhile),
        ProbeCellSeconds("forwardDelay", p.forwardDelay()),
        EmptyHeading(),
        EmptyHeading(),
        EmptyHeading(),
        EmptyHeading(),
        ProbeCellBool("fdbFlush", p.fdbFlush),
        ProbeCellBool("tick", p.tick),
    });
}

// One line of VectorLines: which vector and which times of the port to print, as pointers to
// members, so that the one table serves every port. The labels are padded with blanks to 24
// characters, as is the label of the last received BPDU; a new label needs the same length to keep
// the columns in line.
struct VectorRow {
    const char* label;
    const RstPriVect RstPortVars::*vector;
    const RstTimes RstPortVars::*times;
};

// The port's four vectors with their times; the last received BPDU is handled apart.
constexpr VectorRow kVectorRows[] = {
    {"designatedPriority/Times", &RstPortVars::designatedPriority, &RstPortVars::designatedTimes},
    {"portPriority/Times      ", &RstPortVars::portPriority, &RstPortVars::portTimes},
    {"rootPriority/bridgeTimes", &RstPortVars::rootPriority, &RstPortVars::bridgeTimes},
};

// The line above the grid, ending in an empty line. PortProbeText shows it for a bridge without
// power too.
CString HeaderLine(const RstBridge& bridge, const RstPort& port) {
    return ProbeCellHexPair("Bridge, port", bridge.number, port.number) + kColumnGap +
           ProbeCellInt("PortPathCost", port.PortPathCost) + kColumnGap +
           ProbeCellBool("portEnabled", port.portEnabled) + "\n\n";
}

CString GridLines(const RstBridge& bridge, const RstPort& port) {
    // All cells are made before the first is printed, because they are listed by column and the
    // text runs by row.
    const GridCellArray cells = GridCells(bridge, port);
    CString text;
    for (std::int32_t row = 0; row < kGridRows; ++row) {
        for (std::int32_t column = 0; column < kGridColumns; ++column) {
            if (column > 0) text += kColumnGap;
            // Row 2 of column 1, both counted from 0, is entry 1 * 14 + 2 = 16, the rcvdInfoWhile
            // cell.
            text += cells[static_cast<std::size_t>(column * kGridRows + row)];
        }
        text += "\n";
    }
    return text;
}

CString VectorLines(const RstPort& port) {
    // Closes each vector line with four blanks and an empty heading, which is as wide as a grid
    // cell.
    const CString tail = CString("    ") + EmptyHeading() + "\n";
    // The last received BPDU keeps its vector and times inside rcvdBpduBuf, not as members of
    // RstPortVars, so it cannot be a row of kVectorRows.
    CString text = ProbeVectorLine("last rcvdBpduBuf/Times  ", port.rcvdBpduBuf.msgPriority,
                                   port.rcvdBpduBuf.msgTimes) +
                   tail;
    for (const VectorRow& row : kVectorRows) {
        text += ProbeVectorLine(row.label, port.*row.vector, port.*row.times) + tail;
    }
    return text;
}

// The number n of a connection-point cell name "Connections.X" n; 0 for any other name.
std::int32_t ConnectionPointNumber(const CString& cellName) {
    // The prefix must be tested first: DigitsAfter skips that many characters without looking at
    // them, and would read a number out of another cell's name.
    if (!StartsWith(cellName, names::ConnectionsX)) return 0;
    const std::int32_t n =
        DigitsAfter(cellName.Str(), static_cast<std::size_t>(names::ConnectionsX.GetLength()));
    // DigitsAfter gives -1 when no digit follows the prefix; that and a written 0 both become 0,
    // which FindProbedPort takes as no connection point.
    return n > 0 ? n : 0;
}

}  // namespace

// Label and " =" stand at the left, the value at the right, with blanks between them up to
// kProbeCellWidth. Were the width 20, "AdminEdge =" (11) and " true" (5) would get 4 blanks.
CString ProbeCell(const CString& label, const CString& value) {
    CString left = label + " =";
    const CString right = " " + value;
    const std::int32_t total = left.GetLength() + right.GetLength();
    CString cell;
    // When the two do not fit, the label gives way: its end is cut, with the " =" first, and the
    // value stays whole.
    if (total > kProbeCellWidth) {
        cell = left.Left(kProbeCellWidth - right.GetLength()) + right;
    } else {
        cell = left + CString(' ', kProbeCellWidth - total) + right;
    }
    // Reached with too long a cell only when the value alone is wider than the cell; its last
    // characters are then kept, so that the columns after it stay in line.
    if (cell.GetLength() > kProbeCellWidth) cell = cell.Right(kProbeCellWidth);
    return cell;
}

// Text cut or padded to one less than the cell width, then a "."; the result is exactly as wide as
// a ProbeCell and can take a cell's place in the grid.
CString ProbeHeading(const CString& text) {
    CString heading = text.Left(kHeadingWidth);
    if (heading.GetLength() < kHeadingWidth) heading += CString(' ', kHeadingWidth - heading.GetLength());
    return heading + ".";
}

// The vector comes first, then its bridgePortId, then message age, max age, hello time and forward
// delay. The uneven runs of blanks between them are part of the text that users compare.
CString ProbeVectorLine(const CString& label, const RstPriVect& vector, const RstTimes& times) {
    std::ostringstream line;
    line << label.Str() << " =   " << vector << "  " << vector.bridgePortId << "     ";
    PrintBpduTime(line, times.MessageAge);
    line << "  ";
    PrintBpduTime(line, times.MaxAge);
    line << " ";
    PrintBpduTime(line, times.HelloTime);
    line << "  ";
    PrintBpduTime(line, times.ForwardDelay);
    return CString(line.str());
}

CString PortProbeText(const RstBridge& bridge, const RstPort& port) {
    CString text = HeaderLine(bridge, port);
    // Without power only the header and this notice are shown; the grid and the vectors are not
    // built.
    if (bridge.power != pow_ON) {
        return text + "\n\n" + CString(' ', 30) + "No power";
    }
    return text + GridLines(bridge, port) + "\n" + VectorLines(port);
}

// Follows the probe's glue to the port: first connection, the bridge body it ends on, the body's
// group, the bridge, and the connection point's number. A step that fails gives an empty
// ProbedPort, so the caller must test it before use. The pointers of a found port lead into the
// displayed world, not to copies, and must not be kept beyond it.
ProbedPort FindProbedPort(const CVisioShape& probe, const SimScenario& scenario) {
    const SimWorld* built = scenario.GetBuiltWorld();
    const SimWorld* shown = scenario.GetDisplayPosition();
    if (built == nullptr || shown == nullptr) return {};
    CVisioConnects connects;
    CVisioConnect connect;
    // Visio counts connections from 1. Only the first is looked at, and a probe glued to nothing
    // has none, which ends the search here.
    if (FAILED(probe.getConnects(connects)) || FAILED(connects.getItem(1, connect))) return {};
    CVisioShape body, group;
    // The order matters: the body's name and parent can be read only once getToSheet has filled it
    // in. The parent is needed because the bridge is looked up by its group, not by the body.
    if (FAILED(connect.getToSheet(body)) || !StartsWith(ShapeName(body), names::IBridge) ||
        FAILED(body.getParent(group))) {
        return {};
    }
    // Two worlds take part: the shape is matched to a bridge in the built world, and that bridge's
    // number then finds its counterpart in the world on display, whose state the probe shows.
    const RstBridge* asBuilt = FindBridgeByShape(*built, group);
    const RstBridge* bridge = asBuilt != nullptr ? shown->FindBridge(asBuilt->number) : nullptr;
    CVisioCell toCell;
    if (bridge == nullptr || FAILED(connect.getToCell(toCell))) return {};
    const std::int32_t n = ConnectionPointNumber(CellName(toCell));
    if (n <= 0) return {};
    // A connection point with no port in the displayed world gives the empty result as well.
    const RstPort* port = bridge->FindPort(n);
    return port != nullptr ? ProbedPort{bridge, port} : ProbedPort{};
}
