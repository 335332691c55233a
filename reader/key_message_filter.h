#pragma once

#include "reader/reader_key.h"

#include <QObject>
#include <memory>

class QKeyEvent;
class TcpKlavesnice;

// The decoder's key for one of the program's own key events: by physical key where the
// platform reports X keycodes, otherwise by Qt's key code.
ReaderKey ReaderKeyOfKeyEvent(const QKeyEvent &event);

// Whether the window system delivers real keys to one of this program's windows right now, so
// that a system-wide source reports those same keys a second time. On X the server is asked.
bool OwnWindowReceivesKeys();

// Installs an application-wide event filter that hands the program's own key presses and
// releases and every hook message to the decoder, on the GUI thread, in queue order.
// The returned object is the filter; deleting it uninstalls it.
std::unique_ptr<QObject> InstallKeyMessageFilter(TcpKlavesnice *decoder);
