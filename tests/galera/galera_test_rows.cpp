/*
 * Adds and removes a test's own order and buffet rows by key range, and runs one mark statement
 * with any ODBC error turned into data. insert() clears the range first, so it starts from the
 * rows this range defines even when an earlier run left some behind. Mark() reports the changed
 * row count or, on failure, -1 with the native error and SQL state that MarkResult classifies.
 */
#include "galera_test_rows.h"

#include "data/format.h"

void TestRows::insert(OdbcConnection &connection) const {
  remove(connection);
  for (int key = firstKey; key < firstKey + count; ++key) {
    connection.execute(QStringLiteral("insert into tobjednavky (objednavka_id, datum, "
                                      "stravnik_id, chod_id, vydejna_id, kusu, VydanoKusu, "
                                      "platne) values (?, curdate(), 1, 1, 1, 1, 0, 1)"),
                       {key});
    connection.execute(QStringLiteral("insert into poh (id, id_uctenka, id_zbozi, mnozstvi, vyd) "
                                      "values (?, 1, 1, -1, 0)"),
                       {key});
  }
}

void TestRows::remove(OdbcConnection &connection) const {
  // The upper key is inclusive: firstKey 1001 with count 20 covers 1001 to 1020.
  const int last = firstKey + count - 1;
  connection.execute(QStringLiteral("delete from tobjednavky where objednavka_id between ? and ?"),
                     {firstKey, last});
  connection.execute(QStringLiteral("delete from poh where id between ? and ?"), {firstKey, last});
}

MarkResult Mark(OdbcConnection &connection, const QString &markText, int key) {
  try {
    // A text with the placeholder gets the key formatted into it; otherwise the key is bound to
    // its marker. Either way the execute's return becomes the changed count.
    if (markText.contains(QLatin1String("%0:d")))
      return {connection.execute(Format(markText, {key})), 0, {}};
    return {connection.execute(markText, {key}), 0, {}};
  } catch (const EOdbcError &error) {
    // changed stays -1 here, so changedOne() is false and the caller tells a conflict apart by the
    // error fields.
    return {-1, error.nativeError(), error.sqlState()};
  }
}
