// The page's settings defaults and the backstop limit; see page_context.h.
#include "drawing/page_context.h"

#include <algorithm>

std::int32_t PageSettings::BackstopLimitMs(std::int32_t factor) const {
    constexpr std::int64_t kLongest = 0x7FFFFFFE;
    std::int64_t ms = std::int64_t{backstopSecs} * factor;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(ms, 0, kLongest));
}
