#include "engine/sim_scenario.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

#include "engine/class_pool.h"
#include "engine/rst_bridge.h"
#include "engine/rst_port.h"
#include "engine/ring.h"
#include "engine/rst_print.h"
#include "engine/sim_lan.h"
#include "engine/sim_world.h"

namespace {

ClassPool& ScenarioPool() {
    static ClassPool pool("SimScenario", sizeof(SimScenario));
    return pool;
}

// First world of the (clock-ordered) index whose clock is at or after time.
size_t FirstAtOrAfter(const std::vector<SimWorld*>& worlds, int32_t time) {
    auto it = std::lower_bound(worlds.begin(), worlds.end(), time,
                               [](const SimWorld* w, int32_t t) { return w->Clock() < t; });
    return static_cast<size_t>(it - worlds.begin());
}

// First world of the index whose clock is later than time.
size_t FirstAfter(const std::vector<SimWorld*>& worlds, int32_t time) {
    auto it = std::upper_bound(worlds.begin(), worlds.end(), time,
                               [](int32_t t, const SimWorld* w) { return t < w->Clock(); });
    return static_cast<size_t>(it - worlds.begin());
}

int32_t PortsOf(const RstBridge& bridge) {
    int32_t n = 0;
    for (RstPort* port : bridge.Ports()) {
        (void)port;
        ++n;
    }
    return n;
}

void Newline(std::ostream& os) {
    os << '\n';
    os.flush();
}

// Points the scenario's output to another stream for a while and back again, also when
// a caller's line writer throws.
class OutputSwitch {
  public:
    OutputSwitch(SimScenario& scenario, std::ostream* stream)
        : scenario_(scenario), saved_(scenario.GetOutput()) {
        scenario_.SetOutput(stream);
    }
    ~OutputSwitch() { scenario_.SetOutput(saved_); }
    OutputSwitch(const OutputSwitch&) = delete;
    OutputSwitch& operator=(const OutputSwitch&) = delete;

  private:
    SimScenario& scenario_;
    std::ostream* saved_;
};

}  // namespace

void* SimScenario::operator new(size_t size) { return ScenarioPool().Alloc(size); }

void SimScenario::operator delete(void* block) { ScenarioPool().Free(block); }

SimScenario::SimScenario(std::ostream* output, const char* title) : output_(output) {
    SetTitle(title);
    lines_.SetGrowStep(5000);
    lines_.RemoveAll();
    segHead_ = new SimSeg();
    segHead_->next = segHead_;
    segHead_->owner = this;
    live_ = new SimWorld(this);
    live_->trace = output_;
}

void SimScenario::SetOutput(std::ostream* output) {
    output_ = output;
    live_->trace = output;
}

SimScenario::~SimScenario() {
    for (SimWorld* checkpoint : checkpoints_) delete checkpoint;
    delete built_;
    DeleteRing(segHead_);
    for (SimWorld* step : steps_) delete step;
    delete live_;
    lines_.FreeAll();
}

void SimScenario::SetTitle(const char* title) {
    title_ = title != nullptr ? title : "";
    if (title_.size() > kMaxTitle) title_.resize(kMaxTitle);
}

// --- rings ---

void SimScenario::Unlink(SimWorld* w) {
    w->prev->next = w->next;
    w->next->prev = w->prev;
    w->next = w->prev = w;
}

void SimScenario::LinkBefore(SimWorld* w, SimWorld* before) {
    w->next = before;
    w->prev = before->prev;
    before->prev->next = w;
    before->prev = w;
}

void SimScenario::AdoptBuiltWorld() {
    if (built_ != nullptr) return;  // done once per scenario
    SimWorld* copy = live_->Clone();
    copy->owner = this;
    LinkBefore(copy, live_);  // the copy heads the step ring from now on
    Unlink(live_);
    built_ = live_;
    built_->trace = nullptr;
    live_ = copy;
    live_->trace = output_;
}

SimWorld* SimScenario::TakeSnapshot() {
    live_->stepCounter += 1;
    SimWorld* step = new SimWorld(*live_, this);
    live_->activity = 0;
    live_->roleChanged = 0;
    LinkBefore(step, live_);
    steps_.push_back(step);
    return step;
}

void SimScenario::AddCheckpoint() {
    if (built_ == nullptr) return;  // no checkpoint ring before the world as built exists
    SimWorld* copy = live_->Clone();
    copy->owner = this;
    LinkBefore(copy, built_);
    checkpoints_.push_back(copy);
}

void SimScenario::ReplaceLiveWorld(SimWorld* checkpoint) {
    if (checkpoint == nullptr) return;
    SimWorld* copy = checkpoint->Clone();
    copy->owner = this;
    LinkBefore(copy, live_);  // between the newest step and the live world
    SimWorld* old = live_;
    Unlink(old);
    live_ = copy;
    live_->trace = output_;
    if (display_ == old) display_ = copy;
    if (shown_ == old) shown_ = copy;
    delete old;
}

void SimScenario::TruncateAfter(int32_t time) {
    // The first step and the first checkpoint always stay: without them the scenario would
    // have nothing to show and nothing to restart from.
    const size_t firstGone = std::max<size_t>(FirstAfter(steps_, time), 1);
    if (firstGone >= steps_.size()) return;
    SimWorld* newest = steps_[firstGone - 1];
    for (size_t i = firstGone; i < steps_.size(); ++i) {
        if (shown_ == steps_[i]) shown_ = steps_.front();
        delete steps_[i];  // its links are repaired below
    }
    steps_.resize(firstGone);
    newest->next = live_;
    live_->prev = newest;
    display_ = newest;

    const size_t firstCheckpointGone = std::max<size_t>(FirstAfter(checkpoints_, time), 1);
    if (firstCheckpointGone >= checkpoints_.size()) return;
    for (size_t i = firstCheckpointGone; i < checkpoints_.size(); ++i) delete checkpoints_[i];
    checkpoints_.resize(firstCheckpointGone);
    SimWorld* last = checkpoints_.back();
    last->next = built_;
    built_->prev = last;
}

// --- look-ups ---

SimWorld* SimScenario::GetStep(int32_t n) const {
    if (n < 1 || n > GetSnapshotCount()) return nullptr;
    return steps_[static_cast<size_t>(n - 1)];
}

SimWorld* SimScenario::GetCheckpoint(int32_t n) const {
    if (n < 1 || n > GetCheckpointCount()) return nullptr;
    return checkpoints_[static_cast<size_t>(n - 1)];
}

int32_t SimScenario::GetStepIndex(const SimWorld* step) const {
    if (step == nullptr) return 0;
    for (size_t k = FirstAtOrAfter(steps_, step->Clock());
         k < steps_.size() && steps_[k]->Clock() == step->Clock(); ++k)
        if (steps_[k] == step) return static_cast<int32_t>(k + 1);
    return 0;
}

void SimScenario::SelectStep(int32_t& n) {
    if (steps_.empty()) {
        n = 0;
        display_ = nullptr;
        return;
    }
    n = std::clamp(n, 1, GetSnapshotCount());
    display_ = steps_[static_cast<size_t>(n - 1)];
}

SimWorld* SimScenario::FindNearestSnapshot(int32_t time) const {
    if (steps_.empty()) return nullptr;
    const size_t k = FirstAtOrAfter(steps_, time);
    if (k == steps_.size()) return steps_.back();
    SimWorld* q = steps_[k];
    if (q->Clock() == time || k == 0) return q;
    SimWorld* p = steps_[k - 1];
    return time <= p->Clock() + (q->Clock() - p->Clock()) / 2 ? p : q;
}

SimWorld* SimScenario::FindSnapshotAt(int32_t time) const {
    if (steps_.empty()) return nullptr;
    const size_t k = FirstAtOrAfter(steps_, time);
    if (k < steps_.size() && steps_[k]->Clock() == time) return steps_[k];
    return k == 0 ? steps_.front() : steps_[k - 1];
}

SimWorld* SimScenario::FindCheckpointAt(int32_t time) const {
    // A time before the first checkpoint restarts from the first checkpoint, not from the
    // world as built, whose link states and step counter are those before the first step.
    if (checkpoints_.empty()) return built_;
    const size_t k = FirstAtOrAfter(checkpoints_, time);
    if (k < checkpoints_.size() && checkpoints_[k]->Clock() == time) return checkpoints_[k];
    return k == 0 ? checkpoints_.front() : checkpoints_[k - 1];
}

SimWorld* SimScenario::FindLastRoleChange() const {
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it)
        if ((*it)->roleChanged) return *it;
    return GetFirstStep();
}

// --- segment records ---

void SimScenario::AddSimSeg(SimSeg* seg) {
    if (seg == nullptr) return;
    seg->next = segHead_->next;
    segHead_->next = seg;
}

SimSeg* SimScenario::FindSimSeg(const std::string& name) const {
    for (SimSeg* seg : RingRange<SimSeg>(segHead_))
        if (seg->name == name) return seg;
    return nullptr;
}

// --- text ---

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
    int32_t n = 1;
    for (RstBridge* bridge : step->Bridges())
        for (RstPort* port : bridge->Ports()) n += port->rxRecord.Count() + port->txRecord.Count();
    return n;
}

void SimScenario::WriteBpduLines(SimWorld* step) {
    if (output_ == nullptr) return;
    for (RstBridge* bridge : step->Bridges())
        for (RstPort* port : bridge->Ports())
            for (Pdu* record : port->rxRecord) PrintBpduListingLine(*output_, *port, *record, true);
    for (RstBridge* bridge : step->Bridges())
        for (RstPort* port : bridge->Ports())
            for (Pdu* record : port->txRecord)
                PrintBpduListingLine(*output_, *port, *record, false);
}

void SimScenario::WriteRoleStateLine(SimWorld* step) {
    if (output_ == nullptr) return;
    std::ostream& os = *output_;
    os << "  ";
    for (RstBridge* bridge : step->Bridges()) {
        if (PortsOf(*bridge) == 0) continue;
        for (RstPort* port : bridge->Ports())
            os << GetRoleChar(*port) << GetStateChar(*port) << ' ';
        os << "  ";
    }
    os << '\n';
}

void SimScenario::WriteTableHeader() {
    if (output_ == nullptr) return;
    std::ostream& os = *output_;
    os << "     Bridge Id   ";
    for (RstBridge* bridge : live_->Bridges()) {
        const int32_t n = PortsOf(*bridge);
        if (n == 0) continue;
        const int32_t w = 3 * n - 3;
        const int32_t left = w / 2;
        RstBridgeUnique address;
        address.SetFromNumber(bridge->number);
        os << std::string(static_cast<size_t>(left), ' ') << address
           << std::string(static_cast<size_t>(w - left), ' ') << "  ";
    }
    Newline(os);
    os << "       Port Id  ";
    for (RstBridge* bridge : live_->Bridges()) {
        if (PortsOf(*bridge) == 0) continue;
        for (RstPort* port : bridge->Ports()) {
            const std::ios_base::fmtflags flags = os.flags();
            os << ' ' << std::hex << std::nouppercase << std::setfill(' ') << std::setw(2)
               << static_cast<unsigned>(port->number);
            os.flags(flags);
        }
        os << "  ";
    }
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

void SimScenario::BuildDisplayLines(int32_t n, LineCallback callback, void* user) {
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

    std::ostringstream stream;
    OutputSwitch toStream(*this, &stream);
    auto take = [&stream]() {
        std::string text = stream.str();
        stream.str(std::string());
        stream.clear();
        return text;
    };
    for (size_t i = first; i <= last; ++i) {
        SimWorld* step = steps_[i];
        uint8_t firstFlag = 1;
        WriteBpduLines(step);
        AppendLines(take(), CDisplayLine::Bpdu, step, firstFlag);
        WriteRoleStateLine(step);
        AppendLines(take(), CDisplayLine::RoleState, step, firstFlag);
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
}
