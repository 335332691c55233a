#pragma once

#include <QString>
#include <vector>

// One key of a new settings file: its name, the value written for it and a one-line comment
// above it on what it is.
struct IniTemplateKey {
  QString key;
  QString value;
  QString comment;
};

// Every key of section [Setup] of Hlasatel.ini with the value a new counter starts from (the
// window's own defaults) and a Czech comment. DataSource is left empty: only the
// administrator knows the data source, and the program does not serve without it.
const std::vector<IniTemplateKey> &HlasatelIniKeys();

// Writes a commented settings file with the keys under [section] when no file of that name
// exists (an existing one, even empty, is never touched), in code page 1250 like every
// settings file. True when it was written, false when a file was there already. Throws
// EFileError naming the file and why when it cannot be written.
bool WriteIniTemplate(const QString &fileName, const QString &section = QStringLiteral("Setup"),
                      const std::vector<IniTemplateKey> &keys = HlasatelIniKeys());
