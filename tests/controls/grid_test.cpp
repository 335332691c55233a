/*
 * Checks the colour-name and comma-text helpers, then drives the data grid with real widget
 * events. Most DataGrid tests build a GridForm: a shown, active window holding a grid over a fresh
 * four-row model. They then click, type, scroll or grab pixels and check three things: the source
 * model, the grid's own state, or the look the grid reports for a cell. Key and mouse input
 * depends on an active window, so GridForm's constructor waits for activation before any test
 * sends events. PresetConfirmations answers the grid's confirmation questions for as long as one
 * object lives, so delete tests run without a dialog.
 */
#include "common/test_support.h"
#include "controls/color_names.h"
#include "controls/comma_text.h"
#include "controls/confirmation.h"
#include "controls/db_grid_x.h"
#include "controls/edit_x.h"
#include "controls/grid_popup.h"
#include "controls/qt_print.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Answers every question with a preset answer and keeps the questions.
struct PresetConfirmations : Confirmations {
  bool answer;
  QStringList asked;
  // Installs itself through SetConfirmations and clears it again in the destructor, so its
  // lifetime bounds when it answers; DeleteAsksFirst ends the first one's scope before making the
  // second.
  explicit PresetConfirmations(bool a) : answer(a) { SetConfirmations(this); }
  ~PresetConfirmations() override { SetConfirmations(nullptr); }
  // Records every question in order, so a test can check both the wording and how many times the
  // grid asked.
  bool ask(const QString &text) override {
    asked << text;
    return answer;
  }
};

// A voice-table-like result: ident, typ, stav, poz.
std::unique_ptr<QStandardItemModel> voiceRows() {
  // The four column names are addressed elsewhere in other cases (IDENT, STAV, POZ, TYP), which
  // shows that the grid's field lookups ignore case.
  auto model = std::make_unique<QStandardItemModel>(0, 4);
  model->setHorizontalHeaderLabels({QStringLiteral("ident"), QStringLiteral("typ"),
                                    QStringLiteral("stav"), QStringLiteral("poz")});
  // Values are picked for the tests: idents sort to knedlik, kure, polevka, ryze; stav mixes a, N,
  // A and x for the check boxes; typ 1, 2, 3, 2 drives the colour rules; only the second poz text
  // is long enough to be cut in a narrow column.
  const char *rows[][4] = {
      {"polevka", "1", "a", "krátká"},
      {"knedlik", "2", "N", "dlouhá poznámka, která se do sloupce nevejde"},
      {"kure", "3", "A", ""},
      {"ryze", "2", "x", ""},
  };
  for (const auto &row : rows) {
    QList<QStandardItem *> items;
    for (const char *text : row)
      items << new QStandardItem(QString::fromUtf8(text));
    model->appendRow(items);
  }
  return model;
}

struct GridForm {
  // The window is declared first so it exists when the grid is created with it as parent, and
  // destroying the window deletes the grid.
  QWidget window;
  TDBGridX *grid = new TDBGridX(&window);
  std::unique_ptr<QStandardItemModel> model = voiceRows();
  GridForm() {
    // A 480-pixel grid leaves room right of the four columns at their default widths, which the
    // tiled-background test asserts before sampling there.
    window.resize(520, 300);
    grid->setGeometry(10, 10, 480, 260);
    grid->setModel(model.get());
    window.show();
    // Key events go to the focus widget of the active window, so construction waits up to two
    // seconds for activation and records a failure if it does not come.
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window, 2000));
  }
  QHeaderView *titles() const { return grid->horizontalHeader(); }
  // Centre of a title section in header-viewport coordinates, where the QTest mouse events on
  // titles()->viewport() are aimed; sectionViewportPosition follows moved sections and horizontal
  // scrolling.
  QPoint titleCentre(int column) const {
    return {titles()->sectionViewportPosition(column) + titles()->sectionSize(column) / 2,
            titles()->height() / 2};
  }
  // The grid's own index of a cell (the grid sees the data through its titles).
  QModelIndex index(int row, int column) const { return grid->model()->index(row, column); }
  // Uses the grid's own index so visualRect is asked about the model actually set on the view.
  QPoint cellCentre(int row, int column) const {
    return grid->visualRect(index(row, column)).center();
  }
  // Reads the source model directly, not through the grid, so the orders checked after sorting
  // show the source rows themselves were reordered; a row without an item, such as an inserted
  // one, reads as an empty string.
  QStringList column(int c) const {
    QStringList texts;
    for (int r = 0; r < model->rowCount(); ++r)
      texts << (model->item(r, c) ? model->item(r, c)->text() : QString());
    return texts;
  }
  // Looks up IDENT on the current row through the grid, so it matches the ident column regardless
  // of case; a field the grid cannot find gives an empty string through value_or.
  QString currentIdent() const {
    return grid->fieldText(grid->currentIndex().row(), QStringLiteral("IDENT")).value_or(QString());
  }
};

} // namespace

TEST(ColorNames, NamesAndNumbersReadAsColours) {
  struct Case {
    const char *text;
    std::optional<TColor> color;
  };
  // Names match without regard to case; numbers read as decimal or, after $, hexadecimal;
  // surrounding blanks are ignored; unknown names, bad hex digits and empty text give no colour.
  const Case cases[] = {
      {"clRed", 0x0000FF},
      {"CLRED", 0x0000FF},
      {"clCream", 15793151},
      {"clAliceBlue", 0xFFF8F0},
      {"clYellowGreen", 0x32CD9A},
      {"clPale", 13684944},
      {"clLightKaki", 14739951},
      {"clBtnFace", TColor(0xFF00000F)},
      {"clNone", clNone},
      {"$FF00", 65280},
      {"65280", 65280},
      {"-1", -1},
      {" 12 ", 12},
      {"clNeexistuje", std::nullopt},
      {"$GG", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case &c : cases)
    EXPECT_EQ(StringToColor(QString::fromUtf8(c.text)), c.color) << c.text;
  // Colour numbers keep red in the low byte, so 65280 ($FF00) is pure green, matching clRed being
  // 0x0000FF above.
  EXPECT_EQ(ToQColor(65280), QColor(0, 255, 0));
  // A value with the top byte set, as clBtnFace reads, resolves through the palette passed in,
  // here to its button colour.
  EXPECT_EQ(ToQColor(0xFF00000F, QApplication::palette()),
            QApplication::palette().color(QPalette::Button));
  // clDefault maps to no colour at all: an invalid QColor.
  EXPECT_FALSE(ToQColor(clDefault).isValid());
}

TEST(CommaText, RoundTripsAndReadsLikeTheStoredForms) {
  // Each list must survive ToCommaText then FromCommaText unchanged: Name=Value pairs, an entry
  // with a quote, one with a comma, an empty entry, and the empty list.
  const QStringList lists[] = {
      {QStringLiteral("Title0=snd_id"), QStringLiteral("Width0=64")},
      {QStringLiteral("Title0=Kusové položky"), QStringLiteral("a\"b"), QStringLiteral("x,y"),
       QString()},
      {},
  };
  for (const QStringList &list : lists)
    EXPECT_EQ(FromCommaText(ToCommaText(list)), list) << ToCommaText(list).toStdString();
  // An entry holding a blank is written in quotes; plain entries are written bare.
  EXPECT_EQ(ToCommaText({QStringLiteral("a b"), QStringLiteral("c")}), QStringLiteral("\"a b\",c"));
  // When reading, an unquoted blank splits entries like a comma, a doubled quote inside quotes
  // gives one quote, and a trailing comma adds a final empty entry, so this text gives five
  // entries.
  EXPECT_EQ(FromCommaText(QStringLiteral("a b, \"c \"\"d\"\"\",e,")),
            QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c \"d\""),
                         QStringLiteral("e"), QString()}));
  // A NUL (from a damaged settings file) separates like a blank, and is kept within quotes.
  const QString nul(QChar(0));
  EXPECT_EQ(FromCommaText(QStringLiteral("a") + nul + QStringLiteral("b,") + nul + "c" + nul),
            QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
  EXPECT_EQ(FromCommaText(ToCommaText({QStringLiteral("x") + nul})),
            QStringList({QStringLiteral("x") + nul}));
}

TEST(DataGrid, TitleDoubleClickSizesTheColumnAndDoesNotSort) {
  GridForm form;
  // Title sorting is on, so the test also shows that a double click does not fall through to the
  // click-to-sort path.
  form.grid->setZetOptions(zetoTitleSort);
  int doubleClicks = 0;
  QObject::connect(form.grid, &TDBGridX::DblClick, [&] { ++doubleClicks; });
  const QStringList before = form.column(0);
  QTest::mouseDClick(form.titles()->viewport(), Qt::LeftButton, {}, form.titleCentre(3));

  // The expected width is the widest poz text in the grid's font plus 8; the long second poz text
  // decides it.
  int widest = 0;
  for (const QString &text : form.column(3))
    widest = qMax(widest, form.grid->fontMetrics().horizontalAdvance(text));
  EXPECT_EQ(form.grid->columnWidth(3), widest + 8);
  EXPECT_EQ(doubleClicks, 1);
  // Waits past the double-click interval, long enough for any pending single-click sort to have
  // run, before checking that the rows kept their order.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  EXPECT_EQ(form.column(0), before);
  EXPECT_TRUE(form.grid->SortFld().isEmpty());
}

TEST(DataGrid, TitleClicksSortAndFlipTheDirection) {
  GridForm form;
  form.grid->setZetOptions(zetoTitleSort);
  // The current row is kure (row 2), so the test can check that the cursor follows the record, not
  // the row number, through each sort.
  form.grid->setCurrentIndex(form.index(2, 1)); // "kure"
  const auto clickTitle = [&](int column) {
    QTest::mouseClick(form.titles()->viewport(), Qt::LeftButton, {}, form.titleCentre(column));
  };
  // Polls for up to two seconds because the sort need not have happened when the click returns; it
  // waits for both the field and the direction to match.
  const auto sortedBy = [&](const QString &field, bool descending) {
    return QTest::qWaitFor(
        [&] { return form.grid->SortFld() == field && form.grid->sortDescending() == descending; },
        2000);
  };
  // A first click on a new field sorts ascending and each further click on the same title flips
  // it, giving asc, desc, asc here.
  clickTitle(0);
  ASSERT_TRUE(sortedBy(QStringLiteral("ident"), false));
  EXPECT_EQ(form.column(0), QStringList({"knedlik", "kure", "polevka", "ryze"}));
  // kure is now row 1 of the source model and is still the current record.
  EXPECT_EQ(form.currentIdent(), QStringLiteral("kure"));
  clickTitle(0);
  ASSERT_TRUE(sortedBy(QStringLiteral("ident"), true));
  EXPECT_EQ(form.column(0), QStringList({"ryze", "polevka", "kure", "knedlik"}));
  clickTitle(0);
  ASSERT_TRUE(sortedBy(QStringLiteral("ident"), false));
  EXPECT_EQ(form.column(0), QStringList({"knedlik", "kure", "polevka", "ryze"}));
  EXPECT_EQ(form.currentIdent(), QStringLiteral("kure"));

  form.grid->setZetOptions({}); // switched off: a click sorts nothing
  // With the options cleared, setSortFld only records the field: the name given as TYP is stored
  // as the model's spelling typ, and the rows keep their ident order even though sorting by typ
  // would reorder them.
  form.grid->setSortFld(QStringLiteral("TYP"));
  EXPECT_EQ(form.grid->SortFld(), QStringLiteral("typ"));
  EXPECT_EQ(form.column(0), QStringList({"knedlik", "kure", "polevka", "ryze"}));
}

TEST(DataGrid, BoolFieldsShowCheckBoxesAndToggleByClick) {
  GridForm form;
  // Entries take the form field,true value,false value; the # line and the empty string are passed
  // along with it, and the STAV entry still applies to the stav column regardless of case.
  form.grid->setBoolFields(
      {QStringLiteral("# stav jako zaškrtávátko"), QString(), QStringLiteral("STAV,A,N")});
  const struct {
    int row;
    bool ticked;
  } looks[] = {{0, true}, {1, false}, {2, true}, {3, false}};
  // A cell is ticked when its text equals the true value ignoring case, so a and A tick while N
  // and x do not.
  for (const auto &l : looks) {
    const CellLook look = form.grid->cellLook(form.index(l.row, 2), false);
    EXPECT_TRUE(look.checkBox);
    EXPECT_EQ(look.ticked, l.ticked) << l.row;
  }
  EXPECT_FALSE(form.grid->cellLook(form.index(0, 0), false).checkBox);

  const struct {
    int row;
    const char *after;
  } clicks[] = {{0, "N"}, {1, "A"}, {3, "A"}, {0, "A"}};
  // A click writes the other value in its listed form: a ticked cell gets N and an unticked one
  // gets A, whatever it held, so x becomes A and the lower-case a becomes N.
  for (const auto &c : clicks) {
    QTest::mouseClick(form.grid->viewport(), Qt::LeftButton, {}, form.cellCentre(c.row, 2));
    EXPECT_EQ(form.model->item(c.row, 2)->text(), QString::fromUtf8(c.after)) << c.row;
  }
  EXPECT_TRUE(form.grid->viewport()->findChildren<QLineEdit *>().isEmpty()); // no in-place editor

  // In a read-only grid the same click leaves A in place.
  form.grid->setReadOnly(true);
  QTest::mouseClick(form.grid->viewport(), Qt::LeftButton, {}, form.cellCentre(0, 2));
  EXPECT_EQ(form.model->item(0, 2)->text(), QStringLiteral("A"));
}

TEST(DataGrid, ColorRulesColourCellsByFieldValues) {
  GridForm form;
  RecordingMessageBoxes boxes;
  // A rule takes the form field;(values);(colours), with values and colours paired by position. A
  // rule on a field the model lacks (chybi) raises no warning, and two rules may share a field:
  // typ 1 is red, 2 is green via $FF00, 3 is yellow.
  form.grid->setColorRules({QStringLiteral("chybi;(1,2,3);(clBlue,clBlue,clBlue)"),
                            QStringLiteral("typ;(1,2);(clRed,$FF00)"),
                            QStringLiteral("typ;(3);(clYellow)")});
  EXPECT_TRUE(boxes.boxes.empty());
  const struct {
    int row;
    QColor background;
  } cases[] = {{0, QColor(255, 0, 0)}, {1, QColor(0, 255, 0)}, {2, QColor(255, 255, 0)}};
  // The colour covers every column of the matching row, not only the typ cell.
  for (const auto &c : cases)
    for (int column = 0; column < 4; ++column)
      EXPECT_EQ(form.grid->cellLook(form.index(c.row, column), false).background, c.background)
          << c.row;

  // what is drawn: the typ=2 row's cell, not the current one
  form.grid->setCurrentIndex(form.index(0, 0));
  const QImage shot = form.grid->viewport()->grab().toImage();
  const QRect cell = form.grid->visualRect(form.index(1, 1));
  // Samples two pixels inside the bottom-left corner of row 1's typ cell, clear of the grid lines.
  EXPECT_EQ(shot.pixelColor(cell.left() + 2, cell.bottom() - 2), QColor(0, 255, 0));

  // Setting rules replaces the old ones. An unknown colour name raises one warning naming it and
  // leaves typ 2 uncoloured, while typ 3 now has no rule at all.
  form.grid->setColorRules({QStringLiteral("typ;(1,2);(clRed,clNeexistuje)")});
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].kind, mkWarning);
  EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("clNeexistuje")));
  EXPECT_FALSE(form.grid->cellLook(form.index(1, 1), false).background.isValid());
  EXPECT_FALSE(form.grid->cellLook(form.index(2, 1), false).background.isValid());
  form.grid->repaint(); // drawing such a cell is not an error
  // The warning comes from setColorRules; painting cells with the broken rule raises no second
  // box.
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST(DataGrid, RowColours) {
  GridForm form;
  // With row and selection colouring on, the current row gets one background, and its selected
  // cells get another with their own text colour and a bold font.
  form.grid->setZetOptions(zetoColorRow | zetoColorSel);
  form.grid->setCurrentIndex(form.index(1, 0));
  // cellLook's second argument says whether the cell is drawn selected; here an unselected cell of
  // the current row is asked about.
  const CellLook current = form.grid->cellLook(form.index(1, 3), false);
  EXPECT_EQ(current.background, ToQColor(16776960));
  const CellLook selected = form.grid->cellLook(form.index(1, 0), true);
  EXPECT_EQ(selected.background, ToQColor(8388608));
  EXPECT_EQ(selected.text, QColor(255, 255, 127));
  EXPECT_TRUE(selected.bold);

  // Stores a boolean true in row 2's poz; naming that column as RowColorBoolField then colours the
  // whole row, with a separate look when the cell is selected.
  form.model->item(2, 3)->setData(true, Qt::EditRole);
  form.grid->RowColorBoolField = QStringLiteral("poz");
  EXPECT_EQ(form.grid->cellLook(form.index(2, 0), false).background, ToQColor(3524863));
  const CellLook selectedFlag = form.grid->cellLook(form.index(2, 0), true);
  EXPECT_EQ(selectedFlag.background, QColor(0, 0, 0));
  EXPECT_EQ(selectedFlag.text, QColor(255, 255, 0));
  // Row 0 is neither current nor flagged, since its poz holds text, so it gets no background.
  EXPECT_FALSE(form.grid->cellLook(form.index(0, 0), false).background.isValid());
}

TEST(DataGrid, WheelMovesTheCurrentRecord) {
  GridForm form;
  form.grid->setCurrentIndex(form.index(0, 1));
  // Sends the event straight to the viewport with a vertical angle delta; in Qt, 120 is one notch
  // and negative values scroll down.
  const auto wheel = [&](int delta) {
    QWheelEvent event(QPointF(50, 50), form.grid->viewport()->mapToGlobal(QPointF(50, 50)),
                      QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(form.grid->viewport(), &event);
  };
  // From row 0: down to 1, down to 2, up to 1; a half notch of -60 moves nothing until the second
  // half makes a full step to 2; -360 would reach row 5 but stops at the last row, 3; down at the
  // last row stays; 480 would go past the top and stops at 0.
  const std::pair<int, int> steps[] = {{-120, 1}, {-120, 2}, {120, 1},  {-60, 1},
                                       {-60, 2},  {-360, 3}, {-120, 3}, {480, 0}};
  for (const auto &[delta, row] : steps) {
    wheel(delta);
    EXPECT_EQ(form.grid->currentIndex().row(), row) << delta;
    EXPECT_EQ(form.grid->currentIndex().column(), 1);
  }
}

TEST(DataGrid, IncrementalSearchLocatesByTheTypedStart) {
  GridForm form;
  form.grid->setZetOptions(zetoFindRec);
  form.grid->setFocus();
  form.grid->setCurrentIndex(form.index(0, 0));
  // Typed letters build searchText and move to the record whose ident starts with it.
  QTest::keyClicks(form.grid, QStringLiteral("ku"));
  EXPECT_EQ(form.currentIdent(), QStringLiteral("kure"));
  EXPECT_EQ(form.grid->searchText(), QStringLiteral("ku"));
  QTest::keyClicks(form.grid, QStringLiteral("X")); // nothing matches "kuX": stays
  EXPECT_EQ(form.currentIdent(), QStringLiteral("kure"));
  QTest::keyClick(form.grid, Qt::Key_Escape);
  EXPECT_TRUE(form.grid->searchText().isEmpty());
  QTest::keyClicks(form.grid, QStringLiteral("K")); // case-sensitive
  EXPECT_EQ(form.currentIdent(), QStringLiteral("kure"));
  // Moving the cursor by key clears the typed text, so kn then starts a new search.
  QTest::keyClick(form.grid, Qt::Key_Down);
  EXPECT_TRUE(form.grid->searchText().isEmpty());
  QTest::keyClicks(form.grid, QStringLiteral("kn"));
  EXPECT_EQ(form.currentIdent(), QStringLiteral("knedlik"));
  // A mouse click on a cell clears it as well.
  QTest::mouseClick(form.grid->viewport(), Qt::LeftButton, {}, form.cellCentre(3, 0));
  EXPECT_TRUE(form.grid->searchText().isEmpty());
}

TEST(DataGrid, DeleteAsksFirst) {
  GridForm form;
  form.grid->setFocus();
  form.grid->setCurrentIndex(form.index(1, 0));
  {
    PresetConfirmations no(false);
    // Ctrl+Delete deletes the current record only after the question is answered yes.
    QTest::keyClick(form.grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(no.asked, QStringList({QStringLiteral("Smazat záznam?")}));
    EXPECT_EQ(form.model->rowCount(), 4);
  }
  PresetConfirmations yes(true);
  QTest::keyClick(form.grid, Qt::Key_Delete, Qt::ControlModifier);
  // knedlik, the current row, is gone.
  EXPECT_EQ(form.column(0), QStringList({"polevka", "kure", "ryze"}));
  // A read-only grid ignores deleteCurrentRecord without asking, so the question count stays at
  // one.
  form.grid->setReadOnly(true);
  form.grid->deleteCurrentRecord();
  EXPECT_EQ(form.model->rowCount(), 3);
  EXPECT_EQ(yes.asked.size(), 1);
}

TEST(DataGrid, CellHintShowsTheWholeTextOfACutCell) {
  GridForm form;
  form.grid->setZetOptions(zetoHintCell);
  // At 60 pixels, row 1's long poz text is cut, so hovering over it shows the hint.
  form.grid->setColumnWidth(3, 60);
  QTest::mouseMove(form.grid->viewport(), form.cellCentre(1, 3));
  // The hint is a QLabel child of the grid that stays a child while hidden, so the same pointer is
  // checked again after the second move.
  QLabel *hint = form.grid->findChild<QLabel *>();
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->isVisible());
  EXPECT_EQ(hint->text(), form.model->item(1, 3)->text());
  // The hint sits one pixel above and left of the cell's top-left corner, compared in screen
  // coordinates.
  const QPoint cellCorner =
      form.grid->viewport()->mapToGlobal(form.grid->visualRect(form.index(1, 3)).topLeft());
  EXPECT_EQ(hint->pos(), cellCorner - QPoint(1, 1));
  QTest::mouseMove(form.grid->viewport(), form.cellCentre(0, 0)); // fits: no hint
  EXPECT_FALSE(hint->isVisible());
}

TEST(DataGrid, LayoutTextRoundTripsThroughAnotherGrid) {
  GridForm form;
  form.grid->setTitle(3, QStringLiteral("Poznámka k jídlu"));
  // Moves poz to the first visual place, so the visual order becomes poz, ident, typ, stav.
  form.grid->horizontalHeader()->moveSection(3, 0);
  form.grid->setColumnWidth(1, 33);
  form.grid->setColumnHidden(2, true);
  // The layout is comma text of Name=Value entries numbered by visual place: Title0 and Field0
  // belong to poz, Width2 to typ, and Visible3 to the hidden stav.
  const QString layout = form.grid->GetLayout();
  const QStringList entries = FromCommaText(layout);
  EXPECT_EQ(ValueOfName(entries, QStringLiteral("Title0")), QStringLiteral("Poznámka k jídlu"));
  EXPECT_EQ(ValueOfName(entries, QStringLiteral("Field0")), QStringLiteral("poz"));
  EXPECT_EQ(ValueOfName(entries, QStringLiteral("Width2")), QStringLiteral("33"));
  EXPECT_EQ(ValueOfName(entries, QStringLiteral("Visible3")), QStringLiteral("0"));
  EXPECT_EQ(ValueOfName(entries, QStringLiteral("FldCount")), QStringLiteral("4"));
  EXPECT_EQ(ValueOfName(entries, QStringLiteral("Anchor")), QStringLiteral("1"));

  // A second, parentless grid over a separate model with the same fields.
  TDBGridX other;
  auto model = voiceRows();
  other.setModel(model.get());
  other.ApplyLayout(layout);
  // Applying the text reproduces the same layout text, titles and hidden columns included.
  EXPECT_EQ(other.GetLayout(), layout);
  EXPECT_TRUE(other.isColumnHidden(2));
  EXPECT_EQ(other.title(3), QStringLiteral("Poznámka k jídlu"));

  // unreadable numbers: index 0, width 50; anchored columns
  other.ApplyLayout(QStringLiteral("Field0=typ,Index0=x,Width0=y,Visible0=1,FldCount=1,Anchor=0"));
  // typ, logical column 1, now takes the first visual place.
  EXPECT_EQ(other.horizontalHeader()->visualIndex(1), 0);
  EXPECT_EQ(other.columnWidth(1), 50);
  EXPECT_TRUE(other.anchored());
}

TEST(DataGrid, TitleMenuShowsHidesAndAnchorsColumns) {
  GridForm form;
  form.grid->setZetOptions(zetoPopupMenu);
  const auto texts = [](const QMenu *menu) {
    QStringList list;
    for (const QAction *action : menu->actions())
      list << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return list;
  };
  // A right press on the typ title opens the grid's popup for that field.
  QTest::mousePress(form.titles()->viewport(), Qt::RightButton, {}, form.titleCentre(1));
  TDBGridPopup *menu = form.grid->popupMenu();
  ASSERT_TRUE(menu->isVisible());
  EXPECT_EQ(menu->fieldName(), QStringLiteral("typ"));
  EXPECT_EQ(texts(menu), QStringList({"Všechna pole", "-", "Zobrazit sloupec \"typ\"",
                                      "Obnovit sloupec \"typ\"", "-", "Ukotvit vše"}));
  // The first entry holds a submenu listing every field, then the two all-fields entries; each
  // field has its own submenu of two actions.
  const QMenu *all = menu->actions()[0]->menu();
  EXPECT_EQ(texts(all), QStringList({"ident", "typ", "stav", "poz", "-", "Zobrazit všecha pole",
                                     "Skrýt všecha pole"}));
  EXPECT_EQ(texts(all->actions()[2]->menu()), QStringList({"Zobrazit", "Obnovit"}));
  // The column's show entry is checked while the column is visible, and triggering it hides typ.
  EXPECT_TRUE(menu->actions()[2]->isChecked());
  menu->actions()[2]->trigger(); // hide "typ"
  EXPECT_TRUE(form.grid->isColumnHidden(1));
  menu->hide();

  // Build rebuilds the menu for another field without opening it; in the all-fields submenu, typ's
  // first action now reads unchecked.
  menu->Build(QStringLiteral("stav"));
  all = menu->actions()[0]->menu();
  EXPECT_FALSE(all->actions()[1]->menu()->actions()[0]->isChecked()); // typ hidden
  all->actions()[1]->menu()->actions()[0]->trigger();
  EXPECT_FALSE(form.grid->isColumnHidden(1));
  menu->actions().last()->trigger(); // "Ukotvit vše"
  EXPECT_TRUE(form.grid->anchored());

  // an anchored grid's menu holds only "Ukotvit vše", ticked
  QTest::mousePress(form.titles()->viewport(), Qt::RightButton, {}, form.titleCentre(0));
  EXPECT_EQ(texts(menu), QStringList({"Ukotvit vše"}));
  EXPECT_TRUE(menu->actions()[0]->isChecked());
  menu->actions()[0]->trigger();
  EXPECT_FALSE(form.grid->anchored());
  menu->hide();

  form.grid->setZetOptions({}); // without the option no menu
  QTest::mousePress(form.titles()->viewport(), Qt::RightButton, {}, form.titleCentre(0));
  EXPECT_FALSE(menu->isVisible());
}

TEST(DataGrid, TiledBackgroundFillsBelowTheRowsAndRightOfTheColumns) {
  GridForm form;
  QPixmap tile(8, 8);
  tile.fill(QColor(10, 200, 30));
  // A one-colour 8x8 pixmap, so every pixel of the tiling has that colour.
  form.grid->setBGImage(tile);
  const QImage shot = form.grid->viewport()->grab().toImage();
  const QRect last = form.grid->visualRect(form.index(3, 0));
  // Five pixels below the last row, at x=5 inside column 0's span.
  EXPECT_EQ(shot.pixelColor(5, last.bottom() + 5), QColor(10, 200, 30));
  const int right = form.grid->columnViewportPosition(3) + form.grid->columnWidth(3);
  ASSERT_LT(right + 3, shot.width());
  EXPECT_EQ(shot.pixelColor(right + 3, 2), QColor(10, 200, 30));
  // A cell itself is painted over the tile.
  EXPECT_NE(shot.pixelColor(last.left() + 3, last.top() + 3), QColor(10, 200, 30));
}

TEST(DataGrid, EnterMovesOnWhenAsked) {
  GridForm form;
  auto *edit = new TEditX(&form.window);
  edit->move(10, 275);
  edit->show();
  form.grid->setFocus();
  form.grid->setCurrentIndex(form.index(0, 0));
  // TabOnEnter turns Return into a move to the next widget in focus order, which by construction
  // order is the edit.
  form.grid->TabOnEnter = true;
  QTest::keyClick(form.grid, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), edit);
}

TEST(DataGrid, AfterOpenAndAfterClose) {
  TDBGridX grid;
  QStringList events;
  QObject::connect(&grid, &TDBGridX::AfterOpen, [&] { events << QStringLiteral("open"); });
  QObject::connect(&grid, &TDBGridX::AfterClose, [&] { events << QStringLiteral("close"); });
  auto model = voiceRows();
  // Setting no model on a grid that has none emits nothing; the first real model gives AfterOpen
  // and dropping it gives AfterClose.
  grid.setModel(nullptr);
  grid.setModel(model.get());
  grid.setModel(nullptr);
  EXPECT_EQ(events, QStringList({"open", "close"}));
}

TEST(DataGrid, ChosenColumnsSurviveReopening) {
  GridForm form;
  // Names match columns regardless of case and are shown in the given order; chybi, absent from
  // the model, is skipped.
  form.grid->setColumns({QStringLiteral("POZ"), QStringLiteral("ident"), QStringLiteral("chybi")});
  // Lists the visible field names in visual order.
  const auto shown = [&] {
    QStringList fields;
    const QHeaderView *header = form.grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
      const int column = header->logicalIndex(visual);
      if (!header->isSectionHidden(column))
        fields << form.grid->fieldName(column);
    }
    return fields;
  };
  EXPECT_EQ(shown(), QStringList({"poz", "ident"}));
  auto reopened = voiceRows(); // another result of the same query
  // The chosen columns are kept by the grid and applied again to a new model with the same fields.
  form.grid->setModel(reopened.get());
  EXPECT_EQ(shown(), QStringList({"poz", "ident"}));
  // An empty choice shows every field in model order once the next model is set.
  form.grid->setColumns({});
  form.grid->setModel(form.model.get());
  EXPECT_EQ(shown(), QStringList({"ident", "typ", "stav", "poz"}));
}

TEST(DataGrid, InsertAndDownOnTheLastRowAddRecords) {
  GridForm form;
  form.grid->setFocus();
  form.grid->setCurrentIndex(form.index(3, 1));
  // Down on the last row appends a record and moves to it, keeping column 1.
  QTest::keyClick(form.grid, Qt::Key_Down);
  EXPECT_EQ(form.model->rowCount(), 5);
  EXPECT_EQ(form.grid->currentIndex(), form.index(4, 1));
  form.grid->setCurrentIndex(form.index(1, 0));
  // Insert puts an empty record before the current one and makes it current; empty cells read as
  // empty strings, as does the row appended earlier.
  QTest::keyClick(form.grid, Qt::Key_Insert);
  EXPECT_EQ(form.column(0), QStringList({"polevka", "", "knedlik", "kure", "ryze", ""}));
  EXPECT_EQ(form.grid->currentIndex(), form.index(1, 0));
  // In a read-only grid neither Insert nor Down on the last row adds a record, so six rows remain.
  form.grid->setReadOnly(true);
  QTest::keyClick(form.grid, Qt::Key_Insert);
  form.grid->setCurrentIndex(form.index(5, 0));
  QTest::keyClick(form.grid, Qt::Key_Down);
  EXPECT_EQ(form.model->rowCount(), 6);
}
