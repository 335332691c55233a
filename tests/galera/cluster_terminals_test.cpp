// Serving terminals on the cluster, as the program runs at the counters: headless programs on
// different nodes reading the same chips at the same moment, and a terminal whose node is
// killed in the middle of service.
#include "galera_cluster.h"

#include "app/canteen_world.h"
#include "app/headless_terminal.h"
#include "common/test_support.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <iostream>

namespace {

const QStringList kAsNew = {"gulas", "1_v", "kus"};
const QStringList kAsHandedOut = {"jizvydano", "gulas"};
constexpr int kFirstKey = 9101;

// The canteen world on the cluster (written on node 1) with diners of their own, each owed
// one meal today.
class ClusterCanteen {
public:
  explicit ClusterCanteen(int diners) : diners_(diners) {
    for (int key = kFirstKey; key < kFirstKey + diners; ++key) {
      world_.exec(QStringLiteral("insert into tcipy (cip_id, cipkod) values (%1, '%2')")
                      .arg(key)
                      .arg(code(key - kFirstKey)));
      world_.exec(QStringLiteral("insert into tstravnici (stravnik_id, StravnikPrijmeni, cip_id, "
                                 "platnostod) values (%1, 'Host', %1, '2020-01-01')")
                      .arg(key));
      world_.exec(QStringLiteral("insert into tobjednavky (objednavka_id, datum, stravnik_id, "
                                 "chod_id, kusu) values (%1, curdate(), %1, 9001, 1)")
                      .arg(key));
    }
    // Every node has applied the rows before a terminal reads them.
    for (int node = 1; node <= GaleraCluster::nodes; ++node)
      GaleraCluster::value(node, QStringLiteral("select 1"));
  }
  static QString code(int diner) { return QStringLiteral("G%1").arg(kFirstKey + diner); }
  // Rows of our diners handed out once, by this program's source, as a node sees them.
  QString handedOut(int node) const {
    return GaleraCluster::value(
        node, QStringLiteral("select count(*) from tobjednavky where objednavka_id between %1 "
                             "and %2 and VydanoKusu = 1 and VydanoZdroj = 10")
                  .arg(kFirstKey)
                  .arg(kFirstKey + diners_ - 1));
  }

private:
  // CanteenWorld writes through the data source it finds in the environment: node 1's here.
  static bool pointWorldAtNode1() {
    return qputenv("HLASATEL_DB_DSN", GaleraCluster::dataSource(1).toUtf8());
  }
  bool pointed_ = pointWorldAtNode1();
  CanteenWorld world_;
  int diners_;
};

// Waits until each terminal's program holds its connection to its first node.
void WaitUntilUp(const std::vector<int> &firstNodes) {
  std::vector<int> before;
  const auto sessions = [](int node) {
    return GaleraCluster::value(node, "select count(*) from information_schema.processlist")
        .toInt();
  };
  for (int node : firstNodes)
    before.push_back(sessions(node));
  for (size_t i = 0; i < firstNodes.size(); ++i)
    ASSERT_TRUE(PollUntil([&] { return sessions(firstNodes[i]) > before[i]; }, 20000));
  QThread::msleep(300);
}

// What the terminal heard after the first `from` clips, once `count` more have come and a
// moment has passed without more.
QStringList HeardAfter(HeadlessTerminal &terminal, qsizetype from, qsizetype count) {
  PollUntil([&] { return terminal.heard().size() >= from + count; }, 20000);
  QThread::msleep(400);
  return terminal.heard().mid(from);
}

TEST(ClusterTerminals, OneChipAtTwoNodesAtOnceIsNewAtExactlyOneTerminal) {
  const int chips = 20;
  ClusterCanteen canteen(chips);
  HeadlessTerminal first(GaleraCluster::dataSourceList(1)),
      second(GaleraCluster::dataSourceList(2));
  WaitUntilUp({1, 2});
  int newAtFirst = 0;
  for (int chip = 0; chip < chips; ++chip) {
    SCOPED_TRACE(chip);
    const qsizetype a0 = first.heard().size(), b0 = second.heard().size();
    first.read(ClusterCanteen::code(chip));
    second.read(ClusterCanteen::code(chip));
    ASSERT_TRUE(PollUntil(
        [&] {
          return first.heard().size() + second.heard().size() >=
                 a0 + b0 + kAsNew.size() + kAsHandedOut.size();
        },
        20000));
    QThread::msleep(400); // nothing more comes
    const QStringList a = first.heard().mid(a0), b = second.heard().mid(b0);
    EXPECT_TRUE((a == kAsNew && b == kAsHandedOut) || (a == kAsHandedOut && b == kAsNew))
        << a.join(' ').toStdString() << " / " << b.join(' ').toStdString();
    newAtFirst += a == kAsNew;
  }
  EXPECT_EQ(canteen.handedOut(3), QString::number(chips));
  std::cout << "of " << chips << " chips read at once on nodes 1 and 2, node 1's terminal served "
            << newAtFirst << "\n";
}

TEST(ClusterTerminals, ATerminalWhoseNodeIsKilledServesOnFromAnotherWithinItsTimeout) {
  RestartGaleraNodesAtEnd restartAtEnd;
  ClusterCanteen canteen(4);
  HeadlessTerminal moving(GaleraCluster::dataSourceList(2)),
      staying(GaleraCluster::dataSourceList(3));
  WaitUntilUp({2, 3});
  moving.read(ClusterCanteen::code(0));
  EXPECT_EQ(HeardAfter(moving, 0, kAsNew.size()), kAsNew);

  ASSERT_TRUE(GaleraCluster::killNode(2));
  QElapsedTimer sinceKill;
  sinceKill.start();
  staying.read(ClusterCanteen::code(2));
  // The diner holds the chip to the reader again while nothing is heard.
  moving.read(ClusterCanteen::code(1));
  QElapsedTimer sinceRead;
  sinceRead.start();
  const qsizetype before = moving.heard().size();
  const bool served = PollUntil(
      [&] {
        if (moving.heard().size() > before)
          return true;
        if (sinceRead.elapsed() > 2000) {
          moving.read(ClusterCanteen::code(1));
          sinceRead.restart();
        }
        return false;
      },
      20000);
  const qint64 servedAfter = sinceKill.elapsed();
  ASSERT_TRUE(served) << moving.log().toStdString();
  std::cout << "the terminal of the killed node served the next chip " << servedAfter
            << " ms after the kill\n";
  // The program's read timeout (DbTimeout, 5 s) and a few seconds for the cluster.
  EXPECT_LT(servedAfter, 5000 + 5000);
  EXPECT_EQ(HeardAfter(moving, before, kAsNew.size()), kAsNew) << moving.log().toStdString();
  EXPECT_EQ(HeardAfter(staying, 0, kAsNew.size()), kAsNew);
  // Nothing doubled or lost: the three chips read, each handed out once; the fourth not.
  EXPECT_EQ(canteen.handedOut(3), QStringLiteral("3"));
}

} // namespace
