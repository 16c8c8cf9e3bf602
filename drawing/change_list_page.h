// The page's change list in the drawing: rows of the ChangeList shape's User-defined cells
// section (one per line that is not auto-generated) and the Change List text. Without a
// ChangeList shape every read gives nothing and every write is ignored.
#pragma once

#include "drawing/page_context.h"

// The message that names the stored rows no line was read from, before their numbers.
inline constexpr const char kUnreadRowsText[] =
    "These Change List rows could not be read and are kept in the drawing as they are:";

// Stores the list when it is dirty (one row per line that is not auto-generated), then shows it.
// The stored rows that give no line (an unknown type, a refused form) are kept, unchanged,
// before the list's rows.
void SaveChangeList(PageContext& page);
// Replaces the list by the lines read from the stored rows. Every row of the section is read;
// empty, unknown and refused rows are skipped.
void LoadChangeList(PageContext& page);
// The same into another list.
void LoadStoredLines(const PageContext& page, CLinePtrArray& list);
// kUnreadRowsText and the 1-based numbers of the stored rows that hold something but give no
// line; the empty text when every row gives one.
CString UnreadRowsMessage(const PageContext& page);
// Binds the lines to the drawing's shapes and cells, removing (silently) every line that cannot
// be bound and every auto-generated line, then stores the list. `visio60` is the host-version
// flag that changes how a power line's bridge body is looked up. Negative only when the page's
// shapes cannot be fetched.
HRESULT RelinkChangeList(PageContext& page, bool visio60);
// Writes the Change List text (two header lines, then one line per stored line) in one write.
void ShowChangeList(PageContext& page);
// The Change List text of `list`.
CString ChangeListText(const CLinePtrArray& list);
// Reloads the list and applies the times edited in the Change List text: a line that does not
// begin with a digit removes its line; another time retimes it (a time of no whole millisecond,
// or one that does not fit 32 bits, leaves it unchanged). The list is put back in time order.
// True when a line was removed or retimed.
bool AcceptChangeListTimes(PageContext& page);
// The same into another list, leaving the page's list as it is: `list` becomes the stored lines
// with the edited times applied. True when a line was removed or retimed.
bool AcceptedChangeList(const PageContext& page, CLinePtrArray& list);
