// A picture of a page as SVG: 2-D shapes as boxes at their pins and sizes,
// 1-D shapes as lines with their pattern, colour, weight and arrow heads,
// connection points as small crosses, texts inside.
#pragma once

#include <string>

#include "host/model.h"

namespace vhost {

std::string RenderPageSvg(const Page& p);

}  // namespace vhost
