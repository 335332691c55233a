// A node killed in the middle of service: the counters on the other nodes go on marking, and
// the node, started again, rejoins the cluster with the marks made while it was down.
#include "galera_cluster.h"
#include "galera_test_rows.h"

#include "common/test_support.h"
#include "counter/canteen_sql.h"
#include "data/strings_cont.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <iostream>

namespace {

struct RestartCase {
  int killed;
  int survivor;
};

class NodeRestart : public ::testing::TestWithParam<RestartCase> {
protected:
  void SetUp() override { rows.insert(*GaleraCluster::connect(GetParam().survivor)); }
  void TearDown() override { rows.remove(*GaleraCluster::connect(GetParam().survivor)); }

  const TestRows rows{1101, 1};
};

TEST_P(NodeRestart, TheOthersServeOnAndTheNodeRejoinsWithTheirMarks) {
  const int killed = GetParam().killed, survivor = GetParam().survivor;
  RestartGaleraNodesAtEnd restartAtEnd;
  const QString markMeal = CanteenCommandTexts()[scVydatObj];
  auto onKilled = GaleraCluster::connect(killed);
  auto onSurvivor = GaleraCluster::connect(survivor);

  ASSERT_TRUE(GaleraCluster::killNode(killed));
  // Its counter's link is gone (lost, or refused when the layer connects again).
  EXPECT_THROW(onKilled->query(QStringLiteral("select 1")), EOdbcError);

  // The first commit waits until the cluster has noticed the dead member.
  QElapsedTimer markTime;
  markTime.start();
  EXPECT_TRUE(Mark(*onSurvivor, markMeal, rows.firstKey).changedOne());
  std::cout << "a mark on node " << survivor << " just after node " << killed << " was killed took "
            << markTime.elapsed() << " ms\n";
  EXPECT_TRUE(PollUntil([&] { return GaleraCluster::clusterSize(survivor) == 2; }, 30000));

  ASSERT_TRUE(GaleraCluster::startNode(killed));
  for (int node = 1; node <= GaleraCluster::nodes; ++node)
    EXPECT_EQ(GaleraCluster::clusterSize(node), 3) << "node " << node;
  // Back in the cluster, the node holds the mark and does not hand the item out again.
  auto rejoined = GaleraCluster::connect(killed);
  EXPECT_EQ(GaleraCluster::value(killed, QStringLiteral("select VydanoZdroj from tobjednavky "
                                                        "where objednavka_id = 1101")),
            QStringLiteral("10"));
  EXPECT_EQ(Mark(*rejoined, markMeal, rows.firstKey).changed, 0);
}

INSTANTIATE_TEST_SUITE_P(Nodes, NodeRestart,
                         ::testing::Values(RestartCase{1, 2}, RestartCase{3, 1}),
                         [](const auto &info) {
                           return "Node" + std::to_string(info.param.killed);
                         });

} // namespace
