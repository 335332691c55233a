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

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC's SQLWCHAR is UTF-16");

SQLWCHAR *W(const QString &text) {
  return const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(text.utf16()));
}

QString FromW(const SQLWCHAR *text, qsizetype length) {
  return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length);
}

// The driver manager's environment, made on first use and kept for the process's life.
SQLHENV Environment() {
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
  for (SQLSMALLINT record = 1;; ++record) {
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLWCHAR text[2048];
    SQLSMALLINT length = 0;
    const SQLRETURN rc =
        SQLGetDiagRecW(handleType, handle, record, state, &native, text, 2048, &length);
    if (!SQL_SUCCEEDED(rc))
      break;
    const QString message = FromW(text, qMin<qsizetype>(length, 2047));
    if (record == 1) {
      firstState = FromW(state, 5);
      firstNative = native;
    }
    if (!messages.contains(message))
      messages << message;
  }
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
  iso.replace(10, 1, QLatin1Char('T'));
  const QDateTime dateTime = QDateTime::fromString(iso, Qt::ISODateWithMs);
  return dateTime.isValid() ? QVariant(dateTime) : QVariant(text);
}

QVariant NumericValue(const QString &text, FieldType type) {
  bool ok = false;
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
  const QStringList entries = connectionString.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  for (const QString &entry : entries) {
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    if (eq >= 0 && entry.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
      return entry.mid(eq + 1).trimmed();
  }
  return std::nullopt;
}

// The text after leading blanks and SQL comments ("# ...", "-- ...", "/* ... */").
QStringView SkipBlanksAndComments(QStringView sql) {
  for (;;) {
    sql = sql.trimmed();
    if (sql.startsWith(u'#') || sql.startsWith(u"--")) {
      const qsizetype end = sql.indexOf(u'\n');
      sql = end < 0 ? QStringView() : sql.mid(end + 1);
    } else if (sql.startsWith(u"/*")) {
      const qsizetype end = sql.indexOf(u"*/");
      sql = end < 0 ? QStringView() : sql.mid(end + 2);
    } else {
      return sql;
    }
  }
}

} // namespace

QString WithTimeouts(const QString &connectionString, const ConnectionTimeouts &timeouts) {
  QString result = connectionString;
  const std::pair<const char *, int> options[] = {{"CONN_TIMEOUT", timeouts.connectSeconds},
                                                  {"READ_TIMEOUT", timeouts.readSeconds},
                                                  {"WRITE_TIMEOUT", timeouts.writeSeconds}};
  for (const auto &[key, seconds] : options) {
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
    if (value && !value->isEmpty())
      return true;
  }
  return false;
}

bool IsReadOnlyStatement(const QString &sql) {
  const QStringView text = SkipBlanksAndComments(sql);
  qsizetype length = 0;
  while (length < text.size() && text[length].isLetter())
    ++length;
  const QStringView word = text.left(length);
  for (const char *reading : {"select", "show", "describe", "desc", "explain"})
    if (word.compare(QLatin1String(reading), Qt::CaseInsensitive) == 0)
      return true;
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
  quoted.replace(QLatin1Char('`'), QLatin1String("``"));
  return QLatin1Char('`') + quoted + QLatin1Char('`');
}

// A statement handle freed with its scope, and the buffers of its bound parameters, which
// must live until it has run.
struct OdbcConnection::Statement {
  SQLHSTMT handle = SQL_NULL_HSTMT;
  std::deque<std::u16string> texts;
  std::deque<QByteArray> bytes;
  std::deque<SQLBIGINT> integers;
  std::deque<double> floats;
  std::deque<SQLLEN> lengths;

  ~Statement() { free(); }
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
  if (error.connectionLost() || (error.sqlState().startsWith(QLatin1String("HY")) && !alive()))
    dropConnection();
}

bool OdbcConnection::alive() {
  SQLUINTEGER dead = SQL_CD_FALSE;
  if (!dbc_ || !SQL_SUCCEEDED(SQLGetConnectAttr(static_cast<SQLHDBC>(dbc_),
                                                SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)))
    return dbc_ != nullptr;
  return dead != SQL_CD_TRUE;
}

OdbcConnection::OdbcConnection(QString connectionString)
    : connectionString_(std::move(connectionString)) {}

OdbcConnection::~OdbcConnection() { close(); }

void OdbcConnection::setOdbcConnectionString(const QString &connectionString) {
  if (connectionString == connectionString_)
    return;
  close();
  connectionString_ = connectionString;
}

void OdbcConnection::open() {
  if (dbc_)
    return;
  if (connectionString_.trimmed().isEmpty())
    throw EDatabaseError(QStringLiteral("Missing Connection or ConnectionString"));
  if (!NamesDataSource(connectionString_))
    throw EDatabaseError(QStringLiteral("No ODBC data source is set"));
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, Environment(), &dbc)))
    throw Diagnostics(SQL_HANDLE_ENV, Environment(),
                      QStringLiteral("Cannot allocate a connection"));
  SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(SQLULEN(timeouts_.connectSeconds)), 0);
  // The login timeout alone does not cover a server that accepts and never greets; the
  // driver's own options bound the greeting and every later read and write.
  const QString withTimeouts = WithTimeouts(connectionString_, timeouts_);
  SQLWCHAR out[1024];
  SQLSMALLINT outLength = 0;
  const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, W(withTimeouts), SQL_NTS, out, 1024,
                                         &outLength, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    EOdbcError error = Diagnostics(SQL_HANDLE_DBC, dbc, QStringLiteral("Cannot connect"));
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    throw error;
  }
  dbc_ = dbc;
}

void OdbcConnection::dropConnection() {
  if (!dbc_)
    return;
  SQLDisconnect(static_cast<SQLHDBC>(dbc_));
  SQLFreeHandle(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_));
  dbc_ = nullptr;
  keyCache_.clear();
}

void OdbcConnection::close() { dropConnection(); }

void OdbcConnection::ensureOpen() { open(); }

void OdbcConnection::fail(short handleType, void *handle, const QString &fallback) {
  throw Diagnostics(handleType, handle, fallback);
}

ResultSet OdbcConnection::query(const QString &sql, const SqlParams &params) {
  qint64 affected = -1;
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
    if (!closedByServer || !IsReadOnlyStatement(sql))
      throw;
    result = run(sql, params, &affected, true);
  }
  // Mark the key of a single-table result, so that its rows can be edited.
  if (const QString table = SingleBaseTable(result.fields); !table.isEmpty()) {
    // A key counts only when all its columns are in the result.
    const QStringList key = primaryKey(table);
    qsizetype present = 0;
    for (const FieldDef &field : result.fields)
      present += key.contains(field.baseColumn, Qt::CaseInsensitive) ? 1 : 0;
    if (!key.isEmpty() && present >= key.size())
      for (FieldDef &field : result.fields)
        field.key = key.contains(field.baseColumn, Qt::CaseInsensitive);
  }
  return result;
}

qint64 OdbcConnection::execute(const QString &sql, const SqlParams &params) {
  qint64 affected = -1;
  run(sql, params, &affected, false);
  return affected;
}

QStringList OdbcConnection::primaryKey(const QString &table) {
  for (const auto &[name, key] : keyCache_)
    if (name.compare(table, Qt::CaseInsensitive) == 0)
      return key;
  ensureOpen();
  QStringList key;
  {
    Statement stmt;
    try {
      if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(dbc_), &stmt.handle)))
        fail(SQL_HANDLE_DBC, dbc_, QStringLiteral("Cannot allocate a statement"));
      if (!SQL_SUCCEEDED(SQLPrimaryKeysW(stmt.handle, nullptr, 0, nullptr, 0, W(table), SQL_NTS)))
        fail(SQL_HANDLE_STMT, stmt.handle, QStringLiteral("Cannot read the primary key"));
      std::vector<std::pair<int, QString>> columns;
      while (SQL_SUCCEEDED(SQLFetch(stmt.handle))) {
        SQLWCHAR name[256];
        SQLLEN nameLength = 0;
        SQLSMALLINT seq = 0;
        SQLLEN seqLength = 0;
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
  keyCache_.emplace_back(table, key);
  return key;
}

ResultSet OdbcConnection::run(const QString &sql, const SqlParams &params, qint64 *rowsAffected,
                              bool wantRows) {
  ensureOpen();
  ResultSet result;
  Statement stmt;
  try {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(dbc_), &stmt.handle)))
      fail(SQL_HANDLE_DBC, dbc_, QStringLiteral("Cannot allocate a statement"));
    SQLRETURN rc;
    if (params.empty()) {
      rc = SQLExecDirectW(stmt.handle, W(sql), SQL_NTS);
    } else {
      if (!SQL_SUCCEEDED(SQLPrepareW(stmt.handle, W(sql), SQL_NTS)))
        fail(SQL_HANDLE_STMT, stmt.handle, QStringLiteral("Cannot prepare the statement"));
      SQLUSMALLINT number = 0;
      for (const QVariant &param : params) {
        ++number;
        SQLLEN &length = stmt.lengths.emplace_back(0);
        SQLSMALLINT cType = SQL_C_CHAR, sqlType = SQL_VARCHAR;
        SQLULEN size = 1;
        SQLPOINTER data = nullptr;
        SQLLEN capacity = 0;
        const int typeId = param.isNull() ? QMetaType::UnknownType : param.typeId();
        if (!param.isValid() || param.isNull()) {
          length = SQL_NULL_DATA;
          data = stmt.texts.emplace_back(u" ").data();
        } else if (typeId == QMetaType::QByteArray) {
          QByteArray &bytes = stmt.bytes.emplace_back(param.toByteArray());
          if (bytes.isEmpty())
            bytes.reserve(1);
          cType = SQL_C_BINARY;
          sqlType = SQL_LONGVARBINARY;
          size = qMax<SQLULEN>(1, bytes.size());
          data = bytes.data();
          capacity = length = bytes.size();
        } else if (IsIntegerType(typeId) || typeId == QMetaType::Bool) {
          cType = SQL_C_SBIGINT;
          sqlType = SQL_BIGINT;
          data = &stmt.integers.emplace_back(param.toLongLong());
        } else if (typeId == QMetaType::Double || typeId == QMetaType::Float) {
          cType = SQL_C_DOUBLE;
          sqlType = SQL_DOUBLE;
          data = &stmt.floats.emplace_back(param.toDouble());
        } else {
          QString text;
          if (typeId == QMetaType::QDate)
            text = param.toDate().toString(Qt::ISODate);
          else if (typeId == QMetaType::QTime)
            text = param.toTime().toString(QStringLiteral("HH:mm:ss"));
          else if (typeId == QMetaType::QDateTime)
            text = param.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
          else
            text = param.toString();
          std::u16string &chars = stmt.texts.emplace_back(text.toStdU16String());
          cType = SQL_C_WCHAR;
          sqlType = chars.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
          size = qMax<SQLULEN>(1, chars.size());
          data = chars.data();
          capacity = length = SQLLEN(chars.size() * sizeof(char16_t));
        }
        if (!SQL_SUCCEEDED(SQLBindParameter(stmt.handle, number, SQL_PARAM_INPUT, cType, sqlType,
                                            size, 0, data, capacity, &length)))
          fail(SQL_HANDLE_STMT, stmt.handle, QStringLiteral("Cannot bind a parameter"));
      }
      rc = SQLExecute(stmt.handle);
    }
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
      fail(SQL_HANDLE_STMT, stmt.handle, QStringLiteral("The statement failed"));
    SQLLEN count = -1;
    if (SQL_SUCCEEDED(SQLRowCount(stmt.handle, &count)))
      *rowsAffected = count;
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt.handle, &columns);
    if (!wantRows || columns <= 0)
      return result;

    std::vector<SQLSMALLINT> sqlTypes(columns);
    for (SQLUSMALLINT c = 1; c <= columns; ++c) {
      SQLWCHAR name[512];
      SQLSMALLINT nameLength = 0, sqlType = 0, decimals = 0, nullable = 0;
      SQLULEN size = 0;
      if (!SQL_SUCCEEDED(SQLDescribeColW(stmt.handle, c, name, 512, &nameLength, &sqlType, &size,
                                         &decimals, &nullable)))
        fail(SQL_HANDLE_STMT, stmt.handle, QStringLiteral("Cannot describe the result"));
      FieldDef field;
      field.name = FromW(name, qMin<qsizetype>(nameLength, 511));
      field.type = TypeOf(sqlType, decimals);
      field.size = qint64(size);
      field.decimals = decimals;
      field.nullable = nullable != SQL_NO_NULLS;
      SQLWCHAR text[512];
      SQLSMALLINT textLength = 0;
      if (SQL_SUCCEEDED(SQLColAttributeW(stmt.handle, c, SQL_DESC_BASE_TABLE_NAME, text,
                                         sizeof text, &textLength, nullptr)))
        field.baseTable = FromW(text, textLength / qsizetype(sizeof(SQLWCHAR)));
      if (SQL_SUCCEEDED(SQLColAttributeW(stmt.handle, c, SQL_DESC_BASE_COLUMN_NAME, text,
                                         sizeof text, &textLength, nullptr)))
        field.baseColumn = FromW(text, textLength / qsizetype(sizeof(SQLWCHAR)));
      if (field.baseColumn.isEmpty())
        field.baseColumn = field.name;
      SQLLEN autoUnique = 0;
      if (SQL_SUCCEEDED(SQLColAttributeW(stmt.handle, c, SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0,
                                         nullptr, &autoUnique)))
        field.autoIncrement = autoUnique == SQL_TRUE;
      sqlTypes[c - 1] = sqlType;
      result.fields.push_back(field);
    }

    std::vector<char> buffer(64 * 1024);
    for (;;) {
      rc = SQLFetch(stmt.handle);
      if (rc == SQL_NO_DATA)
        break;
      if (!SQL_SUCCEEDED(rc))
        fail(SQL_HANDLE_STMT, stmt.handle, QStringLiteral("Cannot fetch a row"));
      std::vector<QVariant> &row = result.rows.emplace_back(columns);
      for (SQLUSMALLINT c = 1; c <= columns; ++c) {
        const FieldType type = result.fields[c - 1].type;
        const bool numericText = sqlTypes[c - 1] == SQL_DECIMAL || sqlTypes[c - 1] == SQL_NUMERIC;
        SQLLEN indicator = 0;
        if (type == FieldType::Integer && !numericText) {
          SQLBIGINT value = 0;
          rc = SQLGetData(stmt.handle, c, SQL_C_SBIGINT, &value, 0, &indicator);
          if (!SQL_SUCCEEDED(rc))
            fail(SQL_HANDLE_STMT, stmt.handle, QStringLiteral("Cannot read a value"));
          if (indicator != SQL_NULL_DATA)
            row[c - 1] = qint64(value);
          continue;
        }
        if (type == FieldType::Float && !numericText) {
          double value = 0;
          rc = SQLGetData(stmt.handle, c, SQL_C_DOUBLE, &value, 0, &indicator);
          if (!SQL_SUCCEEDED(rc))
            fail(SQL_HANDLE_STMT, stmt.handle, QStringLiteral("Cannot read a value"));
          if (indicator != SQL_NULL_DATA)
            row[c - 1] = value;
          continue;
        }
        // Text and binary data come in pieces until the driver has no more.
        const bool binary = type == FieldType::Bytes;
        const SQLSMALLINT cType = binary ? SQL_C_BINARY : SQL_C_WCHAR;
        const SQLLEN terminator = binary ? 0 : SQLLEN(sizeof(SQLWCHAR));
        QByteArray data;
        bool isNull = false;
        for (;;) {
          rc = SQLGetData(stmt.handle, c, cType, buffer.data(), SQLLEN(buffer.size()), &indicator);
          if (rc == SQL_NO_DATA)
            break;
          if (!SQL_SUCCEEDED(rc))
            fail(SQL_HANDLE_STMT, stmt.handle, QStringLiteral("Cannot read a value"));
          if (indicator == SQL_NULL_DATA) {
            isNull = true;
            break;
          }
          const SQLLEN room = SQLLEN(buffer.size()) - terminator;
          const SQLLEN got = (indicator == SQL_NO_TOTAL || indicator > room) ? room : indicator;
          data.append(buffer.data(), got);
          if (rc == SQL_SUCCESS)
            break;
          if (indicator != SQL_NO_TOTAL && indicator > room && data.capacity() < indicator)
            data.reserve(data.size() + indicator - got);
        }
        if (isNull)
          continue;
        if (binary) {
          row[c - 1] = data;
          continue;
        }
        const QString text =
            QString::fromUtf16(reinterpret_cast<const char16_t *>(data.constData()),
                               data.size() / qsizetype(sizeof(char16_t)));
        if (type == FieldType::Text)
          row[c - 1] = text;
        else if (type == FieldType::Integer || type == FieldType::Float)
          row[c - 1] = NumericValue(text, type);
        else
          row[c - 1] = TemporalValue(text, type);
      }
    }
  } catch (const EOdbcError &error) {
    release(stmt, error);
    throw;
  }
  return result;
}
