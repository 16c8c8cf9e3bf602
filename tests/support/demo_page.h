// Small drawings for the add-on and drawing tests, built from the demo drawing
// (examples/quorin-demo.json) by editing its JSON, and opened in the in-process host.
#pragma once

#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/com_objects.h"
#include "host/docio.h"
#include "host/host.h"
#include "platform/visio/vao_running.h"
#include "platform/visio/visiwrap.h"
#include "platform/win/winos.h"

namespace quorin_test {

using Json = nlohmann::json;

// The demo drawing's JSON with small edits.
class DemoDrawing {
  public:
    DemoDrawing() {
        std::ifstream in(QUORIN_TEST_EXAMPLES "/quorin-demo.json");
        doc_ = Json::parse(in);
    }

    Json& Shapes() { return doc_["pages"][0]["shapes"]; }
    Json& Connects() { return doc_["pages"][0]["connects"]; }

    // The top-level shape of that name (added empty when missing).
    Json& Shape(const std::string& name) {
        for (Json& s : Shapes()) {
            if (s["name"] == name) return s;
        }
        Shapes().push_back(Json{{"name", name}});
        return Shapes().back();
    }
    // Keeps only the named shapes, and the connects among them.
    DemoDrawing& KeepOnly(const std::set<std::string>& names) {
        Json kept = Json::array();
        for (Json& s : Shapes()) {
            if (names.count(s["name"].get<std::string>())) kept.push_back(s);
        }
        Shapes() = kept;
        Json connects = Json::array();
        for (Json& c : Connects()) {
            if (names.count(Top(c["from"])) && names.count(Top(c["to"]))) connects.push_back(c);
        }
        Connects() = connects;
        return *this;
    }
    // Removes the named shape and its connects.
    DemoDrawing& Remove(const std::string& name) {
        std::set<std::string> rest;
        for (Json& s : Shapes()) {
            if (s["name"] != name) rest.insert(s["name"].get<std::string>());
        }
        return KeepOnly(rest);
    }
    // Appends a copy of shape `name` named `copy`.
    DemoDrawing& Duplicate(const std::string& name, const std::string& copy) {
        Json s = Shape(name);
        s["name"] = copy;
        s.erase("uniqueId");
        Shapes().push_back(s);
        return *this;
    }
    DemoDrawing& Text(const std::string& name, const std::string& text) {
        Shape(name)["text"] = text;
        return *this;
    }
    DemoDrawing& Cell(const std::string& name, const std::string& cell,
                      const std::string& formula) {
        Shape(name)["cells"][cell] = formula;
        return *this;
    }
    DemoDrawing& Set(const std::string& name, const std::string& key, Json value) {
        Shape(name)[key] = std::move(value);
        return *this;
    }
    DemoDrawing& Select(std::vector<std::string> paths) {
        doc_["pages"][0]["selection"] = paths;
        return *this;
    }
    DemoDrawing& SetName(const std::string& name) {
        doc_["name"] = name;
        return *this;
    }
    std::string Text() const { return doc_.dump(); }

  private:
    static std::string Top(const Json& path) {
        std::string p = path.get<std::string>();
        return p.substr(0, p.find('/'));
    }
    Json doc_;
};

// The page objects of the demo drawing (every object a page may hold).
inline std::set<std::string> PageObjectNames() {
    return {"UlvoActivationIcon",
            "UlvoVersionNumberHopefulyUni",
            "Time",
            "StepNumb",
            "RealElapsedTime",
            "InterestingTimeStab",
            "InterestingTime",
            "ChangeList",
            "ActivityList",
            "QuenbyPortProbe",
            "ProbeOutput",
            "ZorvInfo",
            "PatColBoth",
            "LineEndSize",
            "CheckpointEvery",
            "ActListHeight",
            "ActListWidth",
            "ShowPortIDs",
            "ShowBridgeIDs",
            "ShowRootBridgePathCost",
            "ShowLanIDs",
            "BackstopSecs",
            "DefaultPathCost",
            "TxHoldCount",
            "MaxAge",
            "HelloTime",
            "FwdDelay",
            "ButtMillisecsFwd",
            "CpMillisecsPause",
            "CpWhichFwdButton",
            "CpAtEndBeginAgain",
            "StabilitySecs",
            "AutoEdge",
            "ScenarioTitle",
            "MakeResultsFile",
            "ResultsPath",
            "RandomSeed"};
}

// A page that passes discovery: every page object and the first `bridges` copies of Bridge.1.
inline DemoDrawing PassingPage(int bridges = 1) {
    auto keep = PageObjectNames();
    keep.insert("Bridge.1");
    DemoDrawing d;
    d.KeepOnly(keep);
    for (int i = 2; i <= bridges; ++i) d.Duplicate("Bridge.1", "Bridge." + std::to_string(i));
    return d;
}

// A message box the code under test showed.
struct ShownBox {
    std::string caption;
    std::string text;  // in the ANSI code page, as passed
};

// A drawing open in the in-process host as the active document, the host reachable as the
// running application, and message boxes recorded.
class HostedPage {
  public:
    explicit HostedPage(const DemoDrawing& drawing) : HostedPage(drawing.Text()) {}
    // Any drawing file's text.
    explicit HostedPage(const std::string& drawingText) {
        std::string error;
        auto doc = vhost::ParseDrawing(drawingText, "quorin-test.json", &error);
        if (!doc) throw std::runtime_error(error);
        model = doc.get();
        host.app.documents.push_back(std::move(doc));
        host.app.activeDoc = model;
        VaoSetInProcessApplication(host.AppObject());
        IVPage* p = nullptr;
        host.AppObject()->get_ActivePage(&p);
        page.Attach(p);
        winos_set_messagebox_handler(&HostedPage::RecordBox, this);
    }
    ~HostedPage() {
        winos_set_messagebox_handler(nullptr, nullptr);
        page.Clear();
        VaoSetInProcessApplication(nullptr);
    }
    HostedPage(const HostedPage&) = delete;
    HostedPage& operator=(const HostedPage&) = delete;

    vhost::Page* ModelPage() const { return model->pages[0].get(); }
    vhost::Shape* Find(const std::string& path) const { return ModelPage()->FindPath(path); }
    // A wrapper of the shape at `path` (empty when there is none).
    CVisioShape Wrap(const std::string& path) {
        vhost::Shape* s = Find(path);
        return s ? CVisioShape(host.ShapeObject(s)) : CVisioShape();
    }

    vhost::Host host;
    vhost::Document* model = nullptr;
    CVisioPage page;
    std::vector<ShownBox> boxes;

  private:
    static std::int32_t RecordBox(void* user, HWND, const char* text, const char* caption, UINT) {
        static_cast<HostedPage*>(user)->boxes.push_back({caption ? caption : "", text ? text : ""});
        return IDOK;
    }
};

}  // namespace quorin_test
