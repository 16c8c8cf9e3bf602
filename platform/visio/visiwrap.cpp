// Bodies of the owning wrappers: each forwards to its interface (see visiwrap.h).
#include "platform/visio/visiwrap.h"

// Forwards each wrapper method to the matching method of the held interface, choosing a base
// helper by what comes back: GetObj for an object, GetText for text, GetValue for a number, Call
// for a status alone. The lambdas run before the helper returns, so they may capture the arguments
// by reference. A caller usually goes from the application to a page or window, on to its shapes,
// and from a shape to cells and connections, filling one wrapper per step. Arguments go through
// unchecked, and the interface's own status comes back unchanged.
HRESULT CVisioApplication::getActiveDocument(CVisioDocument& out) const {
    return GetObj(out, [&](auto* p, auto** o) { return p->get_ActiveDocument(o); });
}

HRESULT CVisioApplication::getActivePage(CVisioPage& out) const {
    return GetObj(out, [&](auto* p, auto** o) { return p->get_ActivePage(o); });
}

HRESULT CVisioApplication::getActiveWindow(CVisioWindow& out) const {
    return GetObj(out, [&](auto* p, auto** o) { return p->get_ActiveWindow(o); });
}

HRESULT CVisioApplication::getVersion(VBstr& out) const {
    return GetText(out, [&](auto* p, VBstr* o) { return p->get_Version(o); });
}

HRESULT CVisioApplication::getEventList(CVisioEventList& out) const {
    return GetObj(out, [&](auto* p, auto** o) { return p->get_EventList(o); });
}

// A failed read leaves 0 unless the interface wrote a value, so 0 means "not undoing or redoing"
// only together with a succeeding status.
HRESULT CVisioApplication::getIsUndoingOrRedoing(std::int16_t& out) const {
    return GetValue(out, [&](auto* p, std::int16_t* o) { return p->get_IsUndoingOrRedoing(o); });
}

HRESULT CVisioApplication::getCustomToolbars(CVisioUIObject& out) const {
    return GetObj(out, [&](auto* p, auto** o) { return p->get_CustomToolbars(o); });
}

HRESULT CVisioApplication::getBuiltInToolbars(std::int16_t which, CVisioUIObject& out) const {
    return GetObj(out, [&](auto* p, auto** o) { return p->get_BuiltInToolbars(which, o); });
}

HRESULT CVisioDocument::getName(VBstr& out) const {
    return GetText(out, [&](auto* p, VBstr* o) { return p->get_Name(o); });
}

// Lends the raw pointer for the length of the call, without an extra reference. An empty
// `toolbars` is passed on as null; only an empty document wrapper gives VIS_E_EMPTY_WRAPPER.
HRESULT CVisioDocument::SetCustomToolbars(const CVisioUIObject& toolbars) const {
    return Call([&](auto* p) { return p->SetCustomToolbars(toolbars.GetInterface()); });
}

HRESULT CVisioPage::getShapes(CVisioShapes& out) const {
    return GetObj(out, [&](auto* p, auto** o) { return p->get_Shapes(o); });
}

HRESULT CVisioShapes::getCount(std::int16_t& out) const {
    return GetValue(out, [&](auto* p, std::int16_t* o) { return p->get_Count(o); });
}

// The variant goes on as the caller made it, so its kind matters: MakeI4(3) sends a number,
// MakeBstr a text. One `out` can serve a whole loop, because each call releases the shape of the
// round before.
HRESULT CVisioShapes::getItem(const VVariant& index, CVisioShape& out) const {
    return GetObj(out, [&](auto* p, auto** o) { return p->get_Item(index, o); });
}

HRESULT CVisioShape::getName(VBstr& out) const {
    return GetText(out, [&](auto* p, VBstr* o) { return p->get_Name(o); });
}

HRESULT CVisioShape::getText(VBstr& out) const {
    return GetText(out, [&](auto* p, VBstr* o) { return p->get_Text(o); });
}

// Const although it changes the shape: what stays constant is the wrapper's pointer, not the
// object behind it. The other put methods rely on the same thing.
HRESULT CVisioShape::putText(const VBstr& text) const {
    return Call([&](auto* p) { return p->put_Text(text); });
}

HRESULT CVisioShape::getData1(VBstr& out) const {
    return GetText(out, [&](auto* p, VBstr* o) { return p->get_Data1(o); });
}

HRESULT CVisioShape::putData1(const VBstr& text) const {
    return Call([&](auto* p) { return p->put_Data1(text); });
}

HRESULT CVisioShape::getData2(VBstr& out) const {
    return GetText(out, [&](auto* p, VBstr* o) { return p->get_Data2(o); });
}

HRESULT CVisioShape::putData2(const VBstr& text) const {
    return Call([&](auto* p) { return p->put_Data2(text); });
}

HRESULT CVisioShape::getData3(VBstr& out) const {
    return GetText(out, [&](auto* p, VBstr* o) { return p->get_Data3(o); });
}

HRESULT CVisioShape::putData3(const VBstr& text) const {
    return Call([&](auto* p) { return p->put_Data3(text); });
}

// A cell left in `out` from an earlier lookup is released before the new one starts, so it cannot
// be mistaken for the result when the name is not found.
HRESULT CVisioShape::getCells(const VBstr& name, CVisioCell& out) const {
    return GetObj(out, [&](auto* p, auto** o) { return p->get_Cells(name, o); });
}

HRESULT CVisioShape::getCellsSRC(std::int16_t section, std::int16_t row, std::int16_t column,
                                 CVisioCell& out) const {
    return GetObj(out, [&](auto* p, auto** o) { return p->get_CellsSRC(section, row, column, o); });
}

// Gives two answers: the status tells whether the question could be asked, `out` what the answer
// was. Read `out` only after a succeeding status, since an empty wrapper does not even reset it.
HRESULT CVisioShape::getCellsSRCExists(std::int16_t section, std::int16_t row, std::int16_t column,
                                       std::int16_t localOnly, std::int16_t& out) const {
    return GetValue(out, [&](auto* p, std::int16_t* o) {
        return p->get_CellsSRCExists(section, row, column, localOnly, o);
    });
}

HRESULT CVisioShape::getShapes(CVisioShapes& out) const {
    return GetObj(out, [&](auto* p, auto** o) { return p->get_Shapes(o); });
}

// The parent has the same wrapper type as the child, so pass a second wrapper: GetObj empties
// `out` before it uses the held pointer. To climb one level, call shape.getParent(up) and then
// assign shape = up.
HRESULT CVisioShape::getParent(CVisioShape& out) const {
    return GetObj(out, [&](auto* p, auto** o) { return p->get_Parent(o); });
}

HRESULT CVisioShape::getConnects(CVisioConnects& out) const {
    return GetObj(out, [&](auto* p, auto** o) { return p->get_Connects(o); });
}

HRESULT CVisioShape::getFromConnects(CVisioConnects& out) const {
    return GetObj(out, [&](auto* p, auto** o) { return p->get_FromConnects(o); });
}

HRESULT CVisioShape::getUniqueID(std::int16_t mode, VBstr& out) const {
    return GetText(out, [&](auto* p, VBstr* o) { return p->get_UniqueID(mode, o); });
}

HRESULT CVisioShape::DeleteSection(std::int16_t section) const {
    return Call([&](auto* p) { return p->DeleteSection(section); });
}

HRESULT CVisioShape::AddRow(std::int16_t section, std::int16_t row, std::int16_t tag,
                            std::int16_t* newRow) const {
    return Call([&](auto* p) {
        // Gives the interface a place to write even when the caller passed no newRow, and a
        // defined value if it writes nothing.
        std::int16_t made = 0;
        HRESULT hr = p->AddRow(section, row, tag, &made);
        // Runs whatever the status is, so test the status first: after a failure the caller may
        // find 0 here without any row having been added. With an empty wrapper the lambda does not
        // run and newRow keeps its old value.
        if (newRow) *newRow = made;
        return hr;
    });
}

// Takes a name where AddRow takes a row position, so newRow is how the caller learns the row's
// number.
HRESULT CVisioShape::AddNamedRow(std::int16_t section, const VBstr& name, std::int16_t tag,
                                 std::int16_t* newRow) const {
    return Call([&](auto* p) {
        std::int16_t made = 0;
        HRESULT hr = p->AddNamedRow(section, name, tag, &made);
        if (newRow) *newRow = made;
        return hr;
    });
}

HRESULT CVisioCell::getFormula(VBstr& out) const {
    return GetText(out, [&](auto* p, VBstr* o) { return p->get_Formula(o); });
}

HRESULT CVisioCell::putFormula(const VBstr& formula) const {
    return Call([&](auto* p) { return p->put_Formula(formula); });
}

HRESULT CVisioCell::getName(VBstr& out) const {
    return GetText(out, [&](auto* p, VBstr* o) { return p->get_Name(o); });
}

// The two cells are treated differently when empty: an empty wrapper on this side stops the call,
// while an empty target reaches the interface as null and the interface decides the status.
HRESULT CVisioCell::GlueTo(const CVisioCell& target) const {
    return Call([&](auto* p) { return p->GlueTo(target.GetInterface()); });
}

HRESULT CVisioCell::GlueToAt(const CVisioCell& target, std::int32_t index) const {
    return Call([&](auto* p) { return p->GlueToAt(target.GetInterface(), index); });
}

HRESULT CVisioCell::Trigger() const {
    return Call([&](auto* p) { return p->Trigger(); });
}

HRESULT CVisioConnects::getCount(std::int16_t& out) const {
    return GetValue(out, [&](auto* p, std::int16_t* o) { return p->get_Count(o); });
}

HRESULT CVisioConnects::getItem(std::int16_t index, CVisioConnect& out) const {
    return GetObj(out, [&](auto* p, auto** o) { return p->get_Item(index, o); });
}

// The ends of a connection are read by separate calls, each with its own status, so one end may be
// read while another fails.
HRESULT CVisioConnect::getFromSheet(CVisioShape& out) const {
    return GetObj(out, [&](auto* p, auto** o) { return p->get_FromSheet(o); });
}

HRESULT CVisioConnect::getToSheet(CVisioShape& out) const {
    return GetObj(out, [&](auto* p, auto** o) { return p->get_ToSheet(o); });
}

HRESULT CVisioConnect::getFromCell(CVisioCell& out) const {
    return GetObj(out, [&](auto* p, auto** o) { return p->get_FromCell(o); });
}

HRESULT CVisioConnect::getToCell(CVisioCell& out) const {
    return GetObj(out, [&](auto* p, auto** o) { return p->get_ToCell(o); });
}

// 32 bits wide, while the position CVisioConnects::getItem takes has 16; a value from here needs a
// range check before it is narrowed.
HRESULT CVisioConnect::getIndex(std::int32_t& out) const {
    return GetValue(out, [&](auto* p, std::int32_t* o) { return p->get_Index(o); });
}

HRESULT CVisioWindow::getSelection(CVisioSelection& out) const {
    return GetObj(out, [&](auto* p, auto** o) { return p->get_Selection(o); });
}

HRESULT CVisioSelection::getCount(std::int16_t& out) const {
    return GetValue(out, [&](auto* p, std::int16_t* o) { return p->get_Count(o); });
}

// Takes a plain number where CVisioShapes::getItem takes a variant, so a selected shape cannot be
// asked for by name here.
HRESULT CVisioSelection::getItem(std::int16_t index, CVisioShape& out) const {
    return GetObj(out, [&](auto* p, auto** o) { return p->get_Item(index, o); });
}

// Keep the event returned in `out` if the advise is to be ended later: Delete is called through
// it. `sink` carries the receiving object as a variant, and MakeUnknown(null) would make that
// variant empty.
HRESULT CVisioEventList::AddAdvise(std::int16_t code, const VVariant& sink, const VBstr& iid,
                                   const VBstr& args, CVisioEvent& out) const {
    return GetObj(out, [&](auto* p, auto** o) { return p->AddAdvise(code, sink, iid, args, o); });
}

// Does not empty the wrapper, which still holds its reference until it is cleared or destroyed.
// The reverse holds too: clearing the wrapper releases the reference and makes no Delete call.
HRESULT CVisioEvent::Delete() const {
    return Call([&](auto* p) { return p->Delete(); });
}

// First step down to a toolbar: sets, then one set by its id, then its toolbars, then Add. Each
// step needs the wrapper filled by the one before; if that one stayed empty, the next returns
// VIS_E_EMPTY_WRAPPER.
HRESULT CVisioUIObject::getToolbarSets(CVisioToolbarSets& out) const {
    return GetObj(out, [&](auto* p, auto** o) { return p->get_ToolbarSets(o); });
}

HRESULT CVisioUIObject::UpdateUI() const {
    return Call([&](auto* p) { return p->UpdateUI(); });
}

HRESULT CVisioToolbarSets::ItemAtID(std::int32_t id, CVisioToolbarSet& out) const {
    return GetObj(out, [&](auto* p, auto** o) { return p->ItemAtID(id, o); });
}

HRESULT CVisioToolbarSet::getToolbars(CVisioToolbars& out) const {
    return GetObj(out, [&](auto* p, auto** o) { return p->get_Toolbars(o); });
}

// Hands back the new toolbar so that the caller can set its name, position and items. Using the
// same `out` for the next Add releases this wrapper's reference to the previous toolbar.
HRESULT CVisioToolbars::Add(CVisioToolbar& out) const {
    return GetObj(out, [&](auto* p, auto** o) { return p->Add(o); });
}

HRESULT CVisioToolbar::putName(const VBstr& name) const {
    return Call([&](auto* p) { return p->put_Name(name); });
}

HRESULT CVisioToolbar::putVisible(std::int16_t visible) const {
    return Call([&](auto* p) { return p->put_Visible(visible); });
}

HRESULT CVisioToolbar::putPosition(std::int16_t position) const {
    return Call([&](auto* p) { return p->put_Position(position); });
}

HRESULT CVisioToolbar::getToolbarItems(CVisioToolbarItems& out) const {
    return GetObj(out, [&](auto* p, auto** o) { return p->get_ToolbarItems(o); });
}

HRESULT CVisioToolbarItems::Add(CVisioToolbarItem& out) const {
    return GetObj(out, [&](auto* p, auto** o) { return p->Add(o); });
}

// Each property of an item is a call of its own with its own status. Nothing here undoes the
// earlier ones when a later one fails.
HRESULT CVisioToolbarItem::putTooltipText(const VBstr& text) const {
    return Call([&](auto* p) { return p->put_TooltipText(text); });
}

HRESULT CVisioToolbarItem::putAddOnName(const VBstr& name) const {
    return Call([&](auto* p) { return p->put_AddOnName(name); });
}

HRESULT CVisioToolbarItem::putAddOnArgs(const VBstr& args) const {
    return Call([&](auto* p) { return p->put_AddOnArgs(args); });
}

HRESULT CVisioToolbarItem::putCntrlType(std::int16_t type) const {
    return Call([&](auto* p) { return p->put_CntrlType(type); });
}

HRESULT CVisioToolbarItem::putPriority(std::int16_t priority) const {
    return Call([&](auto* p) { return p->put_Priority(priority); });
}

HRESULT CVisioToolbarItem::putFaceID(std::int16_t face) const {
    return Call([&](auto* p) { return p->put_FaceID(face); });
}

// A 16-bit number, not a bool, and it is passed on exactly as given.
HRESULT CVisioToolbarItem::putEnabled(std::int16_t enabled) const {
    return Call([&](auto* p) { return p->put_Enabled(enabled); });
}

HRESULT CVisioToolbarItem::putState(std::int16_t state) const {
    return Call([&](auto* p) { return p->put_State(state); });
}
