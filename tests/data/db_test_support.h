#pragma once

#include "data/ado_connection_x.h"

#include "common/test_support.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// The ADO-style connection string for the test data source, as the program builds it.
QString TestConnectionString();

// A test on the db service's canteen: a connection made from the data source name and set
// as DefaultConnection, a private log folder, recorded message boxes. With rollback, the
// test runs inside a transaction that is rolled back at its end, so the shared fixture data
// stays as loaded.
class DbTest : public ::testing::Test {
protected:
  explicit DbTest(bool rollback = true) : rollback_(rollback) {}
  void SetUp() override;
  void TearDown() override;

  // The text of the log file of a query name ("" when there is none).
  QString logText(const QString &name) const;
  // One value of a query on the test connection, as text.
  QString scalar(const QString &sql);

  QTemporaryDir logs;
  QString logDir;
  std::unique_ptr<TADOConnectionX> connection;
  RecordingMessageBoxes boxes;

private:
  bool rollback_;
};
