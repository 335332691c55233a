#pragma once

#include "common/test_support.h"
#include "qt_printers.h"
#include "reader/chip_reader.h"

#include <QStringList>

// The counter's reader configuration: a disabled line for "[" and the chip line for ";".
inline const QStringList kMainWindowConf = ChipReader::Configuration();
