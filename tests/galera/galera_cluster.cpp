/*
 * Builds the test's view of the cluster from environment settings: each node's data source comes
 * from a numbered variable, and killing or starting a node runs an external script with the node
 * number and a service folder. Every query opens a fresh connection whose reads wait for the
 * cluster to catch up. value() turns any failure into text, so callers compare strings instead of
 * catching, and clusterSize() builds on it.
 */
#include "galera_cluster.h"

#include "common/test_support.h"
#include "data/field.h"

#include <QProcess>
#include <QStringList>

namespace {

// Waits up to two minutes for the script. On a timeout it kills the process, gives it five seconds
// to end and reports failure. Success needs both a normal exit and exit code zero.
bool RunServiceScript(const QString &action, int node) {
  QProcess process;
  process.start(RequiredEnv("HLASATEL_GALERA_SCRIPT"),
                {action, QString::number(node), RequiredEnv("HLASATEL_GALERA_SERVICE_DIR")});
  if (!process.waitForFinished(120000)) {
    process.kill();
    process.waitForFinished(5000);
    return false;
  }
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

QString GaleraCluster::dataSource(int node) {
  return RequiredEnv(QStringLiteral("HLASATEL_GALERA_DSN%1").arg(node).toUtf8().constData());
}

QString GaleraCluster::dataSourceList(int firstNode) {
  QStringList list;
  // Rotates the node numbers: for firstNode 2 and three nodes, i = 0, 1, 2 gives (1 + i) % 3 + 1 =
  // 2, 3, 1.
  for (int i = 0; i < nodes; ++i)
    list << dataSource((firstNode - 1 + i) % nodes + 1);
  return list.join(QLatin1Char(','));
}

bool GaleraCluster::killNode(int node) {
  return RunServiceScript(QStringLiteral("kill-node"), node);
}

bool GaleraCluster::startNode(int node) {
  return RunServiceScript(QStringLiteral("start-node"), node);
}

std::unique_ptr<OdbcConnection> GaleraCluster::connect(int node) {
  auto connection = std::make_unique<OdbcConnection>(QStringLiteral("DSN=") + dataSource(node));
  // value() and clusterSize() open a new connection per call, so this session setting is what lets
  // them see writes made through other nodes.
  connection->execute(QStringLiteral("SET SESSION wsrep_sync_wait = 1"));
  return connection;
}

QString GaleraCluster::value(int node, const QString &sql) {
  try {
    const ResultSet result = connect(node)->query(sql);
    // An empty result, or a first row without columns, gives the marker text instead of throwing.
    if (result.rows.empty() || result.rows[0].empty())
      return QStringLiteral("<no row>");
    return ValueText(result.rows[0][0]);
  } catch (const EOdbcError &error) {
    return error.message();
  }
}

int GaleraCluster::clusterSize(int node) {
  // A failed query yields error text, which toInt() turns into 0.
  return value(node, QStringLiteral("select variable_value from information_schema.global_status "
                                    "where variable_name = 'WSREP_CLUSTER_SIZE'"))
      .toInt();
}

// Each start's result is ignored, so every node still gets its attempt when an earlier one fails.
RestartGaleraNodesAtEnd::~RestartGaleraNodesAtEnd() {
  for (int node = 1; node <= GaleraCluster::nodes; ++node)
    GaleraCluster::startNode(node);
}
