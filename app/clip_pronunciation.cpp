/*
 * Reads the spoken form of a voice-table word from a column of its own, adding that column to tsnd
 * on first use.
 */
#include "app/clip_pronunciation.h"

#include "data/ado_connection_x.h"

void ClipPronunciationColumn::AddColumnOnce() {
  if (hasColumn_)
    return;
  // The column is added here when absent, so Read always has it and gives empty for every row
  // until the operator fills it in.
  const ResultSet result = connection_.query(QStringLiteral("SELECT * FROM tsnd WHERE 1 = 0"));
  for (const FieldDef &field : result.fields)
    if (field.name.compare(Column, Qt::CaseInsensitive) == 0)
      hasColumn_ = true;
  if (!hasColumn_)
    connection_.execute(QStringLiteral("ALTER TABLE tsnd ADD COLUMN ") + Column +
                        QStringLiteral(" VARCHAR(200) NULL"));
  hasColumn_ = true;
}

QString ClipPronunciationColumn::Read(const QString &ident) {
  AddColumnOnce();
  const ResultSet result =
      connection_.query(QStringLiteral("SELECT ") + Column +
                            QStringLiteral(" FROM tsnd WHERE lower(Ident) = lower(?) "
                                           "ORDER BY ident LIMIT 1"),
                        {ident});
  if (result.rows.empty() || result.rows[0].empty() || result.rows[0][0].isNull())
    return QString();
  // The value is trimmed, so one of only spaces reads as empty too.
  return result.rows[0][0].toString().trimmed();
}
