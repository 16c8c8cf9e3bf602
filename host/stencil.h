// The stencil of masters: Bridge (group with body, port boxes, bridge-ID and
// root boxes), Seg, Hub, Hublet, EndStation and every page object.
#pragma once

#include <string>
#include <vector>

#include "host/docio.h"
#include "host/geometry.h"

namespace vhost {

const Json* FindStencilMaster(const std::string& name);
std::vector<std::string> StencilMasterNames();

}  // namespace vhost
