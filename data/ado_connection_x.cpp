/*
 * Turns the program's connection string into one ODBC connection string per named data source and
 * hands them to the ODBC connection below, or hands it a refusal instead. ToOdbcSources does the
 * parsing and calls DataSourceRefusal to reject names that would carry driver options.
 * SetConnectionString stores the text and keeps the names, so DataSourceInUse can report the name
 * at the connection's current source index.
 */
#include "data/ado_connection_x.h"

#include <QStringList>
#include <optional>

namespace {

bool IsKey(const QString &key, const char *name) {
  return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The keys of the program's own form of a connection string.
bool IsProgramFormKey(const QString &key) {
  for (const char *name :
       {"Provider", "Persist Security Info", "Data Source", "User ID", "Password"})
    if (IsKey(key, name))
      return true;
  return false;
}

// Gives the trimmed names, dropping empty ones, so "a, ,b," yields a and b.
QStringList DataSourceNames(const QString &dataSource) {
  QStringList names;
  for (const QString &name : dataSource.split(QLatin1Char(',')))
    if (!name.trimmed().isEmpty())
      names << name.trimmed();
  return names;
}

} // namespace

TADOConnectionX::TADOConnectionX(const QString &connectionString) {
  SetConnectionString(connectionString);
}

void TADOConnectionX::SetConnectionString(const QString &connectionString) {
  connectionString_ = connectionString;
  const OdbcSources sources = ToOdbcSources(connectionString);
  names_ = sources.names;
  if (sources.refusal.isEmpty())
    setOdbcConnectionStrings(sources.connectionStrings);
  else
    refuse(sources.refusal);
}

QString TADOConnectionX::DataSourceInUse() const {
  // names_ is empty when no data source is named or the string was refused, while a connection
  // string may still be tried, so the index is checked.
  return sourceIndex() < names_.size() ? names_[sourceIndex()] : QString();
}

QString TADOConnectionX::DataSourceRefusal(const QString &dataSource) {
  for (const QString &name : DataSourceNames(dataSource)) {
    // The first offending name found is the one the message reports.
    for (const QChar c : {u';', u'=', u'{', u'}'})
      if (name.contains(c))
        return QStringLiteral("The data source \"%1\" is refused: an ODBC data source name may "
                              "not contain \";\", \"=\", \"{\" or \"}\".")
            .arg(name);
  }
  return {};
}

TADOConnectionX::OdbcSources TADOConnectionX::ToOdbcSources(const QString &connectionString) {
  QStringList rest;
  std::optional<QString> dataSource;
  bool inDataSource = false;
  // Empty entries, as from a trailing or doubled ";", are skipped.
  const QStringList entries = connectionString.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  for (const QString &entry : entries) {
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    const QString key = (eq < 0 ? entry : entry.left(eq)).trimmed();
    const QString value = eq < 0 ? QString() : entry.mid(eq + 1);
    // Once a Data Source entry is seen, later entries whose keys are not of the program's form are
    // glued back onto its value, so "Data Source=x;PORT=1" gives the value "x;PORT=1", which the
    // refusal check then rejects.
    if (inDataSource && !IsProgramFormKey(key)) {
      *dataSource += QLatin1Char(';') + entry;
      continue;
    }
    // Each entry of the program's form ends the data source value; a second Data Source replaces
    // the first.
    inDataSource = IsKey(key, "Data Source");
    if (inDataSource)
      dataSource = value;
    else if (IsKey(key, "User ID"))
      rest << QStringLiteral("UID=") + value;
    else if (IsKey(key, "Password"))
      rest << QStringLiteral("PWD=") + value;
    else if (!IsKey(key, "Provider") && !IsKey(key, "Persist Security Info"))
      rest << entry.trimmed();
  }
  // Without a Data Source entry the other entries form one plain string: "DSN=x;User ID=u" becomes
  // "DSN=x;UID=u", and names stays empty.
  if (!dataSource)
    return {QStringList{rest.join(QLatin1Char(';'))}, {}, {}};
  // A refused value yields empty lists, so SetConnectionString passes only the reason on.
  if (QString refusal = DataSourceRefusal(*dataSource); !refusal.isEmpty())
    return {{}, {}, refusal};
  OdbcSources sources;
  sources.names = DataSourceNames(*dataSource);
  // No name: an empty DSN, which connects nowhere and says so.
  const QStringList dsns = sources.names.isEmpty() ? QStringList{QString()} : sources.names;
  for (const QString &name : dsns) {
    // Braces quote the name by the ODBC rules, so that blanks and a leading or trailing
    // character of its own stay part of it.
    const QString dsn =
        name.isEmpty() ? QStringLiteral("DSN=") : QStringLiteral("DSN={%1}").arg(name);
    // Every data source gets the same trailing entries: "Data Source=a,b;User ID=u" gives
    // "DSN={a};UID=u" and "DSN={b};UID=u".
    sources.connectionStrings << (QStringList{dsn} + rest).join(QLatin1Char(';'));
  }
  return sources;
}
