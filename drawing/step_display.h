// Showing a step on the drawing: the step counter and TIME box, the change-list state of the
// drawing at the step's time (segment ends and bridge power), every bridge's identifier and
// root texts and body weight, every port's number and the arrows and looks of its segment,
// the looks of the segments no port draws, the Activity List and the Port Probe.
//
// Bridge, port and segment values are written only when they differ from the value last
// written there (the display caches of the world as built and of the segment records); the
// step counter, the TIME box, the Activity List and the probe are written every time.
//
// Names: a step is what the scenario calls a snapshot (TakeSnapshot, GetSnapshotCount); the
// shown step is the step at the display position. The shown position is another thing: the
// step whose change-list state the drawing holds, which Redisplay brings to the display position.
#pragma once

#include <cstdint>

#include "drawing/page_context.h"

class CLine;

// Shows the step at the display position; the shown position becomes the display position.
void Redisplay(PageContext& page);

// Puts the drawing from the shown position's change-list state into the display position's:
// the lines between the two steps' times, forward or back (last first). Going back, a power
// line's bridge takes the power the calculation had at the display position (its power in that
// step, or after a line of its own at the step's time), and a segment-end line's end the place
// a forward pass from the build gives it there (after its last line at or before the step's
// time, else before its first line), rather than the line's before state, which need not
// agree. True when a segment end moved, or when no line lay between the two; false when only
// power changed. Moves neither position.
bool ApplyChangesToTarget(PageContext& page);

// One line on the drawing, forward (its after state) or back (its before state); true for
// a segment-end move, false for a power change.
bool ApplyChangeLine(PageContext& page, bool forward, const CLine& line);

// Every line's before state on the drawing, last line first; with a scenario, the shown
// and display positions go to its first step.
void RevertAllChanges(PageContext& page);

// The bridge and port pass and the LAN pass of a redisplay.
void ShowBridges(PageContext& page);
void ShowLans(PageContext& page);

// Every segment's text for the page's segment-number toggle (its number, or empty). With a
// scenario, the caller also forgets the segment texts the display last wrote
// (ForgetSegmentTexts), since these writes went around the display caches.
void ToggleSegmentNumbers(PageContext& page);

// Makes every segment text cache of the scenario invalid: the ports' (in the world as built)
// and the segment records' (segments at no bridge), so that the next display rewrites every
// segment's text. Nothing without a scenario.
void ForgetSegmentTexts(PageContext& page);
