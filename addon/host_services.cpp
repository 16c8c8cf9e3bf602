// The cached host application, its version flag and the cell-formula readers.
#include "addon/host_services.h"

#include "drawing/number_text.h"
#include "drawing/shape_access.h"
#include "platform/visio/vao_running.h"

// Keeps one application object, obtained on first need and reused by later calls until it is
// forgotten. The formula readers work only from the shape passed in, the second parsing the text
// the first fetches.
const CString AddonName("Quorin");

namespace {

CVisioApplication& CachedApplication() {
    static CVisioApplication application;
    return application;
}

bool visio60 = false;

}  // namespace

HRESULT GetVisioApplication(CVisioApplication& application) {
    CVisioApplication& cached = CachedApplication();
    // Tries a running instance before creating one; while the holder stays empty, the next call
    // tries again.
    if (!cached.IsSet() && FAILED(VaoGetObject(cached)) && FAILED(VaoCreateObject(cached))) {
        return E_FAIL;
    }
    if (!cached.IsSet()) return E_FAIL;
    if (&application != &cached) application = cached;
    VBstr version;
    // Only ever raises the flag: a failed version read leaves it as it was.
    if (SUCCEEDED(cached.getVersion(version)) && version == VBstr(u"6.0")) visio60 = true;
    return S_OK;
}

bool IsVisio60() { return visio60; }

void ForgetVisioApplication() {
    CachedApplication().Clear();
    visio60 = false;
}

HRESULT GetShapeCellFormula(const CVisioShape& shape, const CString& cellName, CString& text) {
    CVisioCell cell;
    HRESULT hr = GetNamedCell(shape, cellName, cell);
    if (FAILED(hr)) return hr;
    VBstr formula;
    hr = cell.getFormula(formula);
    if (SUCCEEDED(hr)) text = CString::FromWide(formula.Text());
    return hr;
}

HRESULT GetCellFormulaAsDouble(const CVisioShape& shape, const CString& cellName, double& value) {
    CString formula;
    HRESULT hr = GetShapeCellFormula(shape, cellName, formula);
    // Runs even after a failed read, when the text is still empty and gives 0.0; only the status
    // tells that from a real zero. "1.5 in" gives 1.5.
    value = LeadingDecimal(formula.Str());
    return hr;
}
