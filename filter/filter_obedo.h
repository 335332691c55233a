#pragma once

#include "controls/check_box_x.h"
#include "controls/date_time_picker_x.h"
#include "controls/spin_edit_x.h"
#include "data/ado_connection_x.h"
#include "filter/check_group_list_box.h"
#include "filter/filter_state.h"
#include "filter/page_control_x.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <array>

// The canteen filter: tabbed pages of code-table check lists in tickable boxes, a date page
// and a quantity comparison. It yields SQL conditions for chosen kinds and a selection
// string that restores the same choice later. The conditions and the selection string are
// worked out by FilterState; this panel only shows the choice and collects it.
//
// Expected order: FillLists, SetSelectionString (marks need filled lists), the operator's
// work, then FilterSQL and GetSelectionString. Only FillLists reads the database.
class TFilterObedo : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QDate DatumOd READ DatumOd WRITE setDatumOd)
  Q_PROPERTY(QString DatumOdSQL READ DatumOdSQL)
  Q_PROPERTY(QDate DatumDo READ DatumDo WRITE setDatumDo)
  Q_PROPERTY(QString DatumDoSQL READ DatumDoSQL)
  Q_PROPERTY(QDate DatumDen READ DatumDen WRITE setDatumDen)
  Q_PROPERTY(QDate DatumMesic READ DatumMesic WRITE setDatumMesic)
  Q_PROPERTY(bool EnableControls READ EnableControls WRITE setEnableControls)

public:
  explicit TFilterObedo(QWidget *parent = nullptr);

  // Fills the list of every visible list kind (hidden lists stay empty). A database error
  // is shown and logged by the query and then thrown; lists filled before it keep theirs.
  void FillLists();
  void SetSelectionString(const QString &text);
  QString GetSelectionString() const;
  QString FilterSQL(const QString &column, TFilterField kind, int joiner) const;
  // The whole choice as it stands.
  FilterState State() const;

  QDate DatumOd() const { return od_->date(); }
  void setDatumOd(const QDate &date);
  QString DatumOdSQL() const;
  QDate DatumDo() const { return do_->date(); }
  void setDatumDo(const QDate &date);
  QString DatumDoSQL() const;
  QDate DatumDen() const { return day_->date(); }
  void setDatumDen(const QDate &date);
  QDate DatumMesic() const { return month_->date(); }
  void setDatumMesic(const QDate &date);

  TFilterSet VisibleFilters() const { return visible_; }
  void setVisibleFilters(const TFilterSet &kinds);
  // Connection of all list queries (not owned); none means the default connection.
  TADOConnectionX *Connection() const { return connection_; }
  void setConnection(TADOConnectionX *connection) { connection_ = connection; }
  bool EnableControls() const { return pages_->isEnabled(); }
  void setEnableControls(bool enable) { pages_->setEnabled(enable); }

  TPageControlX *Pages() const { return pages_; }
  // The list box of a list kind (null for the other kinds).
  TCheckGroupListBox *ListBox(TFilterField kind) const { return boxes_.at(kind); }
  TCheckGroupBoxX *QuantityBox() const { return quantityBox_; }
  QComboBox *QuantityOperator() const { return operator_; }
  TSpinEditX *QuantityNumber() const { return number_; }
  TDateTimePickerX *DayPicker() const { return day_; }
  TDateTimePickerX *MonthPicker() const { return month_; }
  TDateTimePickerX *FromPicker() const { return od_; }
  TDateTimePickerX *ToPicker() const { return do_; }
  QString RangeLabel() const { return range_->text(); }

signals:
  // The operator changed a box, a mark or a date (also after a date rule).
  void Click();

private:
  QWidget *buildDatePage();
  QWidget *buildQuantityPage();
  TDateTimePickerX *addPicker(QGridLayout *grid, int row, const QString &caption,
                              const QString &format);
  void showPicker(TDateTimePickerX *picker, bool shown);
  void showState(const FilterState &state);
  void showDates(const FilterState &state);
  void afterDateChange();

  TPageControlX *pages_;
  std::array<TCheckGroupListBox *, FilterFieldCount> boxes_{};
  TDateTimePickerX *day_ = nullptr, *month_ = nullptr, *od_ = nullptr, *do_ = nullptr;
  QHash<TDateTimePickerX *, QLabel *> pickerLabels_;
  QLabel *range_ = nullptr;
  TCheckGroupBoxX *quantityBox_ = nullptr;
  QComboBox *operator_ = nullptr;
  TSpinEditX *number_ = nullptr;
  TFilterSet visible_;
  TADOConnectionX *connection_ = nullptr;
  bool built_ = false;
  bool showing_ = false;
};

// The condition the counts use: FilterSQL with "AND " of the counts' eight kinds, joined.
QString CountsCondition(const TFilterObedo &filter);
