#pragma once

#include <QStringList>

// The lines of the per-course counts query of this serving terminal: "%0:d" the terminal,
// "%1:s" the filter's SQL condition.
QStringList CountsQueryText();
