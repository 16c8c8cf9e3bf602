// A test add-on whose connections-deleted handler runs an add-on again (it triggers the
// activation icon's cell), so the host's delivery inside a nested run can be
// checked. Logs "EVENT <code> nested=<0|1>" and "RUN <args>" lines to the file
// named by HOST_NESTED_LOG.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/visio/vao.h"
#include "platform/visio/vis_iface.h"

namespace {

// Drives a chain of calls that starts with the load message, which keeps the application pointer
// and registers one static sink for two event codes. Each delivery to the sink is logged, and a
// connections-deleted one also triggers the cell. Events the host delivers before that trigger
// returns reach the same sink with gInHandler set, so they log nested=1. The load message has to
// come first, because Advise and TriggerIcon use gApp without a null check.
IVApplication* gApp = nullptr;
// True only while TriggerIcon runs; it labels nested events and also stops a nested one from
// triggering the cell again.
bool gInHandler = false;

void Log(const std::string& line) {
    const char* path = std::getenv("HOST_NESTED_LOG");
    if (!path) return;
    // Opened and closed for each line, so every line is in the file before the next event or run
    // is logged.
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

void TriggerIcon() {
    IVPage* page = nullptr;
    IVShapes* shapes = nullptr;
    IVShape* icon = nullptr;
    IVCell* cell = nullptr;
    // The chain stops at the first failure; pointers not reached stay null and the release loop
    // skips them.
    if (SUCCEEDED(gApp->get_ActivePage(&page)) && page && SUCCEEDED(page->get_Shapes(&shapes)) &&
        SUCCEEDED(shapes->get_Item(VVariant::MakeBstr(VBstr(u"UlvoActivationIcon")), &icon)) &&
        SUCCEEDED(icon->get_Cells(VBstr(u"User.Pavlen"), &cell)))
        cell->Trigger();
    for (IUnknown* u : {static_cast<IUnknown*>(cell), static_cast<IUnknown*>(icon),
                        static_cast<IUnknown*>(shapes), static_cast<IUnknown*>(page)})
        if (u) u->Release();
}

class Sink final : public IVisEventProc {
  public:
    // The counts are constants because the sink is a static object that no Release may delete.
    std::uint32_t AddRef() override { return 2; }
    std::uint32_t Release() override { return 1; }
    HRESULT QueryInterface(VIid iid, void** out) override {
        return QuerySingleInterface<IVisEventProc>(this, VIid::EventProc, iid, out);
    }
    HRESULT VisEventProc(std::int16_t code, IUnknown*, std::int32_t, std::int32_t, IUnknown*,
                         const VVariant&, VVariant*) override {
        char buf[64];
        // Going through uint16_t keeps a negative code at four digits: -32768 prints as 0x8000,
        // not 0xffff8000.
        std::snprintf(buf, sizeof buf, "EVENT 0x%04x nested=%d",
                      static_cast<unsigned>(static_cast<std::uint16_t>(code)), gInHandler ? 1 : 0);
        Log(buf);
        if (code == VIS_EVT_CONNECTS_DELETED && !gInHandler) {
            gInHandler = true;
            TriggerIcon();
            gInHandler = false;
        }
        return S_OK;
    }
};

Sink gSink;

void Advise(std::int16_t code) {
    IVEventList* list = nullptr;
    IVEvent* event = nullptr;
    if (SUCCEEDED(gApp->get_EventList(&list)) && list)
        list->AddAdvise(code, VVariant::MakeUnknown(&gSink), VBstr(u""), VBstr(u""), &event);
    if (event) event->Release();  // the advise stays; the host drops it at unload
    if (list) list->Release();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t VisioLibMain(std::uint16_t,
                                                                            std::uint16_t msg,
                                                                            void* param) {
    switch (msg) {
        case VAO_MSG_LOAD:
            gApp = static_cast<VaoLoadParam*>(param)->app;
            gApp->AddRef();
            Advise(VIS_EVT_SELECTION_CHANGED);
            Advise(VIS_EVT_CONNECTS_DELETED);
            return VAO_RC_SUCCESS;
        case VAO_MSG_ENUM: {
            auto* e = static_cast<VaoEnumParam*>(param);
            *e->count = 1;
            // With max 0 the caller still gets the count, and out is left untouched.
            if (e->max >= 1) {
                std::memset(&e->out[0], 0, sizeof e->out[0]);
                std::strcpy(e->out[0].name, "Nested");
                e->out[0].type = 15;
            }
            return VAO_RC_SUCCESS;
        }
        case VAO_MSG_RUN: {
            const char* args = static_cast<VaoRunParam*>(param)->args;
            // A null args logs an empty argument, since appending a null pointer to a string is
            // undefined.
            Log(std::string("RUN ") + (args ? args : ""));
            return VAO_RC_SUCCESS;
        }
        case VAO_MSG_UNLOAD:
            // Balances the AddRef made at load; clearing gApp makes a repeated unload do nothing.
            if (gApp) gApp->Release();
            gApp = nullptr;
            return VAO_RC_SUCCESS;
        default:
            return VAO_RC_SUCCESS;
    }
}
