#include "data/ado_connection_x.h"

#include <QStringList>

TADOConnectionX::TADOConnectionX(const QString &connectionString) {
  SetConnectionString(connectionString);
}

void TADOConnectionX::SetConnectionString(const QString &connectionString) {
  connectionString_ = connectionString;
  setOdbcConnectionString(ToOdbcConnectionString(connectionString));
}

QString TADOConnectionX::ToOdbcConnectionString(const QString &connectionString) {
  QStringList out;
  const QStringList entries = connectionString.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  for (const QString &entry : entries) {
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    const QString key = (eq < 0 ? entry : entry.left(eq)).trimmed();
    const QString value = eq < 0 ? QString() : entry.mid(eq + 1);
    if (key.compare(QLatin1String("Provider"), Qt::CaseInsensitive) == 0 ||
        key.compare(QLatin1String("Persist Security Info"), Qt::CaseInsensitive) == 0) {
      continue;
    }
    if (key.compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0)
      out << QStringLiteral("DSN=") + value.trimmed();
    else if (key.compare(QLatin1String("User ID"), Qt::CaseInsensitive) == 0)
      out << QStringLiteral("UID=") + value;
    else if (key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0)
      out << QStringLiteral("PWD=") + value;
    else
      out << entry.trimmed();
  }
  return out.join(QLatin1Char(';'));
}
