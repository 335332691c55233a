#pragma once

// The controls on Linux, by the names the program uses, all Qt Widgets:
//   TDBGridX            the data grid over a DataSetModel (this file)
//   TEditX, TComboBoxX, TCheckBoxX, TCheckGroupBoxX, TSpinEditX, TCheckListBoxX,
//   TDateTimePickerX    captioned input controls that settings items bind to
//   TLevelMeter         the recording's input level
//   Confirmations       the grid's questions (QtConfirmations shows them as boxes)

#include "controls/color_names.h"
#include "controls/grid_rules.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <functional>
#include <optional>

class FocusColor;
class GridTitles;
class QLabel;
class TDBGridPopup;

// The additions a grid switches on.
enum TZetOption {
  zetoColorOnEnter = 0x01, // ColorEnter while focused
  zetoColorRow = 0x02,     // ColorRow on the current row
  zetoFindRec = 0x04,      // typing searches the current column
  zetoHintCell = 0x08,     // full text of a cut cell under the mouse
  zetoPopupMenu = 0x10,    // the title pop-up menu
  zetoColorSel = 0x20,     // ColorSel on selected cells
  zetoTitleSort = 0x40,    // sorting by a title click
};
Q_DECLARE_FLAGS(TZetOptions, TZetOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TZetOptions)

// How one data cell is drawn (invalid colours: the grid's own).
struct CellLook {
  QColor background;
  QColor text;
  bool bold = false;
  bool checkBox = false;
  bool ticked = false;
};

// The in-house data grid over an item model whose columns are fields (see FieldNameRole):
// a model that keeps a current record of its own offers currentRow(), setCurrentRow(int) and
// the signal currentRowChanged(int), and reports opening and closing with activeChanged(bool);
// the grid's current row and that record then follow each other.
//
// automatic column width on a title double-click, the mouse wheel moving the current record,
// and when switched on sorting by title click, colour rules, text fields as check boxes,
// incremental search, cell hints, the title pop-up menu with the column layout, row colours
// and a tiled background picture. Edits go to the model through setData; a delete (Ctrl+Del)
// asks for confirmation first.
class TDBGridX : public QTableView {
  Q_OBJECT
  Q_PROPERTY(QString SortFld READ SortFld WRITE setSortFld)
  Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)

public:
  explicit TDBGridX(QWidget *parent = nullptr);
  ~TDBGridX() override;

  // The data; the grid shows it through its own titles (model() is that view of it).
  void setModel(QAbstractItemModel *model) override;
  QAbstractItemModel *dataModel() const;

  // --- columns (logical column = column of the data)
  QString fieldName(int column) const;
  int columnOfField(const QString &field) const; // without regard to case; -1 when none
  QString title(int column) const;
  void setTitle(int column, const QString &title);
  QString cellText(const QModelIndex &index) const;
  // The columns shown, by field name and in this order; the data's other fields are hidden.
  // Kept when the data is reopened. Empty: every field.
  void setColumns(const QStringList &fields);
  QStringList columns() const { return columns_; }
  std::optional<QString> fieldText(int row, const QString &field) const;

  // --- properties
  QPixmap BGImage() const { return bgImage_; }
  void setBGImage(const QPixmap &image);
  TZetOptions ZetOptions() const { return options_; }
  void setZetOptions(TZetOptions options);
  QStringList BoolFields() const { return boolFieldLines_; }
  void setBoolFields(const QStringList &lines);
  TColor ColorEnter() const { return colorEnter_; }
  void setColorEnter(TColor color);
  QStringList ColorRules() const { return colorRuleLines_; }
  // Colour texts that are neither names nor numbers are reported once, as a warning.
  void setColorRules(const QStringList &lines);
  bool CheckBoxesOnBoolean() const { return checkBoxesOnBoolean_; }
  void setCheckBoxesOnBoolean(bool on);
  QString RowColorBoolField;
  TColor RowColorOnBoolean = 3524863;
  QString SortFld() const { return sortFld_; }
  // Stored lower-cased; with zetoTitleSort the data is sorted by it, the current record kept.
  void setSortFld(const QString &field);
  bool sortDescending() const { return descending_; }
  bool TabOnEnter = false;
  Qt::CursorShape TitleMouseCursor() const { return titleCursor_; }
  void setTitleMouseCursor(Qt::CursorShape shape);
  TColor ColorFind = 65535; // kept only
  TColor ColorRow = 16776960;
  TColor ColorSel = 8388608;
  int RowHeight() const { return rowHeight_; }
  void setRowHeight(int height);
  bool ReadOnly() const { return readOnly_; }
  void setReadOnly(bool readOnly);
  // Draws every title cell instead of the grid when set.
  std::function<void(QPainter *painter, int column, const QRect &rect)> OnDrawTitleCell;

  // --- column layout text
  QString GetLayout() const;
  void ApplyLayout(const QString &layout);
  // Anchored columns cannot be resized or moved by the operator.
  bool anchored() const { return anchored_; }
  void setAnchored(bool anchored);
  TDBGridPopup *popupMenu() const { return popup_; }

  // --- operations
  void moveRecord(int by);
  void deleteCurrentRecord();
  // A new empty record before the current one, or after the last (Insert; Down on the last).
  void insertRecord(bool atEnd);
  void toggleBoolCell(const QModelIndex &index);
  void autoSizeColumn(int column);
  QString searchText() const { return search_; }
  CellLook cellLook(const QModelIndex &index, bool selected) const;

  // From the title row: returns true when the press was taken.
  bool titlePressed(int column, Qt::MouseButton button, const QPoint &globalPos);

signals:
  void DblClick();
  void MouseDown(Qt::MouseButton button, const QPoint &pos);
  void AfterOpen();
  void AfterClose();

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
  bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
  void keyboardSearch(const QString &) override {}

private slots:
  // Reported by a model with a current record of its own.
  void followCurrentRow(int row);
  void dataActiveChanged(bool active);

private:
  void titleClicked(int column);
  void titleDoubleClicked(int column);
  void sortByTitle();
  const BoolFieldRule *boolRule(int column) const;
  bool searchKey(QKeyEvent *event);
  void updateHint(const QPoint &pos);
  void updateFocusColor();
  int currentColumnOrFirst() const;
  void tileBackground();
  void applyColumns();

  GridTitles *titles_;
  TDBGridPopup *popup_;
  FocusColor *focusColor_;
  QLabel *hint_ = nullptr;
  QPixmap bgImage_;
  TZetOptions options_;
  QStringList boolFieldLines_;
  std::vector<BoolFieldRule> boolRules_;
  QStringList colorRuleLines_;
  std::vector<ColorRule> colorRules_;
  TColor colorEnter_ = 15793151;
  bool checkBoxesOnBoolean_ = false;
  QString sortFld_;
  bool descending_ = false;
  Qt::CursorShape titleCursor_ = Qt::ArrowCursor;
  int rowHeight_ = 0;
  bool readOnly_ = false;
  bool anchored_ = false;
  QHash<int, int> hiddenWidths_;
  QStringList columns_;
  QString search_;
  QPersistentModelIndex pressed_;
  int wheelRest_ = 0;
  QTimer sortTimer_;
  int pendingSort_ = -1;
  bool skipNextTitleClick_ = false;
};
