/*
 * Builds the test canteen in the shared database when constructed and removes it when destroyed.
 * The constructor first deletes leftover rows with ids from 9000 up. It then inserts clip rows,
 * chips, diners, courses, today's orders and a buffet receipt, and fills every clip named in Tones
 * with a generated tone. exec and value each open their own query on the data source from
 * HLASATEL_DB_DSN, and turn a database Error into a test failure instead of letting it escape.
 */
#include "canteen_world.h"

#include "common/test_support.h"
#include "sound_capture.h"

#include "data/ado_query_x.h"

#include <gtest/gtest.h>

namespace {

// Existing clip rows of the shared fixture whose (empty) clips the tests fill and empty again.
const char *const kFixtureIdents[] = {"1", "1_v", "2", "2_v", "kus", "kus_v", "kusy", "kusy_v"};
// Clip rows of our own.
const struct {
  int id;
  const char *ident;
} kOwnClips[] = {
    {9001, "gulas"}, {9002, "svickova"}, {9003, "kolac"}, {9004, "jizvydano"}, {9005, "3"}};

// Only ids of 9000 and up are removed, leaving the fixture's own rows in place; rows are deleted
// before the rows they refer to, so clips go last.
const char *const kCleanup[] = {
    "delete from rtr_messes where meal_id >= 9000",
    "delete from poh where id >= 9000",
    "delete from tuctenky where uctenka_id >= 9000",
    "delete from sklad where id >= 9000",
    "delete from tobjednavky where objednavka_id >= 9000",
    "delete from tchody where chod_id >= 9000",
    "delete from tstravnici where stravnik_id >= 9000",
    "delete from tcipy where cip_id >= 9000",
    "delete from tsnd where snd_id >= 9000",
};

} // namespace

const QMap<QString, int> &CanteenWorld::Tones() {
  static const QMap<QString, int> tones{
      {"gulas", 400},  {"svickova", 550}, {"kolac", 700},  {"jizvydano", 850}, {"3", 1000},
      {"1", 1150},     {"1_v", 1300},     {"2", 1450},     {"2_v", 1600},      {"kus", 1750},
      {"kus_v", 1900}, {"kusy", 2050},    {"kusy_v", 2200}};
  return tones;
}

std::vector<int> CanteenWorld::ToneFrequencies() {
  std::vector<int> f;
  // A QMap iterates in key order, so the frequencies come sorted by identifier, not by pitch.
  for (int v : Tones())
    f.push_back(v);
  return f;
}

QStringList CanteenWorld::IdentsOf(const std::vector<int> &frequencies) {
  QStringList idents;
  for (int f : frequencies)
    idents << Tones().key(f, QString::number(f));
  return idents;
}

CanteenWorld::CanteenWorld() : dsn_(RequiredEnv("HLASATEL_DB_DSN")) {
  for (const char *sql : kCleanup)
    exec(QString::fromLatin1(sql));
  for (const auto &clip : kOwnClips)
    exec(QStringLiteral("insert into tsnd (snd_id, Ident) values (%1, '%2')")
             .arg(clip.id)
             .arg(QString::fromLatin1(clip.ident)));
  // Matching by Ident reaches both the own clip rows and the fixture rows in kFixtureIdents; the
  // destructor empties only the latter, since the former are deleted.
  for (auto it = Tones().begin(); it != Tones().end(); ++it)
    exec(QStringLiteral("update tsnd set snd = x'%1' where Ident = '%2'")
             .arg(QString::fromLatin1(ToneMp3(it.value()).toHex()), it.key()));
  exec(QStringLiteral("insert into tcipy (cip_id, cipkod) values (9001, '%1'), (9002, '%2')")
           .arg(chipA, chipB));
  exec("insert into tstravnici (stravnik_id, StravnikPrijmeni, cip_id, platnostod) values "
       "(9001, 'Zkušební', 9001, '2020-01-01'), (9002, 'Druhý', 9002, '2020-01-01')");
  exec("insert into tchody (chod_id, chodtxt, poradichodu, snd_id) values "
       "(9001, 'Gulášová polévka', 1, 9001), (9002, 'Svíčková', 2, 9002)");
  exec("insert into tobjednavky (objednavka_id, datum, stravnik_id, chod_id, kusu) values "
       "(9002, curdate(), 9001, 9002, 2), (9001, curdate(), 9001, 9001, 1), "
       "(9003, curdate(), 9002, 9001, 1)");
  exec("insert into sklad (id, nazev, id_snd) values (9001, 'Koláč', 9003)");
  exec("insert into tuctenky (uctenka_id, datum, stravnik_id) values (9001, curdate(), 9001)");
  exec("insert into poh (id, id_uctenka, id_zbozi, mnozstvi) values (9001, 9001, 9001, -3)");
}

CanteenWorld::~CanteenWorld() {
  for (const char *sql : kCleanup)
    exec(QString::fromLatin1(sql));
  for (const char *ident : kFixtureIdents)
    exec(QStringLiteral("update tsnd set snd = null where Ident = '%1'").arg(ident));
}

void CanteenWorld::exec(const QString &sql) {
  TADOQueryX q(QStringLiteral("testWorld"));
  q.SetConnectionString(QStringLiteral("DSN=") + dsn_);
  q.SetSQLText(sql);
  try {
    q.ExecSQL();
  } catch (const Error &e) {
    ADD_FAILURE() << e.message().toStdString() << "\n" << sql.toStdString();
  }
}

QString CanteenWorld::value(const QString &sql) {
  TADOQueryX q(QStringLiteral("testWorld"));
  q.SetConnectionString(QStringLiteral("DSN=") + dsn_);
  q.SetSQLText(sql);
  try {
    q.Open();
    // No row or no column gives an empty string, the same as a null value.
    if (q.RecordCount() == 0 || q.FieldCount() == 0)
      return {};
    return ValueText(q.FieldValue(0));
  } catch (const Error &e) {
    ADD_FAILURE() << e.message().toStdString() << "\n" << sql.toStdString();
    return {};
  }
}
