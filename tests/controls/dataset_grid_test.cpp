// The grid over a query of the real canteen database (the db service): what the operator
// does in the voice grid reaches the table.
#include "common/test_support.h"
#include "controls/confirmation.h"
#include "controls/dataset_model.h"
#include "controls/db_grid_x.h"
#include "controls/qt_print.h"
#include "data/ado_query_x.h"
#include "data/log_file.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Installs itself as the confirmation handler for its lifetime and gives the same answer to every
// question, so a scope decides what a keypress is told.
struct Answer : Confirmations {
  bool yes;
  explicit Answer(bool y) : yes(y) { SetConfirmations(this); }
  ~Answer() override { SetConfirmations(nullptr); }
  bool ask(const QString &) override { return yes; }
};

// The voice grid of the main window on its query, inside a transaction rolled back at the
// end so that the shared fixture stays as loaded.
class VoiceGrid : public ::testing::Test {
protected:
  void SetUp() override {
    connection = std::make_unique<TADOConnectionX>(
        QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=") +
        RequiredEnv("HLASATEL_DB_DSN"));
    // The query is created without its own connection and is given this default, which TearDown
    // clears again.
    DefaultConnection = connection.get();
    SetLogFolder(logs.path());
    // The transaction starts before the query opens, so every change the tests post is undone by
    // the ROLLBACK in TearDown.
    connection->execute(QStringLiteral("START TRANSACTION"));
    query.SetSQL({QStringLiteral("select *"), QStringLiteral("from tsnd"),
                  QStringLiteral("where snd_id in (1, 3, 5, 6)"),
                  QStringLiteral("order by ident")});
    query.OpenLogged();
    ASSERT_TRUE(query.Active()) << query.ErrMsg().toStdString();
    window.resize(400, 300);
    grid->setGeometry(0, 0, 400, 300);
    grid->setModel(&model);
    // setColumns picks and orders the visible fields; the query's other fields, such as snd, stay
    // as hidden columns.
    grid->setColumns({QStringLiteral("snd_id"), QStringLiteral("Ident"), QStringLiteral("Poz")});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 2000));
  }
  void TearDown() override {
    connection->execute(QStringLiteral("ROLLBACK"));
    DefaultConnection = nullptr;
    SetLogFolder({});
  }
  QString stored(int id, const char *field) {
    const ResultSet result = connection->query(
        QStringLiteral("select %1 from tsnd where snd_id = %2").arg(QLatin1String(field)).arg(id));
    return result.rows.empty() ? QStringLiteral("<none>") : ValueText(result.rows[0][0]);
  }
  QModelIndex cell(int row, const char *field) {
    // The tests pass field names here in either case, such as "ident" and "Ident".
    return grid->model()->index(row, grid->columnOfField(QLatin1String(field)));
  }
  int idAt(int row) { return cell(row, "snd_id").data().toInt(); }

  QTemporaryDir logs;
  RecordingMessageBoxes boxes;
  std::unique_ptr<TADOConnectionX> connection;
  TADOQueryX query{QStringLiteral("qVoice")};
  DataSetModel model{&query};
  QWidget window;
  // The window owns the grid, so the grid is destroyed with the window.
  TDBGridX *grid = new TDBGridX(&window);
};

} // namespace

TEST_F(VoiceGrid, ShowsTheChosenFieldsOfTheRecords) {
  EXPECT_EQ(grid->model()->rowCount(), 4);
  QStringList idents;
  for (int row = 0; row < 4; ++row)
    idents << cell(row, "ident").data().toString();
  EXPECT_EQ(idents, QStringList({"bageta", "kava", "polevka", "rizek"}));
  EXPECT_TRUE(grid->isColumnHidden(grid->columnOfField(QStringLiteral("snd"))));
  EXPECT_EQ(grid->horizontalHeader()->visualIndex(grid->columnOfField(QStringLiteral("Poz"))), 2);
}

TEST_F(VoiceGrid, EditsAndCheckBoxClicksArePosted) {
  // setData posts at once: the table holds the new text and the query is back in Browse.
  ASSERT_TRUE(grid->model()->setData(cell(0, "Poz"), QStringLiteral("Bageta se šunkou")));
  EXPECT_EQ(stored(idAt(0), "Poz"), QStringLiteral("Bageta se šunkou"));
  EXPECT_EQ(query.State(), DataSetState::Browse);

  // The entry names the field, then the value for ticked and the value for unticked.
  grid->setBoolFields({QStringLiteral("Poz,A,N")});
  const QModelIndex poz = cell(1, "Poz");
  grid->toggleBoolCell(poz); // null is not "A": becomes "A"
  EXPECT_EQ(stored(idAt(1), "Poz"), QStringLiteral("A"));
  // A click on the cell toggles it like toggleBoolCell, so "A" becomes "N".
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(poz).center());
  EXPECT_EQ(stored(idAt(1), "Poz"), QStringLiteral("N"));
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(VoiceGrid, ARefusedEditIsShownAndNothingChanges) {
  const QString before = cell(2, "ident").data().toString();
  const QString tooLong(200, QLatin1Char('x')); // Ident holds 50 characters
  EXPECT_FALSE(grid->model()->setData(cell(2, "ident"), tooLong));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  // A refused post is reported in one error box, and both the grid and the table keep the old
  // text.
  EXPECT_EQ(boxes.boxes[0].kind, mkError);
  EXPECT_EQ(cell(2, "ident").data().toString(), before);
  EXPECT_EQ(stored(idAt(2), "Ident"), before);
  EXPECT_EQ(query.State(), DataSetState::Browse);
}

TEST_F(VoiceGrid, DeleteAsksAndRemovesTheRecordFromTheTable) {
  grid->setFocus();
  grid->setCurrentIndex(cell(1, "ident"));
  const int id = idAt(1);
  {
    Answer no(false);
    // The refusing Answer ends with its scope, so the second Ctrl+Delete is answered yes.
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
  }
  EXPECT_EQ(stored(id, "snd_id"), QString::number(id));
  Answer yes(true);
  QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(stored(id, "snd_id"), QStringLiteral("<none>"));
  EXPECT_EQ(grid->model()->rowCount(), 3);
  // After the delete, the grid's current row and the query's record number still agree.
  EXPECT_EQ(grid->currentIndex().row(), query.RecNo());
}

TEST_F(VoiceGrid, GridAndQueryShareTheCurrentRecord) {
  grid->setCurrentIndex(cell(2, "Poz"));
  EXPECT_EQ(query.RecNo(), 2);
  EXPECT_EQ(query.FieldAsString(QStringLiteral("ident")), QStringLiteral("polevka"));
  // Locate moves the query, and the grid follows to the new row while keeping its current column.
  ASSERT_TRUE(query.Locate(QStringLiteral("ident"), QStringLiteral("KAVA"), loCaseInsensitive));
  EXPECT_EQ(grid->currentIndex().row(), 1);
  EXPECT_EQ(grid->currentIndex().column(), grid->columnOfField(QStringLiteral("Poz")));

  // A wheel notch down (−120) scrolls the view but does not change the current record.
  QWheelEvent down(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(grid->viewport(), &down);
  EXPECT_EQ(query.FieldAsString(QStringLiteral("ident")), QStringLiteral("polevka"));
}

TEST_F(VoiceGrid, TitleSortingSortsTheResultAndKeepsTheRecord) {
  grid->setZetOptions(zetoTitleSort);
  grid->setCurrentIndex(cell(1, "ident")); // kava
  // With zetoTitleSort, setting the sort field reorders the rows by snd_id and keeps kava as the
  // current record.
  grid->setSortFld(QStringLiteral("snd_id"));
  QStringList ids;
  for (int row = 0; row < 4; ++row)
    ids << cell(row, "snd_id").data().toString();
  EXPECT_EQ(ids, QStringList({"1", "3", "5", "6"}));
  EXPECT_EQ(query.FieldAsString(QStringLiteral("ident")), QStringLiteral("kava"));
  EXPECT_EQ(cell(grid->currentIndex().row(), "ident").data().toString(), QStringLiteral("kava"));
}

TEST_F(VoiceGrid, ClosingAndReopeningTheQuery) {
  QStringList events;
  QObject::connect(grid, &TDBGridX::AfterOpen, [&] { events << QStringLiteral("open"); });
  QObject::connect(grid, &TDBGridX::AfterClose, [&] { events << QStringLiteral("close"); });
  query.Close();
  EXPECT_EQ(grid->model()->rowCount(), 0);
  query.OpenLogged();
  EXPECT_EQ(grid->model()->rowCount(), 4);
  // Closing and reopening raise AfterClose then AfterOpen, and the hidden column is hidden again
  // after the reopen.
  EXPECT_EQ(events, QStringList({"close", "open"}));
  EXPECT_TRUE(grid->isColumnHidden(grid->columnOfField(QStringLiteral("snd"))));
}

TEST_F(VoiceGrid, ANewRecordIsStoredOnceItHasAValue) {
  grid->setFocus();
  grid->setCurrentIndex(cell(3, "ident"));
  // Down on the last row appends a row and puts the query in Insert.
  QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(query.State(), DataSetState::Insert);
  ASSERT_EQ(grid->currentIndex().row(), 4);
  ASSERT_TRUE(grid->model()->setData(cell(4, "ident"), QStringLiteral("novy")));
  EXPECT_EQ(stored(idAt(4), "Ident"), QStringLiteral("novy"));
  EXPECT_GT(idAt(4), 16);

  const auto blankRows = [&] {
    return ValueText(
        connection->query(QStringLiteral("select count(*) from tsnd where Ident = ''")).rows[0][0]);
  };
  const QString blanksBefore = blankRows();
  // Leaving a new row that was never given a value discards it. The row count falls back to 5 and
  // no blank Ident row is stored.
  QTest::keyClick(grid, Qt::Key_Down); // another one, left empty
  EXPECT_EQ(grid->model()->rowCount(), 6);
  grid->setCurrentIndex(cell(0, "ident"));
  EXPECT_EQ(grid->model()->rowCount(), 5);
  EXPECT_EQ(query.RecNo(), 0);
  EXPECT_EQ(grid->currentIndex().row(), 0);
  EXPECT_EQ(blankRows(), blanksBefore);
  EXPECT_TRUE(boxes.boxes.empty());
}
