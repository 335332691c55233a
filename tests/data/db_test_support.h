#pragma once

#include "data/ado_connection_x.h"

#include <QString>
#include <memory>

// A connection to the test database of the db service, made the way the program makes its
// own: from the ODBC data source name.
std::unique_ptr<TADOConnectionX> TestConnection();
// The ADO-style connection string for the test data source.
QString TestConnectionString();
