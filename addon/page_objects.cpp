// Page-object discovery: binds the page's objects to their slots by name prefix, refuses a page
// that lacks a required object or holds one twice, and checks the activation icon.
#include <algorithm>
#include <limits>
#include <optional>

#include "addon/host_services.h"
#include "addon/page.h"
#include "drawing/host_collection.h"
#include "drawing/shape_access.h"
#include "platform/visio/vis_const.h"
#include "platform/win/winos.h"
#include "shared/error_codes.h"
#include "shared/names.h"
#include "shared/prefix.h"

namespace {

// What a second shape of a kind does.
enum class Second {
    Replaces,  // the later shape takes the slot over
    Refused,   // the page is refused with `twoCode`
};

enum class Extra { None, Bridge, Version, RandomSeed };

struct PageObjectKind {
    const CString* prefix;
    const CString* otherPrefix;  // a second accepted prefix, or null
    PageSlot slot;
    Second second;
    std::int32_t twoCode;
    Extra extra;
};

// In the order each shape's name is tested; the first match decides. The settings boxes come
// after these, from the settings reader's table (`SettingsSlotOf`).
const PageObjectKind kPageObjectKinds[] = {
    {&names::UlvoActivationIcon, &names::QuenbyActivationIcon, SlotActivationIcon, Second::Replaces,
     0, Extra::None},
    {&names::Bridge, nullptr, SlotActivationIcon, Second::Replaces, 0, Extra::Bridge},
    {&names::UlvoVersionNumberHopefulyUni, nullptr, SlotVersion, Second::Refused,
     ERR_PAGE_TWO_VERSION, Extra::Version},
    {&names::RandomSeed, nullptr, SlotRandomSeed, Second::Replaces, 0, Extra::RandomSeed},
    {&names::Time, nullptr, SlotTime, Second::Refused, ERR_PAGE_TWO_TIME, Extra::None},
    {&names::RealElapsedTime, nullptr, SlotRealElapsedTime, Second::Replaces, 0, Extra::None},
    {&names::InterestingTimeStab, nullptr, SlotInterestingTimeStab, Second::Replaces, 0,
     Extra::None},
    {&names::StepNumb, nullptr, SlotStepNumb, Second::Refused, ERR_PAGE_TWO_STEPNUMB, Extra::None},
    {&names::ChangeList, nullptr, SlotChangeList, Second::Refused, ERR_PAGE_TWO_CHANGELIST,
     Extra::None},
    {&names::ActivityList, nullptr, SlotActivityList, Second::Refused, ERR_PAGE_TWO_ACTIVITYLIST,
     Extra::None},
    {&names::ObjectProbe, &names::QuenbyPortProbe, SlotProbe, Second::Refused, ERR_PAGE_TWO_PROBE,
     Extra::None},
    {&names::ProbeOutput, nullptr, SlotProbeOutput, Second::Replaces, 0, Extra::None},
};

// The required objects, checked in this order after the walk.
struct RequiredObject {
    PageSlot slot;
    std::int32_t missingCode;
};
const RequiredObject kRequiredObjects[] = {
    {SlotVersion, ERR_PAGE_NO_VERSION},           {SlotTime, ERR_PAGE_NO_TIME},
    {SlotStepNumb, ERR_PAGE_NO_STEPNUMB},         {SlotChangeList, ERR_PAGE_NO_CHANGELIST},
    {SlotActivityList, ERR_PAGE_NO_ACTIVITYLIST},
};

// The library's version text, written into the version box (five lines), and the seed box's
// label: both shown as they stand, blanks included.
const char kVersionText[] =
    ".vsl  version  is   2.0.2402.0\nattempted impl. of\n802.1D-2004 (P802.1D/D4) + \n update "
    "1\nApril 4, 2004";
const char kRandomSeedLabel[] = "Rand Seed,  32767 - 0  (0=none)   =   %d";
constexpr std::int32_t kLargestSeed = 32767;

// The icon's messages; kept exactly as users have always seen them, blanks included.
const char kIconSizeMessage[] = "Please re-adjust the size of the 'Activation Icon'";
const char kIconPlaceMessage[] = "Please move the  'Activation Icon'  on to the page";

struct CellLimit {
    const char* cell;
    double low;
    double high;
};
const CellLimit kIconSizeLimits[] = {{"Height", 0.5, 1e300}, {"Width", 1.0, 1e300}};
const CellLimit kIconPlaceLimits[] = {{"PinX", 1.0, 7.0}, {"PinY", 0.5, 10.5}};

// What a shape of this name is on the page; empty when it is no page object. A second
// settings box of a kind takes the slot over.
std::optional<PageObjectKind> KindOf(const CString& name) {
    // Segments are most of a page's shapes, and no page object's or settings box's name
    // begins like theirs: they skip the dozens of prefix tests.
    if (StartsWith(name, names::Seg)) return std::nullopt;
    for (const PageObjectKind& kind : kPageObjectKinds) {
        if (StartsWith(name, *kind.prefix) ||
            (kind.otherPrefix && StartsWith(name, *kind.otherPrefix))) {
            return kind;
        }
    }
    PageSlot slot;
    if (SettingsSlotOf(name, &slot)) {
        return PageObjectKind{nullptr, nullptr, slot, Second::Replaces, 0, Extra::None};
    }
    return std::nullopt;
}

template <std::size_t N>
bool WithinLimits(const CVisioShape& icon, const CellLimit (&limits)[N]) {
    for (const CellLimit& limit : limits) {
        double value = 0.0;
        GetCellFormulaAsDouble(icon, limit.cell, value);
        if (value < limit.low || value > limit.high) return false;
    }
    return true;
}

// Reads, clamps and rewrites the random seed box, then seeds the generator and throws away
// its first two numbers.
std::int32_t ApplyRandomSeed(const CVisioShape& box) {
    std::int32_t seed = std::clamp(GetSettingNumber(box), 0, kLargestSeed);
    CString text;
    text.Format(kRandomSeedLabel, seed);
    PutShapeText(box, text);
    crt_srand(static_cast<std::uint32_t>(seed));
    crt_rand();
    crt_rand();
    return seed;
}

// The icon's User row that the continuous-play assistant triggers.
void RewriteIconUserRow(const CVisioShape& icon) {
    icon.DeleteSection(VIS_SECTION_USER);
    icon.AddNamedRow(VIS_SECTION_USER, VBstr(names::Pavlen.ToWide()), VIS_TAG_DEFAULT);
    CVisioCell cell;
    icon.getCellsSRC(VIS_SECTION_USER, VIS_ROW_LAST, VIS_USER_VALUE, cell);
    PutCellFormula(cell,
                   "RUNADDONWARGS( \"" + AddonName + "\",\"" + names::CmdAction_TickFired + "\" )");
}

}  // namespace

void CMoxPage::ShowErrorBox(std::int32_t code) const { ShowErrorCodeBox(code, AddonName); }

void CMoxPage::ShowMessage(const CString& text) const {
    MessageBoxA(GetActiveWindow(), text, AddonName, MB_OK);
}

void CMoxPage::ShowHelp(const char* text) const {
    ShowMessage(CString(text) + "\n\n    " + names::AboutLine + "\n");
}

std::int32_t CMoxPage::FindPageObjects() {
    CVisioShapes shapes;
    HRESULT status = page.getShapes(shapes);
    if (FAILED(status)) {
        ShowErrorBox(status);
        return status;
    }
    std::int16_t count = 0;
    if (FAILED(shapes.getCount(count))) count = 0;
    for (std::int32_t slot = 0; slot < kPageSlotCount; ++slot) {
        if (slot != SlotInterestingTime) slots[static_cast<std::size_t>(slot)].Clear();
    }
    settings = PageSettings{};
    bool bridgeFound = false;

    // The host counts shapes in 16 bits and stops counting at the largest such number, so a
    // page that reports it may hold shapes that no look-up by number can reach.
    if (count == std::numeric_limits<std::int16_t>::max()) {
        ShowErrorBox(ERR_PAGE_TOO_MANY_SHAPES);
        return ERR_PAGE_TOO_MANY_SHAPES;
    }
    std::int32_t refused = 0;
    status = ForEachShape(shapes, count, [&](const CVisioShape& shape) {
        std::optional<PageObjectKind> kind = KindOf(ShapeName(shape));
        if (!kind) return true;
        if (kind->extra == Extra::Bridge) {
            bridgeFound = true;
            return true;
        }
        CVisioShape& slot = Slot(kind->slot);
        if (slot.IsSet() && kind->second == Second::Refused) {
            // Stop at once: the shapes after this one are neither bound nor tested.
            refused = kind->twoCode;
            return false;
        }
        slot = shape;
        if (kind->extra == Extra::Version) PutShapeText(shape, kVersionText);
        if (kind->extra == Extra::RandomSeed) settings.randomSeed = ApplyRandomSeed(shape);
        return true;
    });
    if (refused != 0) status = refused;
    if (FAILED(status)) {
        ShowErrorBox(status);
        return status;
    }

    std::int32_t missing = 0;
    for (const RequiredObject& required : kRequiredObjects) {
        if (!Slot(required.slot).IsSet()) {
            missing = required.missingCode;
            break;
        }
    }
    if (!missing && !bridgeFound) missing = ERR_PAGE_NO_BRIDGE;
    if (!missing && !Slot(SlotActivationIcon).IsSet()) missing = ERR_PAGE_NO_ACTIVATION_ICON;
    if (missing) {
        ShowErrorBox(missing);
        return missing;
    }

    const CVisioShape& icon = Slot(SlotActivationIcon);
    const char* iconMessage = !WithinLimits(icon, kIconSizeLimits)    ? kIconSizeMessage
                              : !WithinLimits(icon, kIconPlaceLimits) ? kIconPlaceMessage
                                                                      : nullptr;
    if (iconMessage) {
        MessageBoxA(GetActiveWindow(), iconMessage, AddonName, MB_OK);
        return -1;
    }
    RewriteIconUserRow(icon);
    return status;
}
