// The failure codes of a page read and their messages. Every code is negative and travels back
// as the failing operation's result; the operation that gives up shows the code's message.
#pragma once

#include <cstdint>

#include "platform/mfc/mfc_string.h"

// Page objects missing or present twice (page-object discovery), and a port with two segments.
constexpr std::int32_t ERR_PAGE_NO_TIME = static_cast<std::int32_t>(0xB0007701u);
constexpr std::int32_t ERR_PAGE_TWO_TIME = static_cast<std::int32_t>(0xB0007702u);
constexpr std::int32_t ERR_PAGE_NO_VERSION = static_cast<std::int32_t>(0xB0007703u);
constexpr std::int32_t ERR_PAGE_TWO_VERSION = static_cast<std::int32_t>(0xB0007704u);
constexpr std::int32_t ERR_PAGE_NO_STEPNUMB = static_cast<std::int32_t>(0xB0007705u);
constexpr std::int32_t ERR_PAGE_TWO_STEPNUMB = static_cast<std::int32_t>(0xB0007706u);
constexpr std::int32_t ERR_PAGE_NO_CHANGELIST = static_cast<std::int32_t>(0xB0007707u);
constexpr std::int32_t ERR_PAGE_TWO_CHANGELIST = static_cast<std::int32_t>(0xB0007708u);
constexpr std::int32_t ERR_PAGE_NO_ACTIVITYLIST = static_cast<std::int32_t>(0xB0007709u);
constexpr std::int32_t ERR_PAGE_TWO_ACTIVITYLIST = static_cast<std::int32_t>(0xB000770Au);
constexpr std::int32_t ERR_PAGE_TWO_PROBE = static_cast<std::int32_t>(0xB000770Bu);
constexpr std::int32_t ERR_PAGE_NO_BRIDGE = static_cast<std::int32_t>(0xB000770Cu);
constexpr std::int32_t ERR_PAGE_NO_ACTIVATION_ICON = static_cast<std::int32_t>(0xB000770Du);
constexpr std::int32_t ERR_PORT_TWO_SEGMENTS = static_cast<std::int32_t>(0xB000770Eu);
// A page holding more shapes than the host can count (its count stops at 32,767).
constexpr std::int32_t ERR_PAGE_TOO_MANY_SHAPES = static_cast<std::int32_t>(0xB000770Fu);

// A drawn bridge, port or segment not in the form the drawing reader expects.
constexpr std::int32_t ERR_DRAW_NOT_CONNECTION_POINT = static_cast<std::int32_t>(0xB0007801u);
constexpr std::int32_t ERR_DRAW_LAN_NOT_ALLOCATED = static_cast<std::int32_t>(0xB0007802u);
constexpr std::int32_t ERR_DRAW_BRIDGE_NOT_ALLOCATED = static_cast<std::int32_t>(0xB0007803u);
constexpr std::int32_t ERR_DRAW_BRIDGE_NOT_IN_DATA3 = static_cast<std::int32_t>(0xB0007804u);
constexpr std::int32_t ERR_DRAW_NO_IBRIDGE = static_cast<std::int32_t>(0xB0007805u);
constexpr std::int32_t ERR_DRAW_BRIDGE_NOT_CREATED = static_cast<std::int32_t>(0xB0007806u);
constexpr std::int32_t ERR_DRAW_PORTNUMB_RANGE = static_cast<std::int32_t>(0xB0007807u);
constexpr std::int32_t ERR_DRAW_CONNECTION_POINT_RANGE = static_cast<std::int32_t>(0xB0007808u);
constexpr std::int32_t ERR_DRAW_PORTNUMB_MISSING = static_cast<std::int32_t>(0xB0007809u);
// Every bridge address is in use: a further bridge would share one.
constexpr std::int32_t ERR_DRAW_NO_FREE_BRIDGE_NUMBER = static_cast<std::int32_t>(0xB000780Au);
// The walk reached a bridge body that no bridge group holds.
constexpr std::int32_t ERR_DRAW_BODY_OUTSIDE_GROUP = static_cast<std::int32_t>(0xB000780Bu);

// A scenario that cannot be built or calculated further: a re-read drawing whose bridges no
// longer pair with the scenario's, and memory that runs out or reaches the calculation's
// budget.
constexpr std::int32_t ERR_CALC_BRIDGES_CHANGED = static_cast<std::int32_t>(0xB0007901u);
constexpr std::int32_t ERR_CALC_NO_MEMORY_TO_BUILD = static_cast<std::int32_t>(0xB0007902u);
constexpr std::int32_t ERR_CALC_OUT_OF_MEMORY = static_cast<std::int32_t>(0xB0007903u);
constexpr std::int32_t ERR_CALC_MEMORY_LIMIT = static_cast<std::int32_t>(0xB0007904u);
// The budget is one for the whole process: reached while the scenarios of other pages hold
// more of it than the calculation's own.
constexpr std::int32_t ERR_CALC_MEMORY_HELD_ELSEWHERE = static_cast<std::int32_t>(0xB0007905u);

// One record of the error table: a code and a message of at most 63 characters.
struct ErrorRecord {
    std::int32_t code;
    char text[64];
};

// The table: 31 records, then an end mark whose code is 0 and whose text is empty. The texts
// stand exactly as users have always seen them, typos included: users and their scripts
// compare them, so a corrected spelling would break them.
constexpr std::int32_t kErrorRecordCount = 31;
extern const ErrorRecord kErrorTable[kErrorRecordCount + 1];

// Sets `text` to the message of `code`; a code the table lacks (0 and positive codes included)
// gives "Ulvo Error - code unknown,   <decimal>   <8 lower-case hex digits>". Returns `text`.
CString& ErrorCodeToText(std::int32_t code, CString& text);

// Shows the code's message in a message box owned by the active window, with the caption (the
// add-on name) and an OK button.
void ShowErrorCodeBox(std::int32_t code, const CString& caption);
