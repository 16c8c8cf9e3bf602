// The host program with the real libQuorin.so running one script on a drawing, registered in a
// running-host registry of its own, so that continuous play's assistant reaches it and every
// tick is counted by the host's bounded await-runs. The script runs to its end whatever fails
// (--keep-going): a failed line, such as an await-runs that timed out, is printed in its place
// as "error: line N: ..." (on standard error, which the run takes with standard output).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addon_fixture/host_process.h"

namespace quorin_test {

struct HostRun {
    int exitStatus = -1;
    std::string output;  // what the host printed

    // The printed error of script line `line` (1-based); empty when the line did not fail.
    std::string ErrorOfLine(int line) const {
        const std::string head = "error: line " + std::to_string(line) + ": ";
        std::size_t at = output.find(head);
        if (at == std::string::npos) return "";
        at += head.size();
        return output.substr(at, output.find('\n', at) - at);
    }
    // The texts that the script's "dump shape StepNumb" lines printed, in order.
    std::vector<std::string> StepTexts() const {
        std::vector<std::string> texts;
        const std::string head = "shape StepNumb (2d)\n  text \"";
        for (std::size_t at = output.find(head); at != std::string::npos;
             at = output.find(head, at + 1)) {
            std::size_t start = at + head.size();
            texts.push_back(output.substr(start, output.find('"', start) - start));
        }
        return texts;
    }
    // Which buttons each "dump toolbar" showed enabled and pressed, as "E/P" strings of 15
    // digits.
    std::vector<std::string> Toolbars() const {
        std::vector<std::string> bars;
        std::size_t at = 0;
        while ((at = output.find("toolbar \"Quorin\"", at)) != std::string::npos) {
            std::string enabled, pressed;
            for (int i = 0; i < 18; ++i) {
                at = output.find('\n', at) + 1;
                std::size_t end = output.find('\n', at);
                std::string line = output.substr(at, end - at);
                if (line.find(": button ") == std::string::npos) continue;
                enabled += line.find(" enabled -1") != std::string::npos ? '1' : '0';
                pressed += line.find(" state -1") != std::string::npos ? '1' : '0';
            }
            bars.push_back(enabled + "/" + pressed);
        }
        return bars;
    }
};

// Runs `script` (its lines) in the host on the drawing file's text `drawing`, the host
// registering as `options` say, with `env` added to its environment.
inline HostRun RunHostScriptAs(const std::string& drawing, const std::string& script,
                               const std::vector<std::string>& options,
                               const std::vector<std::string>& env) {
    host_process::ScratchDir dir;
    std::ofstream(dir.File("script.vhs")) << script;
    std::ofstream(dir.File("drawing.json")) << drawing;
    std::vector<std::string> argv{QUORIN_TEST_VHOST};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"--addon", QUORIN_TEST_LIBRARY, "--keep-going", "--script",
                             dir.File("script.vhs"), dir.File("drawing.json")});
    pid_t pid = host_process::Spawn(argv, env, dir.File("host.out"));
    EXPECT_NE(pid, 0);
    HostRun run;
    run.exitStatus = host_process::WaitExit(pid, 120000);
    run.output = host_process::ReadFile(dir.File("host.out"));
    return run;
}

// Runs `script` (its lines) in the host on the drawing file's text `drawing`.
inline HostRun RunHostScript(const std::string& drawing, const std::string& script) {
    host_process::ScratchDir dir;
    const std::string registry = dir.File("registry");
    mkdir(registry.c_str(), 0700);
    return RunHostScriptAs(drawing, script, {"--registry-dir", registry},
                           {"VHOST_REGISTRY_DIR=" + registry});
}

// A script as its lines; Add gives a line's 1-based number, for its printed error.
struct HostScript {
    std::vector<std::string> lines;
    int Add(const std::string& line) {
        lines.push_back(line);
        return static_cast<int>(lines.size());
    }
    std::string Text() const {
        std::string text;
        for (const std::string& l : lines) text += l + "\n";
        return text;
    }
};

// The toolbar layouts, as HostRun::Toolbars gives them.
inline const std::string kContPlayBar = "000000000100000/000000000100000";
inline const std::string kPlayingBar = "111111111111111/000000000000000";
inline const std::string kNoScenarioBar = "000000000010100/000000000000000";

}  // namespace quorin_test
