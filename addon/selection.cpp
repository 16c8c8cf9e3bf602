// What is selected: the class of the active window's one selected shape, by its name prefix.
#include "addon/host_services.h"
#include "addon/page.h"
#include "drawing/shape_access.h"
#include "shared/names.h"
#include "shared/prefix.h"

namespace {

struct SelectionPrefix {
    const CString* prefix;
    SelectionClass selected;
};

// Tested in this order; the first match decides. A bridge body ("IBridge") matches none.
const SelectionPrefix kSelectionPrefixes[] = {
    {&names::Seg, SelSeg},
    {&names::Bridge, SelBridge},
    {&names::ObjectProbe, SelProbe},
    {&names::QuenbyPortProbe, SelProbe},
    {&names::ChangeList, SelChangeList},
    {&names::InterestingTime, SelInterestingTime},  // the stability-time box too
};

}  // namespace

std::int32_t CMoxPage::ClassifySelection(CVisioShape& shape) const {
    shape.Clear();
    CVisioApplication application;
    CVisioWindow window;
    CVisioSelection selection;
    if (FAILED(GetVisioApplication(application)) || FAILED(application.getActiveWindow(window)) ||
        FAILED(window.getSelection(selection)) || !selection.IsSet()) {
        return SelNone;
    }
    std::int16_t count = 0;
    if (FAILED(selection.getCount(count)) || count != 1) return SelNone;
    CVisioShape selected;
    if (FAILED(selection.getItem(1, selected)) || !selected.IsSet()) return SelNone;
    CString name = ShapeName(selected);
    for (const SelectionPrefix& entry : kSelectionPrefixes) {
        if (StartsWith(name, *entry.prefix)) {
            shape = selected;
            return entry.selected;
        }
    }
    return SelNone;
}
