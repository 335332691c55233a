/*
 * Maps colour names and colour texts to 32-bit colour values, and those values to colours to paint
 * with. The name table is built once from three lists in a fixed order, and lookups scan it front
 * to back, so the first entry of a name wins. ToQColor splits values into system colours, which
 * take a role of the given palette, and plain 0x00BBGGRR colours.
 */
#include "controls/color_names.h"

#include <QApplication>

namespace {

// Marks a system colour: the top byte set, the number in the low byte.
constexpr TColor sys(int index) { return TColor(0xFF000000u | unsigned(index)); }

// The framework's colour identifiers with their standard values.
const ColorName frameworkColors[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clLtGray", 0xC0C0C0},
    {"clDkGray", 0x808080},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clActiveBorder", sys(10)},
    {"clActiveCaption", sys(2)},
    {"clAppWorkSpace", sys(12)},
    {"clBackground", sys(1)},
    {"clBtnFace", sys(15)},
    {"clBtnHighlight", sys(20)},
    {"clBtnShadow", sys(16)},
    {"clBtnText", sys(18)},
    {"clCaptionText", sys(9)},
    {"clGradientActiveCaption", sys(27)},
    {"clGradientInactiveCaption", sys(28)},
    {"clGrayText", sys(17)},
    {"clHighlight", sys(13)},
    {"clHighlightText", sys(14)},
    {"clHotLight", sys(26)},
    {"clInactiveBorder", sys(11)},
    {"clInactiveCaption", sys(3)},
    {"clInactiveCaptionText", sys(19)},
    {"clInfoBk", sys(24)},
    {"clInfoText", sys(23)},
    {"clMenu", sys(4)},
    {"clMenuBar", sys(30)},
    {"clMenuHighlight", sys(29)},
    {"clMenuText", sys(7)},
    {"clScrollBar", sys(0)},
    {"cl3DDkShadow", sys(21)},
    {"cl3DLight", sys(22)},
    {"clWindow", sys(5)},
    {"clWindowFrame", sys(6)},
    {"clWindowText", sys(8)},
    {"clDefault", clDefault},
    {"clNone", clNone},
};

// The in-house palette's own names (its other entries repeat earlier names).
const ColorName inHousePalette[] = {
    {"clPale", 13684944},        {"clBrightBeige", 12582911}, {"clLightBeige", 14215400},
    {"clBrightCyan", 16777151},  {"clBrightGreen", 13631439}, {"clBrightViolet", 50319311},
    {"clLightViolet", 48815324}, {"clBtnArrow", 0},           {"clMenuSelected", 0},
    {"clLightRed", 6906806},     {"clDarkYellow", 5158607},   {"clDarkBrown", 3755341},
    {"clLightBrown", 8559266},   {"clDarkKaki", 13882323},    {"clKaki", 13162455},
    {"clLightKaki", 14739951},
};

// Packs red, green and blue into the low three bytes, red lowest, which is the layout ToQColor
// unpacks; alpha is dropped.
TColor fromRgb(const QColor &c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

std::vector<ColorName> buildTable() {
  std::vector<ColorName> table(std::begin(frameworkColors), std::end(frameworkColors));
  // The named web colours are the SVG/CSS colour keywords, which Qt knows by name.
  for (const QString &web : QColor::colorNames()) {
    // Skipped, since fromRgb drops alpha and this colour would be stored as plain black.
    if (web == QLatin1String("transparent"))
      continue;
    // Each web keyword gets the prefix, e.g. the keyword red becomes clred; lookups ignore case.
    table.push_back({QStringLiteral("cl") + web, fromRgb(QColor::fromString(web))});
  }
  table.insert(table.end(), std::begin(inHousePalette), std::end(inHousePalette));
  return table;
}

// Picks the palette role for a system colour number and sets group; every number uses the Active
// group except 17, which reads Text from the Disabled group, and numbers not listed fall back to
// Button.
QPalette::ColorRole systemRole(int index, QPalette::ColorGroup &group) {
  group = QPalette::Active;
  switch (index) {
  case 5: // window
    return QPalette::Base;
  case 24: // info background
    return QPalette::ToolTipBase;
  case 6:  // window frame
  case 21: // 3D dark shadow
    return QPalette::Shadow;
  case 7: // menu text
  case 9: // caption text
    return QPalette::WindowText;
  case 8: // window text
    return QPalette::Text;
  case 13: // highlight
  case 29: // menu highlight
    return QPalette::Highlight;
  case 14: // highlight text
    return QPalette::HighlightedText;
  case 16: // button shadow
    return QPalette::Dark;
  case 17: // grey text
    group = QPalette::Disabled;
    return QPalette::Text;
  case 18: // button text
    return QPalette::ButtonText;
  case 20: // button highlight
    return QPalette::Light;
  case 22: // 3D light
    return QPalette::Midlight;
  case 23: // info text
    return QPalette::ToolTipText;
  case 26: // hot light
    return QPalette::Link;
  default: // button face, menu, borders, captions, backgrounds
    return QPalette::Button;
  }
}

} // namespace

const std::vector<ColorName> &ColorNameTable() {
  // Built on first use; the function-local static is initialised once, even with concurrent first
  // calls.
  static const std::vector<ColorName> table = buildTable();
  return table;
}

// Linear, case-insensitive scan; the first match wins, so a web name equal to a framework name
// never shadows it.
std::optional<TColor> ColorFromName(const QString &name) {
  for (const ColorName &entry : ColorNameTable())
    if (entry.name.compare(name, Qt::CaseInsensitive) == 0)
      return entry.color;
  return std::nullopt;
}

std::optional<TColor> StringToColor(const QString &text) {
  const QString trimmed = text.trimmed();
  if (auto named = ColorFromName(trimmed))
    return named;
  bool ok = false;
  qint64 value = 0;
  // A leading '$' or '0x' (any case) means hexadecimal, else decimal; e.g. '$FF00' and '0xff00'
  // both give 65280.
  if (trimmed.startsWith(QLatin1Char('$')))
    value = trimmed.mid(1).toLongLong(&ok, 16);
  else if (trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
    value = trimmed.mid(2).toLongLong(&ok, 16);
  else
    value = trimmed.toLongLong(&ok, 10);
  // The accepted range is INT32_MIN to UINT32_MAX, so both the signed and the unsigned spelling of
  // a 32-bit value pass; e.g. -1 and 4294967295 give the same bits.
  if (!ok || value < INT32_MIN || value > UINT32_MAX)
    return std::nullopt;
  return TColor(quint32(value));
}

QColor ToQColor(TColor color, const QPalette &palette) {
  // Checked first, since these two values would otherwise fall through to the RGB branch and paint
  // their low three bytes.
  if (color == clNone || color == clDefault)
    return {};
  const quint32 value = quint32(color);
  // A full top byte marks a system colour; its low byte picks the palette role.
  if ((value & 0xFF000000u) == 0xFF000000u) {
    QPalette::ColorGroup group;
    const QPalette::ColorRole role = systemRole(int(value & 0xFF), group);
    return palette.color(group, role);
  }
  // Plain colour 0x00BBGGRR: e.g. 0x123456 gives red 0x56, green 0x34 and blue 0x12; the top byte
  // is ignored.
  return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// Uses the application-wide palette.
QColor ToQColor(TColor color) { return ToQColor(color, QApplication::palette()); }
