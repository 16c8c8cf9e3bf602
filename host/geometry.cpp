#include "host/geometry.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/model.h"

namespace vhost {

double FormulaInches(std::string_view formula) {
    size_t i = 0;
    while (i < formula.size() && formula[i] == ' ') ++i;
    double value = 0;
    // from_chars does not depend on the locale, unlike strtod.
    auto [end, ec] = std::from_chars(formula.data() + i, formula.data() + formula.size(), value);
    if (ec != std::errc()) return 0;
    std::string_view unit(end, static_cast<size_t>(formula.data() + formula.size() - end));
    while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
    while (!unit.empty() && unit.back() == ' ') unit.remove_suffix(1);
    if (unit == "mm") return value / 25.4;
    if (unit == "cm") return value / 2.54;
    if (unit == "pt") return value / 72.0;
    return value;  // "in", "" or anything else
}

namespace {

// A number of at most nine digits with at most one point and no exponent, alone or before a
// unit ("3", "0.72pt", "-1.5 in"): below 1e9 in any unit, so it fits without being parsed.
bool ShortPlainNumber(std::string_view formula, size_t i) {
    if (i < formula.size() && formula[i] == '-') ++i;
    size_t digits = 0;
    bool point = false;
    for (; i < formula.size(); ++i) {
        const char c = formula[i];
        if (c >= '0' && c <= '9') {
            if (++digits > 9) return false;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    return digits >= 1 && (i == formula.size() || (formula[i] != 'e' && formula[i] != 'E'));
}

}  // namespace

bool FormulaNumberFits(std::string_view formula) {
    size_t i = 0;
    while (i < formula.size() && formula[i] == ' ') ++i;
    // The usual formulas written, a small whole number or an expression that starts with a
    // name, are answered without parsing a number: up to nine digits stay below the limit,
    // and a formula that cannot start a number has none ("inf" and "nan" can).
    if (ShortPlainNumber(formula, i)) return true;
    if (i < formula.size() && std::isalpha(static_cast<unsigned char>(formula[i])) &&
        std::strchr("iInN", formula[i]) == nullptr)
        return true;
    double value = 0;
    auto [end, ec] = std::from_chars(formula.data() + i, formula.data() + formula.size(), value);
    if (ec == std::errc::invalid_argument) return true;
    if (ec != std::errc()) return false;  // too large or too small for a double
    const double inches = FormulaInches(formula);
    return std::isfinite(inches) && std::fabs(inches) <= kMaxFormulaNumber;
}

std::string FormatInches(double inches) {
    if (std::fabs(inches) < 5e-5) inches = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", inches);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s + " in";
}

double CellInches(const Shape& s, const char* cell) {
    auto f = s.Formula(cell);
    return f ? FormulaInches(*f) : 0;
}

namespace {

// A point in a group's local coordinates, taken to page coordinates.
Point ParentToPage(const Shape& s, Point p) { return s.parent ? LocalToPage(*s.parent, p) : p; }

}  // namespace

Point LocalToPage(const Shape& s, Point local) {
    const Point inParent{CellInches(s, "PinX") - CellInches(s, "Width") / 2 + local.x,
                         CellInches(s, "PinY") - CellInches(s, "Height") / 2 + local.y};
    return ParentToPage(s, inParent);
}

Point PinOnPage(const Shape& s) {
    return ParentToPage(s, {CellInches(s, "PinX"), CellInches(s, "PinY")});
}

Point PointOnPage(const Shape& s, int n) {
    if (!s.HasPoint(n)) return PinOnPage(s);
    const ConnPoint& p = s.points[static_cast<size_t>(n - 1)];
    return LocalToPage(s, {FormulaInches(p.x), FormulaInches(p.y)});
}

Point ConnectPosition(const Connect& c) {
    int32_t n = 0;
    if (ParsePointCell(c.toCell, 'X', &n)) return PointOnPage(*c.to, n);
    return PinOnPage(*c.to);
}

Point EndOnPage(const Shape& seg, const std::string& endCell) {
    if (seg.page)
        if (const Connect* c = seg.page->GlueOf(&seg, endCell)) return ConnectPosition(*c);
    const std::string base = endCell == "BeginX" ? "Begin" : "End";
    return ParentToPage(seg, {FormulaInches(seg.StoredFormula(base + "X")),
                              FormulaInches(seg.StoredFormula(base + "Y"))});
}

}  // namespace vhost
