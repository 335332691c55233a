/*
 * Runs SQL over the ODBC wide-character API and turns results into FieldDef columns and QVariant
 * rows. A query passes query, observed, runQuery and run: run opens the connection if needed,
 * allocates a Statement, executes it with parameters bound through BoundParams, then describes the
 * columns and fetches every row. runQuery may rerun it once on a fresh session, then marks key
 * columns through primaryKey, which caches keys per session. ODBC failures become EOdbcError
 * through Diagnostics; release frees the statement and, when the link looks lost, drops the
 * connection and moves to the next connection string.
 */
#include "data/odbc_connection.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <deque>
#include <memory>
#include <optional>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <string>

namespace {

// W and FromW reinterpret QString's UTF-16 buffer as SQLWCHAR, which holds only when both are 16
// bits wide; the build stops otherwise.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC's SQLWCHAR is UTF-16");

SQLWCHAR *W(const QString &text) {
  // The pointer is into the string's own buffer, so it is valid only while that QString lives and
  // is unchanged.
  return const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(text.utf16()));
}

QString FromW(const SQLWCHAR *text, qsizetype length) {
  return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length);
}

// The driver manager's environment, made on first use and kept for the process's life.
SQLHENV Environment() {
  // The lambda runs once for the process; if it throws, the static is not initialised and the next
  // call tries again.
  static SQLHENV env = [] {
    SQLHENV handle = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle)))
      throw EDatabaseError(QStringLiteral("Cannot allocate the ODBC environment"));
    SQLSetEnvAttr(handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    return handle;
  }();
  return env;
}

// Every diagnostic record of a handle as one exception.
EOdbcError Diagnostics(SQLSMALLINT handleType, SQLHANDLE handle, const QString &fallback) {
  QStringList messages;
  QString firstState;
  int firstNative = 0;
  // Records are read from 1 until SQLGetDiagRecW stops succeeding; only the first record's
  // SQLSTATE and native error are kept, while every distinct message is joined by newlines.
  for (SQLSMALLINT record = 1;; ++record) {
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLWCHAR text[2048];
    SQLSMALLINT length = 0;
    const SQLRETURN rc =
        SQLGetDiagRecW(handleType, handle, record, state, &native, text, 2048, &length);
    if (!SQL_SUCCEEDED(rc))
      break;
    // length is the whole message's length and may exceed the buffer, so it is capped at 2047
    // characters, the room left before the terminator.
    const QString message = FromW(text, qMin<qsizetype>(length, 2047));
    if (record == 1) {
      firstState = FromW(state, 5);
      firstNative = native;
    }
    if (!messages.contains(message))
      messages << message;
  }
  // With no diagnostic record the fallback text is used, with an empty SQLSTATE and native error
  // 0.
  if (messages.isEmpty())
    return EOdbcError(fallback, firstState, firstNative);
  return EOdbcError(messages.join(QLatin1Char('\n')), firstState, firstNative);
}

FieldType TypeOf(SQLSMALLINT sqlType, SQLSMALLINT decimals) {
  switch (sqlType) {
  case SQL_BIT:
  case SQL_TINYINT:
  case SQL_SMALLINT:
  case SQL_INTEGER:
  case SQL_BIGINT:
    return FieldType::Integer;
  case SQL_DECIMAL:
  case SQL_NUMERIC:
    // DECIMAL(10,0) reads as Integer, DECIMAL(10,2) as Float.
    return decimals == 0 ? FieldType::Integer : FieldType::Float;
  case SQL_REAL:
  case SQL_FLOAT:
  case SQL_DOUBLE:
    return FieldType::Float;
  case SQL_BINARY:
  case SQL_VARBINARY:
  case SQL_LONGVARBINARY:
    return FieldType::Bytes;
  case SQL_TYPE_DATE:
  case SQL_DATE:
    return FieldType::Date;
  case SQL_TYPE_TIME:
  case SQL_TIME:
    return FieldType::Time;
  case SQL_TYPE_TIMESTAMP:
  case SQL_TIMESTAMP:
    return FieldType::DateTime;
  default:
    return FieldType::Text;
  }
}

// A temporal text as the server sends it; the zero date reads as null, a value Qt cannot
// hold (a TIME over 24 hours) stays text.
QVariant TemporalValue(const QString &text, FieldType type) {
  // The prefix test also turns a zero date-time into null, since it starts the same way.
  if (text.startsWith(QLatin1String("0000-00-00")))
    return {};
  if (type == FieldType::Date) {
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    return date.isValid() ? QVariant(date) : QVariant(text);
  }
  if (type == FieldType::Time) {
    const QTime time = QTime::fromString(text, Qt::ISODateWithMs);
    return time.isValid() ? QVariant(time) : QVariant(text);
  }
  QString iso = text;
  // The server separates date and time by a space; a 'T' at position 10 makes the text ISO 8601,
  // "yyyy-mm-dd hh:mm:ss" becoming "yyyy-mm-ddThh:mm:ss".
  iso.replace(10, 1, QLatin1Char('T'));
  const QDateTime dateTime = QDateTime::fromString(iso, Qt::ISODateWithMs);
  return dateTime.isValid() ? QVariant(dateTime) : QVariant(text);
}

QVariant NumericValue(const QString &text, FieldType type) {
  bool ok = false;
  // An Integer column whose text does not fit qint64, such as a DECIMAL of thirty digits, falls
  // back to double; a text that is no number stays text.
  if (type == FieldType::Integer) {
    const qint64 whole = text.toLongLong(&ok);
    if (ok)
      return whole;
  }
  const double number = text.toDouble(&ok);
  return ok ? QVariant(number) : QVariant(text);
}

// The value of a keyword of an ODBC connection string ("KEY=value;..."), keys matched
// without regard to case; nothing when the string lacks it.
std::optional<QString> ConnectionStringValue(const QString &connectionString, const QString &key) {
  // The first matching entry wins; key and value are trimmed, so " dsn = x " gives "x".
  const QStringList entries = connectionString.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  for (const QString &entry : entries) {
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    if (eq >= 0 && entry.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
      return entry.mid(eq + 1).trimmed();
  }
  return std::nullopt;
}

} // namespace

QString WithTimeouts(const QString &connectionString, const ConnectionTimeouts &timeouts) {
  QString result = connectionString;
  const std::pair<const char *, int> options[] = {{"CONN_TIMEOUT", timeouts.connectSeconds},
                                                  {"READ_TIMEOUT", timeouts.readSeconds},
                                                  {"WRITE_TIMEOUT", timeouts.writeSeconds}};
  for (const auto &[key, seconds] : options) {
    // A timeout the string already sets, in any case of the key, is kept; only missing ones are
    // appended, e.g. "DSN=a" with 10/30/30 gives
    // "DSN=a;CONN_TIMEOUT=10;READ_TIMEOUT=30;WRITE_TIMEOUT=30".
    if (ConnectionStringValue(connectionString, QLatin1String(key)))
      continue;
    if (!result.isEmpty() && !result.endsWith(QLatin1Char(';')))
      result += QLatin1Char(';');
    result += QLatin1String(key) + QLatin1Char('=') + QString::number(seconds);
  }
  return result;
}

bool NamesDataSource(const QString &connectionString) {
  for (const char *key : {"DSN", "DRIVER", "FILEDSN"}) {
    const std::optional<QString> value =
        ConnectionStringValue(connectionString, QLatin1String(key));
    // A key present with an empty value does not count.
    if (value && !value->isEmpty())
      return true;
  }
  return false;
}

bool EOdbcError::connectionLost() const {
  // 08S01 communication link failure, 08003 connection not open, 08007 failure during a
  // transaction; 2006 server has gone away, 2013 lost connection during query, 2055 lost
  // connection at reading, 5013/5014 the client library's read/write errors on the socket.
  return sqlState_ == QLatin1String("08S01") || sqlState_ == QLatin1String("08003") ||
         sqlState_ == QLatin1String("08007") || nativeError_ == 2006 || nativeError_ == 2013 ||
         nativeError_ == 2055 || nativeError_ == 5013 || nativeError_ == 5014;
}

QString QuoteIdentifier(const QString &name) {
  QString quoted = name;
  // Backticks inside the name are doubled, so a`b becomes `a``b`.
  quoted.replace(QLatin1Char('`'), QLatin1String("``"));
  return QLatin1Char('`') + quoted + QLatin1Char('`');
}

namespace {

[[noreturn]] void Fail(SQLSMALLINT handleType, SQLHANDLE handle, const char *fallback) {
  throw Diagnostics(handleType, handle, QString::fromUtf8(fallback));
}

void Check(SQLRETURN rc, SQLHSTMT stmt, const char *fallback) {
  if (!SQL_SUCCEEDED(rc))
    Fail(SQL_HANDLE_STMT, stmt, fallback);
}

// The values of a statement's parameters in the C types the driver reads, kept until the
// statement has run (the driver reads them at SQLExecute).
class BoundParams {
public:
  // Parameters are numbered from 1 in the order of params, matching the statement's parameter
  // markers from left to right.
  void bind(SQLHSTMT stmt, const SqlParams &params) {
    SQLUSMALLINT number = 0;
    for (const QVariant &param : params)
      bindOne(stmt, ++number, param);
  }

private:
  // Deques, because emplace_back never moves elements already stored, so pointers given to
  // SQLBindParameter stay valid while later parameters are bound.
  std::deque<std::u16string> texts_;
  std::deque<QByteArray> bytes_;
  std::deque<SQLBIGINT> integers_;
  std::deque<double> floats_;
  std::deque<SQLLEN> lengths_;

  // The text of a value sent as text: dates and times as the server reads them.
  static QString TextOf(const QVariant &param) {
    switch (param.typeId()) {
    case QMetaType::QDate:
      return param.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
      return param.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime:
      return param.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
      return param.toString();
    }
  }

  void bindOne(SQLHSTMT stmt, SQLUSMALLINT number, const QVariant &param) {
    // The indicator is stored with the values so that it lives until SQLExecute; it holds
    // SQL_NULL_DATA for null, the byte length for text and bytes, and 0 otherwise.
    SQLLEN &length = lengths_.emplace_back(0);
    SQLSMALLINT cType = SQL_C_CHAR, sqlType = SQL_VARCHAR;
    SQLULEN size = 1;
    SQLPOINTER data = nullptr;
    SQLLEN capacity = 0;
    const int typeId = param.isNull() ? QMetaType::UnknownType : param.typeId();
    if (typeId == QMetaType::UnknownType) {
      length = SQL_NULL_DATA;
      // A null still gets a one-character buffer, so the driver is given a non-null pointer.
      data = texts_.emplace_back(u" ").data();
    } else if (typeId == QMetaType::QByteArray) {
      QByteArray &bytes = bytes_.emplace_back(param.toByteArray());
      bytes.reserve(1); // a valid pointer even for no bytes
      cType = SQL_C_BINARY;
      sqlType = SQL_LONGVARBINARY;
      size = qMax<SQLULEN>(1, bytes.size());
      data = bytes.data();
      capacity = length = bytes.size();
    } else if (IsIntegerType(typeId) || typeId == QMetaType::Bool) {
      cType = SQL_C_SBIGINT;
      sqlType = SQL_BIGINT;
      data = &integers_.emplace_back(param.toLongLong());
    } else if (typeId == QMetaType::Double || typeId == QMetaType::Float) {
      cType = SQL_C_DOUBLE;
      sqlType = SQL_DOUBLE;
      data = &floats_.emplace_back(param.toDouble());
    } else {
      // Text goes as UTF-16 of its exact length, so the driver converts it to the
      // connection's character set whole, quotes and backslashes included.
      std::u16string &chars = texts_.emplace_back(TextOf(param).toStdU16String());
      cType = SQL_C_WCHAR;
      // Texts longer than 4000 UTF-16 units are bound as long text; size is counted in characters
      // but length in bytes, so "abc" gives size 3 and length 6.
      sqlType = chars.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
      size = qMax<SQLULEN>(1, chars.size());
      data = chars.data();
      capacity = length = SQLLEN(chars.size() * sizeof(char16_t));
    }
    Check(SQLBindParameter(stmt, number, SQL_PARAM_INPUT, cType, sqlType, size, 0, data, capacity,
                           &length),
          stmt, "Cannot bind a parameter");
  }
};

// Sends the statement: directly when it has no parameters, else prepared with them bound.
void Execute(SQLHSTMT stmt, const QString &sql, const SqlParams &params) {
  SQLRETURN rc;
  // BoundParams lives until Execute returns, after SQLExecute has read the bound values.
  BoundParams bound;
  if (params.empty()) {
    // With SQL_NTS the driver finds the end by the null that terminates QString's UTF-16 buffer.
    rc = SQLExecDirectW(stmt, W(sql), SQL_NTS);
  } else {
    Check(SQLPrepareW(stmt, W(sql), SQL_NTS), stmt, "Cannot prepare the statement");
    bound.bind(stmt, params);
    rc = SQLExecute(stmt);
  }
  // SQL_NO_DATA, as from an UPDATE that matched no row, is not an error.
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
    Fail(SQL_HANDLE_STMT, stmt, "The statement failed");
}

QString ColumnText(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT attribute) {
  SQLWCHAR text[512];
  SQLSMALLINT textLength = 0;
  // The buffer size goes in bytes and textLength comes back in bytes, hence the division; an
  // attribute the driver cannot give yields an empty text.
  if (!SQL_SUCCEEDED(
          SQLColAttributeW(stmt, column, attribute, text, sizeof text, &textLength, nullptr)))
    return {};
  return FromW(text, textLength / qsizetype(sizeof(SQLWCHAR)));
}

// A result column as the driver describes it, with the SQL type it reports.
struct Column {
  FieldDef field;
  SQLSMALLINT sqlType = 0;
};

std::vector<Column> DescribeColumns(SQLHSTMT stmt, SQLSMALLINT count) {
  std::vector<Column> columns;
  for (SQLUSMALLINT c = 1; c <= count; ++c) {
    SQLWCHAR name[512];
    SQLSMALLINT nameLength = 0, sqlType = 0, decimals = 0, nullable = 0;
    SQLULEN size = 0;
    Check(SQLDescribeColW(stmt, c, name, 512, &nameLength, &sqlType, &size, &decimals, &nullable),
          stmt, "Cannot describe the result");
    FieldDef field;
    field.name = FromW(name, qMin<qsizetype>(nameLength, 511));
    field.type = TypeOf(sqlType, decimals);
    field.size = qint64(size);
    field.decimals = decimals;
    field.nullable = nullable != SQL_NO_NULLS;
    field.baseTable = ColumnText(stmt, c, SQL_DESC_BASE_TABLE_NAME);
    field.baseColumn = ColumnText(stmt, c, SQL_DESC_BASE_COLUMN_NAME);
    // A computed column has no base column, so its result name stands in, and markKeyColumns
    // matches that against the key.
    if (field.baseColumn.isEmpty())
      field.baseColumn = field.name;
    SQLLEN autoUnique = 0;
    // If the driver cannot tell, autoIncrement stays false.
    if (SQL_SUCCEEDED(SQLColAttributeW(stmt, c, SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr,
                                       &autoUnique)))
      field.autoIncrement = autoUnique == SQL_TRUE;
    columns.push_back({field, sqlType});
  }
  return columns;
}

// A fixed-size value (SQL_C_SBIGINT, SQL_C_DOUBLE); null when the column is.
template <typename T> QVariant ReadFixed(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType) {
  T value{};
  SQLLEN indicator = 0;
  // For a fixed-size C type the buffer length is ignored; the indicator alone tells null.
  Check(SQLGetData(stmt, column, cType, &value, 0, &indicator), stmt, "Cannot read a value");
  return indicator == SQL_NULL_DATA ? QVariant() : QVariant::fromValue(value);
}

// Text (as UTF-16) or binary data, which come in pieces until the driver has no more;
// nothing when the column is null.
std::optional<QByteArray> ReadPieces(SQLHSTMT stmt, SQLUSMALLINT column, bool binary,
                                     std::vector<char> &buffer) {
  const SQLSMALLINT cType = binary ? SQL_C_BINARY : SQL_C_WCHAR;
  // room is what one call can add: for text the driver keeps space for a terminating null
  // character, which is not data.
  const SQLLEN room = SQLLEN(buffer.size()) - (binary ? 0 : SQLLEN(sizeof(SQLWCHAR)));
  QByteArray data;
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN rc =
        SQLGetData(stmt, column, cType, buffer.data(), SQLLEN(buffer.size()), &indicator);
    // A call after all data has been read returns SQL_NO_DATA, and what was gathered is the value.
    if (rc == SQL_NO_DATA)
      return data;
    Check(rc, stmt, "Cannot read a value");
    if (indicator == SQL_NULL_DATA)
      return std::nullopt;
    // While more remains, indicator is the total left (or SQL_NO_TOTAL) and exactly room bytes
    // came; e.g. 100000 binary bytes into the 65536-byte buffer come as 65536 with indicator
    // 100000, then 34464 with SQL_SUCCESS.
    const SQLLEN got = (indicator == SQL_NO_TOTAL || indicator > room) ? room : indicator;
    data.append(buffer.data(), got);
    if (rc == SQL_SUCCESS)
      return data;
    // When the total is known the array grows once to hold the rest instead of in steps.
    if (indicator != SQL_NO_TOTAL && indicator > room && data.capacity() < indicator)
      data.reserve(data.size() + indicator - got);
  }
}

QVariant ReadValue(SQLHSTMT stmt, SQLUSMALLINT number, const Column &column,
                   std::vector<char> &buffer) {
  const FieldType type = column.field.type;
  // DECIMAL and NUMERIC come as text so that no digit is lost on the way.
  const bool numericText = column.sqlType == SQL_DECIMAL || column.sqlType == SQL_NUMERIC;
  if (type == FieldType::Integer && !numericText) {
    const QVariant value = ReadFixed<SQLBIGINT>(stmt, number, SQL_C_SBIGINT);
    // The value is rebuilt as qint64 because SQLBIGINT need not be the same C++ type, and Integer
    // values must be qint64.
    return value.isNull() ? value : QVariant(qint64(value.toLongLong()));
  }
  if (type == FieldType::Float && !numericText)
    return ReadFixed<double>(stmt, number, SQL_C_DOUBLE);
  const std::optional<QByteArray> data = ReadPieces(stmt, number, type == FieldType::Bytes, buffer);
  if (!data)
    return {};
  if (type == FieldType::Bytes)
    return *data;
  // Text was read as SQL_C_WCHAR, so the bytes are UTF-16 and their count is halved.
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(data->constData()),
                                          data->size() / qsizetype(sizeof(char16_t)));
  if (type == FieldType::Text)
    return text;
  if (type == FieldType::Integer || type == FieldType::Float)
    return NumericValue(text, type);
  return TemporalValue(text, type);
}

// Every row of the statement's result.
void FetchRows(SQLHSTMT stmt, const std::vector<Column> &columns, ResultSet &result) {
  // One 64 KiB buffer serves every value of every row; ReadPieces copies out of it before the next
  // read.
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const SQLRETURN rc = SQLFetch(stmt);
    if (rc == SQL_NO_DATA)
      return;
    Check(rc, stmt, "Cannot fetch a row");
    // The row starts with one null QVariant per column and is filled in increasing column order,
    // which SQLGetData requires of drivers that do not allow any order.
    std::vector<QVariant> &row = result.rows.emplace_back(columns.size());
    for (size_t c = 0; c < columns.size(); ++c)
      row[c] = ReadValue(stmt, SQLUSMALLINT(c + 1), columns[c], buffer);
  }
}

// The name of the data source an ODBC connection string connects to, for messages (never
// the whole string, which may hold a password).
QString SourceName(const QString &connectionString) {
  // DSN is preferred over DRIVER; braces around a driver name, as in {Name}, are dropped.
  QString name = ConnectionStringValue(connectionString, QStringLiteral("DSN"))
                     .value_or(ConnectionStringValue(connectionString, QStringLiteral("DRIVER"))
                                   .value_or(QString()));
  if (name.startsWith(QLatin1Char('{')) && name.endsWith(QLatin1Char('}')))
    name = name.mid(1, name.size() - 2);
  return name;
}

} // namespace

// A statement handle freed with its scope.
struct OdbcConnection::Statement {
  SQLHSTMT handle = SQL_NULL_HSTMT;

  // A failure here is reported from the connection handle's diagnostics, since no statement handle
  // exists yet.
  void allocate(void *dbc) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(dbc), &handle)))
      Fail(SQL_HANDLE_DBC, dbc, "Cannot allocate a statement");
  }
  ~Statement() { free(); }
  // free may run twice, from release and then the destructor; the null handle makes the second a
  // no-op.
  void free() {
    if (handle != SQL_NULL_HSTMT)
      SQLFreeHandle(SQL_HANDLE_STMT, handle);
    handle = SQL_NULL_HSTMT;
  }
};

void OdbcConnection::release(Statement &stmt, const EOdbcError &error) {
  // The statement goes before its connection.
  stmt.free();
  // A general error may hide a dead link too; ask the driver then (not after SQL errors).
  if (!error.connectionLost() && !(error.sqlState().startsWith(QLatin1String("HY")) && !alive()))
    return;
  // Dropping clears the key cache, and sourceIndex_ moves to the next string, e.g. from 1 of 3 to
  // 2 and from 2 back to 0, so the next open tries that source first.
  dropConnection();
  if (!connectionStrings_.isEmpty())
    sourceIndex_ = (sourceIndex_ + 1) % int(connectionStrings_.size());
}

bool OdbcConnection::alive() {
  SQLUINTEGER dead = SQL_CD_FALSE;
  // With no connection it answers false; when the driver cannot report SQL_ATTR_CONNECTION_DEAD,
  // an open connection counts as alive.
  if (!dbc_ || !SQL_SUCCEEDED(SQLGetConnectAttr(static_cast<SQLHDBC>(dbc_),
                                                SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)))
    return dbc_ != nullptr;
  return dead != SQL_CD_TRUE;
}

OdbcConnection::OdbcConnection(QString connectionString) {
  if (!connectionString.isEmpty())
    connectionStrings_ << connectionString;
}

OdbcConnection::~OdbcConnection() { close(); }

void OdbcConnection::setOdbcConnectionString(const QString &connectionString) {
  setOdbcConnectionStrings(connectionString.isEmpty() ? QStringList()
                                                      : QStringList{connectionString});
}

void OdbcConnection::setOdbcConnectionStrings(const QStringList &connectionStrings) {
  // Setting the same strings again keeps the open connection, unless a refusal is in force, which
  // a new set always clears.
  if (connectionStrings == connectionStrings_ && refusal_.isEmpty())
    return;
  close();
  connectionStrings_ = connectionStrings;
  refusal_.clear();
  sourceIndex_ = 0;
}

const QString &OdbcConnection::odbcConnectionString() const {
  static const QString none;
  // sourceIndex_ is the string in use or the first to be tried; with no strings a static empty
  // text is returned so the reference stays valid.
  return connectionStrings_.isEmpty() ? none : connectionStrings_[sourceIndex_];
}

void OdbcConnection::refuse(const QString &reason) {
  // The strings are cleared first because setOdbcConnectionStrings clears refusal_; open then
  // throws the reason until new strings are set.
  setOdbcConnectionStrings({});
  refusal_ = reason;
}

void *OdbcConnection::connect(const QString &connectionString) {
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, Environment(), &dbc)))
    Fail(SQL_HANDLE_ENV, Environment(), "Cannot allocate a connection");
  // The timeout in seconds travels in the pointer argument itself, as ODBC takes integer
  // attributes.
  SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(SQLULEN(timeouts_.connectSeconds)), 0);
  // The login timeout alone does not cover a server that accepts and never greets; the
  // driver's own options bound the greeting and every later read and write.
  const QString withTimeouts = WithTimeouts(connectionString, timeouts_);
  SQLWCHAR out[1024];
  SQLSMALLINT outLength = 0;
  const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, W(withTimeouts), SQL_NTS, out, 1024,
                                         &outLength, SQL_DRIVER_NOPROMPT);
  // The diagnostics are read before the handle is freed, because they are kept on it.
  if (!SQL_SUCCEEDED(rc)) {
    EOdbcError error = Diagnostics(SQL_HANDLE_DBC, dbc, QStringLiteral("Cannot connect"));
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    throw error;
  }
  return dbc;
}

void OdbcConnection::open() {
  if (dbc_)
    return;
  if (!refusal_.isEmpty())
    throw EDatabaseError(refusal_);
  // Fails only when every string is blank; one non-blank string is enough to pass this test.
  if (connectionStrings_.isEmpty() || connectionStrings_.join(QString()).trimmed().isEmpty())
    throw EDatabaseError(QStringLiteral("Missing Connection or ConnectionString"));
  // Every string must name a DSN, DRIVER or FILEDSN, which is checked before any source is tried.
  for (const QString &connectionString : connectionStrings_)
    if (!NamesDataSource(connectionString))
      throw EDatabaseError(QStringLiteral("No ODBC data source is set"));
  const int count = int(connectionStrings_.size());
  QStringList failures;
  // Sources are tried in turn from sourceIndex_, wrapping around: with 3 strings and sourceIndex_
  // 2 the order is 2, 0, 1. The one that connects becomes sourceIndex_, and sessionSerial_ counts
  // the new session.
  for (int tried = 0; tried < count; ++tried) {
    const int index = (sourceIndex_ + tried) % count;
    try {
      dbc_ = connect(connectionStrings_[index]);
      sourceIndex_ = index;
      ++sessionSerial_;
      return;
    } catch (const EOdbcError &error) {
      // A single source rethrows its own error unchanged; with several, the last failure throws
      // one error listing each source's name and message, with the last error's SQLSTATE and
      // native code.
      if (count == 1)
        throw;
      failures << SourceName(connectionStrings_[index]) + QStringLiteral(": ") + error.message();
      if (tried == count - 1)
        throw EOdbcError(failures.join(QLatin1Char('\n')), error.sqlState(), error.nativeError());
    }
  }
}

void OdbcConnection::dropConnection() {
  if (!dbc_)
    return;
  SQLDisconnect(static_cast<SQLHDBC>(dbc_));
  SQLFreeHandle(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_));
  dbc_ = nullptr;
  // Cached keys belong to the session, and the next session may reach another data source.
  keyCache_.clear();
}

void OdbcConnection::close() { dropConnection(); }

// If an observer is set, it hears the error's message on failure and an empty text on success; the
// error is rethrown either way.
void OdbcConnection::observed(const std::function<void()> &call) {
  try {
    call();
  } catch (const Error &error) {
    if (outcomeObserver_)
      outcomeObserver_(error.message());
    throw;
  }
  if (outcomeObserver_)
    outcomeObserver_({});
}

ResultSet OdbcConnection::query(const QString &sql, const SqlParams &params, Rerun rerun) {
  ResultSet result;
  observed([&] { result = runQuery(sql, params, rerun); });
  return result;
}

ResultSet OdbcConnection::runQuery(const QString &sql, const SqlParams &params, Rerun rerun) {
  qint64 affected = -1;
  // This is taken before running, so a failure on a session opened by this very call is never
  // rerun.
  const bool wasOpen = isOpen();
  QElapsedTimer elapsed;
  elapsed.start();
  ResultSet result;
  try {
    result = run(sql, params, &affected, true);
  } catch (const EOdbcError &error) {
    // A connection the server closed while it lay idle fails at once; one that failed only
    // after the read timeout met a server that does not answer, and trying again would
    // double the wait.
    const bool closedByServer = wasOpen && error.connectionLost() &&
                                elapsed.elapsed() < qint64(timeouts_.readSeconds) * 1000;
    if (!closedByServer || rerun != Rerun::OnFreshSession)
      throw;
    // The failed run dropped the connection in release, so this second run opens a fresh session.
    result = run(sql, params, &affected, true);
  }
  markKeyColumns(result.fields);
  return result;
}

// Marks the key of a single-table result, so that its rows can be edited; a key counts only
// when all its columns are in the result.
void OdbcConnection::markKeyColumns(std::vector<FieldDef> &fields) {
  const QString table = SingleBaseTable(fields);
  if (table.isEmpty())
    return;
  const QStringList key = primaryKey(table);
  qsizetype present = 0;
  for (const FieldDef &field : fields)
    present += key.contains(field.baseColumn, Qt::CaseInsensitive) ? 1 : 0;
  // A table without a primary key, or a result lacking any key column, marks nothing; with key (a,
  // b) and only a selected, every key stays false.
  if (key.isEmpty() || present < key.size())
    return;
  for (FieldDef &field : fields)
    field.key = key.contains(field.baseColumn, Qt::CaseInsensitive);
}

qint64 OdbcConnection::execute(const QString &sql, const SqlParams &params) {
  qint64 affected = -1;
  observed([&] { run(sql, params, &affected, false); });
  return affected;
}

QStringList OdbcConnection::primaryKey(const QString &table) {
  // The lookup ignores case, so "Tab" and "tab" share one entry; the cache lasts until the
  // connection is dropped.
  for (const auto &[name, key] : keyCache_)
    if (name.compare(table, Qt::CaseInsensitive) == 0)
      return key;
  open();
  QStringList key;
  {
    Statement stmt;
    try {
      stmt.allocate(dbc_);
      Check(SQLPrimaryKeysW(stmt.handle, nullptr, 0, nullptr, 0, W(table), SQL_NTS), stmt.handle,
            "Cannot read the primary key");
      std::vector<std::pair<int, QString>> columns;
      while (SQL_SUCCEEDED(SQLFetch(stmt.handle))) {
        SQLWCHAR name[256];
        SQLLEN nameLength = 0;
        SQLSMALLINT seq = 0;
        SQLLEN seqLength = 0;
        // Column 4 of the SQLPrimaryKeys result is COLUMN_NAME and column 5 is KEY_SEQ; sorting by
        // KEY_SEQ gives the key in its declared order.
        SQLGetData(stmt.handle, 4, SQL_C_WCHAR, name, sizeof name, &nameLength);
        SQLGetData(stmt.handle, 5, SQL_C_SSHORT, &seq, 0, &seqLength);
        if (nameLength > 0)
          columns.emplace_back(seq, FromW(name, nameLength / qsizetype(sizeof(SQLWCHAR))));
      }
      std::sort(columns.begin(), columns.end());
      for (const auto &column : columns)
        key << column.second;
    } catch (const EOdbcError &error) {
      release(stmt, error);
      throw;
    }
  }
  // An empty key is cached too, so a table without one is not asked about again in this session.
  keyCache_.emplace_back(table, key);
  return key;
}

ResultSet OdbcConnection::run(const QString &sql, const SqlParams &params, qint64 *rowsAffected,
                              bool wantRows) {
  open();
  ResultSet result;
  Statement stmt;
  try {
    stmt.allocate(dbc_);
    Execute(stmt.handle, sql, params);
    SQLLEN count = -1;
    // When the driver cannot count, rowsAffected keeps the caller's -1.
    if (SQL_SUCCEEDED(SQLRowCount(stmt.handle, &count)))
      *rowsAffected = count;
    SQLSMALLINT columnCount = 0;
    SQLNumResultCols(stmt.handle, &columnCount);
    // execute stops here without reading rows, and a statement with no result columns returns an
    // empty result.
    if (!wantRows || columnCount <= 0)
      return result;
    const std::vector<Column> columns = DescribeColumns(stmt.handle, columnCount);
    for (const Column &column : columns)
      result.fields.push_back(column.field);
    FetchRows(stmt.handle, columns, result);
  } catch (const EOdbcError &error) {
    // release runs before the rethrow, so the statement is freed and a lost connection dropped
    // before the caller sees the error.
    release(stmt, error);
    throw;
  }
  return result;
}
