#pragma once

#include "data/error.h"

// A failure of the data layer: a dataset used in the wrong state, a missing field, a value
// that does not convert, and (as EOdbcError) every error the database driver reports.
class EDatabaseError : public Error {
public:
  using Error::Error;
};

// An error reported by the ODBC driver or driver manager. The message is the driver's
// diagnostic text (every diagnostic record, one per line).
class EOdbcError : public EDatabaseError {
public:
  EOdbcError(QString message, QString sqlState, int nativeError)
      : EDatabaseError(std::move(message)), sqlState_(std::move(sqlState)),
        nativeError_(nativeError) {}

  // The five-character SQLSTATE of the first diagnostic record ("42000", "08S01", ...).
  const QString &sqlState() const { return sqlState_; }
  // The server's own error number of the first record (1064, 2013, ...), 0 when none.
  int nativeError() const { return nativeError_; }
  // True when the error means the connection to the server is gone (server killed or
  // restarted, network cut): the connection that raised it has been dropped and the next
  // call reconnects.
  bool connectionLost() const;

private:
  QString sqlState_;
  int nativeError_;
};
