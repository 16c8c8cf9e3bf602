// Interface objects for the application, documents, pages, shapes, cells,
// connections, windows and selections.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "host/com_objects.h"
#include "host/recycled.h"

namespace vhost {

// The switch has no default, so that a compiler which checks enum switches can point out a Status
// without a case. A value that matches none ends as E_FAIL.
HRESULT StatusToHr(Status s) {
    switch (s) {
        case Status::Ok:
            return S_OK;
        case Status::NoCell:
            return VIS_E_NOCELL;
        case Status::BadIndex:
            return DISP_E_BADINDEX;
        case Status::Deleted:
            return VIS_E_DELETED;
        case Status::NoParent:
            return VIS_E_NOPARENT;
        case Status::BadFormula:
        case Status::BadNumber:
            return VIS_E_BADFORMULA;
        case Status::InvalidArg:
            return E_INVALIDARG;
    }
    return E_FAIL;
}

namespace {

// The interfaces count in 16 bits. A list of 40000 is reported as 32767, where a plain cast would
// turn it into -25536.
int16_t ClampCount(size_t n) { return static_cast<int16_t>(std::min<size_t>(n, 32767)); }

// ---- Cell --------------------------------------------------------------------

// A cell by name, or a cell of a section row by column.
//
// A named cell remembers which intrinsic cell of its shape it is (PinX, LineColor, ...), if
// any: such a cell is there for as long as the shape is, so that a write to it needs no parse
// and no look at the name, and its name is a view of the program's own, not a copy.
class CellObject final : public RefCounted<IVCell, VIid::Cell>, public Recycled<CellObject> {
  public:
    // An intrinsic cell of the shape, as IntrinsicCell gives it.
    struct Intrinsic {
        int cell;
    };
    CellObject(Host& host, Shape* shape, Intrinsic cell)
        : RefCounted(false),
          host_(host),
          shape_(shape),
          name_(IntrinsicCellName(cell.cell)),
          intrinsic_(cell.cell) {}
    // By any name, UTF-8 or wide as the interfaces pass it: the shape may not have the cell.
    CellObject(Host& host, Shape* shape, std::string_view name)
        : RefCounted(false), host_(host), shape_(shape) {
        // The shape's dimension is part of the question, so the same name can be intrinsic for one
        // kind of shape and not for the other. A negative answer sends the name to own_ instead.
        intrinsic_ = IntrinsicCell(name, shape->IsOneD());
        if (intrinsic_ >= 0) {
            name_ = IntrinsicCellName(intrinsic_);
            return;
        }
        // own_ is filled before name_ is made to view it. Changing own_ afterwards could leave
        // name_ pointing at freed text.
        own_.assign(name);
        name_ = own_;
    }
    // Does not look for an intrinsic cell and leaves intrinsic_ at -1: get_Cells, which builds its
    // cells this way, has already tried that with the wide name.
    CellObject(Host& host, Shape* shape, const VBstr& name)
        : RefCounted(false), host_(host), shape_(shape) {
        AssignUtf8(name, &own_);
        name_ = own_;
    }
    // name_ stays empty for a row cell. That is why get_Formula, put_Formula and get_Name ask
    // IsRowCell before they use the name, and why Glue refuses such cells.
    CellObject(Host& host, Shape* shape, int32_t section, RowPtr row, int32_t col)
        : RefCounted(false),
          host_(host),
          shape_(shape),
          section_(section),
          row_(std::move(row)),
          col_(col) {}

    bool IsRowCell() const { return row_ != nullptr; }
    // Whether the shape has the named cell: a user row, a point or a formula of its own may
    // not be there.
    bool Exists() const { return intrinsic_ >= 0 || shape_->HasCell(name_); }

    // As in the other getters, the result is emptied before anything can fail, so a caller that
    // ignores the HRESULT finds an empty value and not a stale one.
    HRESULT get_Formula(VBstr* out) override {
        if (!out) return E_POINTER;
        out->Clear();
        HRESULT hr = Check("Cell.Formula");
        if (FAILED(hr)) return hr;
        if (IsRowCell()) {
            // A column that was never written reads as an empty formula with S_OK. Only a named
            // cell can be missing, which is VIS_E_NOCELL below.
            auto it = row_->cols.find(col_);
            AssignWide(it != row_->cols.end() ? std::string_view(it->second) : std::string_view(),
                       out);
            return S_OK;
        }
        const std::optional<std::string> formula = shape_->Formula(name_);
        if (!formula) return VIS_E_NOCELL;
        AssignWide(*formula, out);
        return S_OK;
    }

    HRESULT put_Formula(const VBstr& formula) override {
        HRESULT hr = Check("Cell.put_Formula");
        if (FAILED(hr)) return hr;
        // Taken before the write, so that Deliver sends just the events this write raises. Events
        // already waiting behind a running handler stay where they are.
        const uint64_t mark = host_.app.events.NextSeq();
        const Status s = IsRowCell() ? host_.app.PutRowFormula(row_, col_, Utf8(formula))
                         : intrinsic_ >= 0
                             ? host_.app.PutIntrinsicFormula(shape_, intrinsic_, Utf8(formula))
                             : host_.app.PutFormula(shape_, name_, Utf8(formula));
        host_.Deliver(mark);  // an unglue raised here reaches the sinks inside this call
        // The status was fixed before the delivery, so whatever the sinks did in between does not
        // change what the writer is told.
        return StatusToHr(s);
    }

    HRESULT get_Name(VBstr* out) override {
        if (!out) return E_POINTER;
        out->Clear();
        HRESULT hr = Check("Cell.Name");
        if (FAILED(hr)) return hr;
        // Not one conditional expression: its result would be a copy of name_.
        if (IsRowCell())
            AssignWide(shape_->RowCellName(section_, *row_, col_), out);
        else
            AssignWide(name_, out);
        return S_OK;
    }

    HRESULT GlueTo(IVCell* target) override { return Glue(target, "Cell.GlueTo", SIZE_MAX); }

    // The index counts from 1: 1 becomes place 0 and 3 becomes place 2. Zero and negative numbers
    // become SIZE_MAX, the value GlueTo passes, so they act as a plain GlueTo.
    HRESULT GlueToAt(IVCell* target, int32_t index) override {
        return Glue(target, "Cell.GlueToAt",
                    index >= 1 ? static_cast<size_t>(index) - 1 : SIZE_MAX);
    }

    // Evaluates the formula as it stands, through get_Formula, so the deleted test and the
    // injection run a second time under "Cell.Formula". S_OK means that the formula could be read
    // and was handed on, not that evaluating it had an effect.
    HRESULT Trigger() override {
        HRESULT hr = Check("Cell.Trigger");
        if (FAILED(hr)) return hr;
        VBstr f;
        hr = get_Formula(&f);
        if (FAILED(hr)) return hr;
        host_.EvaluateFormula(Utf8(f));
        return S_OK;
    }

  private:
    // Glues this cell's end to the target, its connection at place `at` (0-based) of the list.
    HRESULT Glue(IVCell* target, const char* method, size_t at) {
        HRESULT hr = Check(method);
        if (FAILED(hr)) return hr;
        // Glue needs the shape behind the target, so a null pointer or an object of another class
        // is refused, as are row cells on either side.
        auto* to = dynamic_cast<CellObject*>(target);
        if (!to || to->IsRowCell() || IsRowCell()) return E_INVALIDARG;
        // Check looked only at this cell's shape; the target's needs its own test.
        if (to->shape_->deleted) return VIS_E_DELETED;
        const std::string end(EndOfCell(name_));
        std::string toCell(to->name_);
        int32_t n = 0;
        // A point or a pin is an X and Y pair, and glue is made under the X name whichever of the
        // two was given: with n = 3 the target becomes "Connections.X3", and "PinY" becomes
        // "PinX". Without this, one connection could go by two names.
        if (ParsePointCell(toCell, 'Y', &n)) toCell = "Connections.X" + std::to_string(n);
        if (toCell == "PinY") toCell = "PinX";
        // An empty end means that this cell does not belong to an end that can be glued. It is
        // refused before the mark is taken and the model touched.
        if (end.empty()) return E_INVALIDARG;
        const uint64_t mark = host_.app.events.NextSeq();
        const Status s = host_.app.Glue(shape_, end, to->shape_, toCell, at);
        host_.Deliver(mark);
        return StatusToHr(s);
    }

    // Run at the start of the public methods. A row can be deleted while its shape lives on, so
    // both flags count. When Injected returns true, its hr becomes the result and the method stops
    // before doing any work.
    HRESULT Check(const char* method) {
        if (shape_->deleted || (row_ && row_->deleted)) return VIS_E_DELETED;
        HRESULT hr = S_OK;
        if (host_.Injected(method, &hr)) return hr;
        return S_OK;
    }

    Host& host_;
    Shape* shape_;
    std::string own_;        // the name, when it is not an intrinsic cell's
    std::string_view name_;  // own_, or the intrinsic cell's name as the program keeps it
    int intrinsic_ = -1;     // the intrinsic cell it is, or -1
    int32_t section_ = 0;
    RowPtr row_;
    int32_t col_ = 0;
};

// ---- Connects / Connect --------------------------------------------------------

// One connection of a collection: it refers into the collection's snapshot, which it shares.
class ConnectObject final : public RefCounted<IVConnect, VIid::Connect>,
                            public Recycled<ConnectObject> {
  public:
    // c must be an element of this snapshot's list, because c_ is a reference and not a copy.
    // Moving the shared pointer does not move the list, so the reference stays good.
    ConnectObject(Host& host, std::shared_ptr<const ConnectSnapshot> snapshot, const Connect& c)
        : RefCounted(false), host_(host), snapshot_(std::move(snapshot)), c_(c) {}

    HRESULT get_FromSheet(IVShape** out) override {
        return Sheet(c_.from, "Connect.FromSheet", out);
    }
    HRESULT get_ToSheet(IVShape** out) override { return Sheet(c_.to, "Connect.ToSheet", out); }
    HRESULT get_FromCell(IVCell** out) override {
        return CellOf(c_.from, c_.fromCell, "Connect.FromCell", out);
    }
    HRESULT get_ToCell(IVCell** out) override {
        return CellOf(c_.to, c_.toCell, "Connect.ToCell", out);
    }
    HRESULT get_Index(int32_t* out) override {
        if (!out) return E_POINTER;
        *out = 0;
        HRESULT hr = S_OK;
        if (host_.Injected("Connect.Index", &hr)) return hr;
        // The index is looked up in the page as it is now, not in the snapshot this object came
        // from, so it can differ from the connection's place when the collection was taken.
        const Page* page = c_.from->deleted ? nullptr : c_.from->page;
        if (page == nullptr) return VIS_E_DELETED;
        // Among the connections from the same shape only, in the page's order.
        const ConnectSnapshot& now = *page->connects.Snapshot();
        // i is a place in the page's whole list, so a match at i = 4 gives index 5 even if it is
        // the shape's first connection.
        for (size_t i : now.From(c_.from)) {
            const Connect& c = now.list[i];
            // Compared by value, since the page may have made a new snapshot and the addresses
            // then differ. Of two equal connections, the first one's index is returned.
            if (c.fromCell == c_.fromCell && c.to == c_.to && c.toCell == c_.toCell) {
                *out = static_cast<int32_t>(std::min<size_t>(i + 1, INT32_MAX));
                return S_OK;
            }
        }
        // The connection has been removed from the page since the snapshot was taken.
        return VIS_E_DELETED;
    }

  private:
    // Makes no deleted test: the snapshot can be older than the shape's deletion, and the methods
    // of ShapeObject make that test themselves.
    HRESULT Sheet(Shape* s, const char* method, IVShape** out) {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = S_OK;
        if (host_.Injected(method, &hr)) return hr;
        return GiveRef(host_.ShapeObject(s), out);
    }
    HRESULT CellOf(Shape* s, const std::string& cell, const char* method, IVCell** out) {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = S_OK;
        if (host_.Injected(method, &hr)) return hr;
        *out = new CellObject(host_, s, cell);
        return S_OK;
    }

    Host& host_;
    std::shared_ptr<const ConnectSnapshot> snapshot_;  // keeps c_ alive
    const Connect& c_;
};

// Connections as they were when the collection was taken: some places of a shared snapshot,
// or all of it (an event's list).
class ConnectsObject final : public RefCounted<IVConnects, VIid::Connects>,
                             public Recycled<ConnectsObject> {
  public:
    // places must point into the given snapshot or at something that is never freed, because only
    // the snapshot is kept alive here.
    ConnectsObject(Host& host, std::shared_ptr<const ConnectSnapshot> snapshot,
                   const std::vector<size_t>* places)
        : RefCounted(false), host_(host), snapshot_(std::move(snapshot)), places_(places) {}

    HRESULT get_Count(int16_t* out) override {
        if (!out) return E_POINTER;
        *out = 0;
        HRESULT hr = S_OK;
        if (host_.Injected("Connects.Count", &hr)) return hr;
        *out = ClampCount(Size());
        return S_OK;
    }
    HRESULT get_Item(int16_t index, IVConnect** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = S_OK;
        if (host_.Injected("Connects.Item", &hr)) return hr;
        if (index < 1 || static_cast<size_t>(index) > Size()) return DISP_E_BADINDEX;
        // With places, the index goes through two lists: for places {2, 5}, item 2 is entry 5 of
        // the snapshot. Without them, item 2 is simply entry 1.
        const size_t i = static_cast<size_t>(index - 1);
        *out = new ConnectObject(host_, snapshot_, snapshot_->list[places_ ? (*places_)[i] : i]);
        return S_OK;
    }

  private:
    size_t Size() const { return places_ ? places_->size() : snapshot_->list.size(); }

    Host& host_;
    std::shared_ptr<const ConnectSnapshot> snapshot_;
    const std::vector<size_t>* places_;  // into the snapshot (or a static empty list); null: all
};

// ---- Shapes --------------------------------------------------------------------

// The top-level shapes of a page, or the sub-shapes of a shape.
class ShapesObject final : public RefCounted<IVShapes, VIid::Shapes>,
                           public Recycled<ShapesObject> {
  public:
    // A null parent selects the page's top-level shapes. The page is needed in both cases, as
    // Check and the search by unique id use it.
    ShapesObject(Host& host, Page* page, Shape* parent)
        : RefCounted(false), host_(host), page_(page), parent_(parent) {}

    HRESULT get_Count(int16_t* out) override {
        if (!out) return E_POINTER;
        *out = 0;
        HRESULT hr = Check("Shapes.Count");
        if (FAILED(hr)) return hr;
        *out = ClampCount(List().size());
        return S_OK;
    }

    HRESULT get_Item(const VVariant& index, IVShape** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = Check("Shapes.Item");
        if (FAILED(hr)) return hr;
        const auto& list = List();
        int32_t i = 0;
        if (index.GetInteger(&i)) {
            // Tested against the real size and not the clamped count, so an index above 32767
            // still works here although get_Count stops at that number.
            if (i < 1 || static_cast<size_t>(i) > list.size()) return DISP_E_BADINDEX;
            return GiveRef(host_.ShapeObject(list[static_cast<size_t>(i - 1)].get()), out);
        }
        if (index.Type() != VVarType::Bstr) return E_INVALIDARG;
        Shape* found = Find(Utf8(index.AsBstr()));
        if (!found) return DISP_E_BADINDEX;
        return GiveRef(host_.ShapeObject(found), out);
    }

  private:
    // The live list, unlike the snapshots behind Connects: adding or deleting a shape changes the
    // count and can shift the indexes of a collection already handed out.
    const std::vector<std::unique_ptr<Shape>>& List() const {
        return parent_ ? parent_->children : page_->shapes;
    }

    Shape* Find(const std::string& text) const {
        if (!parent_) return page_->FindByItemText(text);
        // Within a group: a member by name, or a unique id anywhere below it.
        if (!text.empty() && (text[0] == '*' || text[0] == '{')) {
            // The page finds the shape wherever it is, and the walk up its parents then accepts it
            // only if this group is among them. The walk starts at the parent, so a group is not
            // found within itself, while a shape two levels down is.
            Shape* s = page_->FindByItemText(text);
            for (Shape* up = s ? s->parent : nullptr; up; up = up->parent)
                if (up == parent_) return s;
            return nullptr;
        }
        return parent_->FindChild(text);
    }

    HRESULT Check(const char* method) {
        // The parent is tested as well as the page, since a group can be deleted while its page
        // stays.
        if ((parent_ && parent_->deleted) || page_->deleted) return VIS_E_DELETED;
        HRESULT hr = S_OK;
        if (host_.Injected(method, &hr)) return hr;
        return S_OK;
    }

    Host& host_;
    Page* page_;
    Shape* parent_;
};

// ---- Shape ---------------------------------------------------------------------

class ShapeObject final : public RefCounted<IVShape, VIid::Shape>, public ComIdentity {
  public:
    ShapeObject(Host& host, Shape* s) : RefCounted(true), host_(host), s_(s) {}
    IUnknown* Unknown() override { return this; }
    Shape* AsShape() override { return s_; }

    // The reference to the shape's field is formed before GetText tests the deleted flag. A
    // deleted shape must therefore stay in memory for as long as this object can be called; the
    // same holds for the other text properties.
    HRESULT get_Name(VBstr* out) override { return GetText(s_->name, "Shape.Name", out); }
    HRESULT get_Text(VBstr* out) override { return GetText(s_->text, "Shape.Text", out); }
    HRESULT put_Text(const VBstr& t) override { return PutText(&s_->text, "Shape.put_Text", t); }
    HRESULT get_Data1(VBstr* out) override { return GetText(s_->data[0], "Shape.Data1", out); }
    HRESULT put_Data1(const VBstr& t) override {
        return PutText(&s_->data[0], "Shape.put_Data1", t);
    }
    HRESULT get_Data2(VBstr* out) override { return GetText(s_->data[1], "Shape.Data2", out); }
    HRESULT put_Data2(const VBstr& t) override {
        return PutText(&s_->data[1], "Shape.put_Data2", t);
    }
    HRESULT get_Data3(VBstr* out) override { return GetText(s_->data[2], "Shape.Data3", out); }
    HRESULT put_Data3(const VBstr& t) override {
        return PutText(&s_->data[2], "Shape.put_Data3", t);
    }

    HRESULT get_Cells(const VBstr& name, IVCell** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = Check("Shape.Cells");
        if (FAILED(hr)) return hr;
        // Nearly every name asked for is an intrinsic cell's (PinX, LineColor, ...): it is
        // found by the wide name, without a conversion, and never has to be looked for again.
        const int intrinsic = IntrinsicCell(name.Text(), s_->IsOneD());
        if (intrinsic >= 0) {
            *out = new CellObject(host_, s_, CellObject::Intrinsic{intrinsic});
            return S_OK;
        }
        // The look-up needs the name in UTF-8 anyway, so the cell is built first and keeps the
        // converted text. If the shape has no such cell, Release gives the object back, and the
        // caller's pointer stays null.
        auto* cell = new CellObject(host_, s_, name);
        if (!cell->Exists()) {
            cell->Release();
            return VIS_E_NOCELL;
        }
        *out = cell;
        return S_OK;
    }

    HRESULT get_CellsSRC(int16_t section, int16_t row, int16_t column, IVCell** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = Check("Shape.CellsSRC");
        if (FAILED(hr)) return hr;
        // The column is tested first, so RowAt is asked only about the user and action sections. A
        // bad section, a bad column and a missing row all end as VIS_E_NOCELL.
        RowPtr r = ValidColumn(section, column) ? s_->RowAt(section, row) : nullptr;
        if (!r) return VIS_E_NOCELL;
        *out = new CellObject(host_, s_, section, r, column);
        return S_OK;
    }

    HRESULT get_CellsSRCExists(int16_t section, int16_t row, int16_t column, int16_t,
                               int16_t* out) override {
        if (!out) return E_POINTER;
        *out = VIS_FALSE;
        HRESULT hr = Check("Shape.CellsSRCExists");
        if (FAILED(hr)) return hr;
        // Makes the same two tests as get_CellsSRC, so the two agree as long as the rows do not
        // change between the calls. A missing cell is an answer here, not an error.
        if (ValidColumn(section, column) && s_->RowAt(section, row)) *out = VIS_TRUE;
        return S_OK;
    }

    // A shape without sub-shapes gives an empty collection, not an error.
    HRESULT get_Shapes(IVShapes** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = Check("Shape.Shapes");
        if (FAILED(hr)) return hr;
        *out = new ShapesObject(host_, s_->page, s_);
        return S_OK;
    }

    HRESULT get_Parent(IVShape** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = Check("Shape.Parent");
        if (FAILED(hr)) return hr;
        // A top-level shape reports an error instead of S_OK with a null pointer.
        if (!s_->parent) return VIS_E_NOPARENT;
        return GiveRef(host_.ShapeObject(s_->parent), out);
    }

    HRESULT get_Connects(IVConnects** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = Check("Shape.Connects");
        if (FAILED(hr)) return hr;
        // The list that From returns belongs to the snapshot, and the new object shares ownership
        // of that snapshot. The collection therefore stays as it is even when the page's
        // connections change later.
        const auto& snapshot = s_->page->connects.Snapshot();
        *out = new ConnectsObject(host_, snapshot, &snapshot->From(s_));
        return S_OK;
    }

    HRESULT get_FromConnects(IVConnects** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = Check("Shape.FromConnects");
        if (FAILED(hr)) return hr;
        // The mirror of get_Connects: there the connections that start at this shape, here those
        // that end at it.
        const auto& snapshot = s_->page->connects.Snapshot();
        *out = new ConnectsObject(host_, snapshot, &snapshot->To(s_));
        return S_OK;
    }

    HRESULT get_UniqueID(int16_t mode, VBstr* out) override {
        if (!out) return E_POINTER;
        out->Clear();
        HRESULT hr = Check("Shape.UniqueID");
        if (FAILED(hr)) return hr;
        // Deleting succeeds even if there was no id, and returns an empty text.
        if (mode == VIS_DELETE_GUID) {
            s_->uniqueId.clear();
            return S_OK;
        }
        // An id is made only when there is none, so repeated calls return the same one. When it
        // exists already, control passes to the second test, which lets both reading modes through
        // and refuses any other number. Plain reading of a shape without an id gives an empty text
        // and S_OK.
        if (mode == VIS_GET_OR_MAKE_GUID && s_->uniqueId.empty()) {
            s_->uniqueId = s_->page->doc->MakeUniqueId();
            if (s_->uniqueId.empty()) return E_FAIL;  // the drawing's serials are used up
        } else if (mode != VIS_GET_GUID && mode != VIS_GET_OR_MAKE_GUID)
            return E_INVALIDARG;
        AssignWide(s_->uniqueId, out);
        return S_OK;
    }

    HRESULT DeleteSection(int16_t section) override {
        HRESULT hr = Check("Shape.DeleteSection");
        if (FAILED(hr)) return hr;
        s_->DeleteSection(section);
        return S_OK;
    }

    // newRow may be null when the caller does not want the index. Only the action and user
    // sections take rows this way.
    HRESULT AddRow(int16_t section, int16_t row, int16_t, int16_t* newRow) override {
        if (newRow) *newRow = 0;
        HRESULT hr = Check("Shape.AddRow");
        if (FAILED(hr)) return hr;
        if (section != VIS_SECTION_ACTION && section != VIS_SECTION_USER) return E_INVALIDARG;
        RowPtr r = s_->AddRow(section, row);
        // The index is looked up from the row that was returned, so it tells where the row really
        // is, whatever position was asked for.
        if (newRow) *newRow = RowIndex(section, r);
        return S_OK;
    }

    HRESULT AddNamedRow(int16_t section, const VBstr& name, int16_t, int16_t* newRow) override {
        if (newRow) *newRow = 0;
        HRESULT hr = Check("Shape.AddNamedRow");
        if (FAILED(hr)) return hr;
        if (section != VIS_SECTION_ACTION && section != VIS_SECTION_USER) return E_INVALIDARG;
        RowPtr r;
        const Status st = s_->AddNamedRow(section, Utf8(name), &r);
        if (st != Status::Ok) return StatusToHr(st);
        if (newRow) *newRow = RowIndex(section, r);
        return S_OK;
    }

  private:
    // User rows have two columns, value and prompt; action rows have those from 0 up to
    // VIS_ACTION_ACTION. Every other section is refused, whatever the column.
    static bool ValidColumn(int16_t section, int16_t column) {
        if (section == VIS_SECTION_USER)
            return column == VIS_USER_VALUE || column == VIS_USER_PROMPT;
        if (section == VIS_SECTION_ACTION) return column >= 0 && column <= VIS_ACTION_ACTION;
        return false;
    }

    int16_t RowIndex(int16_t section, const RowPtr& r) {
        const auto& rows = s_->sections[section].rows;
        // A row is mostly added at the end: found there at once, a list of many rows stays
        // quick to build.
        if (!rows.empty() && rows.back() == r) return static_cast<int16_t>(rows.size() - 1);
        // Compares the pointers and not the contents, so equal rows are told apart.
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == r) return static_cast<int16_t>(i);
        return 0;
    }

    HRESULT Check(const char* method) {
        if (s_->deleted) return VIS_E_DELETED;
        HRESULT hr = S_OK;
        if (host_.Injected(method, &hr)) return hr;
        return S_OK;
    }

    HRESULT GetText(const std::string& value, const char* method, VBstr* out) {
        if (!out) return E_POINTER;
        out->Clear();
        HRESULT hr = Check(method);
        if (FAILED(hr)) return hr;
        AssignWide(value, out);
        return S_OK;
    }

    // Stores the text straight into the shape. Unlike put_Formula of a cell, it takes no mark and
    // delivers no events.
    HRESULT PutText(std::string* field, const char* method, const VBstr& text) {
        HRESULT hr = Check(method);
        if (FAILED(hr)) return hr;
        AssignUtf8(text, field);
        return S_OK;
    }

    Host& host_;
    Shape* s_;
};

// ---- Page, Document, Window, Selection -----------------------------------------

class PageObject final : public RefCounted<IVPage, VIid::Page>, public ComIdentity {
  public:
    PageObject(Host& host, Page* p) : RefCounted(true), host_(host), p_(p) {}
    IUnknown* Unknown() override { return this; }

    HRESULT get_Shapes(IVShapes** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (p_->deleted) return VIS_E_DELETED;
        HRESULT hr = S_OK;
        if (host_.Injected("Page.Shapes", &hr)) return hr;
        *out = new ShapesObject(host_, p_, nullptr);
        return S_OK;
    }

  private:
    Host& host_;
    Page* p_;
};

class DocObject final : public RefCounted<IVDocument, VIid::Document>, public ComIdentity {
  public:
    DocObject(Host& host, Document* d);
    IUnknown* Unknown() override { return this; }

    HRESULT get_Name(VBstr* out) override {
        if (!out) return E_POINTER;
        out->Clear();
        HRESULT hr = Check("Document.Name");
        if (FAILED(hr)) return hr;
        AssignWide(d_->name, out);
        return S_OK;
    }

    HRESULT SetCustomToolbars(IVUIObject* toolbars) override;

  private:
    HRESULT Check(const char* method) {
        if (d_->closed) return VIS_E_DELETED;
        HRESULT hr = S_OK;
        if (host_.Injected(method, &hr)) return hr;
        return S_OK;
    }

    Host& host_;
    Document* d_;
};

class SelectionObject final : public RefCounted<IVSelection, VIid::Selection> {
  public:
    // Takes its own copy of the list, so the collection shows the selection as it was when asked
    // for, and a later change in the window does not reach it.
    SelectionObject(Host& host, std::vector<Shape*> sel)
        : RefCounted(false), host_(host), sel_(std::move(sel)) {}

    HRESULT get_Count(int16_t* out) override {
        if (!out) return E_POINTER;
        *out = 0;
        HRESULT hr = S_OK;
        if (host_.Injected("Selection.Count", &hr)) return hr;
        *out = ClampCount(sel_.size());
        return S_OK;
    }
    HRESULT get_Item(int16_t index, IVShape** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = S_OK;
        if (host_.Injected("Selection.Item", &hr)) return hr;
        if (index < 1 || static_cast<size_t>(index) > sel_.size()) return DISP_E_BADINDEX;
        return GiveRef(host_.ShapeObject(sel_[static_cast<size_t>(index - 1)]), out);
    }

  private:
    Host& host_;
    std::vector<Shape*> sel_;
};

class WindowObject final : public RefCounted<IVWindow, VIid::Window>, public ComIdentity {
  public:
    WindowObject(Host& host, Window* w) : RefCounted(true), host_(host), w_(w) {}
    IUnknown* Unknown() override { return this; }

    HRESULT get_Selection(IVSelection** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // A window is tested through its document: once that is closed, the selection is no longer
        // given out.
        if (w_->doc->closed) return VIS_E_DELETED;
        HRESULT hr = S_OK;
        if (host_.Injected("Window.Selection", &hr)) return hr;
        *out = new SelectionObject(host_, w_->selection);
        return S_OK;
    }

  private:
    Host& host_;
    Window* w_;
};

// ---- Application ---------------------------------------------------------------

class AppObject final : public RefCounted<IVApplication, VIid::Application>, public ComIdentity {
  public:
    // There is no deleted or closed state to test here, so the methods go straight to Injected.
    explicit AppObject(Host& host) : RefCounted(true), host_(host) {}
    IUnknown* Unknown() override { return this; }

    HRESULT get_ActiveDocument(IVDocument** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = S_OK;
        if (host_.Injected("Application.ActiveDocument", &hr)) return hr;
        Document* d = host_.app.activeDoc;
        return GiveRef(d ? host_.DocObject(d) : nullptr, out);
    }
    HRESULT get_ActivePage(IVPage** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = S_OK;
        if (host_.Injected("Application.ActivePage", &hr)) return hr;
        Page* p = host_.app.ActivePage();
        return GiveRef(p ? host_.PageObject(p) : nullptr, out);
    }
    HRESULT get_ActiveWindow(IVWindow** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = S_OK;
        if (host_.Injected("Application.ActiveWindow", &hr)) return hr;
        Window* w = host_.app.ActiveWindow();
        return GiveRef(w ? host_.WindowObject(w) : nullptr, out);
    }
    HRESULT get_Version(VBstr* out) override {
        if (!out) return E_POINTER;
        out->Clear();
        HRESULT hr = S_OK;
        if (host_.Injected("Application.Version", &hr)) return hr;
        AssignWide(host_.app.version, out);
        return S_OK;
    }
    // A new object for each call is enough, because an event list holds no state besides the host:
    // advises made through one or another end up in the same place.
    HRESULT get_EventList(IVEventList** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = S_OK;
        if (host_.Injected("Application.EventList", &hr)) return hr;
        *out = NewEventList(host_);
        return S_OK;
    }
    HRESULT get_IsUndoingOrRedoing(int16_t* out) override {
        if (!out) return E_POINTER;
        *out = VIS_FALSE;
        HRESULT hr = S_OK;
        if (host_.Injected("Application.IsUndoingOrRedoing", &hr)) return hr;
        *out = host_.app.undoing ? VIS_TRUE : VIS_FALSE;
        return S_OK;
    }
    HRESULT get_CustomToolbars(IVUIObject** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = S_OK;
        if (host_.Injected("Application.CustomToolbars", &hr)) return hr;
        // Without custom toolbars the result is S_OK and a null pointer, so the caller must test
        // the pointer too. Otherwise it gets a copy, to edit without touching the application's
        // own.
        if (host_.app.customToolbars) *out = NewUIObject(host_, CopyUI(*host_.app.customToolbars));
        return S_OK;
    }
    HRESULT get_BuiltInToolbars(int16_t which, IVUIObject** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = S_OK;
        if (host_.Injected("Application.BuiltInToolbars", &hr)) return hr;
        // 0 is the only set on offer; any other number is an error.
        if (which != 0) return E_INVALIDARG;
        *out = NewUIObject(host_, CopyUI(*host_.builtInUI));
        return S_OK;
    }

  private:
    Host& host_;
};

DocObject::DocObject(Host& host, Document* d) : RefCounted(true), host_(host), d_(d) {}

HRESULT DocObject::SetCustomToolbars(IVUIObject* toolbars) {
    HRESULT hr = Check("Document.SetCustomToolbars");
    if (FAILED(hr)) return hr;
    // Null is a valid argument and removes the document's custom toolbars. An object that
    // UIObjectOf does not recognise is refused before anything is stored, so the earlier toolbars
    // remain.
    std::shared_ptr<UIObject> ui = toolbars ? UIObjectOf(toolbars) : nullptr;
    if (toolbars && !ui) return E_INVALIDARG;
    // customUI shares the caller's object, so later edits to it show there, while publishedUI is a
    // copy of the state at this call. The two can differ until the toolbars are set again.
    d_->customUI = ui;
    d_->publishedUI = ui ? CopyUI(*ui) : nullptr;  // the document now shows this state
    return S_OK;
}

}  // namespace

// Wraps a list that does not come from a page's current snapshot. The null places select all of
// it. If a connection has already left its page, get_Index on its item answers VIS_E_DELETED.
IVConnects* NewConnects(Host& host, std::vector<Connect> connects) {
    auto snapshot = std::make_shared<ConnectSnapshot>();
    snapshot->list = std::move(connects);
    return new ConnectsObject(host, std::move(snapshot), nullptr);
}

// The objects from these Make functions are owned through the unique_ptr, so a client's Release
// must not destroy them. Their classes pass true to RefCounted, while those created with new and
// handed out by pointer pass false. A new class has to choose the value that fits its owner.
std::unique_ptr<ComIdentity> MakeAppObject(Host& host) { return std::make_unique<AppObject>(host); }
std::unique_ptr<ComIdentity> MakeDocObject(Host& host, Document* d) {
    return std::make_unique<DocObject>(host, d);
}
std::unique_ptr<ComIdentity> MakePageObject(Host& host, Page* p) {
    return std::make_unique<PageObject>(host, p);
}
std::unique_ptr<ComIdentity> MakeShapeObject(Host& host, Shape* s) {
    return std::make_unique<ShapeObject>(host, s);
}
std::unique_ptr<ComIdentity> MakeWindowObject(Host& host, Window* w) {
    return std::make_unique<WindowObject>(host, w);
}

}  // namespace vhost
