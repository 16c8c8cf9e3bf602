// The host object model's interfaces (a small COM analogue).
//
// Rules every implementation keeps:
// - each method returns an HRESULT (success >= 0; failures are negative, see vis_status.h);
// - out-pointers are set to null / emptied before anything else, and on success hold an
//   AddRef'ed object (or null for "none", which is still a success);
// - collections, sub-shapes, connections and selections are 1-based; section rows are
//   0-based with VIS_ROW_LAST for the last row;
// - each document, page and shape is one object: accessors always return the same pointer.
#pragma once

#include <cstdint>

#include "platform/visio/vbstr.h"
#include "platform/visio/vis_const.h"
#include "platform/visio/vis_status.h"
#include "platform/visio/vis_unknown.h"
#include "platform/visio/vvariant.h"

class IVDocument;
class IVPage;
class IVShapes;
class IVShape;
class IVCell;
class IVConnects;
class IVConnect;
class IVWindow;
class IVSelection;
class IVEventList;
class IVEvent;
class IVUIObject;
class IVToolbarSets;
class IVToolbarSet;
class IVToolbars;
class IVToolbar;
class IVToolbarItems;
class IVToolbarItem;

class IVApplication : public IUnknown {
  public:
    virtual HRESULT get_ActiveDocument(IVDocument** out) = 0;
    virtual HRESULT get_ActivePage(IVPage** out) = 0;
    virtual HRESULT get_ActiveWindow(IVWindow** out) = 0;
    virtual HRESULT get_Version(VBstr* out) = 0;
    virtual HRESULT get_EventList(IVEventList** out) = 0;
    // VIS_TRUE while the host delivers the events of an undo or redo.
    virtual HRESULT get_IsUndoingOrRedoing(std::int16_t* out) = 0;
    // A copy of the current custom toolbar set, or none.
    virtual HRESULT get_CustomToolbars(IVUIObject** out) = 0;
    // A fresh copy of the built-in toolbar set on every call.
    virtual HRESULT get_BuiltInToolbars(std::int16_t which, IVUIObject** out) = 0;
};

class IVDocument : public IUnknown {
  public:
    virtual HRESULT get_Name(VBstr* out) = 0;
    virtual HRESULT SetCustomToolbars(IVUIObject* toolbars) = 0;
};

class IVPage : public IUnknown {
  public:
    // Top-level shapes, in host order.
    virtual HRESULT get_Shapes(IVShapes** out) = 0;
};

class IVShapes : public IUnknown {
  public:
    virtual HRESULT get_Count(std::int16_t* out) = 0;
    // By 1-based index (I2 or I4), by name, or by unique id (bare, or "*" + id).
    virtual HRESULT get_Item(const VVariant& index, IVShape** out) = 0;
};

class IVShape : public IUnknown {
  public:
    virtual HRESULT get_Name(VBstr* out) = 0;
    virtual HRESULT get_Text(VBstr* out) = 0;
    virtual HRESULT put_Text(const VBstr& text) = 0;
    virtual HRESULT get_Data1(VBstr* out) = 0;
    virtual HRESULT put_Data1(const VBstr& text) = 0;
    virtual HRESULT get_Data2(VBstr* out) = 0;
    virtual HRESULT put_Data2(const VBstr& text) = 0;
    virtual HRESULT get_Data3(VBstr* out) = 0;
    virtual HRESULT put_Data3(const VBstr& text) = 0;
    virtual HRESULT get_Cells(const VBstr& name, IVCell** out) = 0;
    virtual HRESULT get_CellsSRC(std::int16_t section, std::int16_t row, std::int16_t column,
                                 IVCell** out) = 0;
    virtual HRESULT get_CellsSRCExists(std::int16_t section, std::int16_t row, std::int16_t column,
                                       std::int16_t localOnly, std::int16_t* out) = 0;
    // Direct sub-shapes in group order; empty for a shape that is not a group.
    virtual HRESULT get_Shapes(IVShapes** out) = 0;
    // The group holding this shape; VIS_E_NOPARENT for a top-level shape.
    virtual HRESULT get_Parent(IVShape** out) = 0;
    // Connections from this shape (one per glued end of a 1-D shape).
    virtual HRESULT get_Connects(IVConnects** out) = 0;
    // Connections made to this shape.
    virtual HRESULT get_FromConnects(IVConnects** out) = 0;
    // mode: VIS_GET_GUID, VIS_GET_OR_MAKE_GUID or VIS_DELETE_GUID.
    virtual HRESULT get_UniqueID(std::int16_t mode, VBstr* out) = 0;
    // A missing section is harmless.
    virtual HRESULT DeleteSection(std::int16_t section) = 0;
    // row VIS_ROW_LAST appends, 0 inserts on top; the section is made when missing.
    virtual HRESULT AddRow(std::int16_t section, std::int16_t row, std::int16_t tag,
                           std::int16_t* newRow) = 0;
    virtual HRESULT AddNamedRow(std::int16_t section, const VBstr& name, std::int16_t tag,
                                std::int16_t* newRow) = 0;
};

class IVCell : public IUnknown {
  public:
    virtual HRESULT get_Formula(VBstr* out) = 0;
    virtual HRESULT put_Formula(const VBstr& formula) = 0;
    virtual HRESULT get_Name(VBstr* out) = 0;
    // Glues the 1-D end this cell belongs to onto the target cell of another shape.
    virtual HRESULT GlueTo(IVCell* target) = 0;
    // The same, and the new connection takes place `index` (1-based) of the page's connection
    // list; an index below 1 or past the end puts it last, as GlueTo does.
    virtual HRESULT GlueToAt(IVCell* target, std::int32_t index) = 0;
    // Evaluates the formula; RUNADDONWARGS runs an add-on before this returns.
    virtual HRESULT Trigger() = 0;
};

class IVConnects : public IUnknown {
  public:
    virtual HRESULT get_Count(std::int16_t* out) = 0;
    virtual HRESULT get_Item(std::int16_t index, IVConnect** out) = 0;
};

class IVConnect : public IUnknown {
  public:
    virtual HRESULT get_FromSheet(IVShape** out) = 0;
    virtual HRESULT get_ToSheet(IVShape** out) = 0;
    virtual HRESULT get_FromCell(IVCell** out) = 0;
    virtual HRESULT get_ToCell(IVCell** out) = 0;
    // The connection's place (1-based) in its page's connection list; VIS_E_DELETED when it is
    // no longer there.
    virtual HRESULT get_Index(std::int32_t* out) = 0;
};

class IVWindow : public IUnknown {
  public:
    virtual HRESULT get_Selection(IVSelection** out) = 0;
};

class IVSelection : public IUnknown {
  public:
    virtual HRESULT get_Count(std::int16_t* out) = 0;
    virtual HRESULT get_Item(std::int16_t index, IVShape** out) = 0;
};

// The sink an add-on passes to AddAdvise (as an Unknown variant); the host asks it
// for this interface and calls it for every event of the advise.
class IVisEventProc : public IUnknown {
  public:
    virtual HRESULT VisEventProc(std::int16_t code, IUnknown* source, std::int32_t eventId,
                                 std::int32_t sequence, IUnknown* subject, const VVariant& moreInfo,
                                 VVariant* result) = 0;
};

class IVEventList : public IUnknown {
  public:
    virtual HRESULT AddAdvise(std::int16_t code, const VVariant& sink, const VBstr& iid,
                              const VBstr& args, IVEvent** out) = 0;
};

class IVEvent : public IUnknown {
  public:
    // Ends the advise; afterwards the event object only answers Release.
    virtual HRESULT Delete() = 0;
};

class IVUIObject : public IUnknown {
  public:
    virtual HRESULT get_ToolbarSets(IVToolbarSets** out) = 0;
    // Asks the host to show the object's current state.
    virtual HRESULT UpdateUI() = 0;
};

class IVToolbarSets : public IUnknown {
  public:
    virtual HRESULT ItemAtID(std::int32_t id, IVToolbarSet** out) = 0;
};

class IVToolbarSet : public IUnknown {
  public:
    virtual HRESULT get_Toolbars(IVToolbars** out) = 0;
};

class IVToolbars : public IUnknown {
  public:
    virtual HRESULT Add(IVToolbar** out) = 0;
};

class IVToolbar : public IUnknown {
  public:
    virtual HRESULT put_Name(const VBstr& name) = 0;
    virtual HRESULT put_Visible(std::int16_t visible) = 0;
    virtual HRESULT put_Position(std::int16_t position) = 0;
    virtual HRESULT get_ToolbarItems(IVToolbarItems** out) = 0;
};

class IVToolbarItems : public IUnknown {
  public:
    virtual HRESULT Add(IVToolbarItem** out) = 0;
};

class IVToolbarItem : public IUnknown {
  public:
    virtual HRESULT put_TooltipText(const VBstr& text) = 0;
    virtual HRESULT put_AddOnName(const VBstr& name) = 0;
    virtual HRESULT put_AddOnArgs(const VBstr& args) = 0;
    virtual HRESULT put_CntrlType(std::int16_t type) = 0;
    virtual HRESULT put_Priority(std::int16_t priority) = 0;
    virtual HRESULT put_FaceID(std::int16_t face) = 0;
    virtual HRESULT put_Enabled(std::int16_t enabled) = 0;
    // VIS_TRUE pressed, 0 released.
    virtual HRESULT put_State(std::int16_t state) = 0;
};
