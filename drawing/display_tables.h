// The looks a shown step gives the drawing, as data: the line weights of bridge bodies and
// segments by the line-end size setting, the arrow at a port's end of its segment by the
// port's role and state, the arrow at the segment's far end by the BPDU the port sent, and
// a LAN's line pattern and colour by its id and the page's colour mode.
//
// Every value is the formula text written into the host's cell, so that a display cache can
// compare what it last wrote with what it would write now by content; each comes with its
// length, and with the same text as the host takes it, as the display compares and writes
// thousands of them per step.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/visio/vbstr.h"

struct Pdu;
class RstPort;

// One formula of the tables: its text, and that text in wide form, widened once when the
// program starts instead of on every write.
struct TableFormula {
    TableFormula(const char* formula)  // NOLINT: the tables list their texts
        : text(formula), wide(VBstr::FromAnsi(text)) {}

    std::string_view text;
    VBstr wide;
};

// A line-end size outside 1..6 is read as the nearest end of that range.
const TableFormula& BridgeLineWeight(int32_t lineEndSize);
const TableFormula& SegLineWeight(int32_t lineEndSize);

struct ArrowLook {
    const TableFormula& arrow;  // the arrow-head number
    const TableFormula& size;   // the arrow size, "0" to "5"
};

// Row of the port-end table: 4 x role + state. The role is the port's selectedRole, or 6
// when the port is not enabled; the state is 0 discarding, 1 learning, 2 forwarding, and 3
// forwarding on an edge.
int32_t PortEndRow(const RstPort& port);
ArrowLook PortEndArrow(int32_t row, int32_t lineEndSize);

// The far-end code of a BPDU from its flags: a Designated BPDU 1, or 2 with a Proposal; a
// Root or Alternate/Backup BPDU 3, or 4 with an Agreement; an Unknown role 5. Code 0 stands
// for a step in which the port sent nothing.
int32_t PortStateCode(const Pdu& bpdu);
// The arrow and size for a far-end code (0..5; any other code shows as 0).
ArrowLook LookupKeyedRow(int32_t code, int32_t lineEndSize);

struct LanLook {
    const TableFormula& pattern;  // "LinePattern"
    const TableFormula& color;    // "LineColor"
};

// Colour modes of the page: 0 none, 1 patterns, 2 colours, 3 both (others read as none).
// Rows repeat every 8 LAN ids, or every 15 in mode 3; a negative id counts as 0.
// The look of a segment in no LAN: a plain line, as a build first draws every segment that
// no bridge holds.
LanLook NoLanLook();
LanLook LanLookFor(int32_t lanId, int32_t colourMode);
