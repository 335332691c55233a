#pragma once

class QWidget;

// Asks the desktop to leave the top-level window out of its taskbar (or to list it again).
// Does nothing where the platform offers no such request.
void SetSkipTaskbar(QWidget *window, bool skip);
