#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <optional>
#include <vector>

// Colours are kept as the platform's 32-bit colour values of the stored forms: 0x00BBGGRR,
// or a system colour 0xFF0000nn (nn the system colour's number).
using TColor = int;

constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

struct ColorName {
  QString name;
  TColor color;
};

// The program's colour-name table: the framework's colours, the named web colours and the
// in-house palette, in that order (a name found earlier wins).
const std::vector<ColorName> &ColorNameTable();

// The colour of a name of the table (without regard to case).
std::optional<TColor> ColorFromName(const QString &name);

// A colour text: a name of the table, else a decimal integer ("$" or "0x": hexadecimal).
// Nothing when it is neither.
std::optional<TColor> StringToColor(const QString &text);

// The colour to paint with; system colours come from the palette. clNone and clDefault give
// an invalid colour (paint nothing of one's own).
QColor ToQColor(TColor color, const QPalette &palette);
QColor ToQColor(TColor color);
