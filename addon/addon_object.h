// CMoxAddon: the one object through which the host reaches the add-on. It owns the document
// objects, knows the current simulator page, turns every command word and every subscribed host
// event into a page event for that page, and keeps the continuous-play timer thread.
//
// Everything runs on the host's thread. A command or event that arrives while another is being
// handled (the events the add-on's own drawing changes raise, anything while one of its message
// boxes is open) is dropped, never queued.
#pragma once

#include <cstdint>

#include "addon/document.h"
#include "addon/event_subscriptions.h"
#include "platform/visio/vaddon.h"
#include "platform/visio/visiwrap.h"

class COneIntervalThread;

class CMoxAddon : public VAddon, public VEventHandler {
  public:
    CMoxAddon();
    ~CMoxAddon() override;

    std::int32_t IsEnabled(const VaoRunParam* request) override;
    // Maps the argument text to a page event of the current page; always 0.
    std::int32_t Run(const VaoRunParam* request) override;
    std::int32_t About(const VaoRunParam* request) override;
    std::int32_t Help(const VaoRunParam* request) override;
    // Subscribes the default events and starts the timer thread.
    std::int32_t Load(std::uint16_t version, const VaoLoadParam* callback) override;
    // Forgets the current page, deletes every document and page, stops the thread.
    std::int32_t Unload(std::int32_t code, const VaoUnloadParam* callback) override;
    std::int32_t Broadcast(const VaoBroadcastParam* message) override;
    HINSTANCE GetModuleState() override;

    HRESULT HandleVisioEvent(IUnknown* sink, std::int16_t code, IUnknown* source,
                             std::int32_t eventId, std::int32_t sequence, IUnknown* subject,
                             const VVariant& moreInfo, VVariant* result) override;

    // Fills the holders with the host's active page and document; isSimulator tells whether
    // the active document is a simulator document (its name holds "quorin" in any case).
    HRESULT GetActiveDocPage(CVisioPage& page, CVisioDocument& document, bool& isSimulator);

    // Host-event subscriptions (event_subscriptions.cpp).
    void SetEventSubscriptions(const EventFlags& flags);
    void SubscribeDefaultEvents();

    // Posts a thread message to the timer thread; nothing without a thread.
    void PostToIntervalThread(UINT message, WPARAM wParam, LPARAM lParam) const;

  private:
    // The page event of a command word; Ev_Unused when no word matches.
    static std::int32_t CommandEvent(const CString& text);
    // Stores the event as the current page's pending event and dispatches it.
    void DispatchToCurrentPage(std::int32_t event);
    void ForgetCurrentPage();
    void OnDocClosing(IUnknown* subject);
    void OnPageDeleting(IUnknown* subject);
    // Marker and page turn: the active page becomes current when it is a simulator page.
    std::int32_t OnPageShown();
    // The page event of any other host event.
    static std::int32_t OtherEvent(std::int16_t code);

    CMoxDocList docs_;
    std::int32_t reentrancy_ = 0;
    CMoxPage* currentPage_ = nullptr;  // not owned
    COneIntervalThread* thread_ = nullptr;
};

// True when a shape of the page has an activation icon's name.
bool PageHasActivationIcon(const CVisioPage& page);
