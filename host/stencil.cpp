// The stencil: the masters a drawing is built from. Each master is a shape
// description in the drawing-file form, so drop and "master" share one reader.
#include "host/stencil.h"

#include <map>
#include <string>

namespace vhost {

namespace {

// Cell values are stored as text, so the lengths given here as numbers pass through this one
// formatter.
std::string In(double v) { return FormatInches(v); }

Json Cells(std::initializer_list<std::pair<const char*, std::string>> list) {
    Json c = Json::object();
    for (const auto& [k, v] : list) c[k] = v;
    return c;
}

// x and y place the pin in the parent's coordinates: the page for a master, the group for a part
// of one. An empty text leaves the "text" key out altogether. Callers add further keys to the
// result.
Json TextBox(const std::string& name, const std::string& text, double x, double y, double w,
             double h) {
    Json j = Json::object();
    j["name"] = name;
    if (!text.empty()) j["text"] = text;
    j["cells"] = Cells({{"PinX", In(x)}, {"PinY", In(y)}, {"Width", In(w)}, {"Height", In(h)}});
    return j;
}

// A box whose text is a table in fixed columns: left-aligned from the top, in a
// fixed-pitch font, as the add-on lays its lines out.
Json TableBox(Json box) {
    // The box was taken by value, so only this copy changes; its size and position cells stay as
    // TextBox set them.
    box["cells"]["Para.HorzAlign"] = "0";
    box["cells"]["VerticalAlign"] = "0";
    box["cells"]["Char.Font"] = "1";
    return box;
}

// Menu and prompt are wrapped in double quotes to make them string formulas, while the action
// stays a bare call with word as its argument. Nothing is escaped, so the three texts must not
// contain a double quote.
Json MenuRow(const std::string& menu, const std::string& prompt, const std::string& word) {
    return Json{{"menu", "\"" + menu + "\""},
                {"prompt", "\"" + prompt + "\""},
                {"action", "RUNADDONWARGS( \"Quorin\",\"" + word + "\")"}};
}

// Points evenly along the top edge, then along the bottom edge.
Json EdgePoints(int top, int bottom, double w, double h) {
    Json pts = Json::array();
    // Each edge is cut into equal parts with a point in the middle of each: 5 points on a width of
    // 1.6 lie at 0.16, 0.48, 0.80, 1.12 and 1.44. A count of 0 skips the loop, so it never divides
    // by zero.
    for (int i = 0; i < top; ++i)
        pts.push_back(Json::array({In(w * (2 * i + 1) / (2.0 * top)), In(h)}));
    for (int i = 0; i < bottom; ++i)
        pts.push_back(Json::array({In(w * (2 * i + 1) / (2.0 * bottom)), In(0)}));
    return pts;
}

// A bridge: group with the body (ten connection points, five on each long
// edge), port boxes 1 to 10 beside their points, bridge-ID and root boxes.
Json Bridge() {
    const double gw = 2.0, gh = 1.5, bw = 1.6, bh = 0.6;
    // Margins that centre the body in the group: bx = 0.2 and by = 0.45.
    const double bx = (gw - bw) / 2, by = (gh - bh) / 2;
    Json body = TextBox("IBridge", "", gw / 2, gh / 2, bw, bh);
    // These points are in the body's own coordinates; the port boxes below are in the group's,
    // hence the added bx and by.
    body["connectionPoints"] = EdgePoints(5, 5, bw, bh);
    Json shapes = Json::array({body});
    for (int n = 1; n <= 10; ++n) {
        // Ports 1 to 5 and 6 to 10 both map to columns 0 to 4, in the order EdgePoints lists its
        // points. Port 7 gets k = 1 and x = 0.2 + 1.6 * 3 / 10 = 0.68, which is bx plus the body's
        // point at 0.48. Changing the number of points means changing this loop as well.
        const int k = (n - 1) % 5;
        const double x = bx + bw * (2 * k + 1) / 10.0;
        // The top row sits at 1.23 and the bottom row at 0.27, each 0.18 outside the body's edge.
        const double y = n <= 5 ? by + bh + 0.18 : by - 0.18;
        shapes.push_back(TextBox("PortNumb" + std::to_string(n), "", x, y, 0.3, 0.25));
    }
    // The two boxes share the middle of the body: this one spans 0.25 to 0.95 and the next 1.05 to
    // 1.75, within the body's 0.2 to 1.8.
    shapes.push_back(TextBox("IdOfBridge", "", gw / 2 - 0.4, gh / 2, 0.7, 0.3));
    shapes.push_back(TextBox("RootId_PathCost", "", gw / 2 + 0.4, gh / 2, 0.7, 0.3));
    Json j = Json::object();
    j["name"] = "Bridge";
    j["kind"] = "group";
    j["cells"] = Cells({{"PinX", In(2)}, {"PinY", In(6)}, {"Width", In(gw)}, {"Height", In(gh)}});
    j["actions"] = Json::array({
        MenuRow("Toggle Power, On/Off", "Toggle the Bridge's Power, On/Off", "CmdBridge_TogPower"),
        MenuRow("Toggle 'forceVersion', Two/Zero",
                "Toggle the Bridge's use of RSTP (forceVersion Two) or STP (Zero)",
                "CmdBridge_TogRstRstp"),
        MenuRow("_How do I - change a Ports/Bridges ID? (and other Help) ",
                "How do I - change a Ports/Bridges ID? (and other Help) ", "CmdBridge_MenuHelp"),
    });
    j["shapes"] = shapes;
    return j;
}

// A 1-D shape is placed by its two ends, not by pin and size; by default it is a level line one
// inch long.
Json Connector(const std::string& name) {
    Json j = Json::object();
    j["name"] = name;
    j["kind"] = "1d";
    j["cells"] = Cells({{"BeginX", In(1)}, {"BeginY", In(4)}, {"EndX", In(2)}, {"EndY", In(4)}});
    return j;
}

// The same w and h go to the box and to EdgePoints, which keeps the points on its edges.
// EndStation, with one point on top and none below, gets a single point at the middle of its top
// edge.
Json Station(const std::string& name, double w, double h, int top, int bottom) {
    Json j = TextBox(name, "", 4, 4, w, h);
    j["connectionPoints"] = EdgePoints(top, bottom, w, h);
    return j;
}

Json ActivationIcon() {
    Json j = TextBox("UlvoActivationIcon", "Quorin", 4.25, 10.5, 1.5, 0.75);
    // The value is the call itself, without the outer quotes that MenuRow puts round captions, so
    // it reads as a formula and not as a string.
    j["user"] = Json::array({Json{
        {"name", "Pavlen"}, {"value", "RUNADDONWARGS( \"Quorin\",\"CmdAction_TickFired\" )"}}});
    return j;
}

Json ChangeList() {
    // The text is two lines, a hint and the column headings, and ends in a newline. The headings
    // are spaced out with blanks, so they need TableBox's fixed pitch.
    Json j = TableBox(
        TextBox("ChangeList",
                "To delete lines or change times use the menu, (select this text box & click "
                "the right mouse "
                "button)\n  Time    -Segment-------------     -First-at-position-     "
                "-Moved-to-position-\n",
                4.25, 1.5, 7.5, 1.2));
    j["actions"] = Json::array({
        MenuRow("Accept - changed (edited) times", "Accept - changed (edited) times",
                "CmdChgL_AcceptChanges"),
        MenuRow("Cancel - restore times unchanged", "Cancel - restore times unchanged",
                "CmdChgL_RestoreOld"),
        MenuRow("Delete all - remove all Lines (incs auto Accept)",
                "Delete all - remove all Lines (incs auto Accept)", "CmdChgL_DeleteAll"),
        MenuRow("_Toggle  display of Segment Numbers ", "Toggle  display of Segment Numbers ",
                "CmdChgL_TogSegNumbs"),
        MenuRow("How do I delete only one line? (and other Help) ",
                "How do I delete only one line? (and other Help) ", "CmdChgL_MenuHelp"),
    });
    return j;
}

// Settings boxes: key and its text with the default value, in page order.
struct SettingBox {
    // Used both as the master's name in the stencil and as the name of the shape itself, so it
    // must be unique: a repeated key would replace the earlier entry.
    const char* key;
    const char* text;
};

// The play-step label holds the two single quotation marks U+2018 and U+2019.
constexpr SettingBox kSettings[] = {
    {"PatColBoth", "Color Lans (No, Pat, Col, Both)   =   Col"},
    {"LineEndSize", "Line (Lan) Ending  Size   (1-6)   =   5"},
    {"CheckpointEvery", "Check Point Every (steps)   =   200"},
    {"ActListHeight", "Activity List  Height  (lines)   =   40"},
    {"ActListWidth", "Activity List  Width  (chars)   =   89"},
    {"ShowPortIDs", "Show Ports IDs Used  (Yes, No)   =   Yes"},
    {"ShowBridgeIDs", "Show  Bridge IDs  (Yes, No)   =   Yes"},
    {"ShowRootBridgePathCost", "Show  Root & Path Cost  (Yes, No)   =   Yes"},
    {"ShowLanIDs", "Show  Lan IDs  (Yes, No)   =   No"},
    {"BackstopSecs", "Backstop, always stop at (secs)   =   99"},
    {"DefaultPathCost", "Default Path Cost   (for every port)   =   10"},
    {"TxHoldCount", "TxHoldCount (for all ports)    =   6"},
    {"MaxAge", "MaxAge (for all ports)    =   20"},
    {"HelloTime", "HelloTime (for all ports)    =   2"},
    {"FwdDelay", "FwdDelay (for all ports)    =   15"},
    {"ButtMillisecsFwd", "Play - Fwd \u2018x\u2019 msecs button (msecs)  =   1000"},
    {"CpMillisecsPause", "CP - Pause after display (msecs)  =   1"},
    {"CpWhichFwdButton", "CP - Which Fwd Button? (1,2,3)  =   1"},
    {"CpAtEndBeginAgain", "CP - At end, Begin again  (Yes, No)   =   Yes"},
    {"StabilitySecs", "Stability is, no change for (secs)   =   16"},
    {"AutoEdge", "AutoEdge, all ports (True, False)   =   True"},
    {"ScenarioTitle", "results"},
    {"MakeResultsFile", "Make Results File  (Yes, No)   =   No"},
    {"ResultsPath", "Path to Results file   =   "},
    {"RandomSeed", "Rand Seed,  32767 - 0  (0=none)   =   0"},
};

// Each entry is filed under the same name its shape description carries; keep the two equal when
// adding a master.
std::map<std::string, Json> MakeStencil() {
    std::map<std::string, Json> m;
    m["Bridge"] = Bridge();
    m["Seg"] = Connector("Seg");
    m["Hub"] = Station("Hub", 1.6, 0.3, 4, 4);
    m["Hublet"] = Station("Hublet", 0.6, 0.3, 2, 2);
    m["EndStation"] = Station("EndStation", 0.5, 0.5, 1, 0);
    m["UlvoActivationIcon"] = ActivationIcon();
    m["UlvoVersionNumberHopefulyUni"] =
        TextBox("UlvoVersionNumberHopefulyUni", "", 1.5, 10.4, 2.2, 0.9);
    m["Time"] = TextBox("Time", "0.000", 6.8, 10.6, 1.0, 0.3);
    m["StepNumb"] = TextBox("StepNumb", "0  of  0", 6.8, 10.2, 1.0, 0.3);
    m["RealElapsedTime"] = TextBox("RealElapsedTime", "", 6.8, 9.8, 1.0, 0.3);
    m["InterestingTimeStab"] = TextBox("InterestingTimeStab", "", 6.8, 9.4, 1.0, 0.3);
    m["InterestingTime"] = TextBox("InterestingTime", "0.000", 6.8, 9.0, 1.0, 0.3);
    m["ChangeList"] = ChangeList();
    // The negative y puts this box below the bottom of the page, clear of the drawing.
    m["ActivityList"] = TableBox(TextBox("ActivityList", "", 4.25, -3.0, 7.5, 5.0));
    m["QuenbyPortProbe"] = Connector("QuenbyPortProbe");
    // Wide enough for the probe's four columns of cells, under the settings boxes.
    m["ProbeOutput"] = TableBox(TextBox("ProbeOutput", "", 11.6, 1.2, 6.0, 2.6));
    m["ZorvInfo"] = TextBox("ZorvInfo", "", 4.25, 0.5, 4.0, 0.3);
    // The settings run down one column, 0.3 apart with boxes 0.25 high. The 25 rows end at y =
    // 2.8, just above ProbeOutput, whose top is at 1.2 + 1.3 = 2.5, so one more row would run into
    // it.
    double y = 10.0;
    for (const auto& s : kSettings) {
        m[s.key] = TextBox(s.key, s.text, 11.6, y, 3.6, 0.25);
        y -= 0.3;
    }
    return m;
}

const std::map<std::string, Json>& Stencil() {
    // Built on the first call and constant from then on, so pointers into the map stay good while
    // the program runs.
    static const std::map<std::string, Json> stencil = MakeStencil();
    return stencil;
}

}  // namespace

// The name must match exactly, including case; an unknown one gives null. The result points into
// the shared stencil, so callers must not free it and should copy it before making changes.
const Json* FindStencilMaster(const std::string& name) {
    auto it = Stencil().find(name);
    return it != Stencil().end() ? &it->second : nullptr;
}

std::vector<std::string> StencilMasterNames() {
    std::vector<std::string> names;
    // The map yields names in byte order, not page order, with capitals before small letters:
    // "ActListHeight" comes before "ActivityList". The settings boxes are included.
    for (const auto& [name, j] : Stencil()) names.push_back(name);
    return names;
}

}  // namespace vhost
