#include "assistant/pavlen_app.h"

#include "platform/visio/vao_running.h"
#include "platform/win/win_com.h"
#include "shared/names.h"
#include "shared/prefix.h"

bool IsActivationIconName(const CString& name) {
    return StartsWith(name, names::UlvoActivationIcon) ||
           StartsWith(name, names::QuenbyActivationIcon);
}

void TriggerActivationIconCell(const CVisioApplication& app) {
    CVisioPage page;
    if (FAILED(app.getActivePage(page)) || !page.IsSet()) return;
    CVisioShapes shapes;
    if (FAILED(page.getShapes(shapes)) || !shapes.IsSet()) return;
    std::int16_t count = 0;
    if (FAILED(shapes.getCount(count))) return;
    const VBstr cellName = VBstr::FromAnsi((names::UserDot + names::Pavlen).GetString());
    for (std::int32_t index = 1; index <= count; ++index) {
        CVisioShape shape;
        if (FAILED(shapes.getItem(VVariant::MakeI4(index), shape)) || !shape.IsSet()) return;
        VBstr name;
        shape.getName(name);  // a failed read leaves the name empty, which is no icon's
        if (!IsActivationIconName(name.ToAnsi())) continue;
        // Discovery writes the assistant row into one icon only, so a page with two icons may
        // have it in the second: an icon without the cell does not end the search.
        CVisioCell cell;
        if (FAILED(shape.getCells(cellName, cell)) || !cell.IsSet()) continue;
        cell.Trigger();  // a failed trigger only means no tick this time
        return;
    }
}

BOOL CPavlenApp::InitInstance() {
    CoInitialize(nullptr);
    // The running host only: a new one is never started for a tick.
    CVisioApplication app;
    if (SUCCEEDED(VaoGetObject(app)) && app.IsSet()) TriggerActivationIconCell(app);
    return FALSE;
}
