// CMoxDoc: one open simulator document: its page objects and its own toolbar, whose buttons
// follow the state of the document's current page. CMoxDocList: the add-on's owning list of them.
#pragma once

#include <array>
#include <cstdint>

#include "addon/page_list.h"
#include "platform/mfc/mfc_collections.h"
#include "platform/visio/visiwrap.h"

class CMoxAddon;

// One flag per toolbar look, in this order.
enum ButtonFlag : std::int32_t {
    // 0..8: the nine play buttons enabled.
    FlagContPlayEnabled = 9,
    FlagContPlayPressed = 10,
    FlagStabTimeEnabled = 11,
    FlagStabTimeFromStart = 12,  // the from-the-start face and tooltip, else from the shown time
    FlagResetEnabled = 13,
    FlagMkTimeEnabled = 14,
    FlagExtendFwdEnabled = 15,
    FlagRecordEnabled = 16,
    FlagRecordPressed = 17,
    kButtonFlagCount
};

struct ButtonFlags {
    std::array<std::uint8_t, kButtonFlagCount> set;
};

// The toolbar in each page state.
inline constexpr ButtonFlags kButtonsNoScenario{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0}};
inline constexpr ButtonFlags kButtonsPlaying{{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 0}};
inline constexpr ButtonFlags kButtonsContPlay{{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr ButtonFlags kButtonsRecording{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}};

class CMoxDoc {
  public:
    static constexpr std::int32_t kButtonCount = 15;

    CMoxDoc(CMoxAddon* ownerAddon, const CVisioDocument& visioDocument);
    // Releases the buttons and the toolbar set (the toolbar stays in the host) and deletes every
    // page object.
    virtual ~CMoxDoc();
    CMoxDoc(const CMoxDoc&) = delete;
    CMoxDoc& operator=(const CMoxDoc&) = delete;

    // Applies a button vector, building the toolbar first when the document has none.
    void EnableButtons(const ButtonFlags& flags);

    CMoxAddon* owner = nullptr;  // not owned
    CVisioDocument document;     // its interface identity is the document's identity
    CMoxPageList pages;

  private:
    // Builds the toolbar; each step ends the build quietly when its host call fails. The set is
    // bound before the items are added, so a build that fails later is not tried again.
    void BuildToolbar();

    CVisioUIObject uiObject_;
    std::array<CVisioToolbarItem, kButtonCount> buttons_;
};

class CMoxDocList : public CTypedPtrList<CPtrList, CMoxDoc*> {
  public:
    CMoxDocList() : CTypedPtrList(10) {}
    ~CMoxDocList() { DeleteAll(); }

    // The first document object holding the same document interface; null otherwise.
    CMoxDoc* FindDoc(const CVisioDocument& document) const;
    CMoxDoc* FindDocBySubject(const IUnknown* subject) const;
    // The first page object, over every document, whose page interface is `subject`.
    CMoxPage* FindPageBySubject(const IUnknown* subject) const;
    // Takes the entry out of the list without deleting it.
    void Remove(const CMoxDoc* doc);
    // Removes every entry from the head and deletes its document object.
    void DeleteAll();
};
