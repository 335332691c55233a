/*
 * Forwards the announcement's display and pacer calls to the serial display object, the clock's
 * Sleep and GetTickCount, and Qt's event processing.
 */
#include "app/device_ports.h"

#include "data/clock.h"
#include "display/display_pok.h"

#include <QCoreApplication>

void DisplayPokRows::Clear() { display_.ClearDisplay(); }

void DisplayPokRows::WriteRow(int row, const QString &text) {
  display_.WriteLine(uint8_t(row), text, daLeft, true);
}

void EventLoopPacer::Wait(int ms) { Sleep(uint32_t(ms)); }

uint32_t EventLoopPacer::Now() { return GetTickCount(); }

void EventLoopPacer::LetEventsThrough() { QCoreApplication::processEvents(); }
