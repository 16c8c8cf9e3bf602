// Interface objects over the toolbar data: UI object, toolbar sets, toolbars
// and items. Each part keeps its UI object alive.
#include "host/com_objects.h"

namespace vhost {

namespace {

// Base of the parts below. Passing false for pinned starts the count at one, which is the caller's
// reference, so a getter can hand out a new part without AddRef, and the last Release deletes it.
// The derived classes keep raw pointers into the toolbar data and rely on ui_ to hold that data.
// host_ is a plain reference, so the host must outlive every part.
template <class I, VIid kIid>
class UIPart : public RefCounted<I, kIid> {
  protected:
    UIPart(Host& host, std::shared_ptr<UIObject> ui)
        : RefCounted<I, kIid>(false), host_(host), ui_(std::move(ui)) {}
    // Lets the host make a call fail by its method name. Callers run it before they touch the
    // model, so a failure leaves the data as it was. They test only FAILED, so an injected success
    // code lets the call go on and return its own S_OK.
    HRESULT Check(const char* method) {
        HRESULT hr = S_OK;
        if (host_.Injected(method, &hr)) return hr;
        return S_OK;
    }
    Host& host_;
    std::shared_ptr<UIObject> ui_;
};

std::string Narrow(const VBstr& t) { return Utf8(t); }

class ItemObject final : public UIPart<IVToolbarItem, VIid::ToolbarItem> {
  public:
    ItemObject(Host& host, std::shared_ptr<UIObject> ui, ToolbarItem* item)
        : UIPart(host, std::move(ui)), item_(item) {}

    HRESULT put_TooltipText(const VBstr& t) override {
        return Set(&item_->tooltip, Narrow(t), "ToolbarItem.TooltipText");
    }
    HRESULT put_AddOnName(const VBstr& t) override {
        return Set(&item_->addOnName, Narrow(t), "ToolbarItem.AddOnName");
    }
    HRESULT put_AddOnArgs(const VBstr& t) override {
        return Set(&item_->addOnArgs, Narrow(t), "ToolbarItem.AddOnArgs");
    }
    HRESULT put_CntrlType(int16_t v) override {
        return Set(&item_->cntrlType, v, "ToolbarItem.CntrlType");
    }
    HRESULT put_Priority(int16_t v) override {
        return Set(&item_->priority, v, "ToolbarItem.Priority");
    }
    HRESULT put_FaceID(int16_t v) override { return Set(&item_->faceId, v, "ToolbarItem.FaceID"); }
    HRESULT put_Enabled(int16_t v) override {
        return Set(&item_->enabled, v, "ToolbarItem.Enabled");
    }
    HRESULT put_State(int16_t v) override { return Set(&item_->state, v, "ToolbarItem.State"); }

  private:
    // T is deduced from both the field and the value, so the two types must match exactly: a
    // std::string field takes Narrow's result, a numeric one must be int16_t. The text is already
    // converted when Check runs, but the field changes only if Check passes.
    template <class T>
    HRESULT Set(T* field, T value, const char* method) {
        HRESULT hr = Check(method);
        if (FAILED(hr)) return hr;
        *field = std::move(value);
        return S_OK;
    }
    ToolbarItem* item_;
};

class ItemsObject final : public UIPart<IVToolbarItems, VIid::ToolbarItems> {
  public:
    ItemsObject(Host& host, std::shared_ptr<UIObject> ui, Toolbar* bar)
        : UIPart(host, std::move(ui)), bar_(bar) {}

    HRESULT Add(IVToolbarItem** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = Check("ToolbarItems.Add");
        if (FAILED(hr)) return hr;
        // Each item is its own heap allocation, so growth of the list moves only the pointers.
        // After two calls to Add, the first ItemObject still points at its own item.
        bar_->items.push_back(std::make_unique<ToolbarItem>());
        *out = new ItemObject(host_, ui_, bar_->items.back().get());
        return S_OK;
    }

  private:
    Toolbar* bar_;
};

class ToolbarObject final : public UIPart<IVToolbar, VIid::Toolbar> {
  public:
    ToolbarObject(Host& host, std::shared_ptr<UIObject> ui, Toolbar* bar)
        : UIPart(host, std::move(ui)), bar_(bar) {}

    HRESULT put_Name(const VBstr& name) override {
        HRESULT hr = Check("Toolbar.Name");
        if (FAILED(hr)) return hr;
        bar_->name = Narrow(name);
        return S_OK;
    }
    HRESULT put_Visible(int16_t v) override {
        HRESULT hr = Check("Toolbar.Visible");
        if (FAILED(hr)) return hr;
        // Stored as given, with no range check or normalising to 0 and 1.
        bar_->visible = v;
        return S_OK;
    }
    HRESULT put_Position(int16_t v) override {
        HRESULT hr = Check("Toolbar.Position");
        if (FAILED(hr)) return hr;
        bar_->position = v;
        return S_OK;
    }
    // Builds a new wrapper on each call. Two wrappers from the same toolbar differ as objects but
    // share bar_, so an item added through one lands in the same list as the other's.
    HRESULT get_ToolbarItems(IVToolbarItems** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = Check("Toolbar.ToolbarItems");
        if (FAILED(hr)) return hr;
        *out = new ItemsObject(host_, ui_, bar_);
        return S_OK;
    }

  private:
    Toolbar* bar_;
};

// Works on the ToolbarSet itself, since the list of toolbars is a field of the set and has no
// model object of its own.
class ToolbarsObject final : public UIPart<IVToolbars, VIid::Toolbars> {
  public:
    ToolbarsObject(Host& host, std::shared_ptr<UIObject> ui, ToolbarSet* set)
        : UIPart(host, std::move(ui)), set_(set) {}

    HRESULT Add(IVToolbar** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = Check("Toolbars.Add");
        if (FAILED(hr)) return hr;
        set_->toolbars.push_back(std::make_unique<Toolbar>());
        *out = new ToolbarObject(host_, ui_, set_->toolbars.back().get());
        return S_OK;
    }

  private:
    ToolbarSet* set_;
};

class SetObject final : public UIPart<IVToolbarSet, VIid::ToolbarSet> {
  public:
    SetObject(Host& host, std::shared_ptr<UIObject> ui, ToolbarSet* set)
        : UIPart(host, std::move(ui)), set_(set) {}

    HRESULT get_Toolbars(IVToolbars** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = Check("ToolbarSet.Toolbars");
        if (FAILED(hr)) return hr;
        *out = new ToolbarsObject(host_, ui_, set_);
        return S_OK;
    }

  private:
    ToolbarSet* set_;
};

class SetsObject final : public UIPart<IVToolbarSets, VIid::ToolbarSets> {
  public:
    SetsObject(Host& host, std::shared_ptr<UIObject> ui) : UIPart(host, std::move(ui)) {}

    HRESULT ItemAtID(int32_t id, IVToolbarSet** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = Check("ToolbarSets.ItemAtID");
        if (FAILED(hr)) return hr;
        ToolbarSet* set = ui_->FindSet(id);
        // An unknown ID creates nothing: the caller gets DISP_E_BADINDEX and a null out-pointer.
        if (!set) return DISP_E_BADINDEX;
        *out = new SetObject(host_, ui_, set);
        return S_OK;
    }
};

class UIObjectObject final : public UIPart<IVUIObject, VIid::UIObject> {
  public:
    UIObjectObject(Host& host, std::shared_ptr<UIObject> ui) : UIPart(host, std::move(ui)) {}
    const std::shared_ptr<UIObject>& ui() const { return ui_; }

    HRESULT get_ToolbarSets(IVToolbarSets** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = Check("UIObject.ToolbarSets");
        if (FAILED(hr)) return hr;
        *out = new SetsObject(host_, ui_);
        return S_OK;
    }

    // The setters write straight into the shared data, while publishedUI receives a copy, made
    // separately for each matching document. The match compares pointers, not contents: a document
    // whose customUI is an equal but separate object is skipped.
    HRESULT UpdateUI() override {
        HRESULT hr = Check("UIObject.UpdateUI");
        if (FAILED(hr)) return hr;
        // Every document showing this UI object now shows its current state.
        for (auto& d : host_.app.documents)
            if (d->customUI == ui_) d->publishedUI = CopyUI(*ui_);
        return S_OK;
    }
};

}  // namespace

IVUIObject* NewUIObject(Host& host, std::shared_ptr<UIObject> ui) {
    return new UIObjectObject(host, std::move(ui));
}

std::shared_ptr<UIObject> UIObjectOf(IVUIObject* ui) {
    // The cast yields null both for a null argument and for another implementation of the
    // interface. On a match the result is a further share of the data, which stays valid after the
    // interface object is released; the object's own reference count is untouched.
    auto* own = dynamic_cast<UIObjectObject*>(ui);
    return own ? own->ui() : nullptr;
}

}  // namespace vhost
