// Add-on libraries: dlopen, the VisioLibMain messages (load, enumerate, run,
// about, help, unload) and the look-up of an add-on by name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/visio/vao.h"

namespace vhost {

class AddonLoader {
  public:
    using Log = std::function<void(const std::string&)>;
    AddonLoader(Host& host, Log log);
    ~AddonLoader();  // unloads every library
    AddonLoader(const AddonLoader&) = delete;
    AddonLoader& operator=(const AddonLoader&) = delete;

    // Loads a library, sends LOAD and ENUM. False with *error on failure.
    bool Load(const std::string& path, std::string* error);
    // Unloads the library holding add-on `name` (or loaded from that path).
    bool Unload(const std::string& nameOrPath);
    void UnloadAll();

    // RUN / ABOUT / HELP of the add-on `name` (case-insensitive); args UTF-8.
    // False when no loaded add-on has that name.
    bool Run(const std::string& name, const std::string& args);
    bool About(const std::string& name);
    bool Help(const std::string& name);

    std::vector<std::string> Names() const;

  private:
    struct Library {
        std::string path;
        void* handle = nullptr;
        VisioLibMainFn entry = nullptr;
        int32_t tag = 0;
        std::vector<VaoAddonInfo> addons;
    };

    bool Find(const std::string& name, Library** lib, int32_t* index);
    int32_t Send(Library& lib, uint16_t msg, void* param);
    bool Call(const std::string& name, uint16_t msg, const std::string& args);
    void UnloadLibrary(Library& lib);

    Host& host_;
    Log log_;
    std::vector<std::unique_ptr<Library>> libs_;
    int32_t nextTag_ = 1;
};

// "11.0" -> 1100.
int32_t HostVersionNumber(const std::string& version);

}  // namespace vhost
