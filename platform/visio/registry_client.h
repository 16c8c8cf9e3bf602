// The running-host registry, client side: attaches to the host registered in
// the per-user registry directory and gives an application proxy.
//
// The proxies offer what the assistant needs: Application.ActivePage,
// Page.Shapes, Shapes.Count and Shapes.Item (by index), Shape.Name, Shape.Cells
// and Cell.Trigger. Every other method answers E_NOTIMPL. Each call waits for the
// host's reply up to $VHOST_RPC_TIMEOUT_MS (default 30000) and then fails with
// RPC_E_TIMEOUT; a host that went away gives RPC_E_DISCONNECTED.
#pragma once

#include <string>

#include "platform/visio/vis_iface.h"

// Attaches to the host registered in `dir` (empty: RegistryDirPath()). No host
// running (no directory, no socket, nobody listening, an unfit directory, none
// named because the environment says there is no registry) fails at
// once with MK_E_UNAVAILABLE; *why (when given) tells the reason.
HRESULT RegistryAttach(const std::string& dir, IVApplication** out, std::string* why = nullptr);
