/*
 * Builds the bridge addresses and priority vectors that the comparisons order, and ages the
 * message age in 8.8 fixed point by way of milliseconds.
 */
#include "engine/rst_ids.h"

#include <cstddef>

namespace {
// The address characters of a 4-bit value: '0'..'9', then 'a'..'f'.
uint8_t HexDigit(uint32_t value) {
    uint32_t c = 0x30 + (value & 0xF);
    // Ten gives 0x3A, and adding 39 makes it 0x61, 'a'; letters stay above digits, so byte order
    // follows numeric order.
    if (c > 0x39) c += 39;
    return static_cast<uint8_t>(c);
}
}  // namespace

void RstBridgeUnique::SetFromNumber(uint32_t n) {
    address[0] = address[1] = address[2] = 0x20;
    // HexDigit masks each shifted value to four bits, so 0x1234 gives "234" and higher bits drop
    // out.
    address[3] = HexDigit(n >> 8);
    address[4] = HexDigit(n >> 4);
    address[5] = HexDigit(n);
}

int RstBridgeUnique::Compare(const RstBridgeUnique& other) const {
    for (size_t i = 0; i < address.size(); ++i) {
        if (address[i] != other.address[i]) return address[i] < other.address[i] ? -1 : 1;
    }
    return 0;
}

void RstPriVect::SetBridgeVector(uint32_t bridgeNumber) {
    rootId.priority = RstBridgeId::kSimulatedPriority;
    rootId.address.SetFromNumber(bridgeNumber);
    rootPathCost = 0;
    // Copies rootId, so both its parts must be set before this.
    designatedBridgeId = rootId;
    designatedPortId = RstPortId{0, 0};
    bridgePortId = RstPortId{0, 0};
}

void RstPriVect::SetWorst() {
    // Made once: every port's reset sets four vectors to it.
    static const RstPriVect worst = [] {
        RstPriVect v;
        v.rootId.priority = 0xFFFF;
        v.rootId.address.SetFromNumber(0xFFF);
        v.rootPathCost = 0xFFFF;
        v.designatedBridgeId = v.rootId;
        v.designatedPortId = RstPortId{0xFF, 0xFF};
        v.bridgePortId = RstPortId{0xFF, 0xFF};
        return v;
    }();
    *this = worst;
}

uint32_t RstTimes::MessageAgeIncrementMs(uint32_t maxAgeMs) {
    // 24000 ms gives 1500, plus 500 is 2000, so 2000; 6000 ms gives 0, which the minimum raises to
    // 1000.
    uint32_t increment = (((maxAgeMs >> 4) + 500) / 1000) * 1000;
    return increment < 1000 ? 1000 : increment;
}

void RstTimes::IncrementMessageAge() {
    const uint32_t increment = MessageAgeIncrementMs(static_cast<uint32_t>(ToMs(MaxAge)));
    // FromMs saturates at 0xFFFF, so an age near 256 s cannot wrap round to a young one.
    MessageAge = FromMs(static_cast<int64_t>(ToMs(MessageAge)) + increment);
}
