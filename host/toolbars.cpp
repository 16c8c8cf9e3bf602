/*
 * Searches, deep-copies and seeds the tree of UI object, sets, toolbars and items. Each level owns
 * the next through unique_ptr, so the raw pointers the lookups return last only as long as the
 * entry they point to. The lookups walk the tree in the order things were added, so that order
 * decides which duplicate is found.
 */
#include "host/toolbars.h"

namespace vhost {

ToolbarSet* UIObject::FindSet(int32_t id) const {
    for (const auto& s : sets)
        if (s->id == id) return s.get();
    return nullptr;
}

const Toolbar* UIObject::FindToolbar(const std::string& name) const {
    // The last toolbar of that name wins: a rebuilt toolbar is added after the old one.
    const Toolbar* found = nullptr;
    for (const auto& s : sets)
        for (const auto& t : s->toolbars)
            if (t->name == name) found = t.get();
    return found;
}

const Toolbar* UIObject::AddonToolbar() const {
    // A toolbar of this name is taken even when it holds no items; only the fallback skips empty
    // ones.
    if (const Toolbar* own = FindToolbar("Quorin")) return own;
    const Toolbar* last = nullptr;
    for (const auto& s : sets)
        for (const auto& t : s->toolbars)
            if (!t->items.empty()) last = t.get();
    return last;
}

std::shared_ptr<UIObject> CopyUI(const UIObject& ui) {
    auto copy = std::make_shared<UIObject>();
    for (const auto& s : ui.sets) {
        auto set = std::make_unique<ToolbarSet>();
        set->id = s->id;
        set->name = s->name;
        for (const auto& t : s->toolbars) {
            auto bar = std::make_unique<Toolbar>();
            bar->name = t->name;
            bar->visible = t->visible;
            bar->position = t->position;
            // An item holds plain values, so its copy constructor is enough; sets and toolbars
            // hold unique_ptr members and are rebuilt field by field, so a field added to them
            // needs a line here.
            for (const auto& i : t->items) bar->items.push_back(std::make_unique<ToolbarItem>(*i));
            set->toolbars.push_back(std::move(bar));
        }
        copy->sets.push_back(std::move(set));
    }
    return copy;
}

std::shared_ptr<UIObject> MakeBuiltInUI() {
    auto ui = std::make_shared<UIObject>();
    auto drawing = std::make_unique<ToolbarSet>();
    drawing->id = 1;
    drawing->name = "Drawing";
    auto window = std::make_unique<ToolbarSet>();
    window->id = 2;
    window->name = "Drawing window";
    auto standard = std::make_unique<Toolbar>();
    standard->name = "Standard";
    standard->visible = 1;
    window->toolbars.push_back(std::move(standard));
    ui->sets.push_back(std::move(drawing));
    ui->sets.push_back(std::move(window));
    return ui;
}

}  // namespace vhost
