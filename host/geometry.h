// Positions on the page, from the leading number and unit of cell formulas.
// Only plain numbers are understood ("2.5 in", "3 mm", "0.72 pt"); any other
// formula counts as 0, which is all the host needs to place and draw shapes.
#pragma once

#include <string>
#include <string_view>

namespace vhost {

class Shape;
struct Connect;

struct Point {
    double x = 0;
    double y = 0;
};

// Numbers in formulas stay finite and within this many inches (about 25,000
// km), so that every one saves as it was written.
constexpr double kMaxFormulaNumber = 1e9;

double FormulaInches(std::string_view formula);
// False when the formula's leading number is not finite (nan, inf, 1e400) or
// lies outside +-kMaxFormulaNumber inches; a formula without one fits.
bool FormulaNumberFits(std::string_view formula);
std::string FormatInches(double inches);  // "2.5 in"
double CellInches(const Shape& s, const char* cell);

// Page position of a point given in the shape's own (local) coordinates.
Point LocalToPage(const Shape& s, Point local);
// Page position of a shape's pin and of its connection point n (1-based).
Point PinOnPage(const Shape& s);
Point PointOnPage(const Shape& s, int n);
// Where a glued end sits, and where an end of a 1-D shape is (glued or not).
Point ConnectPosition(const Connect& c);
Point EndOnPage(const Shape& seg, const std::string& endCell);

}  // namespace vhost
