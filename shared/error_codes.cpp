/*
 * Maps failure codes to their user-visible messages and shows them in a message box. The lookup
 * walks a constant table from the top until it meets the code or the end mark, so the order of the
 * records carries no meaning as long as each code stands once. ShowErrorCodeBox relies on the
 * lookup giving some text for every code, known or not.
 */
#include "shared/error_codes.h"

#include "platform/win/win_msgbox.h"

// A new record goes before the end mark and needs kErrorRecordCount raised with it, or the table
// no longer fits its declared size. A text of 64 or more characters does not compile, since the
// terminating zero must fit as well.
const ErrorRecord kErrorTable[kErrorRecordCount + 1] = {
    {ERR_PAGE_NO_VERSION, "An Ulvo page must have a  '.Vsl version number'  object"},
    {ERR_PAGE_TWO_VERSION, "An Ulvo page must have ONLY one  '.Vsl version Number'  object"},
    {ERR_PAGE_NO_TIME, "An Ulvo page must have a  'TIME'  object"},
    {ERR_PAGE_TWO_TIME, "An Ulvo page must have ONLY one  'TIME'  object"},
    {ERR_PAGE_NO_STEPNUMB, "An Ulvo page must have a  'Step of N'  object"},
    {ERR_PAGE_TWO_STEPNUMB, "An Ulvo page must have ONLY one  'Step of N'  object"},
    {ERR_PAGE_NO_CHANGELIST, "An Ulvo page must have a  'Change List'  object"},
    {ERR_PAGE_TWO_CHANGELIST, "An Ulvo page must have ONLY one  'Change List'  object"},
    {ERR_PAGE_NO_ACTIVITYLIST, "An Ulvo page must have an  'Activity List'  object"},
    {ERR_PAGE_TWO_ACTIVITYLIST, "An Ulvo page must have ONLY one  'Activity List'  object"},
    {ERR_PAGE_TWO_PROBE, "An Ulvo page must have ONLY one  'Port Probe'  object"},
    {ERR_PAGE_NO_BRIDGE, "An Ulvo page must have at least one  'Bridge'  object"},
    {ERR_PAGE_NO_ACTIVATION_ICON, "An Ulvo page must have an  'Activation Icon'  object"},
    {ERR_PORT_TWO_SEGMENTS, "There is a port with TWO!!!! LAN segments plugged into it"},
    {ERR_DRAW_NOT_CONNECTION_POINT, "Sys err, Bridge shape is damaged - a 'PortNumb' is missing"},
    {ERR_DRAW_LAN_NOT_ALLOCATED, "Sys err, LAN Number is not allocted by time needed"},
    {ERR_DRAW_BRIDGE_NOT_ALLOCATED, "Sys err, Bridge Number is not allocted by time needed"},
    {ERR_DRAW_BRIDGE_NOT_IN_DATA3, "Sys err, Bridge Number not in data3 on subsequent walk"},
    {ERR_DRAW_NO_IBRIDGE, "Sys err, Bridge shape is invalid, no internal IBridge found"},
    {ERR_DRAW_BRIDGE_NOT_CREATED, "Sys err, the RstBridge was not created!"},
    {ERR_DRAW_PORTNUMB_RANGE, "Sys err found an out of range PortNumb object"},
    {ERR_DRAW_CONNECTION_POINT_RANGE, "ys err found an out of range Connection Point object"},
    {ERR_DRAW_PORTNUMB_MISSING, "Sys err PortNumb object missing or damaged"},
    {ERR_PAGE_TOO_MANY_SHAPES, "This page has 32,767 shapes or more, too many to be read"},
    {ERR_DRAW_NO_FREE_BRIDGE_NUMBER,
     "No free Bridge Number left: a page holds at most 4096 Bridges"},
    {ERR_DRAW_BODY_OUTSIDE_GROUP, "A segment is glued to an IBridge that is not in a Bridge group"},
    {ERR_CALC_BRIDGES_CHANGED, "A bridge or port was added or removed since the build"},
    {ERR_CALC_NO_MEMORY_TO_BUILD, "Not enough memory to build the scenario"},
    {ERR_CALC_OUT_OF_MEMORY, "The calculation stopped for want of memory; steps so far shown"},
    {ERR_CALC_MEMORY_LIMIT, "The calculation stopped at its memory limit; steps so far shown"},
    {ERR_CALC_MEMORY_HELD_ELSEWHERE,
     "Stopped: other scenarios hold the memory; Reset one to free it"},
    {0, ""},
};

CString& ErrorCodeToText(std::int32_t code, CString& text) {
    // The fallback is written first and stays unless a record matches. Code -1, for example,
    // leaves "Ulvo Error - code unknown,   -1   ffffffff".
    text.Format("Ulvo Error - code unknown,   %d   %08x", code, code);
    // The end mark stops the walk before its code is compared, so code 0 keeps the fallback text
    // and never yields the mark's own.
    for (const ErrorRecord* record = kErrorTable; record->code != 0; ++record) {
        if (record->code == code) {
            text = record->text;
            break;
        }
    }
    return text;
}

void ShowErrorCodeBox(std::int32_t code, const CString& caption) {
    CString text;
    ErrorCodeToText(code, text);
    // The owner is looked up at the moment of showing, and the answer is ignored because OK is the
    // sole button.
    MessageBoxA(GetActiveWindow(), text, caption, MB_OK);
}
