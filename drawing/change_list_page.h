// The page's change list in the drawing: rows of the ChangeList shape's User-defined cells
// section (one per line that is not auto-generated) and the Change List text. Without a
// ChangeList shape every read gives nothing and every write is ignored.
#pragma once

#include <cstdint>

#include "drawing/page_context.h"

// The host numbers a section's rows in 16 bits: rows 0 to 32,767 are all that a row number
// reaches, so the stored rows are kept to that many.
inline constexpr std::int32_t kStoredRowLimit = 32768;

// The message that names the stored rows no line was read from, before their numbers.
inline constexpr const char kUnreadRowsText[] =
    "These Change List rows could not be read and are kept in the drawing as they are:";
// A drawing made elsewhere may hold more rows than a row number reaches.
inline constexpr const char kRowsPastReachText[] =
    "The Change List holds more than 32768 rows, and those after the 32768th cannot be read: "
    "they are kept in the drawing as they are, and the list is not stored while they are there";
// A store that would write more rows than a row number reaches.
inline constexpr const char kListNotStoredText[] =
    "The Change List cannot be stored: it would hold more than 32768 rows. The rows in the "
    "drawing are kept as they are";

// Stores the list when it is dirty (one row per line that is not auto-generated), then shows it.
// The stored rows that give no line (an unknown type, a refused form, a character the ANSI code
// page cannot hold) are kept, unchanged to the last character, before the list's rows. Rows
// that would pass kStoredRowLimit, or a section already past it, are not stored: every row is
// kept as it is, the list stays dirty, and a message says why.
void SaveChangeList(PageContext& page);
// Removes every line of the list and stores what is left, then shows the list: the rows no
// line was read from stay in the drawing, and the next build names them again.
void DeleteAllLines(PageContext& page);
// True while the stored rows leave room for one more below kStoredRowLimit.
bool ChangeListHasRoom(const PageContext& page);
// Replaces the list by the lines read from the stored rows. Every row of the section up to
// kStoredRowLimit is read; empty, unknown and refused rows are skipped.
void LoadChangeList(PageContext& page);
// The same into another list.
void LoadStoredLines(const PageContext& page, CLinePtrArray& list);
// kUnreadRowsText and the 1-based numbers of the stored rows that hold something but give no
// line, and kRowsPastReachText on a line of its own when the section holds rows past
// kStoredRowLimit; the empty text when every row gives a line.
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
