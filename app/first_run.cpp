/*
 * Checks what must be in place before the counter serves: a program folder that exists and accepts
 * a written file, and, for a run without windows, a settings file naming a data source. Each check
 * returns the text to print, or nothing. The data source check writes a commented settings file
 * when none exists, then reads DataSource from [Setup] and hands it to the connection's own
 * character check.
 */
#include "app/first_run.h"

#include "data/ado_connection_x.h"
#include "settings/ini_file.h"
#include "settings/ini_template.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

std::optional<QString> ProgramFolderProblem(const QString &folder) {
  std::error_code error;
  // The error_code overload reports failure in error instead of throwing; a folder that already
  // exists is no error.
  std::filesystem::create_directories(folder.toStdString(), error);
  // isDir also catches a path that is not a folder when no error was set, and the text then says
  // not a folder.
  if (error || !QFileInfo(folder).isDir())
    return QStringLiteral("the program folder %1 cannot be created: %2")
        .arg(folder,
             error ? QString::fromStdString(error.message()) : QStringLiteral("not a folder"));
  // Permission bits do not tell (root writes anywhere, a read-only mount refuses everyone):
  // only a written file does.
  QTemporaryFile probe(folder + QStringLiteral("/.hlasatel-write-test-XXXXXX"));
  // The probe is removed when it goes out of scope; only whether it opens matters.
  if (!probe.open())
    return QStringLiteral("the program folder %1 cannot be written: %2")
        .arg(folder, probe.errorString());
  return std::nullopt;
}

std::optional<QString> HeadlessDataSourceProblem(const QString &settingsFile) {
  const QString where =
      QStringLiteral("the key DataSource in section [Setup] of %1").arg(settingsFile);
  const QString howTo =
      QStringLiteral("; set it to the ODBC data source of the canteen's database (check it "
                     "with: isql -v NAME) and start again");
  // Only a missing file gets the template; an existing one, even one without the key, is read as
  // it stands.
  if (!QFileInfo::exists(settingsFile) && WriteIniTemplate(settingsFile))
    return QStringLiteral("no data source is set: there was no settings file, so a commented "
                          "one has been written; fill in ") +
           where + howTo;
  // A missing key reads as empty, so it and an empty value share the next message.
  const QString dataSource = IniFile(settingsFile)
                                 .value(QStringLiteral("Setup"), QStringLiteral("DataSource"))
                                 .value_or(QString());
  // "," names no data source either (DataSource takes a comma list).
  if (QString(dataSource).remove(QLatin1Char(',')).trimmed().isEmpty())
    return QStringLiteral("no data source is set: ") + where +
           QStringLiteral(" is missing or empty") + howTo;
  // An empty refusal means the characters are accepted; whether the source can be reached is not
  // tried here.
  if (const QString refusal = TADOConnectionX::DataSourceRefusal(dataSource); !refusal.isEmpty())
    return where + QStringLiteral(" cannot be used: ") + refusal;
  return std::nullopt;
}
