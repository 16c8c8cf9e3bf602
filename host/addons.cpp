/*
 * Loads add-on libraries with dlopen and talks to each through its one entry point, to which load,
 * enumerate, run, about, help and unload go as messages. Load keeps a library only after it has
 * accepted LOAD and listed at least one add-on; Run, About and Help then find an add-on by name
 * and pass its index within the library. Every message goes through Send, which makes the library
 * the current add-on for the call and then delivers the events raised in it. The library's tag
 * ties its advises to it, so that they can be dropped before its code is unmapped.
 */
#include "host/addons.h"

#include <dlfcn.h>

#include <cctype>
#include <cstring>

#include "platform/win/win_msgbox.h"

namespace vhost {

namespace {

bool SameName(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    // The lengths are equal here, so a mere prefix cannot match. The casts matter: tolower is
    // undefined for a negative char, which a byte of UTF-8 text can be.
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// The minor part counts as a whole number, not as a decimal fraction: "4.5" gives 4 * 100 + 5 =
// 405. The limits in the loops keep long digit strings from overflowing.
int32_t HostVersionNumber(const std::string& version) {
    int32_t major = 0, minor = 0;
    size_t i = 0;
    while (i < version.size() && std::isdigit(static_cast<unsigned char>(version[i])) &&
           major < 10000)
        major = major * 10 + (version[i++] - '0');
    if (i < version.size() && version[i] == '.') ++i;
    while (i < version.size() && std::isdigit(static_cast<unsigned char>(version[i])) &&
           minor < 100)
        minor = minor * 10 + (version[i++] - '0');
    return major * 100 + minor;
}

AddonLoader::AddonLoader(Host& host, Log log) : host_(host), log_(std::move(log)) {}

AddonLoader::~AddonLoader() { UnloadAll(); }

int32_t AddonLoader::Send(Library& lib, uint16_t msg, void* param) {
    // Saved and put back, not reset, because calls nest: a library run from another's event
    // handler must leave the outer tag as it was.
    const int32_t saved = host_.currentAddon;
    const uint64_t mark = host_.app.events.NextSeq();
    host_.currentAddon = lib.tag;  // advises made now belong to this library
    const int32_t rc = lib.entry(VAO_ABI_VERSION, msg, param);
    host_.currentAddon = saved;
    // Only what this call raised: a run nested in an event handler must not
    // deliver the user's events still waiting behind that handler.
    host_.Deliver(mark);
    return rc;
}

bool AddonLoader::Load(const std::string& path, std::string* error) {
    auto lib = std::make_unique<Library>();
    lib->path = path;
    lib->handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib->handle) {
        const char* why = dlerror();
        *error = path + ": cannot load (" + (why ? why : "unknown reason") + ")";
        return false;
    }
    lib->entry = reinterpret_cast<VisioLibMainFn>(dlsym(lib->handle, "VisioLibMain"));
    if (!lib->entry) {
        *error = path + ": no VisioLibMain";
        dlclose(lib->handle);
        return false;
    }
    // Set before the first Send, which stamps it on the advises made during LOAD. Tags only count
    // up, so a failed load uses one up too.
    lib->tag = nextTag_++;
    VaoLoadParam load{host_.AppObject(), HostVersionNumber(host_.app.version)};
    int32_t rc = Send(*lib, VAO_MSG_LOAD, &load);
    if (rc != VAO_RC_SUCCESS) {
        *error = path + ": the add-on refused to load (" + std::to_string(rc) + ")";
        // A library that refuses still goes through the full unload, since it may have made
        // advises while handling LOAD.
        UnloadLibrary(*lib);
        return false;
    }
    VaoAddonInfo infos[32];
    std::memset(infos, 0, sizeof infos);
    int32_t count = 0;
    VaoEnumParam en{infos, 32, &count};
    rc = Send(*lib, VAO_MSG_ENUM, &en);
    if (rc != VAO_RC_SUCCESS || count <= 0) {
        *error = path + ": the library lists no add-on";
        UnloadLibrary(*lib);
        return false;
    }
    for (int32_t i = 0; i < count && i < 32; ++i) {
        infos[i].name[VAO_NAME_MAX - 1] = '\0';
        // The order is kept because the place in this list is the index that Call sends.
        lib->addons.push_back(infos[i]);
        log_(std::string("loaded add-on ") + infos[i].name + " (type " +
             std::to_string(infos[i].type) + ")");
    }
    libs_.push_back(std::move(lib));
    return true;
}

void AddonLoader::UnloadLibrary(Library& lib) {
    VaoUnloadParam param{0};
    Send(lib, VAO_MSG_UNLOAD, &param);
    // Sinks live in the library: release them before its code goes away.
    host_.DropAdvisesOf(lib.tag);
    dlclose(lib.handle);
    lib.handle = nullptr;
}

bool AddonLoader::Unload(const std::string& nameOrPath) {
    for (size_t i = 0; i < libs_.size(); ++i) {
        bool match = libs_[i]->path == nameOrPath;
        for (const auto& a : libs_[i]->addons) match = match || SameName(nameOrPath, a.name);
        if (!match) continue;
        UnloadLibrary(*libs_[i]);
        libs_.erase(libs_.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

void AddonLoader::UnloadAll() {
    while (!libs_.empty()) {
        UnloadLibrary(*libs_.back());
        libs_.pop_back();
    }
}

bool AddonLoader::Find(const std::string& name, Library** lib, int32_t* index) {
    for (auto& l : libs_)
        for (size_t i = 0; i < l->addons.size(); ++i)
            if (SameName(name, l->addons[i].name)) {
                *lib = l.get();
                *index = static_cast<int32_t>(i);
                return true;
            }
    return false;
}

bool AddonLoader::Call(const std::string& name, uint16_t msg, const std::string& args) {
    Library* lib = nullptr;
    int32_t index = 0;
    if (!Find(name, &lib, &index)) {
        log_("no add-on named \"" + name + "\"");
        return false;
    }
    // Held in a local so that the pointer in run stays valid until Send returns.
    const std::string ansi = VBstr::FromUtf8(args).ToAnsi();
    VaoRunParam run{index, ansi.c_str(), reinterpret_cast<std::uintptr_t>(GetActiveWindow())};
    // The add-on's return code is dropped: true means that the add-on was found.
    Send(*lib, msg, &run);
    return true;
}

bool AddonLoader::Run(const std::string& name, const std::string& args) {
    return Call(name, VAO_MSG_RUN, args);
}
bool AddonLoader::About(const std::string& name) { return Call(name, VAO_MSG_ABOUT, ""); }
bool AddonLoader::Help(const std::string& name) { return Call(name, VAO_MSG_HELP, ""); }

std::vector<std::string> AddonLoader::Names() const {
    std::vector<std::string> names;
    for (const auto& l : libs_)
        for (const auto& a : l->addons) names.push_back(a.name);
    return names;
}

}  // namespace vhost
