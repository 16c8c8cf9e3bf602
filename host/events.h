// Host events waiting for delivery. The model appends an event for every
// change the real host would announce; the interface layer delivers them to
// the advised sinks when the current automation call or user step ends.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/visio/vis_const.h"

namespace vhost {

class Shape;

// A glued end: from a 1-D shape's "BeginX"/"EndX" to a connection point
// ("Connections.X<n>") or to a whole shape ("PinX").
struct Connect {
    Shape* from = nullptr;
    std::string fromCell;
    Shape* to = nullptr;
    std::string toCell;
};

const char* EventName(int16_t code);

enum class SubjectKind { Application, Document, Page, Shape, Window, Connects };

struct PendingEvent {
    uint64_t seq = 0;  // raise order
    int16_t code = 0;
    SubjectKind kind = SubjectKind::Application;
    void* subject = nullptr;        // Document*, Page*, Shape*, Window* or null
    std::vector<Connect> connects;  // for the two connection events
};

// Events carry a raise sequence number, so that an automation call can
// deliver exactly the events it raised itself, leaving older ones queued.
class EventQueue {
  public:
    void Push(PendingEvent e) {
        e.seq = nextSeq_++;
        queue_.push_back(std::move(e));
    }
    uint64_t NextSeq() const { return nextSeq_; }
    // The oldest event raised at or after `since`, removed from the queue.
    bool TakeFrom(uint64_t since, PendingEvent* out);
    bool Empty() const { return queue_.empty(); }
    void Clear() { queue_.clear(); }

  private:
    std::deque<PendingEvent> queue_;
    uint64_t nextSeq_ = 1;
};

}  // namespace vhost
