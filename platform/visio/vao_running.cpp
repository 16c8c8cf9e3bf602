// The running host: the in-process application from load, else the registry.
#include "platform/visio/vao_running.h"

#include "platform/visio/registry_client.h"

namespace {

// The application the host passed at load, one per library (the SDK is linked
// into each add-on library with hidden symbols). Plain pointers, so that they
// stay usable while the library's static objects are destroyed at unload.
IVApplication* inProcessApp = nullptr;
// Set once a host has loaded this library. From then on the library lives inside
// the host, and asking the registry would wait on the host's own busy main thread.
bool loadedByHost = false;

}  // namespace

void VaoSetInProcessApplication(IVApplication* app) {
    if (app) app->AddRef();
    IVApplication* old = inProcessApp;
    inProcessApp = app;
    if (old) old->Release();
    if (app) loadedByHost = true;
}

HRESULT VaoGetObject(CVisioApplication& out) {
    if (inProcessApp) {
        out = CVisioApplication(inProcessApp);
        return S_OK;
    }
    out.Clear();
    if (loadedByHost) return MK_E_UNAVAILABLE;  // before load or after unload
    IVApplication* remote = nullptr;
    HRESULT hr = RegistryAttach("", &remote);
    out.Attach(remote);
    return hr;
}

HRESULT VaoCreateObject(CVisioApplication& out) {
    out.Clear();
    return REGDB_E_CLASSNOTREG;
}
