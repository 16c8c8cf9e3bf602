// The prefix tests by which every shape name is compared with a name constant. Both are
// case-sensitive and trim nothing; a name that the host extended with a suffix (".12") still
// matches, and every name matches the empty expected text.
#pragma once

#include "platform/mfc/mfc_string.h"
#include "platform/visio/vbstr.h"

// True when `name` begins with `expected` (the first GetLength() bytes of `expected`).
bool StartsWith(const CString& name, const CString& expected);

// True when the wide text, converted to the ANSI code page, begins with `expected`. An absent
// (null) text counts as the empty text.
bool BstrStartsWith(const VBstr& text, const CString& expected);
