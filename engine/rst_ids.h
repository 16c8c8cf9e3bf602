// Value types of the protocol engine: the bridge address, bridge and port identifiers, the
// priority vector with its comparisons and builders, and the four protocol times in 8.8
// fixed point. All are plain values held inside their owners and copied member by member.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

// -1, 0 or 1 as a is below, equal to or above b.
template <class T>
constexpr int CompareKeys(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The six-byte bridge address. A simulated bridge's address is three blanks followed by the
// three lower-case hexadecimal digits of the low 12 bits of its number, so that comparing
// addresses byte by byte orders them as the bridge numbers.
class RstBridgeUnique {
  public:
    // The bits of a bridge number that its address holds: two bridges whose numbers agree
    // in these bits have the same address.
    static constexpr uint32_t kNumberBits = 0xFFF;

    std::array<uint8_t, 6> address{};

    // Address of bridge number n (only bits 0-11 are used).
    void SetFromNumber(uint32_t n);
    void Assign(const RstBridgeUnique& other) { address = other.address; }
    // <0, 0, >0 as the addresses compare byte by byte, unsigned.
    int Compare(const RstBridgeUnique& other) const;
    bool operator==(const RstBridgeUnique& other) const = default;

    template <class V>
    void Fields(V&& v) {
        v("address", address);
    }
};

// A bridge identifier: priority, then address.
class RstBridgeId {
  public:
    static constexpr uint16_t kSimulatedPriority = 0x8000;

    uint16_t priority = 0;
    RstBridgeUnique address;

    void Assign(const RstBridgeId& other) { *this = other; }
    // The identifier as one number that orders as the identifier does: the priority, then
    // the address bytes. Role selection and every received BPDU compare vectors: one number
    // compares in a step where the fields would take one each.
    uint64_t Key() const {
        const std::array<uint8_t, 6>& a = address.address;
        uint64_t bytes;
        if constexpr (std::endian::native == std::endian::little) {
            // The six bytes in one load, turned around: the first byte is the highest.
            uint64_t loaded = 0;
            std::memcpy(&loaded, a.data(), a.size());
            bytes = __builtin_bswap64(loaded) >> 16;
        } else {
            bytes = static_cast<uint64_t>(a[0]) << 40 | static_cast<uint64_t>(a[1]) << 32 |
                    static_cast<uint64_t>(a[2]) << 24 | static_cast<uint64_t>(a[3]) << 16 |
                    static_cast<uint64_t>(a[4]) << 8 | a[5];
        }
        return static_cast<uint64_t>(priority) << 48 | bytes;
    }
    int Compare(const RstBridgeId& other) const { return CompareKeys(Key(), other.Key()); }
    bool operator==(const RstBridgeId& other) const = default;

    template <class V>
    void Fields(V&& v) {
        v("priority", priority);
        v("address", address);
    }
};

// A port identifier: priority, then number.
class RstPortId {
  public:
    static constexpr uint8_t kDefaultPriority = 128;

    uint8_t priority = 0;
    uint8_t number = 0;

    void Assign(const RstPortId& other) { *this = other; }
    // Priority, then number, as one number (see RstBridgeId::Key).
    uint32_t Key() const { return static_cast<uint32_t>(priority) << 8 | number; }
    int Compare(const RstPortId& other) const { return CompareKeys(Key(), other.Key()); }
    bool operator==(const RstPortId& other) const = default;

    template <class V>
    void Fields(V&& v) {
        v("priority", priority);
        v("number", number);
    }
};

// A priority vector: five components compared in order, lower is better. Equality looks at
// the first four only (a BPDU carries no bridgePortId); the order looks at all five.
class RstPriVect {
  public:
    RstBridgeId rootId;
    uint32_t rootPathCost = 0;
    RstBridgeId designatedBridgeId;
    RstPortId designatedPortId;
    RstPortId bridgePortId;

    bool operator==(const RstPriVect& other) const;
    bool operator<(const RstPriVect& other) const { return Compare(other) < 0; }
    bool operator>(const RstPriVect& other) const { return Compare(other) > 0; }
    bool operator<=(const RstPriVect& other) const { return Compare(other) <= 0; }
    bool operator>=(const RstPriVect& other) const { return Compare(other) >= 0; }
    // All five components: <0 when this vector is better, 0 when all are equal.
    int Compare(const RstPriVect& other) const {
        if (int c = rootId.Compare(other.rootId)) return c;
        if (int c = CompareKeys(rootPathCost, other.rootPathCost)) return c;
        if (int c = designatedBridgeId.Compare(other.designatedBridgeId)) return c;
        return CompareKeys(PortIdsKey(), other.PortIdsKey());
    }
    // True when all five components are equal (== compares four).
    bool SameAs(const RstPriVect& other) const { return Compare(other) == 0; }

    void Assign(const RstPriVect& other) { *this = other; }

    // Bridge vector of the bridge numbered bridgeNumber: that bridge as root and designated
    // bridge, cost 0, port identifiers {0, 0}.
    void SetBridgeVector(uint32_t bridgeNumber);
    // Worse than every vector a simulated bridge builds.
    void SetWorst();

    template <class V>
    void Fields(V&& v) {
        v("rootId", rootId);
        v("rootPathCost", rootPathCost);
        v("designatedBridgeId", designatedBridgeId);
        v("designatedPortId", designatedPortId);
        v("bridgePortId", bridgePortId);
    }

  private:
    // The two port identifiers, designated first, as one number.
    uint32_t PortIdsKey() const { return designatedPortId.Key() << 16 | bridgePortId.Key(); }
};

inline bool RstPriVect::operator==(const RstPriVect& other) const {
    return rootId.Key() == other.rootId.Key() && rootPathCost == other.rootPathCost &&
           designatedBridgeId.Key() == other.designatedBridgeId.Key() &&
           designatedPortId.Key() == other.designatedPortId.Key();
}

// Four protocol times in 8.8 fixed point (high byte seconds, low byte 1/256 s).
struct RstTimes {
    uint16_t MessageAge = 0;
    uint16_t MaxAge = 0;
    uint16_t HelloTime = 0;
    uint16_t ForwardDelay = 0;

    // Milliseconds to 8.8, truncating; below 0 gives 0, 256 s and above give 0xFFFF.
    // Inline: every port's reset converts its bridge's three times.
    static uint16_t FromMs(int64_t ms) {
        if (ms <= 0) return 0;
        if (ms >= 256000) return 0xFFFF;
        const int64_t seconds = ms / 1000;
        const int64_t fraction = ((ms % 1000) * 256) / 1000;
        return static_cast<uint16_t>((seconds << 8) | fraction);
    }
    // 8.8 to milliseconds, truncating. Inline: the machines read their times this way in
    // every evaluation.
    static int32_t ToMs(uint16_t time) {
        return static_cast<int32_t>((time >> 8) * 1000 + (((time & 0xFF) * 1000) >> 8));
    }
    // Message age added per hop for a Max Age of maxAgeMs: Max Age / 16 rounded to whole
    // seconds (halves up), at least 1000 ms.
    static uint32_t MessageAgeIncrementMs(uint32_t maxAgeMs);

    void Assign(const RstTimes& other) { *this = other; }
    void IncrementMessageAge();
    // MaxAge, HelloTime and ForwardDelay equal (MessageAge is not compared).
    bool SameTimes(const RstTimes& other) const {
        return MaxAge == other.MaxAge && HelloTime == other.HelloTime &&
               ForwardDelay == other.ForwardDelay;
    }
    bool operator==(const RstTimes& other) const = default;

    template <class V>
    void Fields(V&& v) {
        v("MessageAge", MessageAge);
        v("MaxAge", MaxAge);
        v("HelloTime", HelloTime);
        v("ForwardDelay", ForwardDelay);
    }
};
