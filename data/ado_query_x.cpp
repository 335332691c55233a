/*
 * Runs the program's SQL texts over a DataSet. A query keeps SQL lines, bound parameters and a
 * rerun policy, and picks its connection from the one set on it, its own, or the shared default.
 * It runs the text either directly, letting errors propagate, or through runLogged. runLogged
 * times the call, keeps the error details, appends a log record and may show a box. Setting the
 * SQL, the parameters or the connection string first closes the result, so no result stays open
 * under a changed text. Helpers build the text from formats or named strings, read fields, load
 * blobs and turn rows into lists.
 */
#include "data/ado_query_x.h"

#include "data/clock.h"
#include "data/log_file.h"
#include "data/message_box.h"
#include "data/text_utils.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

// Null until the data module sets it; activeConnection falls back to it last.
TADOConnectionX *DefaultConnection = nullptr;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Zero is written as "0" directly; any other value goes to ValueText as seconds, so 1500 ms is
// passed as 1.5.
QString SecondsText(uint32_t milliseconds) {
  if (milliseconds == 0)
    return QStringLiteral("0");
  return ValueText(double(milliseconds) / 1000.0);
}

} // namespace

// Format fills the %N:s slots by position: 0 name, 1 date, 2 and 3 the time in ms and s, 4 error,
// 5 SQL, 6 rows. The empty line after "#CommandText : " puts the SQL on its own lines. Because
// SQLText ends every line with CR LF, the closing dashes start a fresh line.
QString QueryLogRecord(const QString &name, const QDateTime &when, uint32_t execTime,
                       const QString &errMsg, const QString &sqlText, const QString &rows) {
  const QString plus(58, QLatin1Char('+')), stars(58, QLatin1Char('*')),
      dashes(58, QLatin1Char('-'));
  const QString templ = QStringList{QStringLiteral("#") + plus,
                                    QStringLiteral("#Command : '%0:s'"),
                                    QStringLiteral("#Date / Time : %1:s"),
                                    QStringLiteral("#OpenTime : %2:s ms (%3:s s)"),
                                    QStringLiteral("#RECORDS  : %6:s"),
                                    QStringLiteral("#ERROR  : '%4:s'"),
                                    QStringLiteral("#") + stars,
                                    QStringLiteral("#CommandText : "),
                                    QString(),
                                    QStringLiteral("%5:s#") + dashes}
                            .join(kCrLf);
  return Format(templ, {name, when.toString(QStringLiteral("dd.MM.yyyy / HH:mm:ss")),
                        QString::number(execTime), SecondsText(execTime), errMsg, sqlText, rows});
}

TADOQueryX::TADOQueryX(const QString &name, QObject *parent) : DataSet(parent), name_(name) {
  setObjectName(name);
}

TADOQueryX::~TADOQueryX() = default;

// A reference is returned, so a function-local static empty string serves when the query has no
// own connection.
const QString &TADOQueryX::ConnectionString() const {
  static const QString empty;
  return ownConnection_ ? ownConnection_->ConnectionString() : empty;
}

// An empty string drops the owned connection, so activeConnection falls through to
// DefaultConnection; otherwise the owned one is reconfigured in place or created.
void TADOQueryX::SetConnectionString(const QString &connectionString) {
  Close();
  if (connectionString.isEmpty())
    ownConnection_.reset();
  else if (ownConnection_)
    ownConnection_->SetConnectionString(connectionString);
  else
    ownConnection_ = std::make_unique<TADOConnectionX>(connectionString);
}

// Parameters bound for the previous text's "?" markers are cleared so they never reach the new
// text.
void TADOQueryX::SetSQL(const QStringList &lines) {
  Close();
  sql_ = lines;
  params_.clear();
  rerun_ = Rerun::OnFreshSession;
}

void TADOQueryX::SetParams(const SqlParams &params) {
  Close();
  params_ = params;
}

void TADOQueryX::SetSQLText(const QString &text) {
  // The alternation tries CR LF first at each position, so a CR LF counts as one break, not two.
  QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
  // A final line break ends the last line; it does not start an empty one.
  if (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast();
  SetSQL(lines);
}

// Every line, the last included, ends with CR LF, so SetSQLText of this text gives back the same
// lines.
QString TADOQueryX::SQLText() const {
  QString text;
  for (const QString &line : sql_)
    text += line + kCrLf;
  return text;
}

// The order is: the connection given to SetConnection, then the query's own, then
// DefaultConnection.
TADOConnectionX &TADOQueryX::activeConnection() {
  if (connection_)
    return *connection_;
  if (ownConnection_)
    return *ownConnection_;
  if (DefaultConnection)
    return *DefaultConnection;
  throw EDatabaseError(QStringLiteral("Missing Connection or ConnectionString"));
}

void TADOQueryX::Open() {
  // Closing first means a failing run leaves the data set closed rather than still showing the
  // previous rows.
  Close();
  TADOConnectionX &connection = activeConnection();
  setResult(connection.query(SQLText(), params_, rerun_), &connection);
}

qint64 TADOQueryX::ExecSQL() {
  Close();
  return activeConnection().execute(SQLText(), params_);
}

QString TADOQueryX::logFileName() const { return LogFilePath(name_); }

void TADOQueryX::logError(const QString &failureKey) {
  // Reads "n/a" when the failed run left the query closed.
  const QString rows = Active() ? QString::number(RecordCount()) : QStringLiteral("n/a");
  const QString sqlText = SQLText();
  // The same error of the same text again (the counts while the server is down) is only
  // counted; a log that cannot be written is reported on its own and must not hide this
  // error.
  // A message of several diagnostics keeps one per line, a line of the record.
  const QString errLines = errMsg_.split(QLatin1Char('\n')).join(kCrLf);
  LogFailure(
      logFileName(), failureKey,
      QueryLogRecord(name_, QDateTime::currentDateTime(), execTime_, errLines, sqlText, rows));
}

// All error state is reset first, so a success leaves ErrMsg and ErrSqlState empty; ExecTime is
// set only on success and stays 0 after a failure.
void TADOQueryX::runLogged(const std::function<void()> &run) {
  execTime_ = 0;
  errMsg_.clear();
  errSqlState_.clear();
  errNative_ = 0;
  const uint32_t start = GetTickCount();
  try {
    run();
    execTime_ = GetTickCount() - start;
    // A success ends any run of repeated failures in this query's log.
    EndFailureRun(logFileName());
  } catch (const Error &error) {
    errMsg_ = error.message();
    // Only ODBC errors carry an SQLSTATE and native code; these also go into the failure key, and
    // other errors use an empty state and 0.
    const auto *odbc = dynamic_cast<const EOdbcError *>(&error);
    if (odbc) {
      errSqlState_ = odbc->sqlState();
      errNative_ = odbc->nativeError();
    }
    logError(odbc ? FailureKey(odbc->sqlState(), odbc->nativeError(), errMsg_, SQLText())
                  : FailureKey(QString(), 0, errMsg_, SQLText()));
    if (showErrors_)
      ShowMsg(errMsg_, mkError);
  }
}

void TADOQueryX::OpenLogged() {
  runLogged([this] { Open(); });
}

int TADOQueryX::ExecLogged() {
  // Stays -1 when the run throws, because the lambda's assignment is never reached.
  int result = -1;
  runLogged([&] { result = int(ExecSQL()); });
  return result;
}

// SetSQLText resets the parameters and the rerun policy, so both must be assigned after it.
void TADOQueryX::OpenSQL(const QString &text, const SqlParams &params, Rerun rerun) {
  SetSQLText(text);
  params_ = params;
  rerun_ = rerun;
  OpenLogged();
}

// SetSQLText splits the joined text back into lines, and the final CR LF ends the last line
// without adding an empty one.
void TADOQueryX::OpenFormatted(const FormatArgs &args) {
  QString text;
  for (const QString &line : sqlFormat_)
    text += line + kCrLf;
  OpenSQL(Format(text, args));
}

// Strings() is indexed directly, so the caller must pass an index within the container.
const QString *TADOQueryX::namedText(int index) const {
  if (!stringsCont_) {
    ShowWarning(QStringLiteral("No Strs container. Exiting command."));
    return nullptr;
  }
  return &stringsCont_->Strings()[index];
}

void TADOQueryX::OpenNamed(int index, const FormatArgs &args) {
  if (const QString *text = namedText(index))
    OpenSQL(Format(*text, args));
}

void TADOQueryX::OpenNamedWithParams(int index, const SqlParams &params, Rerun rerun) {
  if (const QString *text = namedText(index))
    OpenSQL(*text, params, rerun);
}

int TADOQueryX::FieldAsInteger(const QString &fieldName) const {
  return int(ValueInteger(FieldValue(fieldName)));
}

QString TADOQueryX::FieldAsString(const QString &fieldName) const {
  return ValueText(FieldValue(fieldName));
}

// The file is checked before the field lookup and the edit, so a missing file changes nothing;
// FieldIndex runs before Edit, so an unknown field throws before the row enters edit mode.
void TADOQueryX::LoadBlobFromFile(const QString &fileName, const QString &fieldName) {
  if (!QFile::exists(fileName)) {
    ShowErrorFmt(QStringLiteral("Soubor %0:s nenalezen."), {fileName});
    return;
  }
  FieldIndex(fieldName);
  if (!IsEditing())
    Edit();
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EFileError(
        QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
  const QByteArray bytes = file.readAll();
  // readAll gives no error of its own, so the device's error state is checked afterwards.
  if (file.error() != QFileDevice::NoError)
    throw EFileError(
        QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
  std::unique_ptr<QIODevice> blob = BlobWriteStream(fieldName);
  blob->write(bytes);
  blob->close();
}

bool TADOQueryX::IsEditing() const {
  return State() == DataSetState::Edit || State() == DataSetState::Insert;
}

// Moves the cursor: afterwards it stands past the last row, not where it was.
void TADOQueryX::FieldValuesToList(const QString &fieldName, QStringList &list,
                                   const QString &wrap) {
  list.clear();
  First();
  while (!Eof()) {
    list << wrap + FieldAsString(fieldName) + wrap;
    Next();
  }
}

// FillFromRecord reads each row through fieldText as the cursor advances; the cursor ends past the
// last row.
void TADOQueryX::TemplateToList(const QString &templ, QStringList &list) {
  list.clear();
  First();
  while (!Eof()) {
    list << FillFromRecord(this, templ);
    Next();
  }
}

// FindField gives a negative column for an unknown name, so a miss comes back as no value instead
// of the exception the by-name reads throw.
std::optional<QString> TADOQueryX::fieldText(const QString &name) const {
  if (!Active())
    return std::nullopt;
  const int column = FindField(name);
  if (column < 0)
    return std::nullopt;
  return ValueText(FieldValue(column));
}

// A fresh query for each call, so no SQL, result or error state carries over between commands;
// failures are shown in a box, since showErrors defaults to true.
int RunCommand(const QString &text, const SqlParams &params) {
  TADOQueryX query(QStringLiteral("G_CommSQL"));
  query.SetConnection(DefaultConnection);
  query.SetSQLText(text);
  query.SetParams(params);
  return query.ExecLogged();
}

// No parameters are bound; the values go into the text through Format.
int RunCommandFmt(const QString &format, const FormatArgs &args) {
  return RunCommand(Format(format, args));
}
