// vhost: the stand-in diagram host. Loads drawings and add-on libraries and
// performs a user's actions from a script or from standard input.
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "host/addons.h"
#include "host/session.h"
#include "platform/visio/registry_dir.h"
#include "platform/visio/registry_server.h"

namespace {

constexpr const char* kUsage =
    "usage: vhost [--addon PATH]... [--version-text T] [--registry-dir D] [--no-registry]\n"
    "             [--script FILE | -] [--interactive] [--keep-going] [DRAWING.json ...]\n";

// An empty string means the option was not given: main then keeps the host's own version, asks
// RegistryDirPath for the folder, or runs no script. A script of "-" stands for standard input.
struct Options {
    std::vector<std::string> addons;
    std::vector<std::string> drawings;
    std::string versionText;
    std::string registryDir;
    std::string script;
    bool noRegistry = false;
    bool interactive = false;
    bool keepGoing = false;
};

// False (message on stderr) when the command line is wrong.
bool ParseArgs(int argc, char** argv, Options* o, bool* help) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Captures i by reference, so taking a value also moves the loop past it. The value is
        // taken as it stands, even with a leading dash: "--script -" stores "-", just as a lone
        // "-" does.
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) {
                std::cerr << "vhost: " << a << " needs a value\n" << kUsage;
                return false;
            }
            *out = argv[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            *help = true;
        } else if (a == "--addon") {
            std::string v;
            if (!value(&v)) return false;
            o->addons.push_back(v);
        } else if (a == "--version-text") {
            if (!value(&o->versionText)) return false;
        } else if (a == "--registry-dir") {
            if (!value(&o->registryDir)) return false;
        } else if (a == "--script") {
            if (!value(&o->script)) return false;
        } else if (a == "--no-registry") {
            o->noRegistry = true;
        } else if (a == "--interactive") {
            o->interactive = true;
        } else if (a == "--keep-going") {
            o->keepGoing = true;
        } else if (a == "-") {
            // Must come before the next branch, which would refuse a lone dash as an unknown
            // option.
            o->script = "-";
        } else if (!a.empty() && a[0] == '-') {
            std::cerr << "vhost: unknown option " << a << "\n" << kUsage;
            return false;
        } else {
            o->drawings.push_back(a);
        }
    }
    // A lone "-" conflicts with --interactive too, since it fills the same field as --script.
    if (o->interactive && !o->script.empty()) {
        std::cerr << "vhost: --interactive and --script exclude each other\n" << kUsage;
        return false;
    }
    return true;
}

// Reads commands from standard input, serving the registry while idle.
int32_t RunInteractive(vhost::Session& session, RegistryServer& registry, bool keepGoing) {
    std::string buffer;
    int32_t failures = 0;
    int32_t lineNo = 0;
    while (!session.quit()) {
        // Built anew each round, so the registry can offer a different set of descriptors every
        // time. Standard input goes in first, and the test of fds[0] below relies on AddPollFds
        // leaving it there.
        std::vector<pollfd> fds{{0, POLLIN, 0}};
        registry.AddPollFds(&fds);
        // Pending registry work makes the timeout 0, so that work does not wait for the user to
        // type; without any, -1 blocks until a descriptor is ready. A poll cut short by a signal
        // starts a new round.
        if (poll(fds.data(), fds.size(), registry.HasWork() ? 0 : -1) < 0) continue;
        registry.HandlePoll(fds);
        // A closed pipe can report POLLHUP without POLLIN. Letting it through makes read return 0,
        // which ends the loop.
        if (!(fds[0].revents & (POLLIN | POLLHUP))) continue;
        char chunk[4096];
        const ssize_t n = read(0, chunk, sizeof chunk);
        if (n <= 0) break;
        buffer.append(chunk, static_cast<size_t>(n));
        size_t nl;
        // One read may bring several lines, or only part of one, which stays in buffer for the
        // next read. Checking quit() before each line keeps the commands after a quitting one from
        // running.
        while (!session.quit() && (nl = buffer.find('\n')) != std::string::npos) {
            const std::string line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            ++lineNo;
            std::string error;
            if (!session.Execute(line, &error)) {
                ++failures;
                std::cerr << "error: line " << lineNo << ": " << error << "\n";
                if (!keepGoing) return failures;
            }
        }
    }
    return failures;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    bool help = false;
    // Exit code 2 is kept for a wrong command line; failed loads and failed commands give 1.
    if (!ParseArgs(argc, argv, &opt, &help)) return 2;
    if (help) {
        std::cout << kUsage << "\n" << vhost::Session::HelpText();
        return 0;
    }
    std::signal(SIGPIPE, SIG_IGN);  // a vanished peer must not end the host

    vhost::Host host;
    if (!opt.versionText.empty()) host.app.version = opt.versionText;
    vhost::AddonLoader addons(host, [](const std::string& m) { std::cout << m << "\n"; });
    // The callback holds a reference to addons, so it may be called only while the loader exists.
    host.runAddon = [&addons](const std::string& name, const std::string& args) {
        return addons.Run(name, args);
    };
    vhost::Session session(host, addons, std::cout);

    RegistryServer registry;
    std::string registeredIn;  // empty while unregistered
    if (!opt.noRegistry) {
        const std::string dir = opt.registryDir.empty() ? RegistryDirPath() : opt.registryDir;
        std::string message;
        if (registry.Start(host.AppObject(), dir, &message))
            registeredIn = dir;
        else
            std::cerr << "vhost: warning: running unregistered: " << message << "\n"
                      << "vhost: continuous play started here gets no tick; give "
                         "--registry-dir a folder of its own\n";
    }
    // The continuous-play assistant that an add-on starts must reach this host and never
    // another one: what the host starts inherits the folder it registered in, or is told that
    // there is none. Set before any add-on runs, so before any of their threads.
    if (!PassRegistryToChildren(registeredIn))
        std::cerr << "vhost: warning: cannot set the environment of the programs it starts: "
                     "continuous play may tick another host\n";
    session.SetRegistry(&registry);

    int exitCode = 0;
    // Every add-on is tried even after one fails, so a single run reports all the bad ones.
    for (const auto& path : opt.addons) {
        std::string error;
        if (!addons.Load(path, &error)) {
            std::cerr << "vhost: " << error << "\n";
            exitCode = 1;
        }
    }
    for (const auto& path : opt.drawings) {
        std::string error;
        // Opens nothing once an add-on or an earlier drawing has failed, as exitCode is then 1.
        if (exitCode == 0 && !session.OpenDrawing(path, &error)) {
            std::cerr << "vhost: " << error << "\n";
            exitCode = 1;
        }
    }
    // With neither --interactive nor a script no command runs, and the exit code just tells
    // whether everything loaded.
    if (exitCode == 0) {
        int32_t failures = 0;
        if (opt.interactive) {
            // A mistyped command does not end an interactive session, whatever --keep-going says,
            // but it still makes the exit code 1.
            failures = RunInteractive(session, registry, true);
        } else if (opt.script == "-") {
            failures = session.Run(std::cin, std::cerr, opt.keepGoing);
        } else if (!opt.script.empty()) {
            std::ifstream in(opt.script);
            if (!in) {
                std::cerr << "vhost: " << opt.script << ": cannot open the script\n";
                exitCode = 1;
            } else {
                failures = session.Run(in, std::cerr, opt.keepGoing);
            }
        }
        if (failures > 0) exitCode = 1;
    }
    // Reached after failures too, because load and script errors only set exitCode instead of
    // returning.
    addons.UnloadAll();
    registry.Stop();
    return exitCode;
}
