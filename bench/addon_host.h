// The host with the add-on library loaded and a generated drawing open, as `vhost --addon`
// runs it: the benchmarks of the user's path drive it with the host's own commands.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "host/addons.h"
#include "host/session.h"
#include "support/drawn_network.h"

class AddonHost {
  public:
    explicit AddonHost(const drawn::Network& network) {
        host.runAddon = [this](const std::string& name, const std::string& args) {
            return addons.Run(name, args);
        };
        // QUORIN_BENCH_LIBRARY in the environment names another build of the library, so that
        // a copy of this program can measure the library before a change beside the one after.
        const char* library = std::getenv("QUORIN_BENCH_LIBRARY");
        std::string error;
        if (!addons.Load(library != nullptr ? library : QUORIN_BENCH_LIBRARY, &error))
            throw std::runtime_error(error);
        const char* dir = std::getenv("TMPDIR");
        path = std::string(dir != nullptr ? dir : "/tmp") + "/quorin-bench-addon-" +
               std::to_string(getpid()) + ".json";
        std::ofstream(path) << network.Text();
        Do("open " + path);
    }
    ~AddonHost() { std::remove(path.c_str()); }
    AddonHost(const AddonHost&) = delete;
    AddonHost& operator=(const AddonHost&) = delete;

    void Do(const std::string& line) {
        std::string error;
        if (!session.Execute(line, &error)) throw std::runtime_error(line + ": " + error);
    }
    // The writes (put_ calls) the host counted while countCalls was on.
    int64_t Writes() const {
        int64_t n = 0;
        for (const auto& [method, count] : host.callCounts)
            if (method.find(".put_") != std::string::npos) n += count;
        return n;
    }

    // The text of the shape at a page path of the active page ("" when there is none).
    std::string Text(const std::string& shapePath) const {
        vhost::Shape* s = host.app.activeDoc->pages[0]->FindPath(shapePath);
        return s != nullptr ? s->text : "";
    }

    vhost::Host host;
    std::ostringstream out;
    vhost::AddonLoader addons{host, [](const std::string&) {}};
    vhost::Session session{host, addons, out};
    std::string path;
};
