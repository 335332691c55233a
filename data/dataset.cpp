/*
 * Keeps a fetched result in memory as rows, with a current index and bof/eof flags, and writes
 * changes of the current row back to its single base table through the connection. setResult loads
 * the rows and derives the table and key columns. Every navigation goes through checkBrowseMode,
 * which posts a pending edit first. Edit, Append and Insert fill buffer_ and reset modified_; Post
 * turns them into UPDATE or INSERT with bound parameters, reads the row back and stores it. Each
 * row keeps its fetch position, which sorting uses to keep the current row and to restore fetch
 * order.
 */
#include "data/dataset.h"

#include <QBuffer>
#include <QPointer>
#include <algorithm>

namespace {

const QString kClosed = QStringLiteral("Cannot perform this operation on a closed dataset");
const QString kNotEditing = QStringLiteral("Dataset not in edit or insert mode");

bool IsNull(const QVariant &value) { return !value.isValid() || value.isNull(); }

bool IsNumber(const QVariant &value) {
  return IsIntegerType(value.typeId()) || value.typeId() == QMetaType::Double ||
         value.typeId() == QMetaType::Float;
}

// Orders values for sorting: null first, numbers as numbers, dates as dates, text without
// regard to case.
int CompareValues(const QVariant &a, const QVariant &b) {
  // Examples: null against 3 gives -1; 2 against 10.5 compares as doubles; "abc" against "ABD"
  // gives -1 by caseless text.
  const bool nullA = IsNull(a), nullB = IsNull(b);
  if (nullA || nullB)
    return nullA == nullB ? 0 : (nullA ? -1 : 1);
  if (IsNumber(a) && IsNumber(b)) {
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  // Dates and times compare natively only when both sides have the same type; mixed pairs, such as
  // a date against a text, fall through to the text comparison.
  if (a.typeId() == b.typeId() &&
      (a.typeId() == QMetaType::QDate || a.typeId() == QMetaType::QTime ||
       a.typeId() == QMetaType::QDateTime)) {
    const QPartialOrdering order = QVariant::compare(a, b);
    return order == QPartialOrdering::Less ? -1 : (order == QPartialOrdering::Greater ? 1 : 0);
  }
  if (a.typeId() == QMetaType::QByteArray && b.typeId() == QMetaType::QByteArray)
    return a.toByteArray().compare(b.toByteArray());
  return ValueText(a).compare(ValueText(b), Qt::CaseInsensitive);
}

} // namespace

// Collects the bytes written and stores them into the field when closed.
class DataSet::BlobWriter : public QIODevice {
public:
  // Opens itself for writing at once. dataSet_ is a QPointer, so closing after the dataset is gone
  // drops the bytes instead of touching it.
  BlobWriter(DataSet *dataSet, int column) : dataSet_(dataSet), column_(column) {
    open(QIODevice::WriteOnly);
  }
  ~BlobWriter() override { BlobWriter::close(); }

  // The isOpen guard stops the destructor's call after an explicit close from storing the bytes
  // twice. The bytes go in through setFieldValueChecked, which needs edit or insert mode when the
  // stream is closed.
  void close() override {
    if (!isOpen())
      return;
    QIODevice::close();
    if (dataSet_)
      dataSet_->setFieldValueChecked(column_, bytes_);
  }

protected:
  qint64 readData(char *, qint64) override { return -1; }
  qint64 writeData(const char *data, qint64 size) override {
    bytes_.append(data, size);
    return size;
  }

private:
  QPointer<DataSet> dataSet_;
  int column_;
  QByteArray bytes_;
};

DataSet::DataSet(QObject *parent) : QObject(parent) {}

DataSet::~DataSet() = default;

void DataSet::checkActive() const {
  if (!Active())
    throw EDatabaseError(kClosed);
}

void DataSet::setState(DataSetState state) {
  if (state_ == state)
    return;
  state_ = state;
  emit stateChanged(state);
}

// Replaces all rows and numbers them 0, 1, 2... in fetch order. The state is assigned directly,
// not through setState, so stateChanged is emitted even when the dataset was already browsing.
void DataSet::setResult(ResultSet result, OdbcConnection *connection) {
  fields_ = std::move(result.fields);
  rows_.clear();
  rows_.reserve(result.rows.size());
  nextFetched_ = 0;
  for (auto &values : result.rows)
    rows_.push_back({std::move(values), nextFetched_++});
  connection_ = connection;
  buffer_.clear();
  modified_.clear();

  // Updatable when every column comes from the same table.
  table_ = SingleBaseTable(fields_);
  keyColumns_.clear();
  for (int c = 0; c < int(fields_.size()); ++c)
    if (fields_[c].key)
      keyColumns_.push_back(c);

  current_ = rows_.empty() ? -1 : 0;
  bof_ = true;
  eof_ = rows_.empty();
  state_ = DataSetState::Browse;
  // A sort set earlier is applied to the new rows; FieldIndex throws there if a sorted field is
  // missing from the new result.
  if (!sort_.isEmpty())
    applySort();
  emit stateChanged(state_);
  emit rowsReset();
  emit currentRowChanged(current_);
}

void DataSet::Close() {
  if (!Active())
    return;
  fields_.clear();
  rows_.clear();
  buffer_.clear();
  modified_.clear();
  table_.clear();
  keyColumns_.clear();
  current_ = -1;
  bof_ = eof_ = true;
  setState(DataSetState::Inactive);
  emit rowsReset();
  emit currentRowChanged(-1);
}

int DataSet::RecordCount() const {
  checkActive();
  return int(rows_.size());
}

int DataSet::RecNo() const { return Active() ? current_ : -1; }

void DataSet::setCurrent(int row) {
  if (row == current_)
    return;
  current_ = row;
  emit currentRowChanged(row);
}

void DataSet::checkBrowseMode() {
  checkActive();
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
    Post();
}

void DataSet::SetRecNo(int row) {
  // Example: with 5 rows, SetRecNo(9) goes to row 4 and SetRecNo(-3) to row 0; both clear bof and
  // eof.
  checkBrowseMode();
  if (rows_.empty())
    return;
  setCurrent(std::clamp(row, 0, int(rows_.size()) - 1));
  bof_ = eof_ = false;
}

bool DataSet::Eof() const { return !Active() || eof_; }

bool DataSet::Bof() const { return !Active() || bof_; }

void DataSet::First() {
  checkBrowseMode();
  setCurrent(rows_.empty() ? -1 : 0);
  bof_ = true;
  eof_ = rows_.empty();
}

void DataSet::Next() {
  checkBrowseMode();
  if (current_ + 1 < int(rows_.size())) {
    setCurrent(current_ + 1);
    bof_ = eof_ = false;
  } else {
    // On the last row the index stays and only eof is set, so "while (!Eof()) Next()" ends after
    // visiting the last row.
    eof_ = true;
  }
}

void DataSet::Prior() {
  checkBrowseMode();
  if (current_ > 0) {
    setCurrent(current_ - 1);
    bof_ = eof_ = false;
  } else {
    // On the first row the index stays and only bof is set, the mirror of Next.
    bof_ = true;
  }
}

void DataSet::Last() {
  checkBrowseMode();
  // With no rows this sets -1 and leaves both bof and eof true.
  setCurrent(int(rows_.size()) - 1);
  eof_ = true;
  bof_ = rows_.empty();
}

int DataSet::FieldCount() const {
  checkActive();
  return int(fields_.size());
}

const FieldDef &DataSet::Field(int column) const {
  checkActive();
  if (column < 0 || column >= int(fields_.size()))
    throw EDatabaseError(QStringLiteral("Field index out of range"));
  return fields_[column];
}

int DataSet::FindField(const QString &name) const {
  for (int c = 0; c < int(fields_.size()); ++c)
    if (fields_[c].name.compare(name, Qt::CaseInsensitive) == 0)
      return c;
  return -1;
}

int DataSet::FieldIndex(const QString &name) const {
  checkActive();
  const int column = FindField(name);
  if (column < 0)
    throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
  return column;
}

QVariant DataSet::FieldValue(const QString &name) const { return FieldValue(FieldIndex(name)); }

QVariant DataSet::FieldValue(int column) const {
  checkActive();
  if (column < 0 || column >= int(fields_.size()))
    throw EDatabaseError(QStringLiteral("Field index out of range"));
  // While editing or inserting, the buffer is returned, so reads see values not yet posted.
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
    return buffer_[column];
  if (current_ < 0)
    return {};
  return rows_[current_].values[column];
}

QVariant DataSet::Value(int row, int column) const {
  checkActive();
  if (row < 0 || row >= int(rows_.size()) || column < 0 || column >= int(fields_.size()))
    return {};
  if (row == current_ && (state_ == DataSetState::Edit || state_ == DataSetState::Insert))
    return buffer_[column];
  return rows_[row].values[column];
}

void DataSet::SetFieldValue(const QString &name, const QVariant &value) {
  SetFieldValue(FieldIndex(name), value);
}

void DataSet::SetFieldValue(int column, const QVariant &value) {
  checkActive();
  if (column < 0 || column >= int(fields_.size()))
    throw EDatabaseError(QStringLiteral("Field index out of range"));
  // A browsing dataset enters edit mode by itself; a closed one has already thrown in checkActive.
  if (state_ == DataSetState::Browse)
    Edit();
  setFieldValueChecked(column, value);
}

void DataSet::setFieldValueChecked(int column, const QVariant &value) {
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
    throw EDatabaseError(kNotEditing);
  // ValueAs throws when the value does not convert; the buffer and modified_ then stay as they
  // were.
  buffer_[column] = ValueAs(value, fields_[column].type);
  modified_[column] = true;
  emit rowChanged(current_);
}

bool DataSet::FieldModified(int column) const {
  return column >= 0 && column < int(modified_.size()) && modified_[column];
}

bool DataSet::Locate(const QString &fieldName, const QVariant &value, int options) {
  // The field is looked up before a pending edit is posted, so an unknown name throws without
  // writing anything.
  const int column = FieldIndex(fieldName);
  checkBrowseMode();
  const bool caseless = options & loCaseInsensitive;
  const bool partial = options & loPartialKey;
  const QString wanted = ValueText(value);
  for (int row = 0; row < int(rows_.size()); ++row) {
    const QVariant &have = rows_[row].values[column];
    bool match;
    // Null matches only null. Numbers compare numerically unless loPartialKey is set, so 2 finds
    // 2.0. With loPartialKey, 1 finds 12 because "12" begins with "1".
    if (IsNull(value) || IsNull(have))
      match = IsNull(value) && IsNull(have);
    else if (IsNumber(value) && IsNumber(have) && !partial)
      match = have.toDouble() == value.toDouble();
    else {
      const QString text = ValueText(have);
      const Qt::CaseSensitivity cs = caseless ? Qt::CaseInsensitive : Qt::CaseSensitive;
      match = partial ? text.startsWith(wanted, cs) : text.compare(wanted, cs) == 0;
    }
    if (match) {
      setCurrent(row);
      bof_ = eof_ = false;
      return true;
    }
  }
  return false;
}

// Needs an active dataset with a connection and one base table. Without a key, at least one column
// that is neither bytes nor float must exist, because only those columns make up whereClause's row
// match.
bool DataSet::CanModify() const {
  if (!Active() || !connection_ || table_.isEmpty())
    return false;
  if (!keyColumns_.empty())
    return true;
  return std::any_of(fields_.begin(), fields_.end(), [](const FieldDef &f) {
    return f.type != FieldType::Bytes && f.type != FieldType::Float;
  });
}

void DataSet::checkModifiable() const {
  checkActive();
  if (!CanModify())
    throw EDatabaseError(
        QStringLiteral("Cannot modify a read-only dataset (its rows do not come from one table)"));
}

void DataSet::Edit() {
  checkActive();
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
    return;
  checkModifiable();
  // With no rows there is nothing to copy into the buffer, so a row is appended instead.
  if (rows_.empty()) {
    Append();
    return;
  }
  buffer_ = rows_[current_].values;
  modified_.assign(fields_.size(), false);
  setState(DataSetState::Edit);
}

void DataSet::Append() {
  checkBrowseMode();
  checkModifiable();
  // The blank row enters rows_ and is announced before insert mode starts. Its fetch number
  // follows all others, so an empty sort keeps it last.
  rows_.push_back({std::vector<QVariant>(fields_.size()), nextFetched_++});
  const int row = int(rows_.size()) - 1;
  emit rowInserted(row);
  buffer_.assign(fields_.size(), QVariant());
  modified_.assign(fields_.size(), false);
  setCurrent(row);
  bof_ = eof_ = false;
  setState(DataSetState::Insert);
}

void DataSet::Insert() {
  checkBrowseMode();
  checkModifiable();
  // On an empty dataset current_ is -1, so the new row goes to index 0.
  const int row = std::max(current_, 0);
  rows_.insert(rows_.begin() + row, {std::vector<QVariant>(fields_.size()), nextFetched_++});
  emit rowInserted(row);
  buffer_.assign(fields_.size(), QVariant());
  modified_.assign(fields_.size(), false);
  current_ = -1; // so that the signal fires for the same index
  setCurrent(row);
  bof_ = eof_ = false;
  setState(DataSetState::Insert);
}

// Appends one parameter to params for each "?" it writes, in the same order. With keys the text
// reads like `a` = ? AND `b` = ?. Without a key every non-bytes, non-float column is matched with
// the null-safe <=>, so null values still match.
QString DataSet::whereClause(const std::vector<QVariant> &row, SqlParams &params) const {
  QStringList terms;
  if (!keyColumns_.empty()) {
    for (int c : keyColumns_) {
      terms << QuoteIdentifier(fields_[c].baseColumn) + QStringLiteral(" = ?");
      params.push_back(row[c]);
    }
    return terms.join(QStringLiteral(" AND "));
  }
  // No key: the row is told by all its comparable values (null-safe).
  for (int c = 0; c < int(fields_.size()); ++c) {
    if (fields_[c].type == FieldType::Bytes || fields_[c].type == FieldType::Float)
      continue;
    terms << QuoteIdentifier(fields_[c].baseColumn) + QStringLiteral(" <=> ?");
    params.push_back(row[c]);
  }
  return terms.join(QStringLiteral(" AND "));
}

void DataSet::Post() {
  checkActive();
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
    throw EDatabaseError(kNotEditing);
  const QString table = QuoteIdentifier(table_);
  if (state_ == DataSetState::Edit) {
    QStringList sets;
    SqlParams params;
    // Only columns marked modified go into SET; when none were, no statement runs and the row is
    // left as it was.
    for (int c = 0; c < int(fields_.size()); ++c)
      if (modified_[c]) {
        sets << QuoteIdentifier(fields_[c].baseColumn) + QStringLiteral(" = ?");
        params.push_back(buffer_[c]);
      }
    if (!sets.isEmpty()) {
      SqlParams whereParams;
      // The WHERE is built from the row as last read, not from the buffer, so a changed key still
      // finds the stored row.
      const QString where = whereClause(rows_[current_].values, whereParams);
      // SET parameters come first and WHERE parameters after, matching the order of the marks in
      // the statement text.
      params.insert(params.end(), whereParams.begin(), whereParams.end());
      const qint64 affected =
          connection_->execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3 LIMIT 1")
                                   .arg(table, sets.join(QStringLiteral(", ")), where),
                               params);
      // MariaDB counts changed rows only: a row written with its own values gives 0 too.
      if (affected == 0 &&
          connection_
              ->query(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(table, where),
                      whereParams)
              .rows.empty())
        throw EDatabaseError(QStringLiteral(
            "Row cannot be located for updating. Some values may have been changed since it "
            "was last read."));
    }
  } else {
    QStringList columns, marks;
    SqlParams params;
    for (int c = 0; c < int(fields_.size()); ++c)
      if (modified_[c] || !IsNull(buffer_[c])) {
        columns << QuoteIdentifier(fields_[c].baseColumn);
        marks << QStringLiteral("?");
        params.push_back(buffer_[c]);
      }
    connection_->execute(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
        params);
    for (int c : keyColumns_)
      if (fields_[c].autoIncrement && IsNull(buffer_[c])) {
        // Session state: on a fresh session it would read another insert's id, or 0.
        const ResultSet id =
            connection_->query(QStringLiteral("SELECT LAST_INSERT_ID()"), {}, Rerun::Never);
        // When the query returns no row, the key stays null and the read-back below cannot match
        // it by key.
        if (!id.rows.empty())
          buffer_[c] = ValueAs(id.rows[0][0], fields_[c].type);
      }
  }
  // Read the row back, so that defaults and values converted by the server show.
  if (!keyColumns_.empty()) {
    QStringList columns;
    for (const FieldDef &field : fields_)
      columns << QuoteIdentifier(field.baseColumn);
    SqlParams params;
    // The WHERE now uses buffer_, which holds the new key values, including an auto-increment id
    // filled in above.
    const QString where = whereClause(buffer_, params);
    const ResultSet fresh =
        connection_->query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 LIMIT 1")
                               .arg(columns.join(QStringLiteral(", ")), table, where),
                           params);
    // A result of another width is ignored and the buffer is kept as it is.
    if (!fresh.rows.empty() && fresh.rows[0].size() == fields_.size())
      buffer_ = fresh.rows[0];
  }
  // Reached only after every statement succeeded; a throw above leaves the buffer and the edit
  // mode untouched.
  rows_[current_].values = std::move(buffer_);
  leaveEditing();
  emit rowChanged(current_);
}

void DataSet::leaveEditing() {
  buffer_.clear();
  modified_.clear();
  setState(DataSetState::Browse);
}

void DataSet::removeCurrentRow() {
  const int row = current_;
  rows_.erase(rows_.begin() + row);
  emit rowRemoved(row);
  current_ = -2; // the row at the same index is another row: tell the views
  // Deleting row 4 of 5 makes row 3 current; deleting row 1 of 5 keeps index 1, which now holds
  // the next row.
  setCurrent(rows_.empty() ? -1 : std::min(row, int(rows_.size()) - 1));
  eof_ = bof_ = rows_.empty();
}

void DataSet::Cancel() {
  checkActive();
  if (state_ == DataSetState::Insert) {
    leaveEditing();
    // An inserted row exists only in memory, so cancelling removes it.
    removeCurrentRow();
  } else if (state_ == DataSetState::Edit) {
    leaveEditing();
    emit rowChanged(current_);
  }
}

void DataSet::Delete() {
  checkActive();
  // An unposted insert is only discarded. An edit is dropped before deleting, so the WHERE matches
  // the values as read.
  if (state_ == DataSetState::Insert) {
    Cancel();
    return;
  }
  if (state_ == DataSetState::Edit)
    Cancel();
  if (rows_.empty())
    throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
  checkModifiable();
  SqlParams params;
  const QString where = whereClause(rows_[current_].values, params);
  connection_->execute(
      QStringLiteral("DELETE FROM %1 WHERE %2 LIMIT 1").arg(QuoteIdentifier(table_), where),
      params);
  // The row leaves memory only after the DELETE succeeded; a thrown error keeps it.
  removeCurrentRow();
}

void DataSet::SetSort(const QString &sort) {
  // Posts a pending edit before reordering. On a closed dataset only the text is kept, and
  // setResult applies it later.
  if (Active())
    checkBrowseMode();
  sort_ = sort.trimmed();
  if (!Active())
    return;
  applySort();
  emit rowsReset();
  emit currentRowChanged(current_);
}

void DataSet::applySort() {
  std::vector<std::pair<int, bool>> keys; // column, descending
  // Example: "name, price DESC" gives the keys (name, ascending) and (price, descending). A
  // trailing word is dropped whatever it is, and only DESC makes the key descending, so "price
  // ASC" sorts price ascending.
  for (const QString &part : sort_.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    QStringList words = part.simplified().split(QLatin1Char(' '));
    bool descending = false;
    if (words.size() > 1 && words.last().compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0)
      descending = true;
    if (words.size() > 1)
      words.removeLast();
    keys.emplace_back(FieldIndex(words.join(QLatin1Char(' '))), descending);
  }
  // The current row is remembered by its fetch number, which is unique per row, and found again
  // after sorting.
  const qint64 currentId = current_ >= 0 ? rows_[current_].fetched : -1;
  std::stable_sort(rows_.begin(), rows_.end(), [&keys](const Row &a, const Row &b) {
    for (const auto &[column, descending] : keys) {
      const int order = CompareValues(a.values[column], b.values[column]);
      if (order != 0)
        return descending ? order > 0 : order < 0;
    }
    // stable_sort keeps rows that are equal on every key in their present order. With no keys,
    // rows go back to fetch order.
    return keys.empty() && a.fetched < b.fetched;
  });
  for (int row = 0; row < int(rows_.size()); ++row)
    if (rows_[row].fetched == currentId)
      current_ = row;
}

std::unique_ptr<QIODevice> DataSet::BlobReadStream(const QString &fieldName) const {
  const QVariant value = FieldValue(fieldName);
  auto buffer = std::make_unique<QBuffer>();
  // Non-byte values are given as their text in UTF-8; null gives an empty buffer.
  buffer->setData(value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                          : ValueText(value).toUtf8());
  buffer->open(QIODevice::ReadOnly);
  return buffer;
}

std::unique_ptr<QIODevice> DataSet::BlobWriteStream(const QString &fieldName) {
  const int column = FieldIndex(fieldName);
  // As with SetFieldValue, a browsing dataset enters edit mode; Edit throws when the dataset
  // cannot be modified.
  if (state_ == DataSetState::Browse)
    Edit();
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
    throw EDatabaseError(kNotEditing);
  return std::make_unique<BlobWriter>(this, column);
}
