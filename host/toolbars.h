// Toolbar data of the host: UI objects holding toolbar sets, toolbars and
// items. A UI object is shared by reference; copies are deep.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vhost {

struct ToolbarItem {
    std::string tooltip;
    std::string addOnName;
    std::string addOnArgs;
    int16_t cntrlType = 0;
    int16_t priority = 0;
    int16_t faceId = 0;
    int16_t enabled = 1;
    int16_t state = 0;
};

struct Toolbar {
    std::string name;
    int16_t visible = 0;
    int16_t position = 0;
    std::vector<std::unique_ptr<ToolbarItem>> items;
};

struct ToolbarSet {
    int32_t id = 0;
    std::string name;
    std::vector<std::unique_ptr<Toolbar>> toolbars;
};

struct UIObject {
    std::vector<std::unique_ptr<ToolbarSet>> sets;

    ToolbarSet* FindSet(int32_t id) const;
    const Toolbar* FindToolbar(const std::string& name) const;  // any set
    // The toolbar a user clicks: the one named "Quorin", else the toolbar
    // added last that holds items.
    const Toolbar* AddonToolbar() const;
};

std::shared_ptr<UIObject> CopyUI(const UIObject& ui);
// The host's built-in toolbars: set 1 (drawing) and set 2 (drawing window).
std::shared_ptr<UIObject> MakeBuiltInUI();

}  // namespace vhost
