// The right-click menus of Bridge groups and of the ChangeList shape: rows of the shape's
// Actions section whose Action formulas run the add-on with a command word, exactly as a
// toolbar button does. The add-on rewrites them itself, so a drawing needs no prepared menus
// and a user's changes to the section are replaced.
#pragma once

#include "platform/mfc/mfc_string.h"
#include "platform/visio/visiwrap.h"

// Each rebuilds the shape's Actions section: the rows of its menu, top to bottom, each calling
// the add-on `addonName`. Failed host calls are ignored; every later step still runs.
void InstallBridgeMenu(const CVisioShape& bridge, const CString& addonName);
void InstallChangeListMenu(const CVisioShape& changeList, const CString& addonName);
// Rebuilds the menu of every shape named "Bridge..." (Bridge menu) or "ChangeList..." (Change
// List menu) of the page; a failed shape fetch ends the walk.
void InstallAllMenus(const CVisioPage& page, const CString& addonName);
