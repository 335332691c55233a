#pragma once

#include "data/strings_cont.h"

// The four commands of the dispensing announcement, in their stored order.
enum CanteenCommand { scGetBufetObj = 0, scGetObjednavky = 1, scVydatObj = 2, scVydatBufet = 3 };
TStrs CanteenCommandTexts();
