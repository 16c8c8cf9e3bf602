// A bridge's power states, shared by the engine's bridges and the drawing's power lines.
#pragma once

#include <cstdint>

// Only pow_ON counts as powered.
enum RstPower : int32_t {
    pow_notused = 0,
    pow_ON = 1,
    pow_Starting = 2,
    pow_OFF = 3,
};
