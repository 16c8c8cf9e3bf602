/*
 * Renders the model's shapes, connections, selection, toolbar and advises as indented text without
 * changing them. DumpPage covers the most: it prints a header, sends each top-level shape through
 * DumpShape, which recurses into children one indent deeper, then adds the connects and, if the
 * document's window shows this page, the selection. Masking reaches shape text and data fields
 * through Text, while formulas go straight to Escape.
 */
#include "host/dump.h"

#include <cctype>
#include <sstream>

namespace vhost {

std::string Escape(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

namespace {

// Five runs of 8, 4, 4, 4 and 12 hex digits make 32 characters, and the four hyphens between them
// bring the length to 36. Testing that length first keeps each s[k] below in bounds. Upper-case A
// to F doesn't match.
bool IsMarkAt(const std::string& s, size_t i) {
    static const int kGroups[] = {8, 4, 4, 4, 12};
    if (i + 36 > s.size()) return false;
    size_t k = i;
    for (int g = 0; g < 5; ++g) {
        for (int n = 0; n < kGroups[g]; ++n, ++k) {
            const char c = s[k];
            if (!(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f')))
                return false;
        }
        // The g < 4 test comes first so that no hyphen is expected, and k isn't moved, after the
        // last group.
        if (g < 4 && s[k++] != '-') return false;
    }
    return true;
}

std::string Text(const Shape& s, const std::string& value, bool mask) {
    if (!mask) return Escape(value);
    // With position 0, rfind can match only at the start, so this is a prefix test and names with
    // a suffix count too. The placeholder goes out without the quotes that Escape puts around real
    // text.
    if (s.name.rfind("RealElapsedTime", 0) == 0 && !value.empty()) return "<elapsed>";
    return Escape(MaskMarks(value));
}

std::string KindName(ShapeKind k) {
    switch (k) {
        case ShapeKind::TwoD:
            return "2d";
        case ShapeKind::OneD:
            return "1d";
        case ShapeKind::Group:
            return "group";
    }
    return "?";
}

void DumpRows(std::ostringstream& o, const Shape& s, int32_t section, const std::string& pad) {
    auto it = s.sections.find(section);
    if (it == s.sections.end()) return;
    o << pad << (section == kSectionUser ? "user" : "actions") << " (" << it->second.rows.size()
      << " rows)\n";
    for (size_t r = 0; r < it->second.rows.size(); ++r) {
        const Row& row = *it->second.rows[r];
        for (const auto& [col, formula] : row.cols)
            o << pad << "  " << s.RowCellName(section, row, col) << " = " << Escape(formula)
              << "\n";
    }
}

}  // namespace

std::string MaskMarks(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        // A hit skips all 36 characters and a miss copies just one, so a mark is found at any
        // offset: "id " followed by a mark becomes "id <mark>".
        if (IsMarkAt(text, i)) {
            out += "<mark>";
            i += 36;
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string DumpShape(const Shape& s, bool mask, int depth) {
    std::ostringstream o;
    const std::string pad(static_cast<size_t>(depth) * 2, ' ');
    o << pad << "shape " << s.Path() << " (" << KindName(s.kind) << ")";
    if (!s.uniqueId.empty()) o << " uid " << s.uniqueId;
    o << "\n";
    const std::string in = pad + "  ";
    if (!s.text.empty()) o << in << "text " << Text(s, s.text, mask) << "\n";
    for (int i = 0; i < 3; ++i)
        if (!s.data[i].empty())
            o << in << "data" << (i + 1) << " " << Text(s, s.data[i], mask) << "\n";
    // A cell is left out only when it is intrinsic to this kind of shape and still holds its
    // default formula; a non-intrinsic cell is printed even at its default.
    for (const auto& [name, formula] : s.cells)
        if (formula != Shape::DefaultFormula(name) || !Shape::IsIntrinsic(name, s.IsOneD()))
            o << in << name << " = " << Escape(formula) << "\n";
    if (!s.points.empty()) {
        o << in << "points";
        for (const auto& p : s.points) o << " (" << p.x << ", " << p.y << ")";
        o << "\n";
    }
    DumpRows(o, s, kSectionUser, in);
    DumpRows(o, s, kSectionActions, in);
    for (const auto& c : s.children) o << DumpShape(*c, mask, depth + 1);
    return o.str();
}

std::string DumpConnects(const Page& p) {
    std::ostringstream o;
    o << "connects (" << p.connects.size() << ")\n";
    for (const auto& c : p.connects)
        o << "  " << c.from->Path() << " " << c.fromCell << " -> " << c.to->Path() << " "
          << c.toCell << "\n";
    return o.str();
}

std::string DumpSelection(const Window& w) {
    std::ostringstream o;
    o << "selection (" << w.selection.size() << ")";
    for (const Shape* s : w.selection) o << " " << s->Path();
    return o.str() + "\n";
}

std::string DumpPage(const Page& p, bool mask) {
    std::ostringstream o;
    o << "page " << Escape(p.name) << " of " << Escape(p.doc->name) << " (" << p.shapes.size()
      << " shapes)\n";
    for (const auto& s : p.shapes) o << DumpShape(*s, mask, 1);
    o << DumpConnects(p);
    if (p.doc->window.page == &p) o << DumpSelection(p.doc->window);
    return o.str();
}

std::string DumpToolbar(const Document& d) {
    std::ostringstream o;
    const Toolbar* bar = d.publishedUI ? d.publishedUI->AddonToolbar() : nullptr;
    if (!bar) return "toolbar of " + Escape(d.name) + ": none\n";
    o << "toolbar " << Escape(bar->name) << " of " << Escape(d.name) << " visible " << bar->visible
      << " position " << bar->position << " (" << bar->items.size() << " items)\n";
    // Counts buttons only, while the leading number counts positions: button, separator, button
    // gives "1: button 1", "2: separator", "3: button 2".
    int32_t button = 0;
    for (size_t i = 0; i < bar->items.size(); ++i) {
        const ToolbarItem& it = *bar->items[i];
        o << "  " << (i + 1) << ": ";
        if (it.cntrlType == VIS_CTRL_TYPE_SEPARATOR) {
            o << "separator\n";
            continue;
        }
        o << "button " << ++button << " " << it.addOnName << " " << it.addOnArgs << " type "
          << it.cntrlType << " face " << it.faceId << " enabled " << it.enabled << " state "
          << it.state << " priority " << it.priority << " tip " << Escape(it.tooltip) << "\n";
    }
    return o.str();
}

std::string DumpAdvises(const Host& host) {
    std::ostringstream o;
    o << "advises (" << host.Advises().size() << ")\n";
    // The mask undoes sign extension: a code of -32768 would widen to 0xFFFF8000 but prints as
    // 0x8000. std::dec must follow, because std::hex stays set on the stream and would turn the
    // add-on number and the next id into hex.
    for (const auto& a : host.Advises())
        o << "  " << a.id << ": " << EventName(a.code) << " (0x" << std::hex
          << (static_cast<uint32_t>(a.code) & 0xFFFFu) << std::dec << ") add-on " << a.addon
          << "\n";
    return o.str();
}

}  // namespace vhost
