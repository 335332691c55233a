/*
 * Widens the spin box's range to every int value.
 */
#include "controls/spin_edit_x.h"

#include <climits>

TSpinEditX::TSpinEditX(QWidget *parent) : QSpinBox(parent) { setRange(INT_MIN, INT_MAX); }
