// One subscription (advise) per host event, brought in line with a set of flags on request.
#include "addon/event_subscriptions.h"

#include "addon/addon_object.h"
#include "addon/host_services.h"
#include "platform/visio/vao_sink.h"
#include "platform/visio/vis_const.h"

const std::array<std::int16_t, kEventFlagCount> kEventCodes = {
    VIS_EVT_DOC_CLOSING,      VIS_EVT_PAGE_DELETING,    VIS_EVT_MARKER,
    VIS_EVT_WIN_PAGE_TURNED,  VIS_EVT_SELECTION_CHANGED, VIS_EVT_CONNECTS_ADDED,
    VIS_EVT_CONNECTS_DELETED, VIS_EVT_SHAPE_ADDED,       VIS_EVT_SHAPE_DELETING};

namespace {

// The event object of each subscription; empty when there is none. They live as long as the
// library: Unload leaves the subscriptions, and the holders release (not delete) their objects
// when the library goes.
std::array<CVisioEvent, kEventFlagCount> eventHolders;

// The order in which the flags are visited.
constexpr std::array<EventFlag, kEventFlagCount> kVisitOrder = {
    FlagPageDeleting,     FlagDocClosing,    FlagMarker,
    FlagWinPageTurned,    FlagSelectionChanged, FlagConnectsAdded,
    FlagConnectsDeleted,  FlagShapeAdded,    FlagShapeDeleting};

void Advise(const CVisioEventList& list, VEventHandler* handler, EventFlag flag) {
    IUnknown* sink = nullptr;
    if (FAILED(CVisioAddonSink::Create(handler, &sink))) return;
    CVisioEvent event;
    list.AddAdvise(kEventCodes[flag], VVariant::MakeUnknown(sink), VBstr(u""), VBstr(u""), event);
    sink->Release();  // the event object keeps its own reference
    if (event.IsSet()) eventHolders[flag] = event;
}

}  // namespace

void CMoxAddon::SetEventSubscriptions(const EventFlags& flags) {
    CVisioApplication application;
    CVisioEventList list;
    if (FAILED(GetVisioApplication(application)) || FAILED(application.getEventList(list)) ||
        !list.IsSet()) {
        return;
    }
    for (EventFlag flag : kVisitOrder) {
        CVisioEvent& holder = eventHolders[flag];
        if (flags.set[flag] && !holder.IsSet()) {
            Advise(list, this, flag);
        } else if (!flags.set[flag] && holder.IsSet()) {
            holder.Delete();  // ends the advise, whatever the result
            holder.Clear();
        }
    }
}

void CMoxAddon::SubscribeDefaultEvents() { SetEventSubscriptions(kEventsDefault); }

void ReleaseEventHolders() {
    for (CVisioEvent& holder : eventHolders) holder.Clear();
}
