// A mark whose link breaks at the worst moment, through a proxy in front of node 1: the item
// is served when the server ran the mark (the reply lost), refused when the mark never reached
// the server, and announced as handed out when another counter had handed it out before.
#include "galera_cluster.h"
#include "galera_test_rows.h"
#include "reply_dropping_proxy.h"

#include "common/test_support.h"
#include "counter/canteen_items.h"
#include "counter/canteen_sql.h"
#include "data/log_file.h"
#include "data/query_sql_session.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Drop = ReplyDroppingProxy::Drop;

// The canteen's marks, with each pass reading one row by its key.
TStringsCont OneRowTexts() {
  QStringList texts = CanteenCommandTexts().items();
  texts[scGetObjednavky] =
      QStringLiteral("select objednavka_id from tobjednavky where objednavka_id = ?");
  texts[scGetBufetObj] = QStringLiteral("select id from poh where id = ?");
  TStringsCont container;
  container.SetStrings(TStrs(texts));
  return container;
}

const char *const kMarkMealBefore =
    "update tobjednavky set VydanoKusu = kusu, VydanoZdroj = 10, VydejPosledniDatum = curdate(), "
    "VydejPosledniCas = '00:00:01' where objednavka_id = ?";
const char *const kHandedOutMeal =
    "select concat(VydanoKusu, '/', coalesce(VydanoZdroj, '-')) from tobjednavky where "
    "objednavka_id = ";
const char *const kHandedOutBuffet =
    "select concat(vyd, '/', coalesce(id_vyd, '-')) from poh where id = ";

TEST(LostReply, ResolvedByReadingTheRowAgain) {
  const struct {
    const char *name;
    Pass pass;
    Drop drop;
    bool handedOutBefore; // by another counter, before this mark was sent
    MarkOutcome outcome;
    const char *box;
    const char *rowAfter; // handed out / source
  } cases[] = {
      {"the meal's mark ran, its reply lost: ours", Pass::Meals, Drop::TheReply, false,
       MarkOutcome::Marked, "", "1/10"},
      {"the buffet item's mark ran, its reply lost: ours", Pass::Buffet, Drop::TheReply, false,
       MarkOutcome::Marked, "", "1/10"},
      {"the mark never reached the server: not handed out", Pass::Meals, Drop::BeforeTheServer,
       false, MarkOutcome::Failed, "Výdej položky %1 se nezapsal, nevydáno.", "0/-"},
      {"handed out before by another counter, the reply lost: not ours", Pass::Meals,
       Drop::TheReply, true, MarkOutcome::HandedOutElsewhere, "", "1/10"},
  };
  const TestRows rows{1201, int(std::size(cases))};
  rows.insert(*GaleraCluster::connect(1));
  QTemporaryDir logs;
  SetLogFolder(logs.path());
  const TStringsCont texts = OneRowTexts();
  int key = rows.firstKey;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.handedOutBefore)
      GaleraCluster::connect(1)->execute(QString::fromUtf8(kMarkMealBefore), {key});
    RecordingMessageBoxes boxes;
    ReplyDroppingProxy proxy(RequiredEnv("HLASATEL_GALERA_PORT1").toInt());
    TADOConnectionX connection(QStringLiteral("DRIVER=MariaDB;SERVER=127.0.0.1;PORT=%1;UID=root;"
                                              "DATABASE=%2")
                                   .arg(proxy.port())
                                   .arg(RequiredEnv("HLASATEL_DB_NAME")));
    QuerySqlSession session(connection, QStringLiteral("qWorkx"));
    CanteenItems items(session, texts);
    ASSERT_TRUE(items.OpenPass(c.pass, QString::number(key)));
    ASSERT_EQ(items.RowCount(), 1);
    proxy.arm(c.pass == Pass::Meals ? "UPDATE tobjednavky" : "UPDATE poh", c.drop);

    EXPECT_EQ(items.MarkHandedOut(), c.outcome);
    EXPECT_TRUE(proxy.fired());
    QStringList shown;
    for (const auto &box : boxes.boxes)
      shown << box.text;
    const QString box = QString::fromUtf8(c.box);
    EXPECT_EQ(shown.join('|'), box.isEmpty() ? box : box.arg(key));
    const char *handedOut = c.pass == Pass::Meals ? kHandedOutMeal : kHandedOutBuffet;
    EXPECT_EQ(GaleraCluster::value(1, handedOut + QString::number(key)), c.rowAfter);
    ++key;
  }
  SetLogFolder(QString());
  rows.remove(*GaleraCluster::connect(1));
  // Serving a diner on a lost reply is noted in the program's log, once per such mark.
  QFile log(logs.filePath("hlasatel.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(log.readAll());
  EXPECT_EQ(text.count(QStringLiteral("ztracena se spojením")), 2) << text.toStdString();
}

} // namespace
