// The filter panel: what the operator does in its controls reaches the conditions and the
// selection string, and a stored string comes back into the controls.
#include "filter/filter_obedo.h"

#include "czech_locale.h"

#include <QSignalSpy>
#include <QTabBar>

namespace {

// Each test gets a fresh filter whose category, course and month lists are given fixed texts and
// ids without a database, under the Czech locale.
class FilterPanel : public CzechLocale {
protected:
  void SetUp() override {
    CzechLocale::SetUp();
    filter = std::make_unique<TFilterObedo>();
    list(ffKateg)->setValues({"Cizí", "Důchodci", "Studenti", "Zaměstnanci"}, {"3", "2", "4", "1"});
    list(ffChody)->setValues({"Kuřecí řízek", "Polévka"}, {"2", "7"});
    list(ffObdobi)->setValues({"září 2010", "říjen 2010"}, {"'2010-09-01'", "'2010-10-01'"});
  }
  TFilterCheckList *list(TFilterField kind) { return filter->ListBox(kind)->CheckListBox(); }
  // Marks an entry by its id as the operator would, by its check box.
  void mark(TFilterField kind, const QString &id) {
    // Finds the row by its id's position in StringValues and checks that item's box, which emits
    // Click as an operator's click does.
    list(kind)->item(int(list(kind)->StringValues().indexOf(id)))->setCheckState(Qt::Checked);
  }

  std::unique_ptr<TFilterObedo> filter;
};

// Ticking the box alone gives no condition. Marks come out in list order, 2 then 7, although 7 was
// marked first, and each mark emits one Click. Unticking the box or disabling the controls empties
// the condition.
TEST_F(FilterPanel, MarksGiveTheConditionInListOrder) {
  EXPECT_EQ(filter->FilterSQL("tobj.chod_id", ffChody, 1), "");
  filter->ListBox(ffChody)->setChecked(true);
  EXPECT_EQ(filter->FilterSQL("tobj.chod_id", ffChody, 1), "");
  EXPECT_EQ(filter->ListBox(ffChody)->CheckedIdString(), "");
  QSignalSpy clicks(filter.get(), &TFilterObedo::Click);
  mark(ffChody, "7");
  mark(ffChody, "2");
  EXPECT_EQ(clicks.count(), 2);
  EXPECT_EQ(filter->FilterSQL("tobj.chod_id", ffChody, 1), "AND tobj.chod_id IN (2,7) ");
  EXPECT_EQ(filter->ListBox(ffChody)->CheckedIdString(), "2,7");

  filter->ListBox(ffChody)->setChecked(false);
  EXPECT_FALSE(list(ffChody)->isEnabled()) << "unticking the box disables its list";
  EXPECT_EQ(filter->FilterSQL("tobj.chod_id", ffChody, 1), "");
  filter->ListBox(ffChody)->setChecked(true);
  filter->setEnableControls(false);
  EXPECT_EQ(filter->FilterSQL("tobj.chod_id", ffChody, 1), "") << "a disabled box";
}

// Category ids 1 and 4 give (4,1) in list order. Setting the month to 21 September and then the
// from-date to the 5th leaves the to-date at 30 September. Operator index 4 reads back as ">=".
TEST_F(FilterPanel, SelectionStringBringsBackTheSameChoice) {
  filter->ListBox(ffKateg)->setChecked(true);
  mark(ffKateg, "1");
  mark(ffKateg, "4");
  filter->ListBox(ffObdobi)->setChecked(true);
  mark(ffObdobi, "'2010-10-01'");
  filter->ListBox(ffSkup)->setChecked(true);
  filter->setDatumMesic(QDate(2010, 9, 21));
  filter->setDatumOd(QDate(2010, 9, 5));
  filter->QuantityBox()->setChecked(true);
  filter->QuantityOperator()->setCurrentIndex(4);
  filter->QuantityNumber()->setValue(5);
  const QString stored = filter->GetSelectionString();
  const QString condition = filter->FilterSQL("k", ffKateg, 1) +
                            filter->FilterSQL("o", ffObdobi, 1) + filter->FilterSQL("n", ffKusu, 1);
  EXPECT_EQ(condition, "AND k IN (4,1) AND o IN ('2010-10-01') AND n >= 5 ");

  // The second filter's lists have other texts but the same ids, so the restore matches entries by
  // id.
  TFilterObedo again;
  again.ListBox(ffKateg)->CheckListBox()->setValues({"a", "b", "c", "d"}, {"3", "2", "4", "1"});
  again.ListBox(ffObdobi)->CheckListBox()->setValues({"a", "b"}, {"'2010-09-01'", "'2010-10-01'"});
  again.SetSelectionString(stored);
  EXPECT_EQ(again.GetSelectionString(), stored);
  EXPECT_EQ(again.FilterSQL("k", ffKateg, 1) + again.FilterSQL("o", ffObdobi, 1) +
                again.FilterSQL("n", ffKusu, 1),
            condition);
  EXPECT_TRUE(again.ListBox(ffSkup)->isChecked());
  EXPECT_EQ(again.DatumOd(), QDate(2010, 9, 5)) << "restoring runs no date rule";
  EXPECT_EQ(again.DatumDo(), QDate(2010, 9, 30));
  EXPECT_EQ(again.RangeLabel(), "5.září 2010 - 30.září 2010");
  EXPECT_EQ(again.QuantityOperator()->currentText(), ">=");
  EXPECT_TRUE(again.QuantityOperator()->isEnabled()) << "a restored tick enables the contents";
  EXPECT_TRUE(again.ListBox(ffKateg)->CheckListBox()->isEnabled());
  // Chody is unticked in the stored string, so its list stays disabled after the restore.
  EXPECT_FALSE(again.ListBox(ffChody)->CheckListBox()->isEnabled());
}

// The month picker sets the day and the first and last days of the month, gives ISO SQL dates and
// emits one Click. The to-picker moves only the end. The day picker makes the range a single day
// and also sets the month.
TEST_F(FilterPanel, OperatorsMonthPickerSetsTheRange) {
  QSignalSpy clicks(filter.get(), &TFilterObedo::Click);
  filter->MonthPicker()->setDate(QDate(2010, 9, 21));
  EXPECT_EQ(filter->DatumDen(), QDate(2010, 9, 21));
  EXPECT_EQ(filter->DatumOd(), QDate(2010, 9, 1));
  EXPECT_EQ(filter->DatumDo(), QDate(2010, 9, 30));
  EXPECT_EQ(filter->DatumOdSQL(), "2010-09-01");
  EXPECT_EQ(filter->DatumDoSQL(), "2010-09-30");
  EXPECT_EQ(filter->RangeLabel(), "1.září 2010 - 30.září 2010");
  EXPECT_EQ(clicks.count(), 1);

  filter->ToPicker()->setDate(QDate(2010, 10, 3));
  EXPECT_EQ(filter->DatumOd(), QDate(2010, 9, 1)) << "the to-date changes nothing else";
  EXPECT_EQ(filter->RangeLabel(), "1.září 2010 - 3.října 2010");

  filter->DayPicker()->setDate(QDate(2004, 11, 22));
  EXPECT_EQ(filter->RangeLabel(), "22.listopadu 2004 - 22.listopadu 2004");
  EXPECT_EQ(filter->DatumMesic(), QDate(2004, 11, 22));
}

// A malformed date in a stored string is skipped without an exception, and the valid DatumDen
// before it still applies.
TEST_F(FilterPanel, BadDateInStoredStringIsSkipped) {
  EXPECT_NO_THROW(filter->SetSelectionString("DatumDen=2012-05-06,DatumOd=xx"));
  EXPECT_EQ(filter->DatumDen(), QDate(2012, 5, 6));
}

// Ten tabs show by default. The counts set shows four tabs and disables the quantity box. Within a
// shown page only the visible kinds' boxes are shown. In each case only tabs holding a visible
// kind remain, and ffObdobi alone shows none.
TEST_F(FilterPanel, VisibleKindsDecideTheTabs) {
  const auto shownTabs = [&] {
    QStringList tabs;
    for (int i = 0; i < filter->Pages()->count(); ++i)
      if (filter->Pages()->isTabVisible(i))
        tabs << filter->Pages()->tabText(i);
    return tabs;
  };
  EXPECT_EQ(shownTabs().size(), 10);
  filter->setVisibleFilters(CountsVisibleFilters());
  EXPECT_EQ(shownTabs(), QStringList({"Třídění 1", "Třídění 2", "Chody", "Místa"}));
  EXPECT_FALSE(filter->QuantityBox()->isEnabled());
  EXPECT_FALSE(filter->ListBox(ffZpPlZar)->isHidden());
  EXPECT_TRUE(filter->ListBox(ffVydZar)->isHidden());

  const struct {
    TFilterSet kinds;
    QStringList tabs;
  } cases[] = {
      {{ffObdobi}, {}},
      {{ffDrPl}, {"Provedené platby"}},
      {{ffDatumDo, ffKusu}, {" Datum ", "Speciální"}},
      {{ffOrg, ffUzivatele, ffBufSkup}, {"Třídění 3", "Bufet", "Ostatní"}},
  };
  for (const auto &c : cases) {
    filter->setVisibleFilters(c.kinds);
    EXPECT_EQ(shownTabs(), c.tabs) << c.tabs.join('|').toStdString();
  }
}

// Boxes are a third of the page width less 2 pixels. For a page 570 wide, the third is 188 and the
// third box starts at 380. The list sits 6 pixels in and 20 down, 12 narrower and 26 shorter than
// the box's full height.
TEST_F(FilterPanel, BoxesStandSideBySideInThirds) {
  filter->resize(580, 323);
  filter->show();
  filter->Pages()->setCurrentIndex(1);
  QWidget *page = filter->ListBox(ffKateg)->parentWidget();
  const int third = page->width() / 3 - 2;
  EXPECT_EQ(filter->ListBox(ffKateg)->geometry(), QRect(0, 0, third, page->height() - 2));
  EXPECT_EQ(filter->ListBox(ffTrid)->geometry().left(), 2 * (third + 2));
  const QRect inner = list(ffKateg)->geometry();
  EXPECT_EQ(inner, QRect(6, 20, third - 12, page->height() - 2 - 26));
}

} // namespace
