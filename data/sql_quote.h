#pragma once

#include <QString>

// The contents of a MySQL string literal holding text exactly: put the result between single
// quotes in an SQL text. Single quotes are doubled, backslashes doubled and NUL written as
// \0, so that outside input (a chip code, a name) can neither end the literal nor add
// SQL of its own, whether or not the server treats backslashes as escapes.
QString SqlStringContents(const QString &text);
