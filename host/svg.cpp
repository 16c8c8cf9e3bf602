#include "host/svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <sstream>

#include "host/geometry.h"

namespace vhost {

namespace {

constexpr double kPx = 72.0;  // pixels per inch

struct Box {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    void Add(Point p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
};

std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::string XmlText(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else if (static_cast<unsigned char>(c) >= 0x20)
            out += c;  // XML has no other control characters
    }
    return out;
}

int32_t CellInt(const Shape& s, const char* cell) {
    return static_cast<int32_t>(CellInches(s, cell));
}

// The host's colour index table (first entries).
std::string Colour(int32_t index) {
    static const char* const kColours[] = {
        "#000000", "#ffffff", "#ff0000", "#00ff00", "#0000ff", "#ffff00", "#ff00ff", "#00ffff",
        "#800000", "#008000", "#000080", "#808000", "#800080", "#008080", "#c0c0c0", "#808080"};
    if (index < 0 || index >= 16) return "#000000";
    return kColours[index];
}

std::string Dashes(int32_t pattern, double weight) {
    const std::string w = Num(std::max(1.0, weight));
    switch (pattern) {
        case 0:
            return "none";  // no line
        case 1:
            return "";
        case 2:
            return Num(6 * std::max(1.0, weight)) + "," + Num(3 * std::max(1.0, weight));
        case 3:
            return w + "," + Num(3 * std::max(1.0, weight));
        default:
            return Num(8 * std::max(1.0, weight)) + "," + w + "," + w + "," + w;
    }
}

// The line-end heads. Each is drawn pointing out of its line, its tip on the end
// point, in a box 10 units long and 10 wide: x from -10 (towards the line) to 0 (the
// tip), y from -5 to 5. "F" parts are filled in the line's colour, "O" parts white with
// an outline, "L" parts are strokes only. The shape says what kind of end it is (a
// port's role, a BPDU's kind), the fill how far the port has come (open discarding,
// half learning, filled forwarding), so that every code the add-on writes looks
// different from every other at a glance.
struct HeadPart {
    char paint;  // 'F' filled, 'O' open (white inside), 'L' line only
    const char* path;
};
struct HeadShape {
    int32_t code;
    HeadPart parts[3];
};

constexpr const char* kTriangle = "M0,0 L-10,-5 L-10,5 z";
constexpr const char* kTriangleHalf = "M0,0 L-10,-5 L-10,0 z";
constexpr const char* kCircle = "M0,0 A5,5 0 1 0 -10,0 A5,5 0 1 0 0,0 z";
constexpr const char* kCircleHalf = "M0,0 A5,5 0 0 0 -10,0 z";
// Long along the line, so that it never looks like a square turned on its corner.
constexpr const char* kDiamond = "M0,0 L-7,-3.5 L-14,0 L-7,3.5 z";
constexpr const char* kDiamondHalf = "M0,0 L-7,-3.5 L-14,0 z";
constexpr const char* kSquare = "M0,-4 L0,4 L-8,4 L-8,-4 z";
constexpr const char* kSquareHalf = "M0,-4 L0,0 L-8,0 L-8,-4 z";

constexpr HeadShape kHeads[] = {
    // Root port: a triangle.
    {32, {{'O', kTriangle}}},
    {31, {{'O', kTriangle}, {'F', kTriangleHalf}}},
    {41, {{'F', kTriangle}}},
    // Designated port: a circle; on an edge, with a bar at the tip.
    {36, {{'O', kCircle}}},
    {35, {{'O', kCircle}, {'F', kCircleHalf}}},
    {42, {{'F', kCircle}}},
    {38, {{'F', "M-2,0 A4,4 0 1 0 -10,0 A4,4 0 1 0 -2,0 z"}, {'L', "M0,-5 L0,5"}}},
    // Alternate port: a long diamond (it never forwards).
    {25, {{'O', kDiamond}}},
    {24, {{'O', kDiamond}, {'F', kDiamondHalf}}},
    // Backup port: a square.
    {26, {{'O', kSquare}}},
    {27, {{'O', kSquare}, {'F', kSquareHalf}}},
    {28, {{'F', kSquare}}},
    // Disabled role: two bars across the end; port not enabled: a cross.
    {23, {{'L', "M0,-5 L0,5 M-3,-5 L-3,5"}}},
    {9, {{'L', "M0,-5 L-10,5 M0,5 L-10,-5"}}},
    // The far end, by the BPDU the port sent: pointing away from the port for a
    // Designated BPDU, back towards it for a Root, Alternate or Backup one;
    // doubled when it carries a Proposal or an Agreement; crossed for an unknown role.
    {4, {{'L', "M-10,-5 L0,0 L-10,5"}}},
    {39, {{'L', "M-10,-5 L0,0 L-10,5 M-14,-5 L-4,0 L-14,5"}}},
    {16, {{'L', "M0,-5 L-10,0 L0,5"}}},
    {40, {{'L', "M0,-5 L-10,0 L0,5 M-4,-5 L-14,0 L-4,5"}}},
    {19, {{'L', "M-10,-5 L0,0 L-10,5 M-5,-5 L-5,5"}}},
};

// Any other code: a plain barbed arrow, unlike all of the above.
constexpr HeadShape kPlainHead = {0, {{'F', "M0,0 L-10,-5 L-7,0 L-10,5 z"}}};

const HeadShape& HeadFor(int32_t code) {
    for (const HeadShape& h : kHeads)
        if (h.code == code) return h;
    return kPlainHead;
}

// Length in pixels of a head of arrow size `size` (0 very small to 6 the largest).
double HeadLength(int32_t size) { return 4.0 + 2.0 * std::clamp(size, 0, 6); }

// Characters (not bytes) of a UTF-8 line.
size_t CharCount(const std::string& line) {
    size_t n = 0;
    for (char c : line)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

class Renderer {
  public:
    explicit Renderer(const Page& p) : page_(p) {}

    std::string Render() {
        Box box;
        for (const auto& s : page_.shapes) Extent(*s, &box);
        if (box.x0 > box.x1) box = Box{0, 0, 8.5, 11};
        x0_ = box.x0 - 0.5;
        y1_ = box.y1 + 0.5;
        const double w = (box.x1 - box.x0 + 1.0) * kPx, h = (box.y1 - box.y0 + 1.0) * kPx;
        o_ << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Num(w) << "\" height=\""
           << Num(h) << "\" viewBox=\"0 0 " << Num(w) << " " << Num(h)
           << "\" font-family=\"sans-serif\">\n";
        o_ << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
        o_ << "<title>" << XmlText(page_.name) << "</title>\n";
        for (const auto& s : page_.shapes) Draw(*s);
        o_ << "</svg>\n";
        return o_.str();
    }

  private:
    double X(double inches) const { return (inches - x0_) * kPx; }
    double Y(double inches) const { return (y1_ - inches) * kPx; }

    void Extent(const Shape& s, Box* box) {
        if (s.IsOneD()) {
            box->Add(EndOnPage(s, "BeginX"));
            box->Add(EndOnPage(s, "EndX"));
        } else {
            box->Add(LocalToPage(s, {0, 0}));
            box->Add(LocalToPage(s, {CellInches(s, "Width"), CellInches(s, "Height")}));
        }
        for (const auto& c : s.children) Extent(*c, box);
    }

    std::string Stroke(const Shape& s) {
        const double weight = CellInches(s, "LineWeight") * kPx;
        const int32_t pattern = CellInt(s, "LinePattern");
        std::ostringstream a;
        a << " stroke=\"" << (pattern == 0 ? "none" : Colour(CellInt(s, "LineColor")))
          << "\" stroke-width=\"" << Num(std::max(0.5, weight)) << "\"";
        const std::string dashes = Dashes(pattern, weight);
        if (!dashes.empty() && dashes != "none") a << " stroke-dasharray=\"" << dashes << "\"";
        return a.str();
    }

    // The head of line-end code `code` at `tip`, pointing away from `from`.
    void Head(int32_t code, int32_t size, Point tip, Point from, const std::string& colour) {
        if (code == 0) return;
        const double tx = X(tip.x), ty = Y(tip.y);
        const double angle = std::atan2(ty - Y(from.y), tx - X(from.x)) * 180.0 / std::numbers::pi;
        const double scale = HeadLength(size) / 10.0;
        o_ << "<g class=\"head\" data-code=\"" << code << "\" transform=\"translate(" << Num(tx)
           << "," << Num(ty) << ") rotate(" << Num(angle) << ") scale(" << scale << ")\" "
           << "stroke=\"" << colour << "\" stroke-width=\"" << Num(1.2 / scale)
           << "\" stroke-linejoin=\"round\">";
        for (const HeadPart& part : HeadFor(code).parts) {
            if (!part.path) break;
            const char* fill = part.paint == 'F'   ? colour.c_str()
                               : part.paint == 'O' ? "#ffffff"
                                                   : "none";
            o_ << "<path d=\"" << part.path << "\" fill=\"" << fill << "\"/>";
        }
        o_ << "</g>\n";
    }

    // A 1-D shape's text: centred on its middle, one line under another.
    void LineLabel(const std::string& text, Point at) {
        const std::vector<std::string> lines = SplitLines(text);
        if (lines.empty()) return;
        constexpr double kSize = 9;
        const double lead = kSize * 1.2;
        double y = Y(at.y) - lead * static_cast<double>(lines.size() - 1) / 2 + kSize / 3;
        o_ << "<text x=\"" << Num(X(at.x)) << "\" font-size=\"" << Num(kSize)
           << "\" text-anchor=\"middle\" xml:space=\"preserve\">";
        for (const auto& l : lines) {
            o_ << "<tspan x=\"" << Num(X(at.x)) << "\" y=\"" << Num(y) << "\">" << XmlText(l)
               << "</tspan>";
            y += lead;
        }
        o_ << "</text>\n";
    }

    // A 2-D shape's text inside its box, as its text cells lay it out: Para.HorzAlign
    // (0 left, 1 centred, 2 right), VerticalAlign (0 top, 1 middle, 2 bottom), Char.Font
    // (0 proportional, 1 fixed pitch) and Char.Size. Text too big for the box is made
    // smaller until it fits, and clipped to the box all the same.
    void BoxLabel(const Shape& s, Point lo, double w, double h) {
        const std::vector<std::string> lines = SplitLines(s.text);
        if (lines.empty()) return;
        const int32_t horz = std::clamp(CellOr(s, "Para.HorzAlign", 1), 0, 2);
        const int32_t vert = std::clamp(CellOr(s, "VerticalAlign", 1), 0, 2);
        const bool fixed = CellOr(s, "Char.Font", 0) == 1;
        const double margin = 2;
        const double boxW = w * kPx - 2 * margin, boxH = h * kPx - 2 * margin;
        size_t widest = 1;
        for (const auto& l : lines) widest = std::max(widest, CharCount(l));
        // Advance per character as a share of the font size: a little more than the
        // fixed-pitch font's, which is wider than the proportional font's on average.
        const double advance = 0.61, lead = 1.2;
        const double sized = s.Formula("Char.Size") ? CellInches(s, "Char.Size") * kPx : 8;
        // A box without width or height (a text on its own) does not limit its text.
        const bool boxed = boxW > 0 && boxH > 0;
        const double size =
            !boxed ? sized
                   : std::max(0.5, std::min({sized, boxW / (static_cast<double>(widest) * advance),
                                             boxH / (static_cast<double>(lines.size()) * lead)}));
        const double left = X(lo.x) + margin, top = Y(lo.y + h) + margin;
        const double x = horz == 0 ? left : horz == 1 ? left + boxW / 2 : left + boxW;
        const double textH = size * lead * static_cast<double>(lines.size());
        const double first = (vert == 0   ? top
                              : vert == 1 ? top + (boxH - textH) / 2
                                          : top + boxH - textH) +
                             size * (lead - 0.2);
        // Written rounded down, so that the text drawn is no wider than the one measured.
        char sizeText[32];
        std::snprintf(sizeText, sizeof sizeText, "%.2f", std::floor(size * 100) / 100);
        std::string clipAttribute;
        if (boxed) {
            const std::string clip = "clip" + std::to_string(++clips_);
            o_ << "<clipPath id=\"" << clip << "\"><rect x=\"" << Num(X(lo.x)) << "\" y=\""
               << Num(Y(lo.y + h)) << "\" width=\"" << Num(w * kPx) << "\" height=\""
               << Num(h * kPx) << "\"/></clipPath>\n";
            clipAttribute = " clip-path=\"url(#" + clip + ")\"";
        }
        o_ << "<text" << clipAttribute << " font-size=\"" << sizeText << "\""
           << (fixed ? " font-family=\"monospace\"" : "") << " text-anchor=\""
           << (horz == 0   ? "start"
               : horz == 1 ? "middle"
                           : "end")
           << "\" xml:space=\"preserve\">";
        double y = first;
        for (const auto& l : lines) {
            o_ << "<tspan x=\"" << Num(x) << "\" y=\"" << Num(y) << "\">" << XmlText(l)
               << "</tspan>";
            y += size * lead;
        }
        o_ << "</text>\n";
    }

    static int32_t CellOr(const Shape& s, const char* cell, int32_t otherwise) {
        return s.Formula(cell) ? CellInt(s, cell) : otherwise;
    }

    void Draw(const Shape& s) {
        o_ << "<g id=\"" << XmlText(s.Path()) << "\">\n";
        if (s.IsOneD()) {
            const Point b = EndOnPage(s, "BeginX"), e = EndOnPage(s, "EndX");
            o_ << "<line x1=\"" << Num(X(b.x)) << "\" y1=\"" << Num(Y(b.y)) << "\" x2=\""
               << Num(X(e.x)) << "\" y2=\"" << Num(Y(e.y)) << "\"" << Stroke(s) << "/>\n";
            const std::string colour = Colour(CellInt(s, "LineColor"));
            Head(CellInt(s, "BeginArrow"), CellInt(s, "BeginArrowSize"), b, e, colour);
            Head(CellInt(s, "EndArrow"), CellInt(s, "EndArrowSize"), e, b, colour);
            LineLabel(s.text, {(b.x + e.x) / 2, (b.y + e.y) / 2 + 0.1});
        } else {
            const Point lo = LocalToPage(s, {0, 0});
            const double w = CellInches(s, "Width"), h = CellInches(s, "Height");
            if (!s.IsGroup() || s.children.empty())
                o_ << "<rect x=\"" << Num(X(lo.x)) << "\" y=\"" << Num(Y(lo.y + h)) << "\" width=\""
                   << Num(w * kPx) << "\" height=\"" << Num(h * kPx) << "\" fill=\"none\""
                   << Stroke(s) << "/>\n";
            for (size_t n = 1; n <= s.points.size(); ++n) {
                const Point p = PointOnPage(s, static_cast<int>(n));
                o_ << "<path d=\"M" << Num(X(p.x) - 3) << "," << Num(Y(p.y) - 3)
                   << " l6,6 m0,-6 l-6,6\" stroke=\"#0060c0\" "
                   << "stroke-width=\"1\"/>\n";
            }
            BoxLabel(s, lo, w, h);
        }
        for (const auto& c : s.children) Draw(*c);
        o_ << "</g>\n";
    }

    const Page& page_;
    std::ostringstream o_;
    double x0_ = 0, y1_ = 0;
    int32_t clips_ = 0;
};

}  // namespace

std::string RenderPageSvg(const Page& p) { return Renderer(p).Render(); }

}  // namespace vhost
