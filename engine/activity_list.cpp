// The text of a scenario: the results header, the Activity List's display lines built from
// the recorded steps (BPDU lines and role/state lines), the column headers and the whole
// listing written to the scenario's output. The run history itself is sim_scenario.cpp.
#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/rst_bridge.h"
#include "engine/rst_port.h"
#include "engine/ring.h"
#include "engine/rst_print.h"
#include "engine/sim_scenario.h"
#include "engine/sim_world.h"

namespace {

void Newline(std::ostream& os) {
    os << '\n';
    os.flush();
}

// Visits a step's BPDU records in the order of its listing: every bridge's received records,
// port by port, then every bridge's sent records.
template <class Visit>
void ForEachStepRecord(const SimWorld& step, Visit&& visit) {
    for (const bool received : {true, false})
        for (RstBridge* bridge : step.Bridges())
            bridge->ForEachPortWithRecords(
                [&](RstPort& port, const PduList& sent, const PduList& got) {
                    for (Pdu* record : received ? got : sent) visit(port, record, received);
                });
}

}  // namespace

void SimScenario::WriteResultsHeader() {
    if (output_ == nullptr) return;
    std::ostream& os = *output_;
    Newline(os);
    os << std::string(66, '*');
    Newline(os);
    os << '*';
    Newline(os);
    os << title_;
    Newline(os);
    Newline(os);
}

int32_t SimScenario::CountStepLines(SimWorld* step) const {
    int32_t n = 1;  // the role/state line
    ForEachStepRecord(*step, [&n](RstPort&, Pdu*, bool) { ++n; });
    return n;
}

void SimScenario::WriteBpduLines(SimWorld* step) {
    if (output_ == nullptr) return;
    ForEachStepRecord(*step, [this](RstPort& port, Pdu* record, bool received) {
        PrintBpduListingLine(*output_, port, *record, received);
    });
}

void SimScenario::WriteRoleStateLine(SimWorld* step) {
    if (output_ != nullptr) WriteRoleStateLine(*output_, *step);
}

void SimScenario::WriteRoleStateLine(std::ostream& os, const SimWorld& step, size_t limit) {
    // Built in a string: a line has a piece for every port.
    std::string line = "  ";
    for (RstBridge* bridge : step.Bridges()) {
        if (line.size() >= limit) break;
        if (bridge->PortCount() == 0) continue;
        for (RstPort* port : bridge->Ports()) {
            line += GetRoleChar(*bridge, *port);
            line += GetStateChar(*bridge, *port);
            line += ' ';
        }
        line += "  ";
    }
    line += '\n';
    os << line;
}

void SimScenario::WriteTableHeader(size_t limit) {
    if (output_ == nullptr) return;
    std::ostream& os = *output_;
    // Built in a string: a line has a piece for every port.
    std::string line = "     Bridge Id   ";
    for (RstBridge* bridge : live_->Bridges()) {
        if (line.size() >= limit) break;
        const int32_t n = bridge->PortCount();
        if (n == 0) continue;
        const int32_t w = 3 * n - 3;
        const int32_t left = w / 2;
        RstBridgeUnique address;
        address.SetFromNumber(bridge->number);
        line.append(static_cast<size_t>(left), ' ');
        line += GetShortText(address);
        line.append(static_cast<size_t>(w - left), ' ');
        line += "  ";
    }
    os << line;
    Newline(os);
    line = "       Port Id  ";
    for (RstBridge* bridge : live_->Bridges()) {
        if (line.size() >= limit) break;
        if (bridge->PortCount() == 0) continue;
        for (RstPort* port : bridge->Ports()) {
            // The number in lower-case hexadecimal, blank filled to 2.
            static const char digits[] = "0123456789abcdef";
            const unsigned number = port->number;
            line += ' ';
            line += number < 16 ? ' ' : digits[number >> 4];
            line += digits[number & 0xF];
        }
        line += "  ";
    }
    os << line;
    Newline(os);
}

void SimScenario::WriteAllLines() {
    if (output_ == nullptr) return;
    std::ostream& os = *output_;
    WriteTableHeader();
    Newline(os);
    for (const CDisplayLine& line : lines_) {
        os << line;
        Newline(os);
    }
    Newline(os);
}

CDisplayLine& SimScenario::AppendUnwritten(int32_t kind, SimWorld* step, uint8_t& firstFlag) {
    CDisplayLine line;
    line.kind = kind;
    line.firstOfStep = firstFlag;
    line.step = step->stepCounter;
    line.clock = step->Clock();
    line.source = step;
    firstFlag = 0;
    return lines_.Add(std::move(line));
}

void SimScenario::WriteLineTexts(int32_t first, int32_t end, size_t limit) {
    std::ostringstream stream;
    for (int32_t i = std::max(first, 0); i < std::min(end, lines_.GetSize()); ++i) {
        CDisplayLine& line = lines_[i];
        if (line.source == nullptr) continue;
        stream.str(std::string());
        if (line.kind == CDisplayLine::Bpdu)
            PrintBpduListingLine(stream, *line.port, *line.record, line.received != 0);
        else
            WriteRoleStateLine(stream, *line.source, limit);
        // Copied once, straight out of the stream, without its newline.
        std::string_view text = stream.view();
        if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
        line.text.assign(text);
        line.source = nullptr;
        line.port = nullptr;
        line.record = nullptr;
        line.received = 0;
    }
}

// Turns what the printers wrote into display lines, one per newline (a last piece without
// a newline counts as a line too).
void SimScenario::AppendLines(std::string text, int32_t kind, SimWorld* step, uint8_t& firstFlag) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        CDisplayLine line;
        line.kind = kind;
        line.firstOfStep = firstFlag;
        line.step = step->stepCounter;
        line.clock = step->Clock();
        line.text.assign(text, start, end - start);
        lines_.Add(std::move(line));
        firstFlag = 0;
        start = end + 1;
    }
}

void SimScenario::BuildDisplayLines(int32_t n, LineCallback callback, void* user, bool withText) {
    lines_.RemoveAll();
    lines_.SetGrowStep(n == -1 ? 102400 : 1024);
    if (steps_.empty()) return;

    size_t first = 0;
    size_t last = steps_.size() - 1;
    if (n != -1) {
        // Around the display position: earlier steps first, later ones only when the
        // earlier ones do not give enough lines.
        const int32_t shown = GetStepIndex(display_);
        first = last = shown > 0 ? static_cast<size_t>(shown - 1) : steps_.size() - 1;
        int32_t count = CountStepLines(steps_[first]);
        while (count < n && first > 0) count += CountStepLines(steps_[--first]);
        while (count < n && last + 1 < steps_.size()) count += CountStepLines(steps_[++last]);
    }

    std::ostringstream stream;  // for the caller's lines
    auto take = [&stream]() {
        std::string text = stream.str();
        stream.str(std::string());
        stream.clear();
        return text;
    };
    for (size_t i = first; i <= last; ++i) {
        SimWorld* step = steps_[i];
        uint8_t firstFlag = 1;
        ForEachStepRecord(*step, [&](RstPort& port, Pdu* record, bool received) {
            CDisplayLine& line = AppendUnwritten(CDisplayLine::Bpdu, step, firstFlag);
            line.port = &port;
            line.record = record;
            line.received = received ? 1 : 0;
        });
        AppendUnwritten(CDisplayLine::RoleState, step, firstFlag);
        if (callback != nullptr) {
            callback(user, step->Clock(), stream);
            AppendLines(take(), CDisplayLine::Caller, step, firstFlag);
        }
        if (firstFlag == 0 || step->stepCounter == 1) {
            CDisplayLine separator;
            separator.kind = CDisplayLine::Separator;
            separator.firstOfStep = firstFlag;
            separator.step = step->stepCounter;
            separator.clock = step->Clock();
            separator.text = " ";
            lines_.Add(std::move(separator));
        }
    }
    if (withText) WriteLineTexts(0, lines_.GetSize());
}
