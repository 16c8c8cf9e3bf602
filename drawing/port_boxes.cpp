#include "drawing/port_boxes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "drawing/number_text.h"
#include "engine/class_pool.h"
#include "engine/rst_port.h"

namespace {

// The candidate after j: 1..256 in a circle.
int32_t StepNumber(int32_t j) { return j >= 256 ? 1 : j + 1; }

// How many entries hold each number 1..256, kept as entries are numbered, so that a number
// is found taken without looking at every entry. Place 0 counts the entries holding no such
// number, which no candidate asks about.
class NumbersHeld {
  public:
    explicit NumbersHeld(const VisPortInfoAy& a) {
        for (int32_t i = 1; i <= VisPortInfoAy::kPorts; ++i)
            ++held_[Place(a.entries[static_cast<size_t>(i)].assignedNumber)];
    }
    // The first number from j on that no entry holds (the entry being numbered included).
    int32_t FirstFree(int32_t j) const {
        while (held_[Place(j)] != 0) j = StepNumber(j);
        return j;
    }
    // The entry gives up its number and takes `number`.
    void Renumber(VisPortInfo& e, int32_t number) {
        --held_[Place(e.assignedNumber)];
        e.assignedNumber = number;
        ++held_[Place(number)];
    }

  private:
    static size_t Place(int32_t number) {
        return number >= 1 && number <= 256 ? static_cast<size_t>(number) : 0;
    }
    std::array<uint8_t, 257> held_{};  // at most kPorts each
};

struct OptionWord {
    std::string_view word;
    int32_t PortBoxOptions::*field;
    int32_t value;
};

// In this order: a later word found overrides an earlier one.
constexpr OptionWord kOptionWords[] = {
    {"adminedge_true", &PortBoxOptions::adminEdge, 1},
    {"adminedge_false", &PortBoxOptions::adminEdge, 0},
    {"autoedge_true", &PortBoxOptions::autoEdge, 1},
    {"autoedge_false", &PortBoxOptions::autoEdge, 0},
    {"adminptpm_auto", &PortBoxOptions::adminPointToPointMAC, Auto},
    {"adminptpm_forcetrue", &PortBoxOptions::adminPointToPointMAC, ForceTrue},
    {"adminptpm_forcefalse", &PortBoxOptions::adminPointToPointMAC, ForceFalse},
};

ClassPool& PortBoxPool() {
    static ClassPool pool("VisPortInfoAy", sizeof(VisPortInfoAy));
    return pool;
}

}  // namespace

void* VisPortInfoAy::operator new(size_t size) { return PortBoxPool().Alloc(size); }

void VisPortInfoAy::operator delete(void* block) { PortBoxPool().Free(block); }

// Only the drawing reader gives bridges a read side, and it gives them port boxes.
VisPortInfoAy* VisPortInfoAy::Of(const RstBridge& bridge) {
    return static_cast<VisPortInfoAy*>(bridge.portInfo);
}

void VisPortInfoAy::MakeUniquePortNumbers() {
    NumbersHeld held(*this);
    for (int32_t i = 1; i <= kPorts; ++i) {
        VisPortInfo& e = entries[static_cast<size_t>(i)];
        e.requestedNumber &= 0xFF;
        if (e.requestedNumber != 0) held.Renumber(e, held.FirstFree(e.requestedNumber));
    }
    for (int32_t i = 1; i <= kPorts; ++i) {
        VisPortInfo& e = entries[static_cast<size_t>(i)];
        if (e.requestedNumber == 0) held.Renumber(e, held.FirstFree(i));
    }
}

PortBoxOptions ReadPortBoxOptions(std::string_view data2, std::string_view data3) {
    PortBoxOptions o;
    const int64_t cost = LeadingInteger(data2);
    if (cost >= 1 && cost <= kMaxPortPathCost) o.pathCost = static_cast<int32_t>(cost);
    if (!data2.empty()) {
        std::string lower(data2);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        for (const OptionWord& w : kOptionWords) {
            if (lower.find(w.word) != std::string::npos) o.*w.field = w.value;
        }
    }
    if (!data3.empty()) {
        const int64_t priority = LeadingHex(data3);
        o.priority = priority >= 0 && priority <= 255 ? static_cast<int32_t>(priority) : 128;
    }
    return o;
}

void ApplyPortBoxOptions(const PortBoxOptions& o, RstPort& port) {
    if (o.pathCost > 0) port.PortPathCost = o.pathCost;
    if (o.adminEdge >= 0) port.AdminEdge = static_cast<uint8_t>(o.adminEdge);
    if (o.autoEdge >= 0) port.AutoEdge = static_cast<uint8_t>(o.autoEdge);
    if (o.adminPointToPointMAC >= 0) port.AdminPointToPointMAC = o.adminPointToPointMAC;
    port.portId.priority = static_cast<uint8_t>(o.priority);
}
