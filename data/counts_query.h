#pragma once

#include <QStringList>

// The SQLFormat of the data module's counts query qPocty, line by line ("#Vydej" first; the
// text ends with a line break after its last line when joined by OpenFormatted). Argument 0
// is the terminal number (integer), argument 1 the filter condition text (may be empty).
QStringList CountsQueryFormat();
