// Attaches to the running host through the registry and triggers a named cell of
// the first shape on the active page whose name starts with one of the prefixes,
// exactly as the continuous-play assistant does. For tests of the host.
//
//   vis_trigger [--prefix NAME]... [--cell CELL]
//
// Defaults: prefixes "UlvoActivationIcon" then "QuenbyActivationIcon", cell
// "User.Pavlen". Exit status: 0 triggered, 1 no host / a call failed,
// 2 no matching shape or no such cell, 64 wrong command line.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/visio/vao_running.h"

namespace {

int Usage(const char* why) {
    std::fprintf(stderr, "vis_trigger: %s\nusage: vis_trigger [--prefix NAME]... [--cell CELL]\n",
                 why);
    return 64;
}

int Fail(const char* what, HRESULT hr) {
    std::fprintf(stderr, "vis_trigger: %s failed (0x%08x)\n", what, static_cast<unsigned>(hr));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> prefixes;
    std::string cellName = "User.Pavlen";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if ((arg == "--prefix" || arg == "--cell") && i + 1 < argc) {
            (arg == "--prefix" ? prefixes.emplace_back() : cellName) = argv[++i];
        } else if (arg == "--help") {
            Usage("attach to the running host and trigger a cell");
            return 0;
        } else {
            return Usage(("unexpected argument: " + arg).c_str());
        }
    }
    if (prefixes.empty()) prefixes = {"UlvoActivationIcon", "QuenbyActivationIcon"};

    CVisioApplication app;
    HRESULT hr = VaoGetObject(app);
    if (FAILED(hr) || !app.IsSet()) return Fail("attach", hr);
    CVisioPage page;
    hr = app.getActivePage(page);
    if (FAILED(hr) || !page.IsSet()) return Fail("active page", hr);
    CVisioShapes shapes;
    hr = page.getShapes(shapes);
    if (FAILED(hr) || !shapes.IsSet()) return Fail("shapes", hr);
    std::int16_t count = 0;
    hr = shapes.getCount(count);
    if (FAILED(hr)) return Fail("count", hr);
    for (std::int16_t i = 1; i <= count; ++i) {
        CVisioShape shape;
        hr = shapes.getItem(VVariant::MakeI4(i), shape);
        if (FAILED(hr) || !shape.IsSet()) return Fail("item", hr);
        VBstr wide;
        shape.getName(wide);
        std::string name = wide.ToAnsi();
        for (const std::string& prefix : prefixes) {
            if (name.compare(0, prefix.size(), prefix) != 0) continue;
            CVisioCell cell;
            hr = shape.getCells(VBstr::FromAnsi(cellName), cell);
            if (FAILED(hr) || !cell.IsSet()) {
                std::fprintf(stderr, "vis_trigger: %s has no cell %s\n", name.c_str(),
                             cellName.c_str());
                return 2;
            }
            hr = cell.Trigger();
            if (FAILED(hr)) return Fail("trigger", hr);
            std::printf("triggered %s!%s\n", name.c_str(), cellName.c_str());
            return 0;
        }
    }
    std::fprintf(stderr, "vis_trigger: no matching shape on the active page\n");
    return 2;
}
