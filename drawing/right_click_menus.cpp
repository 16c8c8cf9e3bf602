// The right-click menus as rows of the Actions section.
#include "drawing/right_click_menus.h"

#include <span>

#include "drawing/host_collection.h"
#include "drawing/shape_access.h"
#include "platform/visio/vis_const.h"
#include "shared/names.h"
#include "shared/prefix.h"

namespace {

// The word is held by address and read when a menu is installed, so these tables do not depend on
// the command words being constructed before them.
struct MenuRow {
    const char* menu;  // a leading "_" draws a separator above the row
    const char* prompt;
    const CString* word;
};

// The texts are shown to users as they stand, blanks included.
const MenuRow kBridgeMenu[] = {
    {"Toggle Power, On/Off", "Toggle the Bridge's Power, On/Off", &names::CmdBridge_TogPower},
    {"Toggle 'forceVersion', Two/Zero",
     "Toggle the Bridge's use of RSTP: forceVersion Two (RSTP) or Zero (STP)",
     &names::CmdBridge_TogRstRstp},
    {"_How do I - change a Ports/Bridges ID? (and other Help) ",
     "How do I - change a Ports/Bridges ID? (and other Help) ", &names::CmdBridge_MenuHelp},
};

const MenuRow kChangeListMenu[] = {
    {"Accept - changed (edited) times", "Accept - changed (edited) times",
     &names::CmdChgL_AcceptChanges},
    {"Cancel - restore times unchanged", "Cancel - restore times unchanged",
     &names::CmdChgL_RestoreOld},
    {"Delete all - remove all Lines (incs auto Accept)",
     "Delete all - remove all Lines (incs auto Accept)", &names::CmdChgL_DeleteAll},
    {"_Toggle  display of Segment Numbers ", "Toggle  display of Segment Numbers ",
     &names::CmdChgL_TogSegNumbs},
    {"How do I delete only one line? (and other Help) ",
     "How do I delete only one line? (and other Help) ", &names::CmdChgL_MenuHelp},
};

// Makes a string literal for a cell formula. Quotes inside the text are not doubled, so the menu
// and prompt texts must hold no double quote; the single quotes around forceVersion do no harm.
CString Quoted(const CString& text) { return "\"" + text + "\""; }

// Writes to row 0, which is the row InstallMenu has just inserted. A cell that cannot be fetched
// is skipped, and the row's other cells are still written.
void PutRowCell(const CVisioShape& shape, std::int16_t column, const CString& formula) {
    CVisioCell cell;
    if (SUCCEEDED(shape.getCellsSRC(VIS_SECTION_ACTION, 0, column, cell))) {
        PutCellFormula(cell, formula);
    }
}

// Each new row goes in at the top, so the rows are added from the bottom one up.
void InstallMenu(const CVisioShape& shape, std::span<const MenuRow> rows,
                 const CString& addonName) {
    if (!shape.IsSet()) return;
    // The old section goes first; without this, each further install would stack another set of
    // rows on top of the last.
    shape.DeleteSection(VIS_SECTION_ACTION);
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        // Inserting at row 0 pushes the earlier rows down: for the Bridge menu the help row goes
        // in first and ends as row 2, and the power row goes in last and stays at row 0.
        shape.AddRow(VIS_SECTION_ACTION, 0, VIS_TAG_DEFAULT);
        // No blank before the closing parenthesis, unlike the activation icon's formula.
        PutRowCell(shape, VIS_ACTION_ACTION,
                   "RUNADDONWARGS( \"" + addonName + "\",\"" + *row->word + "\")");
        PutRowCell(shape, VIS_ACTION_MENU, Quoted(row->menu));
        PutRowCell(shape, VIS_ACTION_PROMPT, Quoted(row->prompt));
    }
}

}  // namespace

void InstallBridgeMenu(const CVisioShape& bridge, const CString& addonName) {
    InstallMenu(bridge, kBridgeMenu, addonName);
}

void InstallChangeListMenu(const CVisioShape& changeList, const CString& addonName) {
    InstallMenu(changeList, kChangeListMenu, addonName);
}

// Walks the page's own shapes; the members of a group are not visited, so a menu goes on the group
// as a whole. It may be run again on the same page, since each install replaces the section.
void InstallAllMenus(const CVisioPage& page, const CString& addonName) {
    CVisioShapes shapes;
    std::int16_t count = 0;
    // The order matters: the count is asked for only once the collection has been fetched and is
    // set.
    if (FAILED(page.getShapes(shapes)) || !shapes.IsSet() || FAILED(shapes.getCount(count))) {
        return;
    }
    ForEachShape(shapes, count, [&](const CVisioShape& shape) {
        const CString name = ShapeName(shape);
        // The start of the name is compared because Visio tells copies of a shape apart by a
        // suffix, such as ".12".
        if (StartsWith(name, names::Bridge)) {
            InstallBridgeMenu(shape, addonName);
        } else if (StartsWith(name, names::ChangeList)) {
            InstallChangeListMenu(shape, addonName);
        }
        // True keeps the walk going, so one page may hold several shapes of either kind.
        return true;
    });
}
