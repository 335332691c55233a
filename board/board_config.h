#pragma once

#include "data/odbc_connection.h"
#include "status/listen_address.h"

#include <QString>
#include <QStringList>

// What the board runs with, from the program folder's Hlasatel.ini (the counters' file:
// [Setup] DataSource and DbTimeout as the counter reads them; [Board] Listen and Counters of
// its own) and the command line, which wins.
struct BoardConfig {
  QString connectionString; // as the counter builds it from DataSource
  ConnectionTimeouts timeouts;
  ListenAddress listen{QHostAddress(QHostAddress::LocalHost), 8080};
  QStringList counters; // "host:port" of each counter's status endpoint
};

// The command line's say, each empty when not given.
struct BoardArguments {
  QString listen;
  QString counters;
};

// Reads iniPath and the arguments. Returns nothing and sets error (a sentence for the
// operator) when the file names no data source or an address cannot be read.
std::optional<BoardConfig> ReadBoardConfig(const QString &iniPath, const BoardArguments &args,
                                           QString *error);
