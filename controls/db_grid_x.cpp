/*
 * Implements a table view whose own model is always a GridTitles proxy (titles_) over the data
 * model given to setModel. setModel looks up at run time whether that model offers currentRow,
 * setCurrentRow, currentRowChanged and activeChanged, and if so keeps the grid's current row and
 * the model's current record in step and turns activity changes into AfterOpen and AfterClose. On
 * top come a chosen column order, delayed title-click sorting, check-box cells, row colours from
 * rules, typed search, record keys, wheel moves by record, hints for clipped cells and a tiled
 * background.
 */
#include "controls/db_grid_x.h"

#include "controls/confirmation.h"
#include "controls/focus_color.h"
#include "controls/grid_cell_delegate.h"
#include "controls/grid_headers.h"
#include "controls/grid_popup.h"
#include "controls/input_extras.h"
#include "data/message_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace {

// Double click is left out, so a double click on a cell never opens an editor and stays free for
// the DblClick signal.
const QAbstractItemView::EditTriggers editingTriggers = QAbstractItemView::SelectedClicked |
                                                        QAbstractItemView::EditKeyPressed |
                                                        QAbstractItemView::AnyKeyPressed;

// Gives the text colour on the selection colour: (0, 120, 215) becomes (255, 135, 40).
QColor inverse(const QColor &c) { return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue()); }

} // namespace

TDBGridX::TDBGridX(QWidget *parent)
    : QTableView(parent), titles_(new GridTitles(this)), popup_(new TDBGridPopup(this)),
      focusColor_(new FocusColor(this)) {
  setHorizontalHeader(new TitleHeader(this));
  // A title click sorts or does nothing; it never selects the column.
  disconnect(horizontalHeader(), SIGNAL(sectionPressed(int)), this, nullptr);
  disconnect(horizontalHeader(), SIGNAL(sectionEntered(int)), this, nullptr);
  setVerticalHeader(new IndicatorHeader(this));
  // The base call is made directly: the view shows titles_ for its whole life, and data models
  // only change the proxy's source.
  QTableView::setModel(titles_);
  setItemDelegate(new GridCellDelegate(this));
  setEditTriggers(editingTriggers);
  // Moves without a pressed button reach mouseMoveEvent only with tracking on, which the cell
  // hints need.
  viewport()->setMouseTracking(true);
  setAnchored(false);
  sortTimer_.setSingleShot(true);
  connect(&sortTimer_, &QTimer::timeout, this, &TDBGridX::sortByTitle);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TDBGridX::titleClicked);
  connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
          &TDBGridX::titleDoubleClicked);
  connect(this, &QAbstractItemView::doubleClicked, this, &TDBGridX::DblClick);
  // A reopened result brings new sections: the chosen columns again.
  connect(titles_, &QAbstractItemModel::modelReset, this, &TDBGridX::applyColumns);
  updateFocusColor();
}

TDBGridX::~TDBGridX() = default;

namespace {

bool hasSignal(const QObject *object, const char *signature) {
  return object && object->metaObject()->indexOfSignal(signature) >= 0;
}

bool hasMethod(const QObject *object, const char *signature) {
  return object && object->metaObject()->indexOfMethod(signature) >= 0;
}

} // namespace

void TDBGridX::setModel(QAbstractItemModel *model) {
  QAbstractItemModel *previous = titles_->sourceModel();
  // Everything the old model had connected to this grid is dropped, so its row and activity
  // signals no longer move it.
  if (previous)
    previous->disconnect(this);
  titles_->setSourceModel(model);
  hiddenWidths_.clear();
  applyColumns();
  const bool tracksActive = hasSignal(model, "activeChanged(bool)");
  if (hasSignal(model, "currentRowChanged(int)"))
    connect(model, SIGNAL(currentRowChanged(int)), this, SLOT(followCurrentRow(int)));
  if (tracksActive)
    connect(model, SIGNAL(activeChanged(bool)), this, SLOT(dataActiveChanged(bool)));
  // The grid starts on the model's current record; currentRow is called by name because the
  // model's type is not known here.
  if (hasMethod(model, "currentRow()")) {
    int row = -1;
    QMetaObject::invokeMethod(model, "currentRow", Q_RETURN_ARG(int, row));
    followCurrentRow(row);
  }
  // A model that reports activity counts as open only once it has columns, so a closed result
  // waits for activeChanged(true); AfterClose is sent only when a model is removed.
  if (model && (!tracksActive || model->columnCount() > 0))
    emit AfterOpen();
  else if (!model && previous)
    emit AfterClose();
}

void TDBGridX::dataActiveChanged(bool active) {
  if (active)
    emit AfterOpen();
  else
    emit AfterClose();
}

// The early return on the row already current also ends the echo: currentChanged tells the model,
// and its report of the same row stops here.
void TDBGridX::followCurrentRow(int row) {
  if (row < 0 || row >= titles_->rowCount() || row == currentIndex().row())
    return;
  setCurrentIndex(titles_->index(row, currentColumnOrFirst()));
}

void TDBGridX::setColumns(const QStringList &fields) {
  columns_ = fields;
  if (!fields.isEmpty()) {
    applyColumns();
    return;
  }
  QHeaderView *header = horizontalHeader();
  // Putting each logical column back at its own visual position, from left to right, restores the
  // model's order.
  for (int column = 0; column < header->count(); ++column) {
    setColumnHidden(column, false);
    header->moveSection(header->visualIndex(column), column);
  }
}

// All columns are hidden, then the listed fields are shown in list order, unknown names taking no
// position: with fields a, b, c and the list b, x, a, the grid shows b then a and hides c.
void TDBGridX::applyColumns() {
  if (columns_.isEmpty())
    return;
  QHeaderView *header = horizontalHeader();
  for (int column = 0; column < header->count(); ++column)
    setColumnHidden(column, true);
  int position = 0;
  for (const QString &field : columns_) {
    const int column = columnOfField(field);
    if (column < 0)
      continue;
    setColumnHidden(column, false);
    header->moveSection(header->visualIndex(column), position++);
  }
}

QAbstractItemModel *TDBGridX::dataModel() const { return titles_->sourceModel(); }

QString TDBGridX::fieldName(int column) const { return titles_->fieldName(column); }

int TDBGridX::columnOfField(const QString &field) const {
  for (int c = 0; c < titles_->columnCount(); ++c)
    if (fieldName(c).compare(field, Qt::CaseInsensitive) == 0)
      return c;
  return -1;
}

QString TDBGridX::title(int column) const {
  return titles_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

void TDBGridX::setTitle(int column, const QString &title) {
  titles_->setTitle(fieldName(column), title);
}

QString TDBGridX::cellText(const QModelIndex &index) const {
  return index.data(Qt::DisplayRole).toString();
}

std::optional<QString> TDBGridX::fieldText(int row, const QString &field) const {
  const int column = columnOfField(field);
  // nullopt tells an unknown field apart from a field whose text is empty.
  if (column < 0)
    return std::nullopt;
  return cellText(titles_->index(row, column));
}

// --- properties

void TDBGridX::setBGImage(const QPixmap &image) {
  bgImage_ = image;
  viewport()->update();
}

void TDBGridX::setZetOptions(TZetOptions options) {
  options_ = options;
  // The focus colour is recomputed because it depends on zetoColorOnEnter.
  horizontalHeader()->setSortIndicatorShown(options & zetoTitleSort);
  updateFocusColor();
  viewport()->update();
}

void TDBGridX::setBoolFields(const QStringList &lines) {
  boolFieldLines_ = lines;
  boolRules_ = ParseBoolFields(lines);
  viewport()->update();
}

void TDBGridX::setColorEnter(TColor color) {
  colorEnter_ = color;
  updateFocusColor();
}

void TDBGridX::setColorRules(const QStringList &lines) {
  colorRuleLines_ = lines;
  const struct ColorRules parsed = ParseColorRules(lines);
  colorRules_ = parsed.rules;
  viewport()->update();
  // Rules that parsed are applied even when others failed; the problems show in one warning box,
  // one per line.
  if (!parsed.problems.isEmpty())
    ShowWarning(parsed.problems.join(QLatin1Char('\n')));
}

void TDBGridX::setCheckBoxesOnBoolean(bool on) {
  checkBoxesOnBoolean_ = on;
  viewport()->update();
}

void TDBGridX::setTitleMouseCursor(Qt::CursorShape shape) {
  titleCursor_ = shape;
  if (shape == Qt::ArrowCursor)
    horizontalHeader()->unsetCursor();
  else
    horizontalHeader()->setCursor(shape);
}

void TDBGridX::setRowHeight(int height) {
  if (height == rowHeight_)
    return;
  rowHeight_ = height;
  // The minimum section size is lowered so it does not hold rows taller than asked: with a minimum
  // of 20, a height of 12 sets it to 12. A height of 0 or less goes back to the style's default
  // row height.
  verticalHeader()->setMinimumSectionSize(qMin(height, verticalHeader()->minimumSectionSize()));
  verticalHeader()->setDefaultSectionSize(
      height > 0 ? height : style()->pixelMetric(QStyle::PM_HeaderDefaultSectionSizeVertical));
}

void TDBGridX::setReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  setEditTriggers(readOnly ? NoEditTriggers : editingTriggers);
  updateFocusColor();
}

void TDBGridX::updateFocusColor() {
  // The focus colour applies only with zetoColorOnEnter on an editable grid; otherwise an invalid
  // QColor is set.
  const bool on = (options_ & zetoColorOnEnter) && !readOnly_;
  focusColor_->setColor(on ? ToQColor(colorEnter_, palette()) : QColor());
}

void TDBGridX::setSortFld(const QString &field) {
  // The field is stored lowercased even when nothing is sorted, so a later title click can compare
  // against it.
  sortFld_ = field.toLower();
  if (!(options_ & zetoTitleSort) || sortFld_.isEmpty() || !dataModel())
    return;
  const int column = columnOfField(sortFld_);
  if (column < 0)
    return;
  // Held as a persistent index so the same cell can become current again if it survives the sort.
  const QPersistentModelIndex current = currentIndex();
  const Qt::SortOrder order = descending_ ? Qt::DescendingOrder : Qt::AscendingOrder;
  titles_->sort(column, order);
  horizontalHeader()->setSortIndicator(column, order);
  if (current.isValid())
    setCurrentIndex(current);
}

// --- title row

bool TDBGridX::titlePressed(int column, Qt::MouseButton button, const QPoint &globalPos) {
  // MouseDown gets every title press in header coordinates; true means the popup was shown, which
  // needs the right button, zetoPopupMenu and a real column.
  emit MouseDown(button, horizontalHeader()->mapFromGlobal(globalPos));
  if (button != Qt::RightButton || !(options_ & zetoPopupMenu) || column < 0)
    return false;
  popup_->PopupAt(globalPos, fieldName(column));
  return true;
}

void TDBGridX::titleClicked(int column) {
  if (skipNextTitleClick_) {
    skipNextTitleClick_ = false;
    return;
  }
  if (!(options_ & zetoTitleSort))
    return;
  // Sorted once no double click follows, so that a double click only sizes the column.
  pendingSort_ = column;
  sortTimer_.start(QApplication::doubleClickInterval());
}

void TDBGridX::sortByTitle() {
  const QString field = fieldName(pendingSort_);
  if (field.isEmpty())
    return;
  // Clicking the sorted field again flips the direction, another field keeps it: after "name"
  // ascending, a click on "name" sorts descending, and a click on "date" then sorts "date"
  // descending.
  if (field.compare(sortFld_, Qt::CaseInsensitive) == 0)
    descending_ = !descending_;
  setSortFld(field);
}

void TDBGridX::titleDoubleClicked(int column) {
  sortTimer_.stop();
  skipNextTitleClick_ = true; // the release that ends the double click
  if (column >= 0)
    autoSizeColumn(column);
  emit DblClick();
}

void TDBGridX::autoSizeColumn(int column) {
  const int rows = titles_->rowCount();
  // Only rows on screen are measured, from the top visible row to the bottom one, or to the last
  // row when the rows end above the viewport's bottom.
  int first = rowAt(0);
  int last = rowAt(viewport()->height() - 1);
  if (first < 0)
    return; // nothing shown to measure
  if (last < 0)
    last = rows - 1;
  int widest = 0;
  for (int row = first; row <= last; ++row) {
    const QModelIndex index = titles_->index(row, column);
    QFont font = this->font();
    const QVariant cellFont = index.data(Qt::FontRole);
    if (cellFont.isValid())
      font = cellFont.value<QFont>();
    const CellLook look = cellLook(index, selectionModel()->isSelected(index));
    if (look.checkBox)
      continue;
    font.setBold(font.bold() || look.bold);
    widest = qMax(widest, QFontMetrics(font).horizontalAdvance(cellText(index)));
  }
  // Eight pixels are added to the widest text: a widest text of 92 gives a width of 100.
  setColumnWidth(column, widest + 8);
}

// --- cells

const BoolFieldRule *TDBGridX::boolRule(int column) const {
  return boolRules_.empty() ? nullptr : FindBoolField(boolRules_, fieldName(column));
}

CellLook TDBGridX::cellLook(const QModelIndex &index, bool selected) const {
  // Later steps override earlier ones: colour rules, then the selection or current-row colour,
  // then the RowColorBoolField flag; a selected flagged row thus shows yellow on black whatever
  // else matched.
  CellLook look;
  const int row = index.row();
  if (!colorRules_.empty()) {
    const auto color =
        MatchColorRules(colorRules_, [&](const QString &field) { return fieldText(row, field); });
    if (color)
      look.background = ToQColor(*color, palette());
  }
  if (selected && (options_ & zetoColorSel)) {
    look.background = ToQColor(ColorSel, palette());
    look.text = inverse(look.background);
    look.bold = true;
  } else if ((options_ & zetoColorRow) && row == currentIndex().row()) {
    look.background = ToQColor(ColorRow, palette());
  }
  if (!RowColorBoolField.isEmpty()) {
    const int column = columnOfField(RowColorBoolField);
    const QVariant flag = column < 0 ? QVariant() : titles_->index(row, column).data(Qt::EditRole);
    // The flag must come back as a real bool under EditRole; a text such as "true" does not count.
    if (flag.typeId() == QMetaType::Bool && flag.toBool()) {
      if (selected) {
        look.text = QColor(255, 255, 0);
        look.background = QColor(0, 0, 0);
      } else {
        look.background = ToQColor(RowColorOnBoolean, palette());
      }
    }
  }
  if (const BoolFieldRule *rule = boolRule(index.column())) {
    look.checkBox = true;
    look.ticked = cellText(index).compare(rule->trueValue, Qt::CaseInsensitive) == 0;
  }
  return look;
}

bool TDBGridX::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) {
  // Cells of bool-field columns never open an editor; a click toggles them instead.
  if (readOnly_ || (index.isValid() && boolRule(index.column())))
    return false;
  return QTableView::edit(index, trigger, event);
}

void TDBGridX::toggleBoolCell(const QModelIndex &index) {
  const BoolFieldRule *rule = boolRule(index.column());
  if (!rule || readOnly_ || titles_->rowCount() == 0)
    return;
  // Any text other than trueValue counts as unticked, so the first click on an empty cell writes
  // trueValue.
  const bool ticked = cellText(index).compare(rule->trueValue, Qt::CaseInsensitive) == 0;
  titles_->setData(index, ticked ? rule->falseValue : rule->trueValue, Qt::EditRole);
}

int TDBGridX::currentColumnOrFirst() const {
  if (currentIndex().isValid())
    return currentIndex().column();
  return horizontalHeader()->logicalIndex(0);
}

void TDBGridX::moveRecord(int by) {
  const int rows = titles_->rowCount();
  if (rows == 0)
    return;
  // Without a current row, moving forward starts before the first row and back after the last, so
  // +1 lands on row 0 and -1 on the last; with 10 rows, row 8 moved by 3 stops at row 9.
  const int from = currentIndex().isValid() ? currentIndex().row() : (by > 0 ? -1 : rows);
  const int to = qBound(0, from + by, rows - 1);
  setCurrentIndex(titles_->index(to, currentColumnOrFirst()));
  viewport()->update();
}

void TDBGridX::deleteCurrentRecord() {
  const QModelIndex current = currentIndex();
  if (readOnly_ || !current.isValid() || titles_->rowCount() == 0)
    return;
  if (!ConfirmMsg(QStringLiteral("Smazat záznam?")))
    return;
  titles_->removeRow(current.row());
}

void TDBGridX::insertRecord(bool atEnd) {
  if (readOnly_ || !dataModel() || titles_->columnCount() == 0)
    return;
  const int rows = titles_->rowCount();
  // The new row goes before the current one, or at the end when atEnd is set or nothing is
  // current.
  const int row = atEnd || !currentIndex().isValid() ? rows : currentIndex().row();
  const int column = currentColumnOrFirst();
  if (!titles_->insertRow(row))
    return;
  if (currentIndex().row() != row) // a model with its own record has moved the grid already
    setCurrentIndex(titles_->index(row, column));
}

void TDBGridX::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
  QTableView::currentChanged(current, previous);
  QAbstractItemModel *data = dataModel();
  // The data model is told of the new row by name when it has setCurrentRow; a row change repaints
  // the cells and the vertical header, since row colours depend on the current row.
  if (current.isValid() && hasMethod(data, "setCurrentRow(int)"))
    QMetaObject::invokeMethod(data, "setCurrentRow", Q_ARG(int, current.row()));
  if (current.row() != previous.row()) {
    viewport()->update();
    verticalHeader()->viewport()->update();
  }
}

// --- keys

bool TDBGridX::searchKey(QKeyEvent *event) {
  // Typed characters add up to a prefix searched from the top of the current column, case
  // sensitive: "K" then "a" goes to the first row starting with "K", then to the first starting
  // with "Ka". Navigation keys, a mouse press, editing or the option being off clear it; a key
  // with no match is still consumed.
  if (!(options_ & zetoFindRec) || state() == EditingState) {
    search_.clear();
    return false;
  }
  switch (event->key()) {
  case Qt::Key_Tab:
  case Qt::Key_Backtab:
  case Qt::Key_Return:
  case Qt::Key_Enter:
  case Qt::Key_Escape:
  case Qt::Key_Up:
  case Qt::Key_Down:
  case Qt::Key_Left:
  case Qt::Key_Right:
    search_.clear();
    return false;
  default:
    break;
  }
  const QString typed = event->text();
  // Keys giving no printable text, such as function keys or Ctrl combinations, pass on without
  // touching the prefix.
  if (typed.isEmpty() || !typed[0].isPrint())
    return false;
  search_ += typed;
  const int column = currentColumnOrFirst();
  for (int row = 0; row < titles_->rowCount(); ++row) {
    const QModelIndex index = titles_->index(row, column);
    if (cellText(index).startsWith(search_, Qt::CaseSensitive)) {
      setCurrentIndex(index);
      break;
    }
  }
  return true;
}

void TDBGridX::keyPressEvent(QKeyEvent *event) {
  // Enter-as-Tab is checked first, then Ctrl+Delete, Insert, Down on the last row and typed
  // search, and only then the table's own keys. QWidget's focus move is called directly, so Enter
  // leaves the grid instead of walking its cells.
  if (EnterAsTab(event, TabOnEnter, nullptr,
                 [this](bool forward) { QWidget::focusNextPrevChild(forward); })) {
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
    deleteCurrentRecord();
    event->accept();
    return;
  }
  const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  if (plain && event->key() == Qt::Key_Insert && state() != EditingState) {
    insertRecord(false);
    event->accept();
    return;
  }
  // Down on the last row, e.g. row 9 of 10, appends a record, but only outside an editor and on a
  // writable grid.
  if (plain && event->key() == Qt::Key_Down && state() != EditingState && !readOnly_ &&
      currentIndex().isValid() && currentIndex().row() == titles_->rowCount() - 1) {
    insertRecord(true);
    event->accept();
    return;
  }
  if (searchKey(event)) {
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

// --- mouse

void TDBGridX::mousePressEvent(QMouseEvent *event) {
  search_.clear();
  // The cell under the press is kept so that a release over the same cell can toggle a check box.
  pressed_ = indexAt(event->position().toPoint());
  emit MouseDown(event->button(), event->position().toPoint());
  QTableView::mousePressEvent(event);
}

void TDBGridX::mouseReleaseEvent(QMouseEvent *event) {
  QTableView::mouseReleaseEvent(event);
  const QModelIndex index = indexAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && index.isValid() && index == pressed_)
    toggleBoolCell(index);
  pressed_ = QModelIndex();
}

void TDBGridX::mouseDoubleClickEvent(QMouseEvent *event) {
  // A double click on a check-box cell is two clicks; the second toggles back.
  pressed_ = indexAt(event->position().toPoint());
  QTableView::mouseDoubleClickEvent(event);
}

void TDBGridX::mouseMoveEvent(QMouseEvent *event) {
  QTableView::mouseMoveEvent(event);
  if (options_ & zetoHintCell)
    updateHint(event->position().toPoint());
}

void TDBGridX::leaveEvent(QEvent *event) {
  QTableView::leaveEvent(event);
  if (hint_)
    hint_->hide();
}

void TDBGridX::updateHint(const QPoint &pos) {
  const QModelIndex index = indexAt(pos);
  const bool booleanCell = index.isValid() && index.data(Qt::EditRole).typeId() == QMetaType::Bool;
  // No hint is shown while editing or over a bool value drawn as a check box.
  if (index.isValid() && state() != EditingState && !(booleanCell && checkBoxesOnBoolean_)) {
    const QString text = cellText(index);
    if (fontMetrics().horizontalAdvance(text) + 2 > columnWidth(index.column())) {
      if (!hint_) {
        hint_ = new QLabel(this, Qt::ToolTip);
        hint_->setForegroundRole(QPalette::ToolTipText);
        hint_->setBackgroundRole(QPalette::ToolTipBase);
        hint_->setAutoFillBackground(true);
        hint_->setMargin(1);
      }
      hint_->setText(text);
      hint_->adjustSize();
      // Placed one pixel up and left of the cell's corner, then pulled back inside the screen's
      // right and bottom edges.
      QPoint at = viewport()->mapToGlobal(visualRect(index).topLeft()) - QPoint(1, 1);
      if (const QScreen *screen = this->screen()) {
        const QRect area = screen->geometry();
        at.setX(qMin(at.x(), area.right() + 1 - hint_->width()));
        at.setY(qMin(at.y(), area.bottom() + 1 - hint_->height()));
      }
      hint_->move(at);
      hint_->show();
      return;
    }
  }
  if (hint_)
    hint_->hide();
}

void TDBGridX::wheelEvent(QWheelEvent *event) {
  // Disabled, unfocusable or empty grids scroll as a plain table.
  if (!isEnabled() || focusPolicy() == Qt::NoFocus || titles_->rowCount() == 0) {
    QTableView::wheelEvent(event);
    return;
  }
  // Deltas add up until a full notch of 120; the remainder keeps its sign, so -130 gives one notch
  // and keeps -10, and two steps of 60 from a fine wheel make one notch.
  wheelRest_ += event->angleDelta().y();
  const int notches = wheelRest_ / 120;
  wheelRest_ %= 120;
  if (notches != 0)
    moveRecord(-notches); // wheel down: forward
  event->accept();
}

// --- painting

void TDBGridX::paintEvent(QPaintEvent *event) {
  QTableView::paintEvent(event);
  // The picture is drawn after the table, over the area the table leaves empty.
  if (!bgImage_.isNull())
    tileBackground();
}

// The picture is tiled from the area's top-left corner over what lies right of the last
// column and below the last row.
void TDBGridX::tileBackground() {
  QPainter painter(viewport());
  const QRect area = viewport()->rect();
  int right = 0;
  // The right edge is that of the rightmost visible column in visual order; 0 when all columns are
  // hidden.
  for (int visual = horizontalHeader()->count() - 1; visual >= 0; --visual) {
    const int column = horizontalHeader()->logicalIndex(visual);
    if (!isColumnHidden(column)) {
      right = columnViewportPosition(column) + columnWidth(column);
      break;
    }
  }
  const int rows = titles_->rowCount();
  const int bottom = rows == 0 ? 0 : rowViewportPosition(rows - 1) + rowHeight(rows - 1);
  const QSize tile = bgImage_.size();
  for (const QRect &strip : {QRect(QPoint(right, 0), area.bottomRight()),
                             QRect(QPoint(0, bottom), area.bottomRight())}) {
    if (strip.isEmpty())
      continue;
    // The offset aligns the tiles with the viewport's origin in both strips: a 64-pixel-wide tile
    // and a strip starting at x 200 give an offset of 8.
    painter.drawTiledPixmap(strip, bgImage_,
                            QPoint(strip.x() % tile.width(), strip.y() % tile.height()));
  }
}
