/*
 * Builds a BoardConfig from the ini file and the command-line arguments. DataSource is required
 * and becomes the ODBC connection string. A positive DbTimeout sets all three timeouts. Listen and
 * Counters come from the arguments when they are given, else from [Board]. Every failure returns
 * nullopt with *error set.
 */
#include "board/board_config.h"

#include "data/format.h"
#include "settings/ini_file.h"

std::optional<BoardConfig> ReadBoardConfig(const QString &iniPath, const BoardArguments &args,
                                           QString *error) {
  const IniFile ini(iniPath);
  const QString setup = QStringLiteral("Setup");
  const QString dataSource = ini.ReadString(setup, QStringLiteral("DataSource"), {}).trimmed();
  if (dataSource.isEmpty()) {
    *error = QStringLiteral("%1 names no DataSource in [Setup]").arg(iniPath);
    return std::nullopt;
  }
  BoardConfig config;
  config.connectionString =
      Format(QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=%0:s"),
             {dataSource});
  // A missing, zero or negative DbTimeout keeps the ConnectionTimeouts defaults.
  if (const int seconds = ini.ReadInteger(setup, QStringLiteral("DbTimeout"), 0); seconds > 0)
    config.timeouts = {seconds, seconds, seconds};

  const QString board = QStringLiteral("Board");
  const QString listen = !args.listen.isEmpty()
                             ? args.listen
                             : ini.ReadString(board, QStringLiteral("Listen"), {}).trimmed();
  if (!listen.isEmpty()) {
    // The default host is passed in. On failure this returns without setting error itself, so the
    // message comes from ParseListenAddress.
    const auto address = ParseListenAddress(listen, config.listen.host, error);
    if (!address)
      return std::nullopt;
    config.listen = *address;
  }
  const QString counters = !args.counters.isEmpty()
                               ? args.counters
                               : ini.ReadString(board, QStringLiteral("Counters"), {});
  // Empty pieces are dropped, so "a,,b" gives two entries. A blank piece such as " " trims to
  // empty and is skipped below.
  for (const QString &entry : counters.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString counter = entry.trimmed();
    bool numeric = false;
    // Takes the text after the last colon: "kasa1:9000" gives 9000. Without a colon it is the
    // whole entry, hence the contains check.
    const uint port = counter.section(QLatin1Char(':'), -1).toUInt(&numeric);
    if (counter.isEmpty())
      continue;
    // ":9000", "kasa:0", "kasa:x" and "kasa:70000" are all refused. Accepted entries are kept as
    // their trimmed text.
    if (!counter.contains(QLatin1Char(':')) || counter.startsWith(QLatin1Char(':')) || !numeric ||
        port == 0 || port > 65535) {
      *error = QStringLiteral("counter '%1' is not HOST:PORT of its StatusPort").arg(counter);
      return std::nullopt;
    }
    config.counters << counter;
  }
  return config;
}
