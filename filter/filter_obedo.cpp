/*
 * Builds the filter panel's tabs from FilterPages: a date page of four pickers, a quantity page,
 * and for every other page one check-list box per kind, stored in boxes_ by kind. State copies all
 * controls into a FilterState, which works out the SQL and selection strings, and showState and
 * showDates push a FilterState back into the controls. While showing_ is set, picker changes are
 * ignored, so writing dates does not re-run the date rules. The operator's date edits go through
 * setDatumDen, setDatumMesic or afterDateChange, which emit Click and refresh the range label once
 * built_ is set.
 */
#include "filter/filter_obedo.h"

#include "data/text_utils.h"

#include <QFrame>
#include <QGridLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace {

// The obdobi list shows the month and year of the payment date.
QString MonthOfPayment(const TADOQueryX &query) {
  // A field value that is not a date gives an invalid QDate, so the text form is tried as ISO
  // next, and if that fails too the raw text is shown unchanged.
  QDate date = query.FieldValue(QStringLiteral("DatumPlatby")).toDate();
  if (!date.isValid())
    date = QDate::fromString(query.FieldAsString(QStringLiteral("DatumPlatby")), Qt::ISODate);
  if (!date.isValid())
    return query.FieldAsString(QStringLiteral("DatumPlatby"));
  // Month name in the current locale's standalone form, a blank and the year; month 3 gives that
  // locale's name for March followed by the year.
  return QLocale().standaloneMonthName(date.month()) + QLatin1Char(' ') +
         QString::number(date.year());
}

QFrame *Divider(QWidget *parent) {
  auto *line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

} // namespace

TFilterObedo::TFilterObedo(QWidget *parent) : QWidget(parent), pages_(new TPageControlX(this)) {
  pages_->setObjectName(QStringLiteral("PControl"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pages_);

  // Each page is chosen by its first kind: ffDatumOd gets the date page, ffKusu the quantity page,
  // and any other kind a box page with one box per kind.
  for (const FilterPageInfo &page : FilterPages()) {
    QWidget *widget = nullptr;
    if (page.kinds.front() == ffDatumOd) {
      widget = buildDatePage();
    } else if (page.kinds.front() == ffKusu) {
      widget = buildQuantityPage();
    } else {
      auto *boxPage = new FilterBoxPage;
      for (TFilterField kind : page.kinds) {
        const FilterKindInfo &info = KindInfo(kind);
        auto *box = new TCheckGroupListBox;
        box->setObjectName(QStringLiteral("gb") + KindKey(kind));
        box->setTitle(QString::fromUtf8(info.caption));
        // The filler is configured from the kind's table entry here but only queried in FillLists,
        // which also sets its connection and name.
        TADOFillerX &filler = box->CheckListBox()->ADOFiller();
        filler.SQL = QString::fromUtf8(info.sql);
        filler.idField = QString::fromUtf8(info.idField);
        filler.TextField = QString::fromUtf8(info.textField);
        filler.IDSeparator = QString::fromUtf8(info.idSeparator);
        // Only the obdobi list renders its rows through MonthOfPayment instead of its text field.
        if (kind == ffObdobi)
          filler.TextCallback = MonthOfPayment;
        // The organisation box hands its clicks on only through its list.
        if (kind != ffOrg)
          connect(box, &TCheckGroupBoxX::Click, this, &TFilterObedo::Click);
        // Every list's own clicks reach Click; for ffOrg this is the only path, since its box
        // signal is not connected above.
        connect(box->CheckListBox(), &TFilterCheckList::Click, this, &TFilterObedo::Click);
        boxPage->addBox(box);
        // boxes_ is indexed by kind; kinds never placed on a box page stay null, and ListBox
        // returns that null for them.
        boxes_[kind] = box;
      }
      widget = boxPage;
    }
    // Tabs are added in FilterPages order, so tab index i matches pages[i] in setVisibleFilters.
    pages_->addTab(widget, QString::fromUtf8(page.caption));
  }
  resize(500, 250);

  // All four dates start at today through the day rule; showDates writes them with showing_ set,
  // so no date handler runs.
  const QDate today = QDate::currentDate();
  FilterState dates;
  dates.SetDay(today);
  showDates(dates);
  // built_ is set only after the first dates are shown, and afterDateChange returns early before
  // this, so construction emits no Click.
  built_ = true;
  // Starts with every filter visible, which also sets the picker, box and tab visibility.
  setVisibleFilters(TFilterSet::All());
}

TDateTimePickerX *TFilterObedo::addPicker(QGridLayout *grid, int row, const QString &caption,
                                          const QString &format) {
  auto *picker = new TDateTimePickerX;
  picker->setDisplayFormat(format);
  picker->setCalendarPopup(true);
  picker->setMinimumWidth(150);
  // A plain label in the grid rather than a travelling caption: the grid keeps it beside
  // its picker, and it is hidden and shown with it.
  auto *label = new QLabel(caption);
  label->setBuddy(picker);
  // The map lets showPicker hide or show a picker and its label together.
  pickerLabels_[picker] = label;
  grid->addWidget(label, row, 0, Qt::AlignRight);
  grid->addWidget(picker, row, 1);
  return picker;
}

void TFilterObedo::showPicker(TDateTimePickerX *picker, bool shown) {
  picker->setVisible(shown);
  pickerLabels_.value(picker)->setVisible(shown);
}

QWidget *TFilterObedo::buildDatePage() {
  auto *page = new QWidget;
  auto *grid = new QGridLayout(page);
  // The day, from and to pickers share this format; the month picker shows only month and year.
  const QString dayFormat = QStringLiteral("d.MMMM yyyy");
  day_ = addPicker(grid, 1, QStringLiteral("Výběr dne :"), dayFormat);
  month_ = addPicker(grid, 2, QStringLiteral("Výběr měsíce :"), QStringLiteral("MMMM yyyy"));
  grid->addWidget(Divider(page), 3, 0, 1, 4);
  od_ = addPicker(grid, 4, QStringLiteral("Od data :"), dayFormat);
  do_ = addPicker(grid, 5, QStringLiteral("Do data :"), dayFormat);
  grid->addWidget(Divider(page), 6, 0, 1, 4);
  range_ = new QLabel(page);
  QFont bold = range_->font();
  bold.setBold(true);
  range_->setFont(bold);
  range_->setStyleSheet(QStringLiteral("color: blue"));
  // Columns 0 and 3 and rows 0 and 8 take the spare space, so the pickers stay centred on the
  // page.
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Vybraný rozsah :"), page), 7, 0, Qt::AlignRight);
  grid->addWidget(range_, 7, 1, 1, 2);
  grid->setRowStretch(8, 1);

  // The day and month pickers apply their date rules; showing_ makes them do nothing while
  // showDates or a setter writes the pickers, otherwise the rule's own writes would run the rules
  // again.
  connect(day_, &QDateEdit::dateChanged, this, [this](const QDate &date) {
    if (showing_)
      return;
    setDatumDen(date);
  });
  connect(month_, &QDateEdit::dateChanged, this, [this](const QDate &date) {
    if (showing_)
      return;
    setDatumMesic(date);
  });
  // From and to are independent: changing either emits Click and refreshes the range without
  // touching the day or month.
  for (TDateTimePickerX *picker : {od_, do_})
    connect(picker, &QDateEdit::dateChanged, this, [this] {
      if (!showing_)
        afterDateChange();
    });
  return page;
}

QWidget *TFilterObedo::buildQuantityPage() {
  auto *page = new QWidget;
  // Placed by fixed geometry at 150 by 50 pixels and unticked at start, so the quantity does not
  // restrict until the operator ticks it.
  quantityBox_ = new TCheckGroupBoxX(page);
  quantityBox_->setObjectName(QStringLiteral("gbKusu"));
  quantityBox_->setGeometry(0, 0, 150, 50);
  quantityBox_->setChecked(false);
  auto *row = new QHBoxLayout(quantityBox_);
  row->setContentsMargins(4, 4, 4, 4);
  row->addWidget(new QLabel(QStringLiteral("Kusů "), quantityBox_));
  operator_ = new QComboBox(quantityBox_);
  // The combo index equals the operator's position in QuantityOperators, which FilterState keeps
  // as quantity.op.
  operator_->addItems(QuantityOperators());
  operator_->setCurrentIndex(0);
  row->addWidget(operator_);
  number_ = new TSpinEditX(quantityBox_);
  number_->setRange(-999999, 999999);
  row->addWidget(number_);
  return page;
}

void TFilterObedo::FillLists() {
  for (TFilterField kind : ListKindsInOrder()) {
    // Hidden kinds are skipped, so their lists stay unfilled.
    if (!visible_.contains(kind))
      continue;
    TFilterCheckList *list = boxes_[kind]->CheckListBox();
    list->ADOFiller().Connection = connection_;
    // Each filler gets the shared connection and the name "Filter" followed by the kind key.
    list->ADOFiller().Name = QStringLiteral("Filter") + KindKey(kind);
    list->Fill();
  }
}

// Reads every control afresh on each call; FilterSQL, GetSelectionString and SetSelectionString
// all go through this copy, so they reflect the controls as they stand.
FilterState TFilterObedo::State() const {
  FilterState state;
  state.den = day_->date();
  state.mesic = month_->date();
  state.od = od_->date();
  state.doDate = do_->date();
  // Every list kind's box is read, visible or not.
  for (TFilterField kind : ListKindsInOrder())
    state.list(kind) = boxes_[kind]->choice();
  state.quantity.ticked = quantityBox_->isChecked();
  state.quantity.op = operator_->currentIndex();
  state.quantity.number = number_->value();
  return state;
}

void TFilterObedo::showDates(const FilterState &state) {
  // showing_ is held across the four setDate calls so the pickers' handlers do nothing; the range
  // label is then set straight from the state.
  showing_ = true;
  day_->setDate(state.den);
  month_->setDate(state.mesic);
  od_->setDate(state.od);
  do_->setDate(state.doDate);
  showing_ = false;
  range_->setText(state.RangeText());
}

void TFilterObedo::showState(const FilterState &state) {
  showDates(state);
  for (TFilterField kind : ListKindsInOrder())
    boxes_[kind]->showChoice(state.list(kind));
  // The blocker keeps setChecked from emitting the quantity box's signals while the restored tick
  // is shown.
  const QSignalBlocker blocker(quantityBox_);
  quantityBox_->setChecked(state.quantity.ticked);
  operator_->setCurrentIndex(state.quantity.op);
  number_->setValue(state.quantity.number);
}

void TFilterObedo::SetSelectionString(const QString &text) {
  // Starts from the current state so the lists' ids are there for the marks to be matched against;
  // a date missing from the text keeps its current value.
  FilterState state = State();
  state.RestoreSelection(text);
  showState(state);
}

QString TFilterObedo::GetSelectionString() const { return State().SelectionString(); }

QString TFilterObedo::FilterSQL(const QString &column, TFilterField kind, int joiner) const {
  return State().FilterSQL(column, kind, joiner);
}

void TFilterObedo::setDatumOd(const QDate &date) {
  // Unlike setDatumDen, setting from or to directly emits no Click and leaves the range label as
  // it was.
  showing_ = true;
  od_->setDate(date);
  showing_ = false;
}

void TFilterObedo::setDatumDo(const QDate &date) {
  showing_ = true;
  do_->setDate(date);
  showing_ = false;
}

QString TFilterObedo::DatumOdSQL() const { return DateToSQL(od_->date()); }
QString TFilterObedo::DatumDoSQL() const { return DateToSQL(do_->date()); }

// Day rule: all four dates become the given date and Click is emitted, so from and to are the same
// day and the range covers one day.
void TFilterObedo::setDatumDen(const QDate &date) {
  FilterState state = State();
  state.SetDay(date);
  showDates(state);
  afterDateChange();
}

// Month rule: from becomes the 1st and to the last day of that month, so a 30-day month gives the
// range 1 to 30.
void TFilterObedo::setDatumMesic(const QDate &date) {
  FilterState state = State();
  state.SetMonth(date);
  showDates(state);
  afterDateChange();
}

void TFilterObedo::afterDateChange() {
  // Before construction ends no Click is emitted and the label is not refreshed.
  if (!built_)
    return;
  emit Click();
  // The label is recomputed after Click, so dates changed by a Click listener are reflected too.
  range_->setText(State().RangeText());
}

void TFilterObedo::setVisibleFilters(const TFilterSet &kinds) {
  visible_ = kinds;
  // Only from and to are hidden here; the day and month pickers stay visible whatever the set.
  showPicker(od_, kinds.contains(ffDatumOd));
  showPicker(do_, kinds.contains(ffDatumDo));
  for (TFilterField kind : ListKindsInOrder())
    boxes_[kind]->setVisible(kinds.contains(kind));
  // The quantity box is disabled, not hidden, when ffKusu is not among the visible kinds.
  quantityBox_->setEnabled(kinds.contains(ffKusu));
  const auto &pages = FilterPages();
  for (int i = 0; i < int(pages.size()); ++i) {
    bool shown = false;
    // A tab shows when any of its kinds is visible.
    for (TFilterField kind : pages[i].kinds)
      shown = shown || kinds.contains(kind);
    // Payments show for their two payment lists; the periods alone do not show the tab.
    if (pages[i].kinds.front() == ffZpPl)
      shown = kinds.contains(ffZpPl) || kinds.contains(ffDrPl);
    pages_->setTabVisible(i, shown);
  }
}

// The condition from the panel's current controls, handed to the FilterState overload.
QString CountsCondition(const TFilterObedo &filter) { return CountsCondition(filter.State()); }
