#pragma once

#include "data/odbc_connection.h"

#include <QString>
#include <memory>

// The galera service's three-node cluster as a test sees it: each node's data source, a
// counter's data source list, killing and starting a node, and SQL on any node.
class GaleraCluster {
public:
  static constexpr int nodes = 3;

  // The ODBC data source of node 1..3.
  static QString dataSource(int node);
  // All three data sources, comma-separated, starting at the given node and going round
  // ("hlasatel_node2,hlasatel_node3,hlasatel_node1"): a counter's DataSource on that node.
  static QString dataSourceList(int firstNode);

  // Runs the service script's kill-node (SIGKILL, data kept) or start-node (returns once the
  // cluster has three synced members again). True when it succeeded.
  static bool killNode(int node);
  static bool startNode(int node);

  // A connection of its own to one node. Its reads wait until the node has applied every
  // write committed anywhere in the cluster before them, so they see what other nodes did.
  static std::unique_ptr<OdbcConnection> connect(int node);

  // One value of a query on a node, as text ("<no row>" when there is none, the error text
  // when it fails).
  static QString value(int node, const QString &sql);
  // The node's wsrep_cluster_size, 0 when it cannot be read.
  static int clusterSize(int node);
};

// Starts every node that is down, even when a test fails half-way.
struct RestartGaleraNodesAtEnd {
  ~RestartGaleraNodesAtEnd();
};
