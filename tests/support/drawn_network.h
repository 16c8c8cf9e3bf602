// Drawings of networks for the drawing tests and benchmarks, generated as host drawing files:
// the page objects and settings boxes of the demo drawing (examples/quorin-demo.json), and
// bridges, hubs, hublets, end stations and segments dropped from the host's stencil and
// glued as asked. Shapes are listed in the order they are added, connects in the order the
// segments are added (begin end first), which is the order the drawing reader walks them.
#pragma once

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/stencil.h"

namespace drawn {

using Json = nlohmann::ordered_json;

// One end of a segment: glued to connection point `point` of `shape` (a page path such as
// "Bridge.1/IBridge" or "Hub.3"), or free when shape is empty.
struct End {
    std::string shape;
    int32_t point = 0;
};
inline End Port(const std::string& bridge, int32_t point) { return {bridge + "/IBridge", point}; }
inline End At(const std::string& shape, int32_t point) { return {shape, point}; }
inline End Free() { return {}; }

class Network {
  public:
    // The demo drawing's page objects and settings boxes, without its network.
    Network() : doc_(LoadDemo()) {
        Json kept = Json::array();
        for (Json& s : Shapes()) {
            const std::string master = s.value("master", "");
            if (master != "Bridge" && master != "Seg" && master != "Hub" && master != "Hublet" &&
                master != "EndStation")
                kept.push_back(s);
        }
        Shapes() = kept;
        Connects() = Json::array();
        // The network's shapes go first, so that the page's shape order is the walk order.
        pageObjects_ = kept;
        Shapes() = Json::array();
    }
    // The demo drawing as it is (network and page objects).
    static Network Demo() {
        Network n;
        n.doc_ = LoadDemo();
        n.pageObjects_ = Json::array();
        return n;
    }

    // A bridge group; requestedId is the bridge-ID box's Data1 (empty: automatic number).
    Network& Bridge(const std::string& name, const std::string& requestedId = "") {
        Json s = {{"name", name}, {"master", "Bridge"}};
        if (!requestedId.empty()) s["override"]["IdOfBridge"]["data1"] = requestedId;
        Shapes().push_back(s);
        return *this;
    }
    // Data fields of port box n of a bridge.
    Network& PortBox(const std::string& bridge, int32_t n, const std::string& data1,
                     const std::string& data2 = "", const std::string& data3 = "") {
        Json& box = Find(bridge)["override"]["PortNumb" + std::to_string(n)];
        box["data1"] = data1;
        box["data2"] = data2;
        box["data3"] = data3;
        return *this;
    }
    // A cell formula of a bridge's body ("LinePattern" for power, "LineColor" for version).
    Network& Body(const std::string& bridge, const std::string& cell, const std::string& formula) {
        Find(bridge)["override"]["IBridge"]["cells"][cell] = formula;
        return *this;
    }
    Network& Hub(const std::string& name) { return Add(name, "Hub"); }
    Network& Hublet(const std::string& name) { return Add(name, "Hublet"); }
    Network& EndStation(const std::string& name) { return Add(name, "EndStation"); }
    // A segment with its two ends.
    Network& Segment(const std::string& name, const End& begin, const End& end) {
        Shapes().push_back({{"name", name}, {"master", "Seg"}});
        Glue(name, "BeginX", begin);
        Glue(name, "EndX", end);
        return *this;
    }
    // The unique id of a top-level shape, or of a bridge's member ("Bridge.1/IBridge").
    Network& UniqueId(const std::string& path, const std::string& uid) {
        const size_t slash = path.find('/');
        if (slash == std::string::npos)
            Find(path)["uniqueId"] = uid;
        else
            Find(path.substr(0, slash))["override"][path.substr(slash + 1)]["uniqueId"] = uid;
        return *this;
    }
    // A stored change-list row (its fields, without the quotes) in the ChangeList's section.
    Network& ChangeRow(const std::string& fields) {
        for (Json& s : pageObjects_) {
            if (s["name"] == "ChangeList") {
                s["user"].push_back({{"value", "\"" + fields + "\""}});
                return *this;
            }
        }
        throw std::runtime_error("no ChangeList");
    }
    // A settings box's value (the text after its label's last "=").
    Network& Setting(const std::string& key, const std::string& value) {
        const Json* master = vhost::FindStencilMaster(key);
        if (master == nullptr) throw std::runtime_error("no settings box " + key);
        std::string text = master->value("text", "");
        const size_t eq = text.rfind('=');
        text = eq == std::string::npos ? value : text.substr(0, eq + 1) + "   " + value;
        SetPageObject(key, "text", text);
        return *this;
    }
    // Any key of a page object (its text, say).
    Network& SetPageObject(const std::string& name, const std::string& key, const Json& value) {
        for (Json* list : {&pageObjects_, &Shapes()}) {
            for (Json& s : *list) {
                if (s["name"] == name) {
                    s[key] = value;
                    return *this;
                }
            }
        }
        throw std::runtime_error("no page object " + name);
    }

    // The drawing file's text.
    std::string Text() const {
        Json doc = doc_;
        Json& shapes = doc["pages"][0]["shapes"];
        for (const Json& s : pageObjects_) shapes.push_back(s);
        return doc.dump();
    }

    // Generated networks: n bridges (automatic numbers) in a ring of point-to-point
    // segments; bridge i's point 1 to bridge i+1's point 6.
    static Network Ring(int32_t n) {
        Network net;
        for (int32_t i = 1; i <= n; ++i) net.Bridge(BridgeName(i));
        for (int32_t i = 1; i <= n; ++i)
            net.Segment("Seg.R" + std::to_string(i), Port(BridgeName(i), 1),
                        Port(BridgeName(i % n + 1), 6));
        return net;
    }
    // A ring with chords: besides the ring, bridge i's point 2 to bridge i+step's point 7,
    // and its point 3 to bridge i+2*step's point 8, for every i (when those bridges differ).
    static Network Mesh(int32_t n, int32_t step = 3) {
        Network net = Ring(n);
        for (int32_t i = 1; i <= n; ++i) {
            for (int32_t k = 1; k <= 2; ++k) {
                const int32_t j = (i - 1 + k * step) % n + 1;
                if (j == i) continue;
                net.Segment("Seg.M" + std::to_string(k) + "_" + std::to_string(i),
                            Port(BridgeName(i), 1 + k), Port(BridgeName(j), 6 + k));
            }
        }
        return net;
    }
    static std::string BridgeName(int32_t i) { return "Bridge." + std::to_string(i); }

  private:
    static Json LoadDemo() {
        std::ifstream in(QUORIN_TEST_EXAMPLES "/quorin-demo.json");
        if (!in) throw std::runtime_error("cannot read the demo drawing");
        return Json::parse(in);
    }
    Json& Shapes() { return doc_["pages"][0]["shapes"]; }
    Json& Connects() { return doc_["pages"][0]["connects"]; }
    Json& Find(const std::string& name) {
        for (Json& s : Shapes()) {
            if (s["name"] == name) return s;
        }
        throw std::runtime_error("no shape " + name);
    }
    Network& Add(const std::string& name, const std::string& master) {
        Shapes().push_back({{"name", name}, {"master", master}});
        return *this;
    }
    void Glue(const std::string& seg, const std::string& cell, const End& end) {
        if (end.shape.empty()) return;
        Connects().push_back({{"from", seg},
                              {"fromCell", cell},
                              {"to", end.shape},
                              {"toCell", "Connections.X" + std::to_string(end.point)}});
    }

    Json doc_;
    Json pageObjects_ = Json::array();
};

}  // namespace drawn
