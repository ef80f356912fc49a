// Interface of the platform layer: code above the layer may include this header.
// Resource data of a program (the stand-in for a module's resource section):
// dialog templates, string table, menus and icon pictures, as plain data
// tables that the program defines (ui/resources.*) and the window-system
// backends read. A module handle (HINSTANCE) points at one such table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/win_types.h"

namespace win {

enum class ControlKind {
  Label,          // static text, plain
  GroupBox,       // frame with a title
  PushButton,     // push button
  DefPushButton,  // default push button (Enter)
  ValueField,     // static, right-aligned, vertically centred, sunken
  Icon,           // static showing an icon resource (iconResource)
};

enum class TextAlign { Left, Center, Right };

// Control style bits beyond the kind (Win32 values where one exists).
constexpr DWORD CS_NOTIFY = 0x0100;       // BS_NOTIFY / SS_NOTIFY: reports clicks
constexpr DWORD CS_TABSTOP = 0x00010000;  // WS_TABSTOP
constexpr DWORD CS_STATICEDGE = 0x00020000;  // WS_EX_STATICEDGE, kept in the style word here
constexpr DWORD CS_CENTERIMAGE = 0x0200;  // SS_CENTERIMAGE / BS_VCENTER: vertically centred
constexpr DWORD CS_SUNKEN = 0x1000;       // SS_SUNKEN

struct ControlTemplate {
  ControlKind kind;
  int id;              // -1 for the unnamed statics (IDC_STATIC)
  const char* text;    // UTF-8; "" for none
  int x, y, cx, cy;    // dialog units
  TextAlign align;
  DWORD style;         // CS_* bits
  int iconResource;    // ControlKind::Icon only, else 0
};

struct DialogTemplate {
  int id;
  const char* caption;  // UTF-8
  int x, y, cx, cy;     // dialog units
  const char* fontFace;  // UTF-8, e.g. "ＭＳ ゴシック"
  int fontPoints;
  DWORD style;          // WS_* / DS_* bits
  DWORD exStyle;        // WS_EX_* bits
  std::span<const ControlTemplate> controls;
};

struct StringResource {
  int id;
  const char* text;  // UTF-8
};

// One item of a popup menu; id 0 with text nullptr is a separator.
struct MenuItemTemplate {
  UINT id;
  const char* text;  // UTF-8
};

// A menu resource holding one popup (the only shape this program uses).
struct MenuTemplate {
  int id;
  std::span<const MenuItemTemplate> popup;
};

// A 16 x 16 (or other size) picture in XPM 3 text form: the header line
// "W H COLOURS 1", one line per colour ("c #RRGGBB" or "c None"), then H rows.
struct IconPicture {
  int id;
  const char* const* xpm;
  int lines;  // number of strings in xpm
};

struct ResourceModule {
  const char* name;  // e.g. "QUENTOR"
  std::span<const DialogTemplate> dialogs;
  std::span<const StringResource> strings;
  std::span<const MenuTemplate> menus;
  std::span<const IconPicture> icons;

  const DialogTemplate* FindDialog(int id) const;
  const char* FindString(int id) const;  // nullptr when absent
  const MenuTemplate* FindMenu(int id) const;
  const IconPicture* FindIcon(int id) const;
};

using HINSTANCE = const ResourceModule*;

// A decoded icon: ARGB pixels, row by row, 0x00000000 for transparent.
struct Icon {
  int resource = 0;  // the resource number it was loaded from
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
};
using HICON = const Icon*;

// Decodes an XPM picture; returns false (and leaves out untouched) on malformed data.
bool DecodeXpm(const IconPicture& picture, Icon& out);

// LoadImageA(module, resource, IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR): nullptr when the
// module has no such icon or its picture is malformed. The picture is scaled to
// cx x cy when it has another size. Release with DestroyIcon.
HICON LoadIconImage(HINSTANCE module, int resource, int cx, int cy);
bool DestroyIcon(HICON icon);

}  // namespace win
