// Datasets on the real server: typed values, locate and sort, and the voice grid's editing of
// tsnd (text and blobs sent as bound parameters of exact length).
#include "data/ado_query_x.h"
#include "data/db_test_support.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// Keeps DbTest's default rollback, so every row these tests append, edit or delete in tsnd is
// undone when the test ends and the shared fixture stays as loaded.
class DataSetTest : public DbTest {
protected:
  // Opens the grid's query on tsnd ordered by ident, so the row order is fixed: the first row's
  // ident is "1", and the locate cases below can name the snd_id each one lands on.
  void openVoice(TADOQueryX &query) {
    query.SetSQL({QStringLiteral("select *"), QStringLiteral("from tsnd"),
                  QStringLiteral("order by ident")});
    query.OpenLogged();
    ASSERT_TRUE(query.Active()) << query.ErrMsg().toStdString();
  }
};

TEST_F(DataSetTest, ValuesComeTyped) {
  TADOQueryX query(QStringLiteral("q"));
  // Computed columns of each kind in one row; sum(kusu) over today's orders is expected to be 7,
  // which rests on the fixture's orders for the current date.
  query.OpenSQL(QStringLiteral(
      "select 42 as i, 2.5e0 as f, cast(1.000 as decimal(10,3)) as d, sum(kusu) as s, "
      "'Kuřecí řízek' as t, cast('2024-02-29' as date) as dt, cast('07:08:09' as time) as tm, "
      "cast('2024-02-29 07:08:09' as datetime) as ts, null as n, x'00ff' as b "
      "from tobjednavky where datum = curdate()"));
  ASSERT_TRUE(query.Active()) << query.ErrMsg().toStdString();
  struct Case {
    const char *field;
    FieldType type;
    QVariant value;
    const char *text;
  };
  // Each case gives the FieldType the column is read as, its QVariant and its text; the decimal
  // 1.000 comes back as Float 1 and prints as "1", without trailing zeros.
  const Case cases[] = {
      {"i", FieldType::Integer, qint64(42), "42"},
      {"f", FieldType::Float, 2.5, "2.5"},
      {"d", FieldType::Float, 1.0, "1"},
      {"s", FieldType::Integer, qint64(7), "7"},
      {"t", FieldType::Text, QStringLiteral("Kuřecí řízek"), "Kuřecí řízek"},
      {"dt", FieldType::Date, QDate(2024, 2, 29), "2024-02-29"},
      {"tm", FieldType::Time, QTime(7, 8, 9), "07:08:09"},
      {"ts", FieldType::DateTime, QDateTime(QDate(2024, 2, 29), QTime(7, 8, 9)),
       "2024-02-29 07:08:09"},
      {"b", FieldType::Bytes, QByteArray("\x00\xff", 2), ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.field);
    const int column = query.FieldIndex(QString::fromUtf8(c.field));
    EXPECT_EQ(query.Field(column).type, c.type);
    EXPECT_EQ(query.FieldValue(column), c.value);
    // A blob has no text form worth comparing, so only the other types are checked through
    // FieldAsString.
    if (c.type != FieldType::Bytes) {
      EXPECT_EQ(query.FieldAsString(QString::fromUtf8(c.field)), QString::fromUtf8(c.text));
    }
  }
  // The lookup by "N" finds column n because field names ignore case; a SQL null is an invalid
  // QVariant, which reads as an empty string and as 0.
  EXPECT_FALSE(query.FieldValue(QStringLiteral("N")).isValid());
  EXPECT_EQ(query.FieldAsString(QStringLiteral("N")), QString());
  EXPECT_EQ(query.FieldAsInteger(QStringLiteral("N")), 0);
  EXPECT_FALSE(query.CanModify()) << "computed columns have no table";
}

TEST_F(DataSetTest, FieldNamesAndLocateIgnoreCase) {
  TADOQueryObedo qVoice(QStringLiteral("qVoice"));
  openVoice(qVoice);
  EXPECT_EQ(qVoice.FieldIndex(QStringLiteral("IDENT")), qVoice.FieldIndex(QStringLiteral("ident")));
  EXPECT_EQ(qVoice.FieldAsString(QStringLiteral("iDeNt")), QStringLiteral("1"));

  struct Case {
    QString value;
    int options;
    bool found;
    int sndId;
  };
  // A failed locate leaves the cursor on the row the previous case found, so "RIZEK" without
  // loCaseInsensitive still expects snd_id 3, and "nic" still expects 16; "kus" without
  // loPartialKey matches only an ident that is exactly kus, while "moucn" needs loPartialKey to
  // match as a prefix.
  const Case cases[] = {
      {QStringLiteral("RIZEK"), loCaseInsensitive, true, 3},
      {QStringLiteral("RIZEK"), 0, false, 3},
      {QStringLiteral("kusy_V"), loCaseInsensitive, true, 15},
      {QStringLiteral("kus"), loCaseInsensitive, true, 11},
      {QStringLiteral("moucn"), loCaseInsensitive | loPartialKey, true, 16},
      {QStringLiteral("nic"), loCaseInsensitive, false, 16},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value.toStdString());
    EXPECT_EQ(qVoice.Locate(QStringLiteral("Ident"), c.value, c.options), c.found);
    EXPECT_EQ(qVoice.FieldAsInteger(QStringLiteral("snd_id")), c.sndId)
        << "a failed locate does not move";
  }
  // Locate also takes a number for an integer column: snd_id 9 is the row whose ident is "2".
  EXPECT_TRUE(qVoice.Locate(QStringLiteral("snd_id"), 9, 0));
  EXPECT_EQ(qVoice.FieldAsString(QStringLiteral("ident")), QStringLiteral("2"));
}

TEST_F(DataSetTest, WalksAndSortsInMemory) {
  TADOQueryX query(QStringLiteral("q"));
  query.OpenSQL(QStringLiteral("select snd_id, Ident from tsnd where snd_id in (1, 3, 5)"));
  QStringList seen;
  for (query.First(); !query.Eof(); query.Next())
    seen << query.FieldAsString(QStringLiteral("ident"));
  // The rows are expected in snd_id order 1, 3, 5, since the query has no order by and the
  // in-memory sort is set only afterwards.
  EXPECT_EQ(seen, QStringList({"polevka", "rizek", "bageta"}));

  query.Locate(QStringLiteral("ident"), QStringLiteral("rizek"), 0);
  // Sorted descending, the three idents run rizek, polevka, bageta, so rizek stays current and
  // sits at RecNo 0, a zero-based position in the sorted order.
  query.SetSort(QStringLiteral("ident DESC"));
  EXPECT_EQ(query.FieldAsString(QStringLiteral("ident")), QStringLiteral("rizek"))
      << "the current row stays current";
  EXPECT_EQ(query.RecNo(), 0);
  query.SetSort(QStringLiteral("Ident"));
  // Value(row, column) reads by position without moving the cursor; column 1 is Ident, and
  // ascending order puts bageta first.
  EXPECT_EQ(query.Value(0, 1).toString(), QStringLiteral("bageta"));
  // An empty sort brings back the order the rows came in, with polevka first.
  query.SetSort(QString());
  EXPECT_EQ(query.Value(0, 1).toString(), QStringLiteral("polevka"));
  // Eof is already true on the last row, not only past it: one Prior from Last lands on index 1 of
  // the three rows.
  query.Last();
  EXPECT_TRUE(query.Eof());
  query.Prior();
  EXPECT_EQ(query.RecNo(), 1);
}

TEST_F(DataSetTest, MegabyteBlobRoundTripsUnchanged) {
  QByteArray clip(1024 * 1024, '\0');
  // A fixed seed makes the megabyte the same on every run, so a failure repeats.
  QRandomGenerator random(4);
  for (char &byte : clip)
    byte = char(random.bounded(256));
  // The bytes that break text-built SQL, at the edges and inside.
  clip[0] = '\0';
  clip[1] = '\'';
  clip[2] = '\\';
  clip[3] = '"';
  clip[clip.size() / 2] = '\0';
  clip[clip.size() - 2] = '\\';
  clip[clip.size() - 1] = '\0';
  // The clip file goes into the fixture's temporary folder and is removed with it.
  const QString file = logs.path() + QStringLiteral("/clip.mp3");
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(clip);
  out.close();

  TADOQueryObedo qVoice(QStringLiteral("qVoice"));
  openVoice(qVoice);
  // kava is the row with snd_id 6, which the checks below read back by key.
  ASSERT_TRUE(qVoice.Locate(QStringLiteral("ident"), QStringLiteral("kava"), loCaseInsensitive));
  // Loading a blob starts the edit by itself, with no Edit call; no message box after Post means
  // the write raised no error.
  qVoice.LoadBlobFromFile(file, QStringLiteral("snd"));
  EXPECT_TRUE(qVoice.IsEditing());
  qVoice.Post();
  EXPECT_FALSE(qVoice.IsEditing());
  EXPECT_TRUE(boxes.boxes.empty());

  // Length and md5 are computed by the server, so the whole stored megabyte is compared without
  // fetching it.
  EXPECT_EQ(scalar(QStringLiteral("select length(snd) from tsnd where snd_id = 6")),
            QString::number(clip.size()));
  EXPECT_EQ(scalar(QStringLiteral("select md5(snd) from tsnd where snd_id = 6")),
            QString::fromLatin1(QCryptographicHash::hash(clip, QCryptographicHash::Md5).toHex()));

  // A second dataset reads the stored row through its own query, so the stream is compared with
  // what the table holds after the Post.
  TADOQueryX again(QStringLiteral("again"));
  openVoice(again);
  ASSERT_TRUE(again.Locate(QStringLiteral("snd_id"), 6, 0));
  std::unique_ptr<QIODevice> stream = again.BlobReadStream(QStringLiteral("snd"));
  EXPECT_EQ(stream->readAll(), clip);
  // An empty clip reads as an empty stream.
  again.Locate(QStringLiteral("snd_id"), 7, 0);
  // snd_id 7 holds an empty clip; the field name in upper case also shows that blob names ignore
  // case.
  EXPECT_EQ(again.BlobReadStream(QStringLiteral("SND"))->size(), 0);
}

TEST_F(DataSetTest, MissingClipFileChangesNothing) {
  TADOQueryObedo qVoice(QStringLiteral("qVoice"));
  openVoice(qVoice);
  // A file that does not exist gives one error box naming it, and the dataset stays out of edit
  // mode, so Post then throws because there is no edit to post.
  qVoice.LoadBlobFromFile(QStringLiteral("no-such.mp3"), QStringLiteral("snd"));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Soubor no-such.mp3 nenalezen."));
  EXPECT_EQ(boxes.boxes[0].kind, mkError);
  EXPECT_FALSE(qVoice.IsEditing());
  EXPECT_THROW(qVoice.Post(), EDatabaseError);
}

TEST_F(DataSetTest, GridEditsOfTsndReachTheTable) {
  TADOQueryObedo qVoice(QStringLiteral("qVoice"));
  openVoice(qVoice);
  int changed = 0;
  // Counts rowChanged signals, so the test can see that Post reports the row it wrote.
  QObject::connect(&qVoice, &DataSet::rowChanged, [&changed] { ++changed; });

  // A new row: the auto-increment key and the defaults come back from the table.
  qVoice.Append();
  qVoice.SetFieldValue(QStringLiteral("ident"), QStringLiteral("Kuřecí řízek"));
  qVoice.Post();
  // After Post the row holds the key the table assigned; the fixture's keys run up to 16, so a new
  // one is above that.
  const int id = qVoice.FieldAsInteger(QStringLiteral("snd_id"));
  EXPECT_GT(id, 16);
  EXPECT_GT(changed, 0);
  // Each check below reads the row straight from the table through scalar, not from the dataset.
  const QString where = QStringLiteral(" from tsnd where snd_id = %1").arg(id);
  // Stored without a trailing byte: 12 characters, 16 bytes of UTF-8.
  EXPECT_EQ(scalar("select concat(length(Ident), '/', char_length(Ident))" + where),
            QStringLiteral("16/12"));
  EXPECT_EQ(scalar("select Ident" + where), QStringLiteral("Kuřecí řízek"));

  // An edit writes the changed column of that row only.
  qVoice.Edit();
  // A quote and a backslash would break SQL built as text; as a bound parameter the value is
  // stored exactly as given.
  qVoice.SetFieldValue(QStringLiteral("Poz"), QStringLiteral("vlevo 'a' \\ dole"));
  qVoice.Post();
  EXPECT_EQ(scalar("select Poz" + where), QStringLiteral("vlevo 'a' \\ dole"));
  // Only one row of tsnd has Poz set after the edit, so the update reached this row alone.
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from tsnd where Poz is not null")),
            QStringLiteral("1"));

  // Cancel drops the edit; moving on posts it.
  qVoice.SetFieldValue(QStringLiteral("Poz"), QStringLiteral("zrušeno"));
  // SetFieldValue started an edit without Edit being called, and Cancel drops that unposted value,
  // so the posted text shows again.
  qVoice.Cancel();
  EXPECT_EQ(qVoice.FieldAsString(QStringLiteral("Poz")), QStringLiteral("vlevo 'a' \\ dole"));
  qVoice.SetFieldValue(QStringLiteral("Poz"), QStringLiteral("uloženo"));
  // Moving the cursor with First posts the pending edit, as a grid does when the user leaves a
  // row.
  qVoice.First();
  EXPECT_EQ(scalar("select Poz" + where), QStringLiteral("uloženo"));

  // Delete removes the row from the table and from the rows.
  const int before = qVoice.RecordCount();
  // The new row is found again by key before Delete, so the delete removes it and not whatever row
  // the cursor is on.
  ASSERT_TRUE(qVoice.Locate(QStringLiteral("snd_id"), id, 0));
  qVoice.Delete();
  EXPECT_EQ(qVoice.RecordCount(), before - 1);
  EXPECT_EQ(scalar("select count(*)" + where), QStringLiteral("0"));

  // A row deleted behind the dataset's back cannot be updated: an error, not silence.
  ASSERT_TRUE(qVoice.Locate(QStringLiteral("snd_id"), 16, 0));
  // The delete goes through the test connection directly, so the dataset still holds row 16 and
  // tries to update it.
  connection->execute(QStringLiteral("delete from tsnd where snd_id = 16"));
  qVoice.SetFieldValue(QStringLiteral("Poz"), QStringLiteral("x"));
  // An update that matches no row throws, and the dataset stays in edit mode with the change kept;
  // Cancel then ends the edit.
  EXPECT_THROW(qVoice.Post(), EDatabaseError);
  EXPECT_TRUE(qVoice.IsEditing());
  qVoice.Cancel();
}

TEST_F(DataSetTest, JoinedResultsAreReadOnly) {
  TADOQueryX query(QStringLiteral("q"));
  query.OpenSQL(QStringLiteral(
      "select tch.chodtxt, tsn.ident from tchody tch join tsnd tsn on tch.snd_id = tsn.snd_id"));
  // A join has no single table to write to, so the dataset cannot be modified and Edit throws
  // instead of starting an edit.
  EXPECT_FALSE(query.CanModify());
  EXPECT_THROW(query.Edit(), EDatabaseError);
}

// A table without a key (like a settings table): rows are told by all their values.
class KeylessTableTest : public DbTest {
protected:
  // No rollback here, because the table is created and dropped with DDL, which in MariaDB commits
  // any open transaction.
  KeylessTableTest() : DbTest(false) {}
  void SetUp() override {
    DbTest::SetUp();
    // The table is dropped before it is created, so a table left over from an interrupted run does
    // not make the create fail.
    connection->execute(QStringLiteral("drop table if exists keyless_test"));
    connection->execute(
        QStringLiteral("create table keyless_test (Nazev varchar(250), Pocet integer)"));
  }
  void TearDown() override {
    connection->execute(QStringLiteral("drop table if exists keyless_test"));
    DbTest::TearDown();
  }
};

// With no key, the update has to find its row by all of its old values; editing the first row sets
// Pocet of první only, and druhý's Pocet stays null, shown as "-".
TEST_F(KeylessTableTest, AppendsAndEditsTheFirstRow) {
  TADOQueryX query(QStringLiteral("q"));
  query.OpenSQL(QStringLiteral("SELECT * FROM keyless_test"));
  ASSERT_TRUE(query.CanModify());
  query.Append();
  query.SetFieldValue(QStringLiteral("nazev"), QStringLiteral("první"));
  // Values go in as text; the integer column Pocet takes "12".
  query.SetFieldValue(QStringLiteral("pocet"), QStringLiteral("12"));
  query.Post();
  query.Append();
  query.SetFieldValue(QStringLiteral("nazev"), QStringLiteral("druhý"));
  query.Post();
  query.First();
  query.Edit();
  query.SetFieldValue(QStringLiteral("pocet"), 13);
  query.Post();
  EXPECT_EQ(scalar(QStringLiteral(
                "select group_concat(concat(Nazev, '=', ifnull(Pocet, '-')) order by Nazev) "
                "from keyless_test")),
            QStringLiteral("druhý=-,první=13"));
}

} // namespace

namespace {

// Old canteen data holds zero dates (written by servers that allowed them).
TEST_F(KeylessTableTest, ZeroDatesReadAsNull) {
  // An empty sql_mode lets the server store zero dates, which the strict modes reject.
  connection->execute(QStringLiteral("set session sql_mode = ''"));
  connection->execute(QStringLiteral("drop table if exists keyless_test"));
  // CREATE ... SELECT makes the table and fills it with one row of zero dates in a single
  // statement.
  connection->execute(
      QStringLiteral("create table keyless_test (d date, t datetime) select '0000-00-00' as d, "
                     "'0000-00-00 00:00:00' as t"));
  TADOQueryX query(QStringLiteral("q"));
  // The zero column shows that the stored value really is the zero date, so the invalid variants
  // come from how the values are read, not from a null in the table.
  query.OpenSQL(QStringLiteral("select d, t, d = '00-00-00' as zero from keyless_test"));
  ASSERT_TRUE(query.Active()) << query.ErrMsg().toStdString();
  EXPECT_FALSE(query.FieldValue(QStringLiteral("d")).isValid());
  EXPECT_FALSE(query.FieldValue(QStringLiteral("t")).isValid());
  EXPECT_EQ(query.FieldAsInteger(QStringLiteral("zero")), 1);
}

} // namespace
