/*
 * Tests the X controls as the operator meets them. Caption labels are placed in the parent window
 * and follow their control's geometry, visibility, enabled state and lifetime. The tests also
 * cover typed-character filtering by permission and decimal separator, and ValDouble conversion.
 * Further tests check the embedded button, Enter acting as Tab, and integer values mapped through
 * StringValues. Colours, hint text, property-name access, Click signals and the focus colour are
 * covered too. Tests that need focus to move build a Form and show it first, so their window is
 * active.
 */
#include "controls/check_box_x.h"
#include "controls/check_list_box_x.h"
#include "controls/combo_box_x.h"
#include "controls/date_time_picker_x.h"
#include "controls/edit_x.h"
#include "controls/qt_print.h"
#include "controls/spin_edit_x.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A shown, active window, so that focus moves as it does for the operator.
struct Form {
  QWidget window;
  Form() { window.resize(400, 300); }
  void show() {
    window.show();
    // Without an active window setFocus does not move the focus and focusWidget stays empty, so
    // the focus tests would fail.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 2000));
  }
};

// The label rectangle each position should give. For a control at (150,100,120,24), a 100×16 label
// and spacing 3, lpAbove gives (150,81) and lpLeft gives (47,104), since (24−16)/2 = 4.
// QRect::bottom() and right() are one pixel inside the edge, hence the +1.
QRect labelRectFor(TLabelPosition position, const QRect &c, const QSize &l, int spacing) {
  switch (position) {
  case lpAbove:
    return {QPoint(c.left(), c.top() - l.height() - spacing), l};
  case lpBelow:
    return {QPoint(c.left(), c.bottom() + 1 + spacing), l};
  case lpLeft:
    return {QPoint(c.left() - l.width() - spacing, c.top() + (c.height() - l.height()) / 2), l};
  case lpRight:
    return {QPoint(c.right() + 1 + spacing, c.top() + (c.height() - l.height()) / 2), l};
  }
  // Reached only by a value outside the four positions, which then expects an empty rectangle.
  return {};
}

} // namespace

TEST(CaptionLabel, TravelsWithTheControlInEveryPosition) {
  Form form;
  auto *edit = new TEditX(&form.window);
  edit->setGeometry(150, 100, 120, 24);
  edit->setCaption(QStringLiteral("Formát čtení položek:"));
  form.show();
  QLabel *label = edit->captionLabel();
  ASSERT_NE(label, nullptr);
  // The label belongs to the window, not the control, so it can be drawn outside the control's
  // rectangle.
  EXPECT_EQ(label->parentWidget(), &form.window);
  EXPECT_EQ(label->text(), QStringLiteral("Formát čtení položek:"));
  EXPECT_TRUE(label->isVisible());
  for (TLabelPosition position : {lpAbove, lpBelow, lpLeft, lpRight}) {
    for (int spacing : {3, 10}) {
      edit->setLabelPosition(position);
      edit->setLabelSpacing(spacing);
      // The geometry is compared right after each change of position and spacing, so both setters
      // must move the label at once.
      EXPECT_EQ(label->geometry(), labelRectFor(position, edit->geometry(), label->size(), spacing))
          << position << " " << spacing;
      edit->setGeometry(160, 120, 90, 31); // an odd height: halves round toward zero
      EXPECT_EQ(label->geometry(), labelRectFor(position, edit->geometry(), label->size(), spacing))
          << "after moving " << position;
      edit->setGeometry(150, 100, 120, 24);
    }
  }
}

TEST(CaptionLabel, FollowsVisibilityAndLeavesNothingWhenCleared) {
  Form form;
  auto *spin = new TSpinEditX(&form.window);
  spin->setGeometry(20, 60, 80, 22);
  spin->setCaption(QStringLiteral("ID terminálu:"));
  form.show();
  // QPointer turns null when the label is deleted, so the test can observe that clearing the
  // caption destroys it.
  QPointer<QLabel> label = spin->captionLabel();
  ASSERT_TRUE(label);
  spin->hide();
  EXPECT_FALSE(label->isVisible());
  spin->show();
  EXPECT_TRUE(label->isVisible());
  spin->setEnabled(false);
  EXPECT_FALSE(label->isEnabled());

  spin->setCaption(QString());
  EXPECT_TRUE(label.isNull());
  // An empty caption removes the label from the window rather than hiding it.
  EXPECT_TRUE(form.window.findChildren<QLabel *>().isEmpty());
  spin->setCaption(QStringLiteral("znovu"));
  EXPECT_EQ(form.window.findChildren<QLabel *>().size(), 1);
  // Deleting the control also removes its label, even though the label's parent is the window.
  delete spin;
  EXPECT_TRUE(form.window.findChildren<QLabel *>().isEmpty());
}

// The captions are set while the window is hidden; showing the window must show every label too.
TEST(CaptionLabel, ControlsCreatedBeforeTheirWindowShowTheirCaptionWithIt) {
  Form form;
  auto *combo = new TComboBoxX(&form.window);
  combo->setGeometry(20, 60, 120, 22);
  combo->setCaption(QStringLiteral("ODBC:"));
  auto *list = new TCheckListBoxX(&form.window);
  list->setGeometry(20, 120, 120, 80);
  list->setCaption(QStringLiteral("Kategorie"));
  auto *date = new TDateTimePickerX(&form.window);
  date->setGeometry(200, 60, 120, 22);
  date->setCaption(QStringLiteral("Od:"));
  form.show();
  for (QLabel *label : {combo->captionLabel(), list->captionLabel(), date->captionLabel()}) {
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible()) << label->text().toStdString();
  }
}

TEST(EditX, PermissionFiltersTypedCharacters) {
  struct Case {
    TPermission permission;
    const char *typed;
    const char *expected;
  };
  // Under OnlyNumbers a minus is kept only first, and each of '.' and ',' is kept once, so
  // "1.5.2,3" loses only its second '.'. OnlyInteger drops ',' and any later minus, OnlyHex keeps
  // hex digits only, and pmNone and NoWrite let every character through.
  const Case cases[] = {
      {OnlyNumbers, "-1,5", "-1,5"},      {OnlyNumbers, "-1,5,", "-1,5"},
      {OnlyNumbers, "1-2", "12"},         {OnlyNumbers, "1.5.2,3", "1.52,3"},
      {OnlyNumbers, "a1b", "1"},          {OnlyHex, "0aFgZ9", "0aF9"},
      {WithoutNumbers, "a1b2 c", "ab c"}, {OnlyInteger, "-12-3,4", "-1234"},
      {pmNone, "x-1,,", "x-1,,"},         {NoWrite, "x-1,,", "x-1,,"},
  };
  for (const Case &c : cases) {
    TEditX edit;
    edit.setPermission(c.permission);
    QTest::keyClicks(&edit, QString::fromUtf8(c.typed));
    EXPECT_EQ(edit.text(), QString::fromUtf8(c.expected)) << c.permission << " " << c.typed;
  }
  TEditX edit; // Backspace is never filtered
  edit.setPermission(OnlyInteger);
  QTest::keyClicks(&edit, QStringLiteral("12"));
  QTest::keyClick(&edit, Qt::Key_Backspace);
  EXPECT_EQ(edit.text(), QStringLiteral("1"));
}

TEST(EditX, SeparatorReplacesTypedDecimalMarks) {
  struct Case {
    QChar separator;
    TPermission permission;
    const char *typed;
    const char *expected;
  };
  // An empty separator leaves both marks as typed. With '.', the ',' keys become '.', and
  // OnlyNumbers then keeps only the first mark, so "1,5,2.3" gives "1.523".
  const Case cases[] = {
      {QLatin1Char('.'), pmNone, "1,5", "1.5"},
      {QLatin1Char(','), pmNone, "1.5", "1,5"},
      {QChar(), pmNone, "1,5.2", "1,5.2"},
      // one decimal mark only, whichever key typed it
      {QLatin1Char('.'), OnlyNumbers, "1,5,2.3", "1.523"},
  };
  for (const Case &c : cases) {
    TEditX edit;
    edit.setSeparator(c.separator);
    edit.setPermission(c.permission);
    QTest::keyClicks(&edit, QString::fromUtf8(c.typed));
    EXPECT_EQ(edit.text(), QString::fromUtf8(c.expected)) << c.typed;
  }
  TComboBoxX combo;
  combo.setSeparator(QLatin1Char('.'));
  // The combo applies the same replacement to text typed into its line edit.
  QTest::keyClicks(combo.lineEdit(), QStringLiteral("2,5"));
  EXPECT_EQ(combo.currentText(), QStringLiteral("2.5"));
}

TEST(EditX, ValDoubleReadsAndWritesTheText) {
  TEditX edit;
  const std::pair<const char *, double> reads[] = {
      {"1,5", 1.5}, {"-2.25", -2.25}, {"abc", 0.0}, {"", 0.0}, {"1,5,2", 0.0}};
  for (const auto &[text, value] : reads) {
    edit.setText(QString::fromUtf8(text));
    EXPECT_DOUBLE_EQ(edit.ValDouble(), value) << text;
  }
  // Written values use '.' by default. After setSeparator(',') the "ValDouble" property writes
  // with ',', as 12.5 becomes "12,5".
  edit.setValDouble(0.1);
  EXPECT_EQ(edit.text(), QStringLiteral("0.1"));
  edit.setSeparator(QLatin1Char(','));
  edit.setProperty("ValDouble", 12.5);
  EXPECT_EQ(edit.text(), QStringLiteral("12,5"));
}

TEST(EditX, EmbeddedButtonFollowsItsControlRule) {
  Form form;
  auto *edit = new TEditX(&form.window);
  edit->setGeometry(10, 10, 200, 24);
  edit->setHasButton(true);
  form.show();
  QPushButton *button = edit->button();
  EXPECT_TRUE(button->isVisible());
  // The button is 19 pixels wide and the right text margin is the same, so typed text never runs
  // under the button.
  EXPECT_EQ(button->width(), 19);
  EXPECT_EQ(button->text(), QStringLiteral("..."));
  EXPECT_LE(button->geometry().right(), edit->rect().right());
  EXPECT_EQ(edit->textMargins().right(), 19);

  QSignalSpy clicks(edit, &TEditX::ButtonClick);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 1);

  edit->setReadOnly(true); // bcReadOnly: a read-only edit has no usable button
  EXPECT_FALSE(button->isEnabled());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 1);
  // Under bcSelf the button no longer follows read-only and depends only on its own BtnEnabled.
  edit->setBtnControl(bcSelf);
  EXPECT_TRUE(button->isEnabled());
  edit->setBtnEnabled(false);
  EXPECT_FALSE(button->isEnabled());
}

TEST(EnterAsTab, MovesTheFocusOnAndDiscardsTheKey) {
  Form form;
  auto *first = new TEditX(&form.window);
  auto *middle = new TEditX(&form.window);
  auto *combo = new TComboBoxX(&form.window);
  auto *last = new TEditX(&form.window);
  int y = 10;
  for (QWidget *w : std::initializer_list<QWidget *>{first, middle, combo, last}) {
    w->setGeometry(10, y, 150, 24);
    y += 40;
  }
  middle->setTabOnEnter(true);
  combo->setTabOnEnter(true);
  form.show();
  QSignalSpy returns(middle, &QLineEdit::returnPressed);

  middle->setFocus();
  // With TabOnEnter, Return moves the focus on to the combo as Tab would, and the key is consumed,
  // so returnPressed is never emitted.
  QTest::keyClick(middle, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), combo);
  EXPECT_EQ(returns.count(), 0);

  middle->setFocus();
  // Shift with Enter moves backwards in the tab order, from middle to first.
  QTest::keyClick(middle, Qt::Key_Enter, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), first);

  // NextFocus overrides the tab order for a forward Enter while that widget is enabled.
  middle->setNextFocus(last);
  middle->setFocus();
  QTest::keyClick(middle, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), last);

  last->setEnabled(false); // a disabled NextFocus falls back to the tab order
  middle->setFocus();
  QTest::keyClick(middle, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), combo);

  // The combo's own TabOnEnter sends Shift+Return back to the previous widget.
  QTest::keyClick(combo, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), middle);

  // Without TabOnEnter the focus stays.
  first->setFocus();
  QTest::keyClick(first, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), first);
}

TEST(ComboBoxX, SelectedIntValueFollowsStringValues) {
  TComboBoxX combo;
  combo.addItems({QStringLiteral("tři"), QStringLiteral("pět"), QStringLiteral("nic")});
  combo.setCurrentIndex(1);
  // Without StringValues there is nothing to match, so the selection stays and the read gives 0.
  combo.setSelectedIntValue(7); // nothing to select: nothing changes
  EXPECT_EQ(combo.currentIndex(), 1);
  EXPECT_EQ(combo.SelectedIntValue(), 0);

  combo.setStringValues({QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("x")});
  // 5 matches "5" at index 1. 7 matches nothing and leaves index 0 selected. 3 matches "3" at
  // index 0.
  const std::pair<int, int> writes[] = {{5, 1}, {7, 0}, {3, 0}, {5, 1}};
  for (const auto &[value, index] : writes) {
    combo.setSelectedIntValue(value);
    EXPECT_EQ(combo.currentIndex(), index) << value;
  }
  // Index 2 holds "x", which reads as 0, and no selection (−1) also reads as 0.
  const std::pair<int, int> reads[] = {{0, 3}, {1, 5}, {2, 0}, {-1, 0}};
  for (const auto &[index, value] : reads) {
    combo.setCurrentIndex(index);
    EXPECT_EQ(combo.SelectedIntValue(), value) << index;
  }
}

TEST(Controls, ColoursFollowTheEnabledState) {
  TEditX edit;
  TComboBoxX combo;
  for (QWidget *w : std::initializer_list<QWidget *>{&edit, &combo}) {
    w->setProperty("Color", QColor(Qt::white));
    w->setProperty("ColorDis", QColor(200, 210, 220));
    w->setEnabled(false);
    // While disabled the Base colour is ColorDis. A change to ColorDis shows at once, and enabling
    // again brings back Color.
    EXPECT_EQ(w->palette().color(QPalette::Base), QColor(200, 210, 220));
    w->setProperty("ColorDis", QColor(1, 2, 3)); // applies at once
    EXPECT_EQ(w->palette().color(QPalette::Base), QColor(1, 2, 3));
    w->setEnabled(true);
    EXPECT_EQ(w->palette().color(QPalette::Base), QColor(Qt::white));
  }
}

TEST(Controls, HintTextShowsOnlyWhileEmpty) {
  // Each render uses a fresh edit, so only the text and hint flag differ between images.
  auto render = [](const QString &text, bool active) {
    TEditX edit;
    edit.resize(160, 24);
    edit.setInsideHelpText(QStringLiteral("zadejte kód"));
    edit.setInsideHelpActive(active);
    edit.setText(text);
    return edit.grab().toImage();
  };
  const QImage hint = render(QString(), true);
  EXPECT_NE(hint, render(QString(), false));
  EXPECT_EQ(render(QStringLiteral("12"), true), render(QStringLiteral("12"), false));
  bool grey = false; // the hint is drawn in its grey
  for (int y = 0; y < hint.height() && !grey; ++y)
    for (int x = 0; x < hint.width() && !grey; ++x) {
      const QColor c = hint.pixelColor(x, y);
      // Equal red, green and blue channels between 120 and 140 identify the hint's grey among the
      // grabbed pixels.
      grey = c.red() == c.green() && c.green() == c.blue() && c.red() >= 120 && c.red() <= 140;
    }
  EXPECT_TRUE(grey);
}

TEST(Controls, SettingsReachThemThroughPropertyNames) {
  TEditX edit;
  TComboBoxX combo;
  combo.addItems({QStringLiteral("a"), QStringLiteral("b")});
  combo.setStringValues({QStringLiteral("10"), QStringLiteral("20")});
  TSpinEditX spin;
  TCheckBoxX check;
  TCheckGroupBoxX group;
  TCheckListBoxX list;
  list.setEntries({QStringLiteral("x"), QStringLiteral("y")});
  struct Case {
    QObject *control;
    const char *property;
    QVariant value;
  };
  // Each property must be settable by name and read back unchanged. The combo's Text also takes
  // free text that is not one of its items.
  const Case cases[] = {
      {&edit, "Text", QStringLiteral("#ident#")},
      {&edit, "Caption", QStringLiteral("Test:")},
      {&combo, "Text", QStringLiteral("b")},
      {&combo, "Text", QStringLiteral("volný text")},
      {&combo, "ItemIndex", 1},
      {&combo, "SelectedIntValue", 10},
      {&spin, "Value", -2000000000},
      {&spin, "Caption", QStringLiteral("ID terminálu:")},
      {&check, "Checked", true},
      {&check, "Caption", QStringLiteral("Kusové položky :")},
      {&group, "Checked", false},
      {&group, "Caption", QStringLiteral("Nastaveni dspleje")},
      {&list, "ItemIndex", 1},
  };
  for (const Case &c : cases) {
    EXPECT_TRUE(c.control->setProperty(c.property, c.value)) << c.property;
    EXPECT_EQ(c.control->property(c.property), c.value) << c.property;
  }
  // The last combo write, SelectedIntValue 10, selected item "a", whose string value is "10", and
  // it stays selected.
  EXPECT_EQ(combo.SelectedIntValue(), 10);
}

TEST(Controls, CheckBoxesRaiseClickOnEveryChange) {
  TCheckBoxX check;
  TCheckGroupBoxX group;
  QSignalSpy checkClicks(&check, &TCheckBoxX::Click);
  QSignalSpy groupClicks(&group, &TCheckGroupBoxX::Click);
  check.setProperty("Checked", true);
  // Setting Checked to the value it already has is no change, so the second write raises no Click.
  check.setProperty("Checked", true);
  group.setProperty("Checked", false);
  EXPECT_EQ(checkClicks.count(), 1);
  EXPECT_EQ(groupClicks.count(), 1);
  auto *inside = new QWidget(&group);
  EXPECT_FALSE(inside->isEnabled()); // an unticked group disables what it holds
}

TEST(Controls, ColorEnterHoldsWhileFocused) {
  Form form;
  auto *list = new TCheckListBoxX(&form.window);
  auto *other = new TEditX(&form.window);
  other->move(0, 200);
  // ColorEnter is the Base colour only while the list has focus; losing focus brings back the
  // earlier colour.
  list->setColorEnter(QColor(0xff, 0xfb, 0xf0));
  const QColor before = list->palette().color(QPalette::Base);
  form.show();
  list->setFocus();
  EXPECT_EQ(list->palette().color(QPalette::Base), QColor(0xff, 0xfb, 0xf0));
  other->setFocus();
  EXPECT_EQ(list->palette().color(QPalette::Base), before);
}
