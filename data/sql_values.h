#pragma once

// What a statement is run with, for the database layer and the ports above it alike.

#include <QVariant>
#include <vector>

// Values bound to the "?" markers of a statement, in order. A QString is sent as text of
// its exact length, a QByteArray as binary data of its exact length (so 0x00, quotes and
// backslashes arrive unchanged), qint64/int/bool as integers, double as a float, QDate/
// QTime/QDateTime as their SQL text, and an invalid QVariant as NULL.
using SqlParams = std::vector<QVariant>;

// Whether a statement may run a second time on a fresh session after the first met a
// connection the server had closed. Only a plain read may: a statement that takes or
// reads session state (GET_LOCK, RELEASE_LOCK, LAST_INSERT_ID, variables) would run on a
// session that lacks it, and a command may have reached the server already. Callers say
// which, since the statement's text cannot tell.
enum class Rerun { Never, OnFreshSession };
