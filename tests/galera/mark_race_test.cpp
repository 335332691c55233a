// Two counters on two nodes of the cluster mark the same row at the same moment: the
// compare-and-set marks let exactly one of them hand the item out, whichever node each
// runs on.
#include "galera_cluster.h"
#include "galera_test_rows.h"

#include "counter/canteen_sql.h"
#include "data/strings_cont.h"

#include <barrier>
#include <gtest/gtest.h>
#include <iostream>
#include <thread>

namespace {

// A kind of item: its mark and queries on the test rows.
struct ItemKind {
  int markIndex;
  // How many are handed out, by this program's source.
  const char *handedOut;
  // Sets the hand-out time back, so that a later mark overwriting it would show; and how many
  // still have that time.
  const char *backdate;
  const char *backdated;
};

const ItemKind meals{scVydatObj,
                     "select count(*) from tobjednavky where objednavka_id between 1001 and "
                     "1020 and VydanoKusu = kusu and VydanoZdroj = 10",
                     "update tobjednavky set VydejPosledniCas = '06:00:00' where objednavka_id "
                     "between 1001 and 1020",
                     "select count(*) from tobjednavky where objednavka_id between 1001 and "
                     "1020 and VydejPosledniCas = '06:00:00'"};
const ItemKind buffet{
    scVydatBufet,
    "select count(*) from poh where id between 1001 and 1020 and vyd = 1 and id_vyd = 10",
    "update poh set vyddt = '2020-01-01 06:00:00' where id between 1001 and 1020",
    "select count(*) from poh where id between 1001 and 1020 and vyddt = '2020-01-01 06:00:00'"};

struct RaceCase {
  const char *name;
  const ItemKind *item;
  int firstNode;
  int secondNode;
  // False: the nodes do not retry a mark that failed certification (as they do by default for
  // a statement outside a transaction), so the loser meets the conflict itself.
  bool serverRetries;
};

class MarkRace : public ::testing::TestWithParam<RaceCase> {
protected:
  void SetUp() override { rows.insert(*GaleraCluster::connect(1)); }
  void TearDown() override { rows.remove(*GaleraCluster::connect(1)); }

  const TestRows rows{1001, 20};
};

struct RaceOutcomes {
  std::vector<MarkResult> first, second; // by row
};

// Each node's connection marks every row; the two marks of one row start together.
RaceOutcomes Race(const RaceCase &race, const TestRows &rows) {
  const QString markText = CanteenCommandTexts()[race.item->markIndex];
  auto firstNode = GaleraCluster::connect(race.firstNode);
  auto secondNode = GaleraCluster::connect(race.secondNode);
  // A read waits until each node has applied the rows added on node 1, so that every mark
  // meets a row not handed out yet.
  for (OdbcConnection *connection : {firstNode.get(), secondNode.get()}) {
    connection->query(QStringLiteral("select count(*) from poh"));
    if (!race.serverRetries)
      connection->execute(QStringLiteral("SET SESSION wsrep_retry_autocommit = 0"));
  }
  RaceOutcomes outcomes;
  std::barrier start(2);
  auto counter = [&](OdbcConnection &connection, std::vector<MarkResult> &marks) {
    for (int key = rows.firstKey; key < rows.firstKey + rows.count; ++key) {
      start.arrive_and_wait();
      marks.push_back(Mark(connection, markText, key));
    }
  };
  std::thread second(counter, std::ref(*secondNode), std::ref(outcomes.second));
  counter(*firstNode, outcomes.first);
  second.join();
  return outcomes;
}

TEST_P(MarkRace, EachRowIsHandedOutByExactlyOneNode) {
  const RaceCase &race = GetParam();
  const RaceOutcomes outcomes = Race(race, rows);

  int wonByFirst = 0, losersSawNoRow = 0, losersConflicted = 0;
  for (size_t i = 0; i < size_t(rows.count); ++i) {
    const MarkResult &first = outcomes.first[i], &second = outcomes.second[i];
    SCOPED_TRACE("row " + std::to_string(rows.firstKey + int(i)));
    ASSERT_NE(first.changedOne(), second.changedOne())
        << "changed " << first.changed << " and " << second.changed << ", errors "
        << first.nativeError << " and " << second.nativeError;
    const MarkResult &loser = first.changedOne() ? second : first;
    EXPECT_TRUE(loser.changed == 0 || loser.certificationConflict())
        << "changed " << loser.changed << ", error " << loser.nativeError << " "
        << loser.sqlState.toStdString();
    wonByFirst += first.changedOne();
    losersSawNoRow += loser.changed == 0;
    losersConflicted += loser.certificationConflict();
  }
  // Every row is marked once for all nodes, the third one included.
  EXPECT_EQ(GaleraCluster::value(3, QString::fromUtf8(race.item->handedOut)),
            QString::number(rows.count));
  std::cout << race.name << ": node " << race.firstNode << " won " << wonByFirst << ", node "
            << race.secondNode << " won " << rows.count - wonByFirst
            << "; the loser changed no row " << losersSawNoRow
            << " times, met a certification conflict " << losersConflicted << " times\n";

  // The same chips read again later at either counter: nothing is handed out again, and the
  // first hand-out's time stays. (Within one second an overwrite would change no value.)
  GaleraCluster::connect(1)->execute(QString::fromUtf8(race.item->backdate));
  const QString markText = CanteenCommandTexts()[race.item->markIndex];
  for (int node : {race.firstNode, race.secondNode}) {
    auto counter = GaleraCluster::connect(node);
    counter->query(QString::fromUtf8(race.item->backdated)); // waits for the backdating
    for (int key = rows.firstKey; key < rows.firstKey + rows.count; ++key)
      EXPECT_EQ(Mark(*counter, markText, key).changed, 0) << "node " << node << ", row " << key;
  }
  EXPECT_EQ(GaleraCluster::value(3, QString::fromUtf8(race.item->backdated)),
            QString::number(rows.count));
}

INSTANTIATE_TEST_SUITE_P(Items, MarkRace,
                         ::testing::Values(RaceCase{"meals", &meals, 1, 2, true},
                                           RaceCase{"buffet", &buffet, 2, 3, true},
                                           RaceCase{"mealsUnretried", &meals, 3, 1, false},
                                           RaceCase{"buffetUnretried", &buffet, 1, 3, false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
