// The running host: the in-process application from load, else the registry.
#include "platform/visio/vao_running.h"

#include "platform/visio/registry_client.h"

namespace {

// The application the host passed at load; one per library (the SDK is linked
// into each add-on library with hidden symbols).
CVisioApplication& InProcessApplication() {
  static CVisioApplication app;
  return app;
}

// Set once a host has loaded this library. From then on the library lives inside
// the host, and asking the registry would wait on the host's own busy main thread.
bool& LoadedByHost() {
  static bool loaded = false;
  return loaded;
}

}  // namespace

void VaoSetInProcessApplication(IVApplication* app) {
  InProcessApplication() = CVisioApplication(app);
  if (app) LoadedByHost() = true;
}

HRESULT VaoGetObject(CVisioApplication& out) {
  const CVisioApplication& local = InProcessApplication();
  if (local.IsSet()) {
    out = local;
    return S_OK;
  }
  out.Clear();
  if (LoadedByHost()) return MK_E_UNAVAILABLE;  // before load or after unload
  IVApplication* remote = nullptr;
  HRESULT hr = RegistryAttach("", &remote);
  out.Attach(remote);
  return hr;
}

HRESULT VaoCreateObject(CVisioApplication& out) {
  out.Clear();
  return REGDB_E_CLASSNOTREG;
}
