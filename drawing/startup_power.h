// The start-up power lines of a seeded build: every bridge that is not off starts powering up
// and is switched on by an automatic change-list line at a random time below 2 s.
#pragma once

#include "drawing/page_context.h"

// One number of the run time's generator per bridge that is not off, in ring order, so that
// a seed and a drawing always give the same times. A line is never due before 1 ms: a line
// at time 0 would never be applied, and its bridge would stay starting for the whole run.
void AddStartupPowerChanges(PageContext& page);

// The time of a start-up line for the generator's number r (0..32767).
int32_t StartupPowerTime(int32_t r);
