#pragma once

#include "data/strings_cont.h"

// The four commands of the dispensing announcement, in their stored order. Each takes one
// value for its "?" marker, bound as a parameter: the chip code for the two queries, the
// row's key (Objednavka_id, id) for the two marks.
enum CanteenCommand { scGetBufetObj = 0, scGetObjednavky = 1, scVydatObj = 2, scVydatBufet = 3 };
TStrs CanteenCommandTexts();
