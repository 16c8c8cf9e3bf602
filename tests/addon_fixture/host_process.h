// The stand-in host as a real process, for end-to-end tests of the assistant: a drawing, a
// script, the recording add-on registered under a chosen name, and a private running-host
// registry directory, all in a scratch folder that goes with the object.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace host_process {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts `argv` with the caller's environment plus `extra` ("NAME=value"), standard output and
// error into `outFile` (or /dev/null). 0 when it could not be started.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra,
                   const std::string& outFile = "/dev/null") {
    std::vector<std::string> env(extra);
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& x : extra) replaced = replaced || x.rfind(name + "=", 0) == 0;
        if (!replaced) env.push_back(entry);
    }
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : 0;
}

// Waits at most `ms` for the process to end; kills it when it does not. Its exit status, or -1
// when it was killed or ended by a signal.
inline int WaitExit(pid_t pid, int ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A scratch folder (mode 0700) that is removed with the object.
class ScratchDir {
  public:
    ScratchDir() {
        char pattern[] = "/tmp/quorin-host-XXXXXX";
        if (mkdtemp(pattern) != nullptr) path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// A drawing with the stencil's activation icon (whose assistant row runs "Quorin" with the tick
// command), or the icon without that row, and a shape "Marker" whose cell User.Done runs
// "Quorin" with "done" (the trigger program can end a host's wait with it).
inline std::string DrawingWithIcon(bool withCell) {
    return std::string(R"json({"format": "vhost-drawing", "version": 1, "name": "quorin-cp.vsd",
      "pages": [ {"name": "Page-1", "shapes": [
        {"name": "UlvoActivationIcon", "master": "UlvoActivationIcon")json") +
           (withCell ? "" : R"json(, "user": [])json") + R"json(},
        {"name": "Marker", "user": [{"name": "Done", "value": "RUNADDONWARGS(\"Quorin\",\"done\")"}]}
      ]} ]})json";
}

class HostProcess {
  public:
    HostProcess(std::string vhost, std::string addon) : vhost_(vhost), addon_(addon) {
        mkdir(RegistryDir().c_str(), 0700);
    }
    ~HostProcess() {
        if (pid_ != 0) WaitExit(pid_, 0);
    }
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    // The registry directory the host registers in; give it to the assistant.
    std::string RegistryDir() const { return dir_.File("registry"); }
    std::string RegistryEnv() const { return "VHOST_REGISTRY_DIR=" + RegistryDir(); }

    // Before Start: the host registers as `options` say (for example none: where its
    // environment, with `env` added, names) instead of in RegistryDir().
    void RegisterBy(std::vector<std::string> options, std::vector<std::string> env) {
        registryOptions_ = std::move(options);
        env_ = std::move(env);
    }

    // Starts the host on `drawing` (JSON text) with `script` (its lines), the test add-on
    // registered as `addonName`, and waits (at most `ms`) until the add-on is loaded: the host
    // registers before it loads add-ons, so the assistant can attach from then on.
    bool Start(const std::string& drawing, const std::string& script, const std::string& addonName,
               int ms = 20000) {
        std::ofstream(dir_.File("drawing.json")) << drawing;
        std::ofstream(dir_.File("script.txt")) << script;
        std::vector<std::string> argv{vhost_};
        argv.insert(argv.end(), registryOptions_.begin(), registryOptions_.end());
        argv.insert(argv.end(), {"--addon", addon_, "--script", dir_.File("script.txt"),
                                 dir_.File("drawing.json")});
        std::vector<std::string> env{"VIS_FIXTURE_LOG=" + dir_.File("addon.log"),
                                     "VIS_FIXTURE_NAME=" + addonName, "VIS_FIXTURE_EVENTS=none"};
        env.insert(env.end(), env_.begin(), env_.end());
        pid_ = Spawn(argv, env, dir_.File("host.out"));
        if (pid_ == 0) return false;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (ReadFile(dir_.File("addon.log")).find("LOAD ") == std::string::npos) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) != 0 ||
                std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Waits for the host to end its script (its waits are bounded by their own timeouts);
    // the exit status, -1 when it had to be killed.
    int Wait(int ms = 60000) {
        int status = WaitExit(pid_, ms);
        pid_ = 0;
        return status;
    }

    // The argument texts of the add-on's run requests, in order.
    std::vector<std::string> Runs() const {
        std::vector<std::string> runs;
        std::istringstream log(ReadFile(dir_.File("addon.log")));
        const std::string prefix = "RUN args=";
        for (std::string line; std::getline(log, line);)
            if (line.rfind(prefix, 0) == 0) runs.push_back(line.substr(prefix.size()));
        return runs;
    }
    // What the host printed, for failure messages.
    std::string Output() const { return ReadFile(dir_.File("host.out")); }

  private:
    ScratchDir dir_;
    std::string vhost_;
    std::string addon_;
    std::vector<std::string> registryOptions_{"--registry-dir", RegistryDir()};
    std::vector<std::string> env_;
    pid_t pid_ = 0;
};

}  // namespace host_process
