#pragma once

#include <functional>

// Runs an event handler as the framework's top-level handler would: an error that escapes it
// is shown in a box (CHYBA) and the program keeps running.
void RunReported(const std::function<void()> &handler);
