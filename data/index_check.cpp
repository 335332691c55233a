/*
 * Lists the indexes the program's lookups depend on, reads the indexes the current database has,
 * and reports each need that no index serves along with the SQL that would add it.
 * CheckDatabaseIndexes drives the path: IndexesTheQueriesUse gives the needs, ReadTableIndexes the
 * existing column lists keyed by lower-case table name, MissingIndexes compares them, and
 * CreateIndexSql writes each suggestion. The database is only queried, never changed.
 */
#include "data/index_check.h"

const std::vector<IndexNeed> &IndexesTheQueriesUse() {
  // Built on the first call and kept; one table may appear several times, one entry per column
  // list a query looks rows up by.
  static const std::vector<IndexNeed> needs = {
      {"tcipy", {"cipkod"}, "ux_tcipy_cipkod", "the chip lookup of the announcement"},
      {"tstravnici", {"cip_id"}, "ix_tstravnici_cip", "the chip lookup of the announcement"},
      {"tobjednavky",
       {"datum", "stravnik_id"},
       "ix_tobjednavky_datum_stravnik",
       "the diner's orders of the announcement"},
      {"tuctenky",
       {"datum", "stravnik_id"},
       "ix_tuctenky_datum_stravnik",
       "the diner's buffet receipts of the announcement"},
      {"poh", {"id_uctenka"}, "ix_poh_uctenka", "the buffet items of a receipt"},
      {"tobjednavky",
       {"datum", "chod_id"},
       "ix_tobjednavky_datum_chod",
       "the counts of the terminal's courses"},
      {"rtr_messes",
       {"terminal_id", "meal_id"},
       "ux_rtr_messes_terminal_meal",
       "the counts of the terminal's courses"},
      {"tstravnici", {"stravnik_id"}, "PRIMARY", "the counts and the announcement"},
      {"tstravnicistat", {"stravnik_id"}, "PRIMARY", "the counts' filter"},
      {"tchody", {"chod_id"}, "PRIMARY", "the counts and the announcement"},
      {"tsnd", {"snd_id"}, "PRIMARY", "the voice clips"},
      {"sklad", {"id"}, "PRIMARY", "the buffet items"},
      {"tobjednavky", {"objednavka_id"}, "PRIMARY", "marking an order as handed out"},
      {"poh", {"id"}, "PRIMARY", "marking a buffet item as handed out"},
  };
  return needs;
}

namespace {

bool Serves(const QStringList &index, const QStringList &columns) {
  // An index shorter than the need cannot serve it; a longer one serves through its leading
  // columns, e.g. (datum, stravnik_id, x) serves (datum, stravnik_id) but (stravnik_id, datum)
  // does not.
  if (index.size() < columns.size())
    return false;
  for (qsizetype i = 0; i < columns.size(); ++i)
    if (index[i].compare(columns[i], Qt::CaseInsensitive) != 0)
      return false;
  return true;
}

bool Served(const IndexNeed &need, const TableIndexes &indexes) {
  // TableIndexes keys are lower case, so the need's table is lowered to find its entry.
  const auto table = indexes.find(need.table.toLower());
  if (table == indexes.end())
    return false;
  for (const QStringList &index : table->second)
    if (Serves(index, need.columns))
      return true;
  return false;
}

} // namespace

std::vector<IndexNeed> MissingIndexes(const std::vector<IndexNeed> &needs,
                                      const TableIndexes &indexes) {
  std::vector<IndexNeed> missing;
  for (const IndexNeed &need : needs)
    if (!Served(need, indexes))
      missing.push_back(need);
  return missing;
}

QString CreateIndexSql(const IndexNeed &need) {
  // A need named PRIMARY stands for a primary key, which is added with ALTER TABLE instead of
  // being created as a named index.
  if (need.name == QLatin1String("PRIMARY"))
    return QStringLiteral("ALTER TABLE %1 ADD PRIMARY KEY (%2)")
        .arg(need.table, need.columns.join(QStringLiteral(", ")));
  return QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
      .arg(need.name, need.table, need.columns.join(QStringLiteral(", ")));
}

TableIndexes ReadTableIndexes(OdbcConnection &connection) {
  const ResultSet result = connection.query(QStringLiteral(
      "select table_name, index_name, column_name from information_schema.statistics "
      "where table_schema = database() "
      "order by table_name, index_name, seq_in_index"));
  TableIndexes indexes;
  QString lastTable, lastIndex;
  for (const auto &row : result.rows) {
    // Table names are lowered to match Served's lookup; index names are compared as they come,
    // only to tell one index from the next.
    const QString table = row[0].toString().toLower();
    const QString index = row[1].toString();
    std::vector<QStringList> &tableIndexes = indexes[table];
    // Rows arrive ordered by table, index and column position, so a new column list starts
    // whenever the table or index name changes, and also whenever the table's list is still empty.
    if (table != lastTable || index != lastIndex || tableIndexes.empty())
      tableIndexes.emplace_back();
    tableIndexes.back() << row[2].toString();
    lastTable = table;
    lastIndex = index;
  }
  return indexes;
}

IndexReport CheckDatabaseIndexes(OdbcConnection &connection) {
  IndexReport report;
  report.missing = MissingIndexes(IndexesTheQueriesUse(), ReadTableIndexes(connection));
  if (report.missing.empty()) {
    report.text = QStringLiteral("Every index the queries use is present.\n");
    return report;
  }
  // Each missing need gives two lines: what is missing and which query uses it, then the indented
  // statement that adds it.
  for (const IndexNeed &need : report.missing)
    report.text += QStringLiteral("Missing: %1 (%2), used by %3\n  %4;\n")
                       .arg(need.table, need.columns.join(QStringLiteral(", ")), need.usedBy,
                            CreateIndexSql(need));
  return report;
}
