#pragma once

// The data layer on Linux, by the names the program uses:
//   TADOConnectionX  one ODBC connection through unixODBC (OdbcConnection below it); the
//                    "Data Source" of the program's connection text is the ODBC DSN, served
//                    by the MariaDB ODBC driver
//   TADOQueryX       an SQL text run on that connection, its whole result fetched into memory
//   DataSet          that in-memory result as a cursor: rows, locate, sort, edit and post
//   TStringsCont     the named SQL texts, compiled into the program (data/strings_cont.h)
//   MessageBoxes     where boxes go: the window's Qt boxes (app/), the log, or standard error
//   Clock            the millisecond tick and sleeping over std::chrono, replaceable in tests
// Only odbc_connection.cpp sees the ODBC headers.

#include "data/ado_connection_x.h"
#include "data/dataset.h"
#include "data/format.h"
#include "data/record_source.h"
#include "data/strings_cont.h"

#include <QDateTime>
#include <QIODevice>
#include <QStringList>
#include <functional>
#include <memory>

class TADOQueryX;

// The connection a query takes when it has none (not owned). The data module sets it at
// start-up.
extern TADOConnectionX *DefaultConnection;

// A query of the program: an SQL text of lines run on a connection, its result held as a
// DataSet (so grids and record templates read it), with logged open and execute.
//
// Database errors of OpenLogged and ExecLogged do not leave them: the error's text goes to
// ErrMsg, a record is appended to the log <Name>.log (a run of the same error on the same
// text is logged once, with its repeat count when it ends; see log_file.h) and the text is
// shown in a "CHYBA" box. Everything else (field reads of a closed query, unknown fields, posting
// outside edit mode) throws EDatabaseError to the caller.
class TADOQueryX : public DataSet, public RecordSource {
  Q_OBJECT
public:
  // name: the component name, used for the log file ("qVoice" logs to qVoice.log).
  explicit TADOQueryX(const QString &name = {}, QObject *parent = nullptr);
  ~TADOQueryX() override;

  const QString &Name() const { return name_; }
  void SetName(const QString &name) { name_ = name; }

  // The connection (not owned); when none is set and ConnectionString is empty, each open or
  // execute takes DefaultConnection.
  TADOConnectionX *Connection() const { return connection_; }
  void SetConnection(TADOConnectionX *connection) { connection_ = connection; }
  // A connection string of the query's own (used when Connection is not set).
  const QString &ConnectionString() const;
  void SetConnectionString(const QString &connectionString);

  // The SQL text as lines. Setting it closes the query, drops the parameter values and lets
  // an open run again on a fresh session (Rerun::OnFreshSession).
  const QStringList &SQL() const { return sql_; }
  void SetSQL(const QStringList &lines);
  // Sets the SQL from one text, split into lines at line breaks (CR LF, LF or CR).
  void SetSQLText(const QString &text);
  // The SQL lines joined, each followed by CR LF (as the server receives them).
  QString SQLText() const;
  // Values for the "?" markers of the SQL text, bound as ODBC parameters (never pasted into
  // the text). Setting them closes the query.
  const SqlParams &Params() const { return params_; }
  void SetParams(const SqlParams &params);
  // Whether an open that meets a connection the server closed runs once more on a fresh
  // session: yes for a plain read, never for a text with session state (GET_LOCK).
  Rerun RerunPolicy() const { return rerun_; }
  void SetRerunPolicy(Rerun rerun) { rerun_ = rerun; }

  // An SQL text with positional placeholders for OpenFormatted.
  const QStringList &SQLFormat() const { return sqlFormat_; }
  void SetSQLFormat(const QStringList &lines) { sqlFormat_ = lines; }

  // The container of named SQL texts for OpenNamed (not owned; may be null).
  TStringsCont *StringsContysh() const { return stringsCont_; }
  void SetStringsContysh(TStringsCont *container) { stringsCont_ = container; }

  // Milliseconds the last successful open or execute took; 0 after a failure.
  uint32_t ExecTime() const { return execTime_; }
  // Message of the last open's or execute's error; empty after a success.
  const QString &ErrMsg() const { return errMsg_; }
  // SQLSTATE and server error number of that error when the database reported it; empty and 0
  // otherwise.
  const QString &ErrSqlState() const { return errSqlState_; }
  int ErrNative() const { return errNative_; }
  // Whether OpenLogged and ExecLogged show a failure in a box (they always log it): a caller
  // that expects some failures shows the others itself. True unless set.
  void SetShowErrors(bool show) { showErrors_ = show; }

  // Opens the SQL text; errors are thrown (no box, no log). Connects first if needed.
  void Open();
  // Executes the SQL text as a command; returns the rows affected. Errors are thrown.
  qint64 ExecSQL();

  // Open with time measurement; a database error is logged and shown, the query stays
  // closed. A log that cannot be written does not change that (it is reported on its own).
  void OpenLogged();
  // Execute with time measurement; returns the rows affected, or -1 after an error (logged
  // and shown as by OpenLogged).
  int ExecLogged();
  // Replaces the SQL text (closing the query), its parameter values and rerun policy, and
  // OpenLogged.
  void OpenSQL(const QString &text, const SqlParams &params = {},
               Rerun rerun = Rerun::OnFreshSession);
  // OpenSQL of SQLFormat (each line followed by CR LF) formatted with args. A format error
  // (EFormatError) is thrown before anything runs.
  void OpenFormatted(const FormatArgs &args);
  // OpenSQL of item index of StringsContysh formatted with args. Without a container, shows
  // the warning "No Strs container. Exiting command." and changes nothing.
  void OpenNamed(int index, const FormatArgs &args);
  // OpenSQL of item index of StringsContysh as it is, with params bound to its "?" markers.
  // Without a container, warns as OpenNamed does.
  void OpenNamedWithParams(int index, const SqlParams &params, Rerun rerun = Rerun::OnFreshSession);

  // The named field of the current row as integer (null reads 0) or as text (null reads
  // empty). Names match without regard to case.
  int FieldAsInteger(const QString &fieldName) const;
  QString FieldAsString(const QString &fieldName) const;

  // Copies the whole file into the blob field of the current row, leaving the row in edit
  // mode for the caller to post. A missing file shows the box "Soubor <name> nenalezen."
  // and changes nothing.
  void LoadBlobFromFile(const QString &fileName, const QString &fieldName);
  // BlobReadStream (a read-only stream over a blob field of the current row) is DataSet's.
  bool IsEditing() const;

  // Clears list, then adds wrap + field text + wrap for every row, first to last.
  void FieldValuesToList(const QString &fieldName, QStringList &list, const QString &wrap);
  // Clears list, then adds FillFromRecord(this, templ) for every row, first to last.
  void TemplateToList(const QString &templ, QStringList &list);

  // RecordSource: the text of the current row's field; nothing when the query is closed or
  // has no such field.
  std::optional<QString> fieldText(const QString &name) const override;

private:
  QString name_;
  TADOConnectionX *connection_ = nullptr;
  std::unique_ptr<TADOConnectionX> ownConnection_;
  QStringList sql_;
  SqlParams params_;
  Rerun rerun_ = Rerun::OnFreshSession;
  QStringList sqlFormat_;
  TStringsCont *stringsCont_ = nullptr;
  uint32_t execTime_ = 0;
  QString errMsg_;
  QString errSqlState_;
  int errNative_ = 0;
  bool showErrors_ = true;

  TADOConnectionX &activeConnection();
  // Item index of the container; null (after the warning) without a container.
  const QString *namedText(int index) const;
  QString logFileName() const;
  void logError(const QString &failureKey);
  // Runs a database call timed and logged: its error is logged and shown, never thrown.
  void runLogged(const std::function<void()> &run);
};

// The class of the data module's queries qVoice, qWorkx and qPocty; behaves as TADOQueryX.
class TADOQueryObedo : public TADOQueryX {
  Q_OBJECT
public:
  using TADOQueryX::TADOQueryX;
};

// Runs one SQL command, with params bound to its "?" markers, on a temporary query named
// "G_CommSQL" on DefaultConnection; returns what its ExecLogged returned (rows affected, -1
// after a logged and shown error).
int RunCommand(const QString &text, const SqlParams &params = {});
// RunCommand of Format(format, args); a format error is thrown before anything runs.
int RunCommandFmt(const QString &format, const FormatArgs &args);

// The log record of a failed open or execute (lines joined by CR LF, no final line break).
// rows: the row count text, "n/a" when the query is not open.
QString QueryLogRecord(const QString &name, const QDateTime &when, uint32_t execTime,
                       const QString &errMsg, const QString &sqlText, const QString &rows);
