// The add-on's way to the running host: the one cached application object with its version
// flag, the add-on name, and the cell-formula readers.
#pragma once

#include <cstdint>

#include "platform/mfc/mfc_string.h"
#include "platform/visio/visiwrap.h"

// The name the add-on is registered under; the caption of its message boxes.
extern const CString AddonName;

// Fills `application` with the running host (cached after the first success; a new instance is
// asked for when none runs). Sets the version-6.0 flag when the host's version text is exactly
// "6.0". Returns 0, or E_FAIL when the host cannot be reached.
HRESULT GetVisioApplication(CVisioApplication& application);
// The version-6.0 flag: false at load, set for good by GetVisioApplication.
bool IsVisio60();
// Drops the cached application and clears the flag (library unload; tests between hosts).
void ForgetVisioApplication();

// Reads the formula of the named cell of `shape` into `text`; `text` is left unchanged on
// failure. Returns the status of the host calls.
HRESULT GetShapeCellFormula(const CVisioShape& shape, const CString& cellName, CString& text);
// The leading decimal number of the named cell's formula (0.0 when it has none or the read
// failed); a unit after the number is not looked at. Returns the status.
HRESULT GetCellFormulaAsDouble(const CVisioShape& shape, const CString& cellName, double& value);
