// Reaching the running host application.
//
// Inside the host (an add-on) it is the application the host passed at load.
// From another process (the assistant) it is the host registered in the per-user
// running-host registry, reached through a socket; see registry_client.h.
#pragma once

#include "platform/visio/visiwrap.h"

// The running host, never a new one. Fails at once when no host is running, and
// in a library the host has loaded, at once outside load .. unload.
HRESULT VaoGetObject(CVisioApplication& out);
// A new host instance: not available; always REGDB_E_CLASSNOTREG.
HRESULT VaoCreateObject(CVisioApplication& out);

// Framework use: the application the host passed at load (null clears it).
void VaoSetInProcessApplication(IVApplication* app);
