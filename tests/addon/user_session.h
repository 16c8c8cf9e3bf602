// A user at the in-process host with the real add-on library loaded, as `vhost --addon` runs
// it: drawings are opened and driven by the host's own commands (open, click, rclick, select,
// drag-end, delete, undo, trigger), and what the user sees is read back from the host's dumps
// and its model.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "addon_fixture/host_process.h"
#include "host/session.h"
#include "support/demo_page.h"

namespace quorin_test {

class UserSession {
  public:
    // `library` is the add-on library to load: the one the host normally loads, or the same
    // with test hooks (QUORIN_TEST_HOOKS_LIBRARY).
    explicit UserSession(const char* library = QUORIN_TEST_LIBRARY) {
        host.runAddon = [this](const std::string& name, const std::string& args) {
            return addons.Run(name, args);
        };
        std::string error;
        loaded = addons.Load(library, &error);
        EXPECT_TRUE(loaded) << error;
    }

    // Opens the drawing under `name` (the document's name decides whether it is a simulator
    // document).
    void Open(DemoDrawing drawing, const std::string& name = "quorin-test.vsd") {
        drawing.SetName(name);
        std::string file = scratch.File(name + ".json");
        std::ofstream(file) << drawing.Text();
        Do("open \"" + file + "\"");
    }

    // Runs one host command; the test fails when the host refuses it.
    void Do(const std::string& line) {
        std::string error;
        EXPECT_TRUE(session.Execute(line, &error)) << line << ": " << error;
    }
    // The host's printed output of one command.
    std::string Output(const std::string& line) {
        out.str("");
        Do(line);
        return out.str();
    }

    // The lines of a dump that start with `prefix` (after leading blanks).
    std::vector<std::string> Lines(const std::string& line, const std::string& prefix) {
        std::istringstream in(Output(line));
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) {
            std::size_t start = l.find_first_not_of(' ');
            if (start != std::string::npos && l.compare(start, prefix.size(), prefix) == 0) {
                lines.push_back(l.substr(start));
            }
        }
        return lines;
    }

    vhost::Page* ActivePage() const { return host.app.activeDoc->pages[0].get(); }
    vhost::Shape* Find(const std::string& path) const { return ActivePage()->FindPath(path); }
    // A stored cell formula of the shape at `path`.
    // The formula of the shape's cell as stored in the drawing; empty for a cell at its default.
    std::string Formula(const std::string& path, const std::string& cell) const {
        vhost::Shape* s = Find(path);
        if (!s) return "<no shape>";
        auto it = s->cells.find(cell);
        return it == s->cells.end() ? "" : it->second;
    }
    std::string Text(const std::string& path) const {
        vhost::Shape* s = Find(path);
        return s ? s->text : "<no shape>";
    }
    // The change list's stored rows (its user rows' values), as the drawing keeps them; none
    // when it has no user section. The read adds no section, row or cell to the model. The host
    // deletes rows only with their whole section, which leaves the shape's sections, so every
    // row found is one the drawing keeps.
    std::vector<std::string> StoredRows() const {
        std::vector<std::string> rows;
        if (const vhost::Section* user = Find("ChangeList")->FindSection(vhost::kSectionUser)) {
            for (const auto& row : user->rows) {
                auto value = row->cols.find(0);
                rows.push_back(value == row->cols.end() ? "" : value->second);
            }
        }
        return rows;
    }
    // The message boxes shown so far, as "[caption] text".
    std::vector<std::string> Boxes() const {
        std::vector<std::string> boxes;
        for (const auto& m : host.app.msgboxes) boxes.push_back("[" + m.caption + "] " + m.text);
        return boxes;
    }
    // The event codes the add-on is subscribed to, in the host's order.
    std::vector<std::string> Advises() { return Lines("dump advises", ""); }
    std::size_t AdviseCount() { return Advises().size() - 1; }  // less the header line

    // Which toolbar buttons are enabled, as a string of 15 '0'/'1' characters (button order);
    // empty when the active document has no toolbar.
    std::string EnabledButtons() {
        std::string enabled;
        for (const std::string& l : Lines("dump toolbar", "")) {
            std::size_t at = l.find(" enabled ");
            if (l.find(": button ") == std::string::npos || at == std::string::npos) continue;
            enabled += l.compare(at + 9, 2, "-1") == 0 ? '1' : '0';
        }
        return enabled;
    }

    vhost::Host host;
    std::ostringstream out;
    vhost::AddonLoader addons{host, [](const std::string&) {}};
    vhost::Session session{host, addons, out};
    host_process::ScratchDir scratch;
    bool loaded = false;
};

// The toolbar's enabled buttons in each page state.
inline const std::string kNoScenarioButtons = "000000000010100";
inline const std::string kPlayingButtons = "111111111111111";
inline const std::string kRecordingButtons = "000000000000001";

}  // namespace quorin_test
