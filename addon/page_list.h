// CMoxPageList: the owning list of a document's page objects.
#pragma once

#include "addon/page.h"
#include "platform/mfc/mfc_collections.h"

class CMoxPageList : public CTypedPtrList<CPtrList, CMoxPage*> {
  public:
    CMoxPageList() : CTypedPtrList(10) {}
    ~CMoxPageList() { DeleteAll(); }

    // The first page object whose Visio page is the same object as `page`; null otherwise.
    CMoxPage* FindPage(const CVisioPage& page) const;
    // The first page object whose Visio page interface is `subject`; null otherwise.
    CMoxPage* FindPageBySubject(const IUnknown* subject) const;
    // Takes the first entry holding `page` out of the list without deleting it.
    void Remove(const CMoxPage* page);
    // Removes every entry from the head and deletes its page object.
    void DeleteAll();
};
