// Numbers of the host object model that both sides use: event codes, sections,
// rows, unique-id modes, toolbar item kinds.
#pragma once

#include <cstdint>

// Event codes, 16-bit signed as the host passes them (0x8100 and 0x8040 are negative).
constexpr std::int16_t VIS_EVT_DOC_CLOSING = 0x4002;
constexpr std::int16_t VIS_EVT_PAGE_DELETING = 0x4010;
constexpr std::int16_t VIS_EVT_MARKER = 0x1080;
constexpr std::int16_t VIS_EVT_WIN_PAGE_TURNED = 0x02C0;
constexpr std::int16_t VIS_EVT_SELECTION_CHANGED = 0x02BD;
constexpr std::int16_t VIS_EVT_CONNECTS_ADDED = static_cast<std::int16_t>(0x8100);
constexpr std::int16_t VIS_EVT_CONNECTS_DELETED = 0x4100;
constexpr std::int16_t VIS_EVT_SHAPE_ADDED = static_cast<std::int16_t>(0x8040);
constexpr std::int16_t VIS_EVT_SHAPE_DELETING = 0x4040;

// Sections and rows. Rows are 0-based; VIS_ROW_LAST stands for the last row.
constexpr std::int16_t VIS_SECTION_ACTION = 240;
constexpr std::int16_t VIS_SECTION_USER = 242;
constexpr std::int16_t VIS_ROW_LAST = -2;
// Columns of the Actions section.
constexpr std::int16_t VIS_ACTION_MENU = 0;
constexpr std::int16_t VIS_ACTION_PROMPT = 1;
constexpr std::int16_t VIS_ACTION_ACTION = 3;
// Columns of the User-defined cells section.
constexpr std::int16_t VIS_USER_VALUE = 0;
constexpr std::int16_t VIS_USER_PROMPT = 1;
// Row tag for AddRow / AddNamedRow.
constexpr std::int16_t VIS_TAG_DEFAULT = 0;

// Modes of Shape.UniqueID.
constexpr std::int16_t VIS_GET_GUID = 0;          // read; empty when the shape has none
constexpr std::int16_t VIS_GET_OR_MAKE_GUID = 1;  // read, making one when missing
constexpr std::int16_t VIS_DELETE_GUID = 2;       // remove the shape's id

// BuiltInToolbars(0) gives the built-in set; toolbar set 2 is the drawing window's.
constexpr std::int32_t VIS_UI_OBJ_SET_DRAWING = 2;
// Toolbar item kinds (CntrlType).
constexpr std::int16_t VIS_CTRL_TYPE_BUTTON = 2;
constexpr std::int16_t VIS_CTRL_TYPE_BUTTON_STATE = 3;
constexpr std::int16_t VIS_CTRL_TYPE_SEPARATOR = 0x4000;

// Boolean values as the host passes them.
constexpr std::int16_t VIS_TRUE = -1;
constexpr std::int16_t VIS_FALSE = 0;
