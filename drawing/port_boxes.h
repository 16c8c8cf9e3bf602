// The port boxes of one bridge group while the drawing is read, and the readers of the
// numbers and option words that the user types into a port box's data fields.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/rst_bridge.h"
#include "platform/visio/visiwrap.h"

class RstPort;

// One port box "PortNumb" n of a bridge group and the port the walk makes for it.
struct VisPortInfo {
    CVisioShape portBox;          // empty when the group has no box n
    int32_t requestedNumber = 0;  // 0..255; 0 asks for none
    int32_t assignedNumber = 0;   // 1..256 once numbered
    RstPort* port = nullptr;      // none until a segment glued at point n is met
};

// Entry n (1..10) belongs to port box n and to the body's connection point n; entry 0 is
// never used. Taken from a pool of its own; the bridge being read owns it until the walk
// ends.
struct VisPortInfoAy final : BridgeReadSide {
    static constexpr int32_t kPorts = 10;
    std::array<VisPortInfo, kPorts + 1> entries;

    static void* operator new(size_t size);
    static void operator delete(void* block);
    // The bridge's port boxes while it is read, or none.
    static VisPortInfoAy* Of(const RstBridge& bridge);

    // Gives every entry a number that no other entry holds. Requested numbers go first, in
    // entry order, a taken number moving on to the next free one (after 256 comes 1); then
    // each entry without a request takes its own index, or the next free number after it.
    // Entries without a box take part too: they keep their numbers from others.
    void MakeUniquePortNumbers();
};

// Longest path cost a port may take; a port box asking for more leaves the cost alone.
inline constexpr int32_t kMaxPortPathCost = 200000000;

// A port box's settings as its data fields give them. Each value is -1 where the box leaves
// the port's own value alone.
struct PortBoxOptions {
    int32_t pathCost = -1;   // from Data2's leading decimal number, 1..kMaxPortPathCost
    int32_t adminEdge = -1;  // option words of Data2
    int32_t autoEdge = -1;
    int32_t adminPointToPointMAC = -1;
    int32_t priority = 128;  // from Data3
};
// data2: the path cost (its leading decimal number, used when in range) and the option
// words, found anywhere in the lower-cased text, a later word of the table winning;
// data3: the priority (empty 128; else its leading hex number, 0 when it has none, 128 when
// outside 0..255).
PortBoxOptions ReadPortBoxOptions(std::string_view data2, std::string_view data3);
// Puts the options on a port whose BEGIN has run.
void ApplyPortBoxOptions(const PortBoxOptions& options, RstPort& port);
