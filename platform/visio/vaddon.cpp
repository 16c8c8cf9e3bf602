// The add-on framework and the library's exported entry.
//
// VisioLibMain lives in this file on purpose: an add-on links the SDK as a static
// library, and the linker takes this object file in because every add-on's
// constructor calls VAddon::VAddon, so the entry always reaches the add-on library.
#include "platform/visio/vaddon.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include "platform/visio/vao_running.h"

// Keeps a list of the add-ons constructed in this library and routes the host's messages to them.
// The constructor adds an add-on to Registry and the destructor removes it. VisioLibMain checks
// the version, then Dispatch casts param according to the message and calls either every listed
// add-on (load, unload, broadcast) or the one at a given index. That index is the position in the
// order Enumerate reports, so destroying an add-on shifts the indexes of those after it.
VAddon::VAddon(std::int32_t type, std::int32_t enableFlags, std::int32_t invokeOnMask,
               std::int32_t secondMask, const char* name, std::int32_t nameResourceId)
    : type_(type),
      enableFlags_(enableFlags),
      invokeOnMask_(invokeOnMask),
      secondMask_(secondMask),
      name_(name ? name : ""),
      nameResourceId_(nameResourceId) {
    Registry().push_back(this);
}

VAddon::~VAddon() {
    auto& all = Registry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

std::vector<VAddon*>& VAddon::Registry() {
    // Built on first use, so a global add-on can register whatever the order in which source files
    // are initialised. The list is complete before the first such constructor ends, so it is
    // destroyed after that add-on and the destructor can still search it.
    static std::vector<VAddon*> addons;
    return addons;
}

// These base versions ignore their arguments; the success codes from Load and Unload mean that an
// add-on keeping them does not count as a failure in LoadAll or UnloadAll.
std::int32_t VAddon::IsEnabled(const VaoRunParam*) { return VAO_RC_ENABLED_DEFAULT; }
std::int32_t VAddon::Run(const VaoRunParam*) { return VAO_RC_SUCCESS; }
std::int32_t VAddon::About(const VaoRunParam*) { return VAO_RC_SUCCESS; }
std::int32_t VAddon::Help(const VaoRunParam*) { return VAO_RC_SUCCESS; }
std::int32_t VAddon::Load(std::uint16_t, const VaoLoadParam*) { return VAO_RC_SUCCESS; }
std::int32_t VAddon::Unload(std::int32_t, const VaoUnloadParam*) { return VAO_RC_SUCCESS; }
std::int32_t VAddon::Broadcast(const VaoBroadcastParam*) { return 0; }

HINSTANCE VAddon::GetModuleState() {
    Dl_info info{};
    // Registry serves only as an address known to lie in this module; dladdr finds the binary
    // containing it, and its load address becomes the handle.
    if (dladdr(reinterpret_cast<void*>(&VAddon::Registry), &info) == 0) return nullptr;
    return static_cast<HINSTANCE>(info.dli_fbase);
}

VaoAddonInfo VAddon::GetInfo() const {
    VaoAddonInfo info{};
    // The name is cut to fit, always NUL-terminated.
    std::size_t n = std::min<std::size_t>(name_.size(), VAO_NAME_MAX - 1);
    std::memcpy(info.name, name_.data(), n);
    info.name[n] = '\0';
    info.type = type_;
    info.enableFlags = enableFlags_;
    info.invokeOnMask = invokeOnMask_;
    info.secondMask = secondMask_;
    (void)nameResourceId_;  // no localised names on this platform
    return info;
}

namespace {

std::int32_t Enumerate(const VaoEnumParam* p) {
    // A null out is accepted when max is 0, which lets the host ask for the count alone.
    if (!p || !p->count || (p->max > 0 && !p->out)) return VAO_RC_FAILURE;
    const auto& all = VAddon::Registry();
    std::int32_t n = static_cast<std::int32_t>(all.size());
    // Fills at most max entries, yet the count reported is the full number: with 5 add-ons and max
    // 2, two are written and the count is 5.
    for (std::int32_t i = 0; i < n && i < p->max; ++i) p->out[i] = all[i]->GetInfo();
    *p->count = n;
    return VAO_RC_SUCCESS;
}

std::int32_t LoadAll(std::uint16_t version, const VaoLoadParam* p) {
    if (!p || !p->app) return VAO_RC_FAILURE;
    VaoSetInProcessApplication(p->app);
    std::int32_t rc = VAO_RC_SUCCESS;
    // Walks a copy, because an add-on constructed during Load would grow Registry and could
    // invalidate the iterators of this loop.
    for (VAddon* a : std::vector<VAddon*>(VAddon::Registry())) {
        std::int32_t r = a->Load(version, p);
        // A failure does not stop the loop, so the remaining add-ons are still loaded; the last
        // failing code is the one returned.
        if (r != VAO_RC_SUCCESS) rc = r;
    }
    return rc;
}

std::int32_t UnloadAll(const VaoUnloadParam* p) {
    // Stands in for a null parameter, so the add-ons get code 0 and a valid pointer.
    VaoUnloadParam none{0};
    if (!p) p = &none;
    std::int32_t rc = VAO_RC_SUCCESS;
    for (VAddon* a : std::vector<VAddon*>(VAddon::Registry())) {
        std::int32_t r = a->Unload(p->code, p);
        if (r != VAO_RC_SUCCESS) rc = r;
    }
    VaoSetInProcessApplication(nullptr);
    return rc;
}

std::int32_t BroadcastAll(const VaoBroadcastParam* p) {
    std::int32_t rc = 0;
    for (VAddon* a : std::vector<VAddon*>(VAddon::Registry())) {
        std::int32_t r = a->Broadcast(p);
        // The last nonzero answer wins: 0, 7, 0 returns 7.
        if (r != 0) rc = r;
    }
    return rc;
}

std::int32_t ToAddon(std::uint16_t msg, const VaoRunParam* p) {
    const auto& all = VAddon::Registry();
    if (!p) return VAO_RC_FAILURE;
    // With 3 add-ons, 0 to 2 pass and 3 is refused; the test for negatives must precede the cast
    // to size_t below.
    if (p->index < 0 || p->index >= static_cast<std::int32_t>(all.size())) return VAO_RC_BAD_INDEX;
    VAddon* a = all[static_cast<std::size_t>(p->index)];
    switch (msg) {
        case VAO_MSG_ISENABLED:
            return a->IsEnabled(p);
        case VAO_MSG_RUN:
            return a->Run(p);
        case VAO_MSG_ABOUT:
            return a->About(p);
        case VAO_MSG_HELP:
            return a->Help(p);
        default:
            return VAO_RC_UNKNOWN_MSG;
    }
}

std::int32_t Dispatch(std::uint16_t version, std::uint16_t msg, void* param) {
    // The message alone decides how param is cast, so the host must pair each message with its own
    // structure.
    switch (msg) {
        case VAO_MSG_LOAD:
            return LoadAll(version, static_cast<const VaoLoadParam*>(param));
        case VAO_MSG_UNLOAD:
            return UnloadAll(static_cast<const VaoUnloadParam*>(param));
        case VAO_MSG_ENUM:
            return Enumerate(static_cast<const VaoEnumParam*>(param));
        case VAO_MSG_ISENABLED:
        case VAO_MSG_RUN:
        case VAO_MSG_ABOUT:
        case VAO_MSG_HELP:
            return ToAddon(msg, static_cast<const VaoRunParam*>(param));
        case VAO_MSG_BROADCAST:
            return BroadcastAll(static_cast<const VaoBroadcastParam*>(param));
        default:
            return VAO_RC_UNKNOWN_MSG;
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t VisioLibMain(std::uint16_t version,
                                                                            std::uint16_t msg,
                                                                            void* param) {
    // Tested before param is interpreted, so a caller with another version is turned away without
    // its structure being read.
    if (version != VAO_ABI_VERSION) return VAO_RC_BAD_VERSION;
    // Nothing may unwind into the host.
    try {
        return Dispatch(version, msg, param);
    } catch (...) {
        return VAO_RC_FAILURE;
    }
}
