#pragma once

#include "data/db_error.h"
#include "data/field.h"
#include "data/odbc_connection.h"

#include <QIODevice>
#include <QObject>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

enum class DataSetState { Inactive, Browse, Edit, Insert };

// Options of DataSet::Locate.
enum LocateOption { loCaseInsensitive = 1, loPartialKey = 2 };

// A result held in memory with a current row, like a client-side cursor: row count, first/
// next/prior/last, fields by name without regard to case, locate, and - for a result of one
// table whose primary key is among its columns (or, lacking a key, whose row can be told
// by all its values) - edit, insert, delete and post of the current row, written to the
// table with bound parameters.
//
// Rows are addressed by their 0-based index; RecNo() is the current row (-1 when there is
// none). Navigating away from a row that is being edited posts it first, as data-aware
// grids expect. Reading anything of a closed dataset throws EDatabaseError("Cannot perform
// this operation on a closed dataset"); an unknown field name throws
// EDatabaseError("Field '<name>' not found").
//
// Signals let views follow the data (the grid's item model uses them).
class DataSet : public QObject {
  Q_OBJECT
public:
  explicit DataSet(QObject *parent = nullptr);
  ~DataSet() override;

  bool Active() const { return state_ != DataSetState::Inactive; }
  DataSetState State() const { return state_; }
  // Discards pending edits and the rows.
  void Close();

  // --- rows and the current row
  int RecordCount() const;
  int RecNo() const;
  // Makes row (0-based, clamped to the rows) current; posts pending edits first.
  void SetRecNo(int row);
  bool Eof() const; // past the last row (also true when there are no rows)
  bool Bof() const; // before the first row (also true when there are no rows)
  void First();
  void Next();
  void Prior();
  void Last();

  // --- columns
  int FieldCount() const;
  const FieldDef &Field(int column) const;
  // Column index of a field name (without regard to case); -1 when there is none.
  int FindField(const QString &name) const;
  // Column index of a field name; throws "Field '%s' not found".
  int FieldIndex(const QString &name) const;

  // --- values (null is an invalid QVariant; FieldType says what the others hold)
  // The current row's value (the edit buffer while editing).
  QVariant FieldValue(const QString &name) const;
  QVariant FieldValue(int column) const;
  // Any row's value, as a grid reads it (the edit buffer for the row being edited).
  QVariant Value(int row, int column) const;
  // Sets a value of the current row; puts the row into edit mode when browsing. The value
  // is converted to the column's type (EDatabaseError when it does not convert).
  void SetFieldValue(const QString &name, const QVariant &value);
  void SetFieldValue(int column, const QVariant &value);
  // True when the column of the current row was changed since Edit/Insert.
  bool FieldModified(int column) const;

  // Moves to the first row whose field equals value: text compared as text (with
  // loCaseInsensitive without regard to case, with loPartialKey the field need only begin
  // with it), numbers as numbers. Returns false, not moving, when no row matches.
  bool Locate(const QString &fieldName, const QVariant &value, int options);

  // --- editing
  // Puts the current row into edit mode (no-op when already editing or inserting); an empty
  // dataset appends a row instead. Throws when the dataset is not updatable.
  void Edit();
  // Adds an empty row after the last one / before the current one and makes it current in
  // insert mode.
  void Append();
  void Insert();
  // Writes the edited or inserted row to its table (UPDATE of the changed columns by key,
  // or INSERT; an auto-increment key left empty is filled in). Throws
  // EDatabaseError("Dataset not in edit or insert mode") when browsing, and the driver's
  // error when the database refuses it (the row then stays in edit mode).
  void Post();
  // Drops pending edits (an inserted row disappears).
  void Cancel();
  // Deletes the current row from its table and from the rows (cancels an insert).
  void Delete();
  // True when edit/insert/delete can work: the result comes from one table and its rows can
  // be told apart.
  bool CanModify() const;

  // --- order
  // Sorts the rows in memory by "field" or "field DESC" (several separated by commas);
  // an empty text keeps the order as fetched. The current row stays current.
  void SetSort(const QString &sort);
  const QString &Sort() const { return sort_; }

  // --- blobs
  // A read-only stream over a copy of the field's bytes in the current row (empty for
  // null). The caller owns it.
  std::unique_ptr<QIODevice> BlobReadStream(const QString &fieldName) const;
  // A write-only stream that replaces the field's whole content; the bytes reach the row
  // (in edit mode) when the stream is closed or destroyed. The caller owns it and must
  // close it before posting. The row is put into edit mode.
  std::unique_ptr<QIODevice> BlobWriteStream(const QString &fieldName);

signals:
  // The dataset opened or closed, or its rows were replaced or re-ordered.
  void rowsReset();
  // Row changed its values (posted, edited in the buffer, cancelled).
  void rowChanged(int row);
  void rowInserted(int row);
  void rowRemoved(int row);
  void currentRowChanged(int row);
  void stateChanged(DataSetState state);

protected:
  // Takes a fetched result as the rows, first row current. connection is where Post and
  // Delete write (not owned; may be null for a read-only dataset).
  void setResult(ResultSet result, OdbcConnection *connection);
  // Throws "Cannot perform this operation on a closed dataset" unless active.
  void checkActive() const;

private:
  class BlobWriter;
  DataSetState state_ = DataSetState::Inactive;
  std::vector<FieldDef> fields_;
  struct Row {
    std::vector<QVariant> values;
    qint64 fetched; // position as fetched (new rows go last), for SetSort("")
  };
  std::vector<Row> rows_;
  qint64 nextFetched_ = 0;
  int current_ = -1;
  bool eof_ = true;
  bool bof_ = true;
  std::vector<QVariant> buffer_; // the edited/inserted row
  std::vector<bool> modified_;   // per column, since Edit/Insert
  OdbcConnection *connection_ = nullptr;
  QString table_;               // the single base table, empty when not updatable
  std::vector<int> keyColumns_; // key columns within the result
  QString sort_;

  void setState(DataSetState state);
  void checkBrowseMode();
  void setCurrent(int row);
  void applySort();
  QString whereClause(const std::vector<QVariant> &row, SqlParams &params) const;
  void checkModifiable() const;
  void setFieldValueChecked(int column, const QVariant &value);
  void leaveEditing();
  void removeCurrentRow();
};
