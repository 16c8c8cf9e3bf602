// The owning list of a document's page objects.
#include "addon/page_list.h"

// Finds page objects by comparing interface pointers, so equal page names never match, and deletes
// them when the list is emptied.
CMoxPage* CMoxPageList::FindPage(const CVisioPage& visioPage) const {
    return FindPageBySubject(visioPage.GetUnknown());
}

CMoxPage* CMoxPageList::FindPageBySubject(const IUnknown* subject) const {
    for (POSITION pos = GetHeadPosition(); pos;) {
        CMoxPage* page = GetNext(pos);
        if (page->page.GetUnknown() == subject) return page;
    }
    return nullptr;
}

void CMoxPageList::Remove(const CMoxPage* page) {
    // An absent page gives a null position and leaves the list unchanged.
    if (POSITION pos = Find(const_cast<CMoxPage*>(page))) RemoveAt(pos);
}

// Each entry leaves the list before its destructor runs.
void CMoxPageList::DeleteAll() {
    while (!IsEmpty()) delete RemoveHead();
}
