#pragma once

#include <QString>

// Appends a dated line to hlasatel.log in the query log folder (LOGS of the program folder).
// A log that cannot be written loses the line and nothing else.
void ProgramLog(const QString &line);
