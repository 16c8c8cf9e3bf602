// Record mode: the user's edits of the drawing become change-list lines timed at the step on
// display, so that later calculations replay them.
//
// Two edits are recorded: moving one end of a LAN segment between connection points of hubs,
// hublets and end stations or free positions, and switching a bridge's power. A segment end
// is compared in two snapshots taken before and after a connection change. An edit that
// cannot be recorded is put back in the drawing, so that the drawing and the change list keep
// telling the same story:
// - an end glued to or pulled off a bridge body (a port connection): refused with a message;
// - a free end whose position is a formula rather than a plain constant ("2.5 in"): refused
//   with a message, since a stored row may only ever bring plain constants into a drawing;
// - an end whose snapshot is incomplete (a host read failed, so some field is empty): refused
//   silently, since a row with an empty field does not read back field for field;
// - a power toggle whose bridge body's unique id cannot be read (its row could not name the
//   bridge): refused with a message, the power left as it is;
// - any edit while the stored rows are at their limit (kStoredRowLimit): refused with a
//   message, since its row could not be stored, nor read back if it were.
#pragma once

#include <cstdint>

#include "drawing/page_context.h"

// The refusal texts. The first is kept byte for byte as users know it.
inline constexpr const char kPortConnectionNotRecordedText[] =
    "Adding or removing a connection to PORT cannot be recorded";
inline constexpr const char kPowerNotRecordedText[] =
    "The power change cannot be recorded: the bridge's body has no unique id that can be read";
inline constexpr const char kFormulaEndNotRecordedText[] =
    "A free segment end whose position is a formula cannot be recorded, only a plain position "
    "such as 2.5 in";
inline constexpr const char kListFullNotRecordedText[] =
    "The change cannot be recorded: the Change List already holds 32768 rows, as many as it "
    "can";

// What became of one end's change, and what the caller does with its before record next.
enum class RecordOutcome {
    Unchanged,     // the end did not move: nothing recorded
    Recorded,      // one line added to the change list (not yet stored)
    Refused,       // not recorded and put back where it was: keep the before record
    RevertFailed,  // not recorded and could not be put back: the scenario no longer fits
};

// Where both ends of `segment` are now, in the first-at states of the two records (with the
// segment's identity and end cells). Both start unset; an empty segment, or a failure to fetch
// its connections, leaves them unset; a failure on one connection ends the snapshot there.
void SnapshotSegmentEnds(const CVisioShape& segment, CSegTermMov& begin, CSegTermMov& end);

// Compares one end's two snapshots (their first-at states) and adds a segment-end line timed at
// the step on display when the end moved and the move can be recorded; otherwise puts the end
// back to `before`, showing a refusal in a message box captioned `caption` where one applies.
// The caller stores each added line before the next end is compared, so that the room left
// in the stored rows is known.
RecordOutcome RecordSegmentEndChange(PageContext& page, const CSegTermMov& before,
                                     const CSegTermMov& after, const CString& caption);

// Adds a power line for the bridge group, timed at the step on display. False (nothing added, the
// caller leaves the bridge's power as it is, and a message box captioned `caption` says why)
// without a step on display, when the bridge body's identifier cannot be read, or when the
// stored rows are at their limit.
bool RecordPowerChange(PageContext& page, const CVisioShape& group, std::int32_t before,
                       std::int32_t after, const CString& caption);
