// Owning wrappers over the object-model interfaces, with the names the add-on uses.
//
// A wrapper holds one interface pointer (or none) and releases it when it goes.
// Every method returns the call's status. A call through an empty wrapper does
// nothing (its out-holder is left as it was) and returns VIS_E_EMPTY_WRAPPER.
// Otherwise the out-holder is emptied first, so a failed read leaves it empty.
#pragma once

#include <cstdint>

#include "platform/visio/vis_iface.h"

// Holds one counted interface pointer and turns calls through it into statuses. The base template
// does all the counting: building from a pointer adds a reference, Attach takes one over, and both
// assignments, Clear and the destructor go through Attach, where the old object is released. Its
// protected helpers check for an empty wrapper, reset the out-holder and run the call. The derived
// classes add typed methods but no data, and an object result lands in another wrapper, so the
// model is walked one wrapper at a time. Nothing here locks.
template <class I>
class CVisioWrapper {
  public:
    using Interface = I;

    CVisioWrapper() = default;
    // Takes a new reference to `p` (null gives an empty wrapper).
    explicit CVisioWrapper(I* p) : p_(p) {
        if (p_) p_->AddRef();
    }
    // Goes through the pointer constructor, so the copy owns a reference of its own and a copy of
    // an empty wrapper is empty.
    CVisioWrapper(const CVisioWrapper& other) : CVisioWrapper(other.p_) {}
    // The reference changes hands and the count stays as it is; nulling the source keeps its
    // destructor from releasing the same reference again.
    CVisioWrapper(CVisioWrapper&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    CVisioWrapper& operator=(const CVisioWrapper& other) {
        // AddRef comes before Attach releases the old object, so the count cannot reach 0 on the
        // way. With two wrappers on one object it goes 2, 3, 2.
        if (this != &other) Attach(other.p_ ? (other.p_->AddRef(), other.p_) : nullptr);
        return *this;
    }
    CVisioWrapper& operator=(CVisioWrapper&& other) noexcept {
        // Without this test a self-move would release the object and then null the pointer,
        // leaving the wrapper empty.
        if (this != &other) {
            Attach(other.p_);
            other.p_ = nullptr;
        }
        return *this;
    }
    // Not virtual, so do not delete a derived wrapper through a pointer to this base.
    ~CVisioWrapper() { Clear(); }

    bool IsSet() const { return p_ != nullptr; }
    // The held interface, not AddRef'ed.
    I* GetInterface() const { return p_; }
    // The held object as IUnknown*, for identity compares with event subjects.
    IUnknown* GetUnknown() const { return p_; }
    // Releases the held object; the wrapper becomes empty.
    void Clear() { Attach(nullptr); }
    // Takes over a reference the caller owns (no AddRef).
    void Attach(I* p) {
        // The new pointer is stored before the old object is released, because Release may destroy
        // that object and run other code, which then finds the wrapper in its final state.
        // Attaching the pointer already held also works if the caller brings a reference for it: a
        // count of 2 falls to 1.
        I* old = p_;
        p_ = p;
        if (old) old->Release();
    }
    // Gives up the held reference to the caller.
    I* Detach() {
        // The caller must now release the object or pass it to another owner: b.Attach(a.Detach())
        // moves it without changing the count.
        I* p = p_;
        p_ = nullptr;
        return p;
    }
    // Same object (or both empty).
    bool operator==(const CVisioWrapper& other) const { return p_ == other.p_; }

  protected:
    // Runs `call(p_)` when set; VIS_E_EMPTY_WRAPPER otherwise.
    template <class F>
    HRESULT Call(F&& call) const {
        // The pointer is handed to the lambda because p_ is private and the derived classes cannot
        // read it themselves.
        return p_ ? call(p_) : VIS_E_EMPTY_WRAPPER;
    }
    // Runs `call(p_, &raw)` and hands the object it returns to `out`.
    template <class W, class F>
    HRESULT GetObj(W& out, F&& call) const {
        if (!p_) return VIS_E_EMPTY_WRAPPER;
        // Releases what `out` held before p_ is used, so `out` must not be the wrapper the call is
        // made on.
        out.Clear();
        // The pointer type comes from the out wrapper: for a CVisioPage, `auto** o` in the lambda
        // becomes IVPage**. An accessor that returns another interface then fails to compile.
        typename W::Interface* raw = nullptr;
        HRESULT hr = call(p_, &raw);
        // The accessor already added a reference for the caller, so it is taken over with Attach;
        // counting it again would leave the object with a reference nobody releases. This runs on
        // failure too, where a null `raw` leaves `out` empty.
        out.Attach(raw);
        return hr;
    }
    template <class F>
    HRESULT GetText(VBstr& out, F&& call) const {
        if (!p_) return VIS_E_EMPTY_WRAPPER;
        out.Clear();
        // No raw step is needed as in GetObj: the interface writes straight into the caller's
        // text.
        return call(p_, &out);
    }
    template <class T, class F>
    HRESULT GetValue(T& out, F&& call) const {
        if (!p_) return VIS_E_EMPTY_WRAPPER;
        // Zero for the number types used here. A caller's old 7 becomes 0 when the call fails
        // without writing, but stays 7 when the wrapper is empty.
        out = T{};
        return call(p_, &out);
    }

  private:
    I* p_ = nullptr;
};

// Declared ahead because the methods below take references to classes defined further down. GetObj
// needs the complete out class, for its Interface type and Clear, so the bodies are kept out of
// the class definitions.
class CVisioDocument;
class CVisioPage;
class CVisioShapes;
class CVisioShape;
class CVisioCell;
class CVisioConnects;
class CVisioConnect;
class CVisioWindow;
class CVisioSelection;
class CVisioEventList;
class CVisioEvent;
class CVisioUIObject;
class CVisioToolbarSets;
class CVisioToolbarSet;
class CVisioToolbars;
class CVisioToolbar;
class CVisioToolbarItems;
class CVisioToolbarItem;

// The starting point for reaching the other objects. The inherited pointer constructor is explicit
// and adds a reference, so the caller still has to release its own.
class CVisioApplication : public CVisioWrapper<IVApplication> {
  public:
    using CVisioWrapper::CVisioWrapper;
    HRESULT getActiveDocument(CVisioDocument& out) const;
    HRESULT getActivePage(CVisioPage& out) const;
    HRESULT getActiveWindow(CVisioWindow& out) const;
    HRESULT getVersion(VBstr& out) const;
    HRESULT getEventList(CVisioEventList& out) const;
    HRESULT getIsUndoingOrRedoing(std::int16_t& out) const;
    HRESULT getCustomToolbars(CVisioUIObject& out) const;
    HRESULT getBuiltInToolbars(std::int16_t which, CVisioUIObject& out) const;
};

class CVisioDocument : public CVisioWrapper<IVDocument> {
  public:
    using CVisioWrapper::CVisioWrapper;
    HRESULT getName(VBstr& out) const;
    HRESULT SetCustomToolbars(const CVisioUIObject& toolbars) const;
};

class CVisioPage : public CVisioWrapper<IVPage> {
  public:
    using CVisioWrapper::CVisioWrapper;
    HRESULT getShapes(CVisioShapes& out) const;
};

class CVisioShapes : public CVisioWrapper<IVShapes> {
  public:
    using CVisioWrapper::CVisioWrapper;
    HRESULT getCount(std::int16_t& out) const;
    HRESULT getItem(const VVariant& index, CVisioShape& out) const;
};

// getShapes leads down to the shapes inside this one and getParent back up, so nested shapes can
// be walked both ways.
class CVisioShape : public CVisioWrapper<IVShape> {
  public:
    using CVisioWrapper::CVisioWrapper;
    HRESULT getName(VBstr& out) const;
    HRESULT getText(VBstr& out) const;
    HRESULT putText(const VBstr& text) const;
    HRESULT getData1(VBstr& out) const;
    HRESULT putData1(const VBstr& text) const;
    HRESULT getData2(VBstr& out) const;
    HRESULT putData2(const VBstr& text) const;
    HRESULT getData3(VBstr& out) const;
    HRESULT putData3(const VBstr& text) const;
    HRESULT getCells(const VBstr& name, CVisioCell& out) const;
    HRESULT getCellsSRC(std::int16_t section, std::int16_t row, std::int16_t column,
                        CVisioCell& out) const;
    HRESULT getCellsSRCExists(std::int16_t section, std::int16_t row, std::int16_t column,
                              std::int16_t localOnly, std::int16_t& out) const;
    HRESULT getShapes(CVisioShapes& out) const;
    HRESULT getParent(CVisioShape& out) const;
    HRESULT getConnects(CVisioConnects& out) const;
    HRESULT getFromConnects(CVisioConnects& out) const;
    HRESULT getUniqueID(std::int16_t mode, VBstr& out) const;
    HRESULT DeleteSection(std::int16_t section) const;
    // Leave newRow out when the new row's number is not needed; the status is returned either way.
    HRESULT AddRow(std::int16_t section, std::int16_t row, std::int16_t tag,
                   std::int16_t* newRow = nullptr) const;
    HRESULT AddNamedRow(std::int16_t section, const VBstr& name, std::int16_t tag,
                        std::int16_t* newRow = nullptr) const;
};

class CVisioCell : public CVisioWrapper<IVCell> {
  public:
    using CVisioWrapper::CVisioWrapper;
    HRESULT getFormula(VBstr& out) const;
    HRESULT putFormula(const VBstr& formula) const;
    HRESULT getName(VBstr& out) const;
    HRESULT GlueTo(const CVisioCell& target) const;
    HRESULT GlueToAt(const CVisioCell& target, std::int32_t index) const;
    HRESULT Trigger() const;
};

class CVisioConnects : public CVisioWrapper<IVConnects> {
  public:
    using CVisioWrapper::CVisioWrapper;
    HRESULT getCount(std::int16_t& out) const;
    HRESULT getItem(std::int16_t index, CVisioConnect& out) const;
};

class CVisioConnect : public CVisioWrapper<IVConnect> {
  public:
    using CVisioWrapper::CVisioWrapper;
    HRESULT getFromSheet(CVisioShape& out) const;
    HRESULT getToSheet(CVisioShape& out) const;
    HRESULT getFromCell(CVisioCell& out) const;
    HRESULT getToCell(CVisioCell& out) const;
    HRESULT getIndex(std::int32_t& out) const;
};

class CVisioWindow : public CVisioWrapper<IVWindow> {
  public:
    using CVisioWrapper::CVisioWrapper;
    HRESULT getSelection(CVisioSelection& out) const;
};

class CVisioSelection : public CVisioWrapper<IVSelection> {
  public:
    using CVisioWrapper::CVisioWrapper;
    HRESULT getCount(std::int16_t& out) const;
    HRESULT getItem(std::int16_t index, CVisioShape& out) const;
};

// Events are subscribed to here and ended through the CVisioEvent that AddAdvise fills.
class CVisioEventList : public CVisioWrapper<IVEventList> {
  public:
    using CVisioWrapper::CVisioWrapper;
    HRESULT AddAdvise(std::int16_t code, const VVariant& sink, const VBstr& iid, const VBstr& args,
                      CVisioEvent& out) const;
};

class CVisioEvent : public CVisioWrapper<IVEvent> {
  public:
    using CVisioWrapper::CVisioWrapper;
    HRESULT Delete() const;
};

// Edits made below this object are calls on the toolbar objects themselves; UpdateUI and
// CVisioDocument::SetCustomToolbars are separate calls that the caller makes.
class CVisioUIObject : public CVisioWrapper<IVUIObject> {
  public:
    using CVisioWrapper::CVisioWrapper;
    HRESULT getToolbarSets(CVisioToolbarSets& out) const;
    HRESULT UpdateUI() const;
};

class CVisioToolbarSets : public CVisioWrapper<IVToolbarSets> {
  public:
    using CVisioWrapper::CVisioWrapper;
    HRESULT ItemAtID(std::int32_t id, CVisioToolbarSet& out) const;
};

class CVisioToolbarSet : public CVisioWrapper<IVToolbarSet> {
  public:
    using CVisioWrapper::CVisioWrapper;
    HRESULT getToolbars(CVisioToolbars& out) const;
};

class CVisioToolbars : public CVisioWrapper<IVToolbars> {
  public:
    using CVisioWrapper::CVisioWrapper;
    HRESULT Add(CVisioToolbar& out) const;
};

class CVisioToolbar : public CVisioWrapper<IVToolbar> {
  public:
    using CVisioWrapper::CVisioWrapper;
    HRESULT putName(const VBstr& name) const;
    HRESULT putVisible(std::int16_t visible) const;
    HRESULT putPosition(std::int16_t position) const;
    HRESULT getToolbarItems(CVisioToolbarItems& out) const;
};

class CVisioToolbarItems : public CVisioWrapper<IVToolbarItems> {
  public:
    using CVisioWrapper::CVisioWrapper;
    HRESULT Add(CVisioToolbarItem& out) const;
};

// Filled by CVisioToolbarItems::Add; until then every put returns VIS_E_EMPTY_WRAPPER.
class CVisioToolbarItem : public CVisioWrapper<IVToolbarItem> {
  public:
    using CVisioWrapper::CVisioWrapper;
    HRESULT putTooltipText(const VBstr& text) const;
    HRESULT putAddOnName(const VBstr& name) const;
    HRESULT putAddOnArgs(const VBstr& args) const;
    HRESULT putCntrlType(std::int16_t type) const;
    HRESULT putPriority(std::int16_t priority) const;
    HRESULT putFaceID(std::int16_t face) const;
    HRESULT putEnabled(std::int16_t enabled) const;
    HRESULT putState(std::int16_t state) const;
};
