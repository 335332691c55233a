#pragma once

#include <QString>
#include <optional>

// What keeps the counter from serving from its first start on, told on standard error with
// an exit status of sysexits(3), which a service manager shows and a script can test.
inline constexpr int kExitCantCreate = 73; // EX_CANTCREAT: the program folder
inline constexpr int kExitConfig = 78;     // EX_CONFIG: the data source

// The settings file in the program folder.
inline const QString kSettingsFileName = QStringLiteral("Hlasatel.ini");

// Why the program folder (created here with its parents when missing) cannot hold the
// settings, logs and recordings, naming it: it cannot be created, or no file can be written
// in it. Nothing when it is ready.
std::optional<QString> ProgramFolderProblem(const QString &folder);

// Why a run without windows, which has no field to pick a data source in, cannot serve with
// the settings file: the key DataSource of its section [Setup] is missing or empty (when there
// is no file at all, a commented one is written first and the text says so), or its value is
// refused for its characters. The text names the key, the section and the file's full path.
// Nothing when a data source is set, reachable or not. Throws EFileError when the new file
// cannot be written.
std::optional<QString> HeadlessDataSourceProblem(const QString &settingsFile);
