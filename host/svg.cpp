#include "host/svg.h"

#include <algorithm>
#include <cstdio>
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
        o_ << "<defs><marker id=\"arrow\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" "
              "markerWidth=\"6\" markerHeight=\"6\" "
              "orient=\"auto-start-reverse\"><path d=\"M0,0 L10,5 L0,10 z\" "
              "fill=\"context-stroke\"/></marker></defs>\n";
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

    void Label(const std::string& text, Point at, double size) {
        if (text.empty()) return;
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
        const double lead = size * 1.2;
        double y = Y(at.y) - lead * static_cast<double>(lines.size() - 1) / 2 + size / 3;
        o_ << "<text x=\"" << Num(X(at.x)) << "\" font-size=\"" << Num(size)
           << "\" text-anchor=\"middle\" "
           << "xml:space=\"preserve\">";
        for (const auto& l : lines) {
            o_ << "<tspan x=\"" << Num(X(at.x)) << "\" y=\"" << Num(y) << "\">" << XmlText(l)
               << "</tspan>";
            y += lead;
        }
        o_ << "</text>\n";
    }

    void Draw(const Shape& s) {
        o_ << "<g id=\"" << XmlText(s.Path()) << "\">\n";
        if (s.IsOneD()) {
            const Point b = EndOnPage(s, "BeginX"), e = EndOnPage(s, "EndX");
            o_ << "<line x1=\"" << Num(X(b.x)) << "\" y1=\"" << Num(Y(b.y)) << "\" x2=\""
               << Num(X(e.x)) << "\" y2=\"" << Num(Y(e.y)) << "\"" << Stroke(s);
            if (CellInt(s, "BeginArrow") != 0) o_ << " marker-start=\"url(#arrow)\"";
            if (CellInt(s, "EndArrow") != 0) o_ << " marker-end=\"url(#arrow)\"";
            o_ << "/>\n";
            Label(s.text, {(b.x + e.x) / 2, (b.y + e.y) / 2 + 0.1}, 9);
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
            Label(s.text, PinOnPage(s), 8);
        }
        for (const auto& c : s.children) Draw(*c);
        o_ << "</g>\n";
    }

    const Page& page_;
    std::ostringstream o_;
    double x0_ = 0, y1_ = 0;
};

}  // namespace

std::string RenderPageSvg(const Page& p) { return Renderer(p).Render(); }

}  // namespace vhost
