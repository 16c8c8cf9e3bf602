// Pictures of a page: a head of its own for every line-end code the add-on writes,
// sized by the arrow-size cell and pointing out of its line; text boxes laid out by
// their text cells and kept inside their boxes; a picture only under an .svg name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "host/docio.h"
#include "host/session.h"
#include "host/stencil.h"
#include "host/svg.h"
#include "host_test_util.h"
#include "program_run.h"

namespace {

// The line-end codes the add-on writes: at a port's end by role and state, at the far
// end by the kind of BPDU the port sent.
const int kPortEndCodes[] = {32, 31, 41, 36, 35, 42, 38, 25, 24, 26, 27, 28, 9, 23};
const int kFarEndCodes[] = {4, 39, 16, 40, 19};

struct DrawnHead {
    int code = 0;
    double x = 0, y = 0, angle = 0, scale = 0;
    std::string look;  // the head's markup without its place
};

// The heads drawn inside the group of shape `path`, in drawing order.
std::vector<DrawnHead> HeadsOf(const std::string& svg, const std::string& path) {
    const std::string open = "<g id=\"" + path + "\">";
    const size_t at = svg.find(open);
    if (at == std::string::npos) return {};
    const std::string group = svg.substr(at, svg.find("<g id=", at + 1) - at);
    static const std::regex head(
        "<g class=\"head\" data-code=\"(\\d+)\" transform=\"translate\\(([-0-9.]+),([-0-9.]+)\\) "
        "rotate\\(([-0-9.]+)\\) scale\\(([0-9.]+)\\)\" ([^>]*)>(.*?)</g>");
    std::vector<DrawnHead> heads;
    for (std::sregex_iterator it(group.begin(), group.end(), head), end; it != end; ++it) {
        const std::smatch& m = *it;
        DrawnHead h;
        h.code = std::stoi(m[1]);
        h.x = std::stod(m[2]);
        h.y = std::stod(m[3]);
        h.angle = std::stod(m[4]);
        h.scale = std::stod(m[5]);
        // The stroke width follows the scale; the colour is the line's.
        h.look = std::regex_replace(m[7].str(), std::regex("#(?!ffffff)[0-9a-f]{6}"), "COLOUR");
        heads.push_back(h);
    }
    return heads;
}

std::string SegmentJson(const std::string& name, double y, int beginCode, int endCode, int size) {
    std::ostringstream o;
    o << "{\"name\":\"" << name << "\",\"kind\":\"1d\",\"cells\":{\"BeginX\":\"1 in\",\"BeginY\":\""
      << y << " in\",\"EndX\":\"3 in\",\"EndY\":\"" << y << " in\",\"BeginArrow\":\"" << beginCode
      << "\",\"EndArrow\":\"" << endCode << "\",\"BeginArrowSize\":\"" << size
      << "\",\"EndArrowSize\":\"" << size << "\",\"LineColor\":\"2\"}}";
    return o.str();
}

std::string Drawing(const std::vector<std::string>& shapes) {
    std::string text =
        "{\"format\":\"vhost-drawing\",\"version\":1,\"pages\":[{\"name\":\"P\",\"shapes\":[";
    for (size_t i = 0; i < shapes.size(); ++i) text += (i ? "," : "") + shapes[i];
    return text + "]}]}";
}

std::string Render(const std::vector<std::string>& shapes) {
    std::string error;
    auto doc = vhost::ParseDrawing(Drawing(shapes), "t.json", &error);
    EXPECT_NE(doc, nullptr) << error;
    return doc ? vhost::RenderPageSvg(*doc->pages[0]) : "";
}

TEST(PictureHeads, EveryLineEndCodeHasAHeadOfItsOwn) {
    std::vector<int> codes(std::begin(kPortEndCodes), std::end(kPortEndCodes));
    codes.insert(codes.end(), std::begin(kFarEndCodes), std::end(kFarEndCodes));
    codes.push_back(13);  // a code the add-on never writes: the plain arrow
    std::vector<std::string> shapes;
    for (size_t i = 0; i < codes.size(); ++i)
        shapes.push_back(
            SegmentJson("Seg." + std::to_string(codes[i]), static_cast<double>(i), 0, codes[i], 3));
    const std::string svg = Render(shapes);
    std::map<std::string, int> byLook;
    for (int code : codes) {
        const auto heads = HeadsOf(svg, "Seg." + std::to_string(code));
        ASSERT_EQ(heads.size(), 1u) << code;
        EXPECT_EQ(heads[0].code, code);
        const auto [it, fresh] = byLook.emplace(heads[0].look, code);
        EXPECT_TRUE(fresh) << "codes " << it->second << " and " << code << " draw the same head";
    }
}

TEST(PictureHeads, AHeadSitsOnItsEndPointsOutAndGrowsWithItsSize) {
    // Segments from (1 in, y) to (3 in, y); the page's left edge is 0.5 in before the
    // leftmost point, at 72 pixels an inch.
    const std::string svg =
        Render({SegmentJson("Seg.A", 0, 41, 4, 1), SegmentJson("Seg.B", 1, 36, 0, 5),
                SegmentJson("Seg.C", 2, 0, 0, 3)});
    const auto a = HeadsOf(svg, "Seg.A");
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].code, 41);
    EXPECT_DOUBLE_EQ(a[0].x, 36.0);  // the begin end, pointing left, away from the line
    EXPECT_DOUBLE_EQ(std::fabs(a[0].angle), 180.0);
    EXPECT_EQ(a[1].code, 4);
    EXPECT_DOUBLE_EQ(a[1].x, 180.0);  // the end, pointing right
    EXPECT_DOUBLE_EQ(a[1].angle, 0.0);
    // A head is 4 + 2 x size pixels long, drawn from a 10-unit figure.
    EXPECT_DOUBLE_EQ(a[0].scale, 0.6);
    const auto b = HeadsOf(svg, "Seg.B");
    ASSERT_EQ(b.size(), 1u);  // code 0 draws no head
    EXPECT_EQ(b[0].code, 36);
    EXPECT_DOUBLE_EQ(b[0].scale, 1.4);
    EXPECT_TRUE(HeadsOf(svg, "Seg.C").empty());
}

// The <text> element drawn for shape `path`.
std::string TextOf(const std::string& svg, const std::string& path) {
    const size_t at = svg.find("<g id=\"" + path + "\">");
    if (at == std::string::npos) return "";
    const size_t t = svg.find("<text", at);
    return t == std::string::npos ? "" : svg.substr(t, svg.find("</text>", t) - t);
}

double Attribute(const std::string& element, const std::string& name) {
    const size_t at = element.find(" " + name + "=\"");
    if (at == std::string::npos) return -1;
    return std::stod(element.substr(at + name.size() + 3));
}

TEST(PictureText, ATableBoxIsLaidOutByItsCellsAndStaysInside) {
    const std::string row(100, 'x');
    // A 2 in by 1 in box at (2 in, 2 in); the page starts 0.5 in left of the box.
    const std::string table =
        "{\"name\":\"T\",\"text\":\"" + row + "\\n" + row +
        "\",\"cells\":{\"PinX\":\"2 in\",\"PinY\":\"2 in\",\"Width\":\"2 in\",\"Height\":\"1 "
        "in\",\"Para.HorzAlign\":\"0\",\"VerticalAlign\":\"0\",\"Char.Font\":\"1\"}}";
    const std::string plain =
        "{\"name\":\"P\",\"text\":\"hello\",\"cells\":{\"PinX\":\"2 in\",\"PinY\":\"4 "
        "in\",\"Width\":\"2 in\",\"Height\":\"1 in\"}}";
    const std::string svg = Render({table, plain});
    const std::string t = TextOf(svg, "T");
    ASSERT_FALSE(t.empty()) << svg;
    EXPECT_NE(t.find("font-family=\"monospace\""), std::string::npos) << t;
    EXPECT_NE(t.find("text-anchor=\"start\""), std::string::npos) << t;
    EXPECT_NE(t.find("clip-path="), std::string::npos) << t;
    // 100 fixed-pitch characters (0.6 of the size each) inside 144 pixels less margins.
    const double size = Attribute(t, "font-size");
    EXPECT_GT(size, 0);
    EXPECT_LE(100 * 0.6 * size, 144.0 - 4 + 1e-9);
    EXPECT_DOUBLE_EQ(Attribute(t.substr(t.find("<tspan")), "x"), 36.0 + 2);  // the left edge
    // The first line starts at the top of the box, not in its middle.
    const double top = Attribute(svg.substr(svg.find("<rect", svg.find("<g id=\"T\">"))), "y");
    EXPECT_LT(Attribute(t.substr(t.find("<tspan")), "y"), top + 2 + 1.2 * size);

    const std::string p = TextOf(svg, "P");
    EXPECT_EQ(p.find("monospace"), std::string::npos) << p;
    EXPECT_NE(p.find("text-anchor=\"middle\""), std::string::npos) << p;
    EXPECT_DOUBLE_EQ(Attribute(p, "font-size"), 8.0);  // fits: the usual size
}

TEST(PictureText, TheTableBoxesOfTheStencilAreLeftAlignedFixedPitch) {
    for (const char* name : {"ActivityList", "ProbeOutput", "ChangeList"}) {
        const vhost::Json* master = vhost::FindStencilMaster(name);
        ASSERT_NE(master, nullptr) << name;
        const vhost::Json& cells = (*master)["cells"];
        EXPECT_EQ(cells.value("Para.HorzAlign", ""), "0") << name;
        EXPECT_EQ(cells.value("VerticalAlign", ""), "0") << name;
        EXPECT_EQ(cells.value("Char.Font", ""), "1") << name;
    }
}

TEST(PictureFile, RenderTakesOnlyAnSvgName) {
    vhost::Host host;
    ASSERT_NE(vhost_test::OpenSmall(host), nullptr);
    std::ostringstream out;
    vhost::AddonLoader addons(host, [](const std::string&) {});
    vhost::Session session(host, addons, out);
    char dirTemplate[] = "/tmp/vhost-svg-XXXXXX";
    const std::string dir = mkdtemp(dirTemplate);
    for (const char* name : {"x.png", "x", "x.svg.txt", "x.SVGZ"}) {
        std::string error;
        EXPECT_FALSE(session.Execute("render " + dir + "/" + name, &error)) << name;
        EXPECT_NE(error.find("does not end in .svg"), std::string::npos) << error;
        EXPECT_FALSE(std::ifstream(dir + "/" + name).good()) << name << " was written";
    }
    std::string error;
    EXPECT_TRUE(session.Execute("render " + dir + "/x.svg", &error)) << error;
    EXPECT_TRUE(std::ifstream(dir + "/x.svg").good());
    std::remove((dir + "/x.svg").c_str());
    rmdir(dir.c_str());
}

}  // namespace

#ifdef HOST_TEST_QUORIN

struct SegEnds {
    int beginCode = 0, beginSize = 2, endCode = 0, endSize = 2;
};

// The arrow cells of every segment in the dumps that follow `marker` in `out`.
std::map<std::string, SegEnds> DumpedEnds(const std::string& out, const std::string& marker) {
    std::map<std::string, SegEnds> ends;
    std::istringstream in(out.substr(out.find(marker)));
    std::string line, seg;
    std::getline(in, line);
    static const std::regex cell("  (Begin|End)Arrow(Size)? = \"(\\d+)\"");
    while (std::getline(in, line) && line.rfind("==", 0) != 0) {
        if (line.rfind("shape Seg.", 0) == 0) {
            seg = line.substr(6, line.find(' ', 6) - 6);
            ends[seg];
            continue;
        }
        std::smatch m;
        if (seg.empty() || !std::regex_match(line, m, cell)) continue;
        const int v = std::stoi(m[3]);
        SegEnds& e = ends[seg];
        (m[1] == "Begin" ? (m[2].matched ? e.beginSize : e.beginCode)
                         : (m[2].matched ? e.endSize : e.endCode)) = v;
    }
    return ends;
}

// The look of the head drawn at one end ("" for none), checked against the cells.
std::string LookAt(const std::string& svg, const std::string& seg, bool begin, int code, int size) {
    for (const DrawnHead& h : HeadsOf(svg, seg)) {
        if (h.code != code) continue;
        EXPECT_DOUBLE_EQ(h.scale, (4.0 + 2.0 * size) / 10.0) << seg;
        return h.look;
    }
    EXPECT_EQ(code, 0) << seg << (begin ? " begin" : " end") << ": no head for code " << code;
    return "";
}

TEST(DemoPictures, TheThreePicturesShowThePortRolesAndStates) {
    vhost_test::ScratchDir dir;
    const char* const kPictures[] = {"first", "roles", "end"};
    const char* const kMoves[] = {"CmdPlay_GotoStart", "CmdPlay_FwdMajorStep", "CmdPlay_FwdToEnd"};
    std::string script = "click CmdCalc_StabTime\n";
    for (int i = 0; i < 3; ++i) {
        script += std::string("click ") + kMoves[i] + "\necho == " + kPictures[i] + "\n";
        for (int s = 6; s <= 11; ++s) script += "dump shape Seg." + std::to_string(s) + "\n";
        script += "render " + dir.File(std::string(kPictures[i]) + ".svg") + "\n";
    }
    const auto run =
        vhost_test::RunWithInput({HOST_TEST_VHOST, "--no-registry", "--addon", HOST_TEST_QUORIN,
                                  "-", std::string(HOST_TEST_EXAMPLES) + "/quorin-demo.json"},
                                 script);
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    // Where a port sits: the segment end glued to a bridge.
    const std::vector<std::pair<std::string, bool>> portEnds = {
        {"Seg.6", true}, {"Seg.6", false}, {"Seg.7", true}, {"Seg.7", false},
        {"Seg.8", true}, {"Seg.9", true},  {"Seg.10", true}};
    std::map<std::string, std::map<std::pair<std::string, bool>, std::pair<int, std::string>>>
        shown;
    for (const char* picture : kPictures) {
        const std::string svg = vhost_test::ReadFile(dir.File(std::string(picture) + ".svg"));
        const auto ends = DumpedEnds(run.out, std::string("== ") + picture);
        ASSERT_EQ(ends.size(), 6u) << picture;
        for (const auto& [seg, e] : ends) {
            shown[picture][std::make_pair(seg, true)] = {
                e.beginCode, LookAt(svg, seg, true, e.beginCode, e.beginSize)};
            shown[picture][std::make_pair(seg, false)] = {
                e.endCode, LookAt(svg, seg, false, e.endCode, e.endSize)};
        }
    }
    // From one picture to the next, a port end whose code changed looks different.
    for (int i = 0; i + 1 < 3; ++i) {
        for (const auto& end : portEnds) {
            const auto& a = shown[kPictures[i]][end];
            const auto& b = shown[kPictures[i + 1]][end];
            if (a.first != b.first) {
                EXPECT_NE(a.second, b.second) << end.first << " " << kPictures[i + 1];
            }
        }
    }
    // At the first change of roles every bridge takes itself for the root: every port
    // is Designated and still discarding.
    for (const auto& end : portEnds) EXPECT_EQ(shown["roles"][end].first, 36) << end.first;
    // The converged tree: bridge 1 (the lowest number) is the root, its ports Designated
    // and forwarding (the one on the shared hub too, after twice the forward delay);
    // bridges 2 and 3 reach it through the hub (bridge 1's port 7 beats its port 10),
    // bridge 2 is Designated on the link between them, every other port Alternate.
    const std::map<std::pair<std::string, bool>, int> converged = {
        {{"Seg.6", true}, 42},  {{"Seg.8", true}, 42}, {{"Seg.9", true}, 41},
        {{"Seg.10", true}, 41}, {{"Seg.7", true}, 42}, {{"Seg.6", false}, 25},
        {{"Seg.7", false}, 25}};
    for (const auto& [end, code] : converged)
        EXPECT_EQ(shown["end"][end].first, code) << end.first << (end.second ? " begin" : " end");
}

#endif  // HOST_TEST_QUORIN

namespace {

// The codes of the head table in docs/host-program.md, those with a head.
std::set<int> DocumentedHeadCodes() {
    std::ifstream in(std::string(HOST_TEST_DOCS) + "/host-program.md");
    std::set<int> codes;
    bool inPictures = false;
    static const std::regex row("\\| `(\\d+)` \\|.*");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) inPictures = line == "## Pictures";
        std::smatch m;
        if (inPictures && std::regex_match(line, m, row) && m[1] != "0")
            codes.insert(std::stoi(m[1]));
    }
    return codes;
}

TEST(PictureHeads, TheDocumentListsTheHeadOfEveryCode) {
    std::set<int> codes(std::begin(kPortEndCodes), std::end(kPortEndCodes));
    codes.insert(std::begin(kFarEndCodes), std::end(kFarEndCodes));
    EXPECT_EQ(DocumentedHeadCodes(), codes);
}

}  // namespace
