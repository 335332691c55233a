#pragma once

#include "data/ado_connection_x.h"
#include "data/ado_query_x.h"

#include <QString>
#include <QStringList>
#include <functional>

// Fills a check list from a query: the text column (or a record template, or a callback)
// gives what the operator sees, the id column the value conditions use.
class TADOFillerX {
public:
  QString SQL;
  QString idField;
  QString TextField;
  // Written before and after every id; "'" makes every id a quoted SQL literal.
  QString IDSeparator;
  // A record template for the texts, used instead of TextField when set.
  QString FormatTextValues;
  // Gives the text of the current row, used instead of both when set.
  std::function<QString(const TADOQueryX &)> TextCallback;
  // Not owned; without one the query runs on DefaultConnection.
  TADOConnectionX *Connection = nullptr;
  // Names the query's log file.
  QString Name = QStringLiteral("ADOFiller");

  // Runs the query once and takes each row's text and id together, so that they stay
  // paired even when rows tie in the query's order. A database error is shown and logged
  // by the query and then thrown as EDatabaseError; texts and ids are left unchanged.
  void Fill(QStringList &texts, QStringList &ids) const;
};
