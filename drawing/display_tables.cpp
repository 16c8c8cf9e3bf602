// The display tables. Sizes in the arrow tables are given per line-end size 1..6.
#include "drawing/display_tables.h"

#include <algorithm>

#include "engine/pdu.h"
#include "engine/rst_port.h"
#include "engine/rst_print.h"

namespace {

// Turns line-end sizes, ports, BPDUs, LAN ids and colour modes into ready formula texts. Arrows
// take two steps: PortEndRow or PortStateCode reduces a port or BPDU to a number, then
// PortEndArrow or LookupKeyedRow pairs that row's arrow with the size SizeIndex picks. The lookups
// bring out-of-range input into their table's range, so an unexpected value still yields a look.
// The looks hold references to static entries, so they stay valid after the call.
int32_t SizeIndex(int32_t lineEndSize) { return std::clamp(lineEndSize, 1, 6) - 1; }

using SizeRow = const TableFormula[6];
SizeRow kBridgeLineWeights = {"0.5pt", "0.5pt", "0.72pt", "0.9pt", "1.2pt", "3pt"};
SizeRow kSegLineWeights = {"0.5pt", "0.5pt", "0.6pt", "0.72pt", "1.0pt", "2pt"};
SizeRow kSizesPlain = {"0", "1", "2", "3", "4", "5"};
SizeRow kSizesForwarding = {"1", "2", "3", "4", "4", "5"};
SizeRow kSizesEdge = {"1", "1", "2", "2", "3", "4"};
SizeRow kSizesDisabled = {"0", "0", "1", "1", "2", "4"};
SizeRow kSizesNotEnabled = {"0", "0", "0", "0", "0", "2"};
SizeRow kSizesFarEnd = {"0", "1", "1", "2", "3", "4"};

struct ArrowRow {
    TableFormula arrow;
    // Carries no length: it must lead to a row of six, indexed through SizeIndex.
    const TableFormula* sizes;
};

// Row 4 x role + state; roles Unknown, Disabled, Root, Designated, Alternate, Backup, and
// 6 for a port that is not enabled.
const ArrowRow kPortEndArrowTable[28] = {
    {"0", kSizesPlain},      {"0", kSizesPlain},      {"0", kSizesForwarding},
    {"0", kSizesEdge},       {"23", kSizesDisabled},  {"23", kSizesDisabled},
    {"23", kSizesDisabled},  {"23", kSizesDisabled},  {"32", kSizesPlain},
    {"31", kSizesPlain},     {"41", kSizesPlain},     {"41", kSizesPlain},
    {"36", kSizesPlain},     {"35", kSizesPlain},     {"42", kSizesForwarding},
    {"38", kSizesEdge},      {"25", kSizesPlain},     {"24", kSizesPlain},
    {"0", kSizesPlain},      {"0", kSizesPlain},      {"26", kSizesPlain},
    {"27", kSizesPlain},     {"28", kSizesPlain},     {"28", kSizesPlain},
    {"9", kSizesNotEnabled}, {"9", kSizesNotEnabled}, {"9", kSizesNotEnabled},
    {"9", kSizesNotEnabled},
};

// By far-end code 0..5.
const ArrowRow kFarEndArrowTable[6] = {
    {"0", kSizesPlain},   {"4", kSizesFarEnd},  {"39", kSizesFarEnd},
    {"16", kSizesFarEnd}, {"40", kSizesFarEnd}, {"19", kSizesFarEnd},
};

constexpr int32_t kNotEnabledRole = 6;

struct LanRow {
    TableFormula pattern;
    TableFormula color;
};

// Rows of the colour modes none, patterns and colours, 8 each; then of both, 15.
const LanRow kLanRows[3][8] = {
    {{"1", "0"},
     {"1", "0"},
     {"1", "0"},
     {"1", "0"},
     {"1", "0"},
     {"1", "0"},
     {"1", "0"},
     {"1", "0"}},
    {{"2", "0"},
     {"3", "0"},
     {"4", "0"},
     {"5", "0"},
     {"6", "0"},
     {"7", "0"},
     {"8", "0"},
     {"9", "0"}},
    {{"1", "2"},
     {"1", "3"},
     {"1", "4"},
     {"1", "6"},
     {"1", "8"},
     {"1", "9"},
     {"1", "10"},
     {"1", "12"}},
};
const LanRow kLanRowsBoth[15] = {
    {"1", "3"}, {"1", "4"}, {"1", "6"}, {"1", "9"}, {"1", "2"}, {"2", "3"}, {"2", "4"}, {"2", "6"},
    {"2", "9"}, {"2", "2"}, {"9", "3"}, {"9", "4"}, {"9", "6"}, {"9", "9"}, {"9", "2"},
};
constexpr int32_t kColourModeBoth = 3;

}  // namespace

const TableFormula& BridgeLineWeight(int32_t lineEndSize) {
    return kBridgeLineWeights[SizeIndex(lineEndSize)];
}

const TableFormula& SegLineWeight(int32_t lineEndSize) {
    return kSegLineWeights[SizeIndex(lineEndSize)];
}

int32_t PortEndRow(const RstPort& port) {
    int32_t role = port.portEnabled == 0 ? kNotEnabledRole : port.selectedRole;
    // A role outside the known ones would give a row past the table or before it, so it shares the
    // rows of a port that is not enabled.
    if (role < UnknownPort || role > BackupPort) role = kNotEnabledRole;
    int32_t state = GetPortState(port);
    // Forwarding on an edge takes the fourth slot of its role: role 3 gives 4 x 3 + 3 = 15, arrow
    // 38, whose edge sizes give 2 at line-end size 3.
    if (state == 2 && port.operEdge != 0) state = 3;
    return 4 * role + std::clamp(state, 0, 3);
}

ArrowLook PortEndArrow(int32_t row, int32_t lineEndSize) {
    const ArrowRow& r = kPortEndArrowTable[std::clamp(row, 0, 27)];
    return {r.arrow, r.sizes[SizeIndex(lineEndSize)]};
}

int32_t PortStateCode(const Pdu& bpdu) {
    switch (bpdu.Role()) {
        case Pdu::kRoleDesignated:
            return (bpdu.flags & Pdu::kFlagProposal) != 0 ? 2 : 1;
        case Pdu::kRoleRoot:
        case Pdu::kRoleAlternateOrBackup:
            return (bpdu.flags & Pdu::kFlagAgreement) != 0 ? 4 : 3;
        default:
            return 5;
    }
}

ArrowLook LookupKeyedRow(int32_t code, int32_t lineEndSize) {
    // Unlike PortEndArrow, which clamps to the nearest row, a stray code falls back to row 0: 9
    // shows as code 0, not 5.
    const ArrowRow& r = kFarEndArrowTable[code >= 0 && code <= 5 ? code : 0];
    return {r.arrow, r.sizes[SizeIndex(lineEndSize)]};
}

LanLook NoLanLook() {
    // Static because LanLook holds references, which a local row would leave dangling.
    static const LanRow plain = {"1", "0"};
    return {plain.pattern, plain.color};
}

LanLook LanLookFor(int32_t lanId, int32_t colourMode) {
    const int32_t mode = colourMode >= 0 && colourMode <= kColourModeBoth ? colourMode : 0;
    // Done before the remainder, which keeps a negative sign in C++ and would index ahead of the
    // table.
    const int32_t id = std::max(lanId, 0);
    // kLanRows has no mode 3, so that mode must branch away. The divisors must follow the row
    // lengths: id 17 takes row 2 in mode 3 (pattern 1, colour 6) but row 1 in mode 2 (pattern 1,
    // colour 3).
    const LanRow& row = mode == kColourModeBoth ? kLanRowsBoth[id % 15] : kLanRows[mode][id % 8];
    return {row.pattern, row.color};
}
