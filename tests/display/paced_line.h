#pragma once

#include "display/serial_device.h"

#include <memory>

// A serial line of a given speed in front of a real device (a pty, which itself moves bytes at
// once): bytes reach the peer no faster than the line sends them, and a write returns when its
// last byte has left, as a UART does at 9600 bit/s (960 bytes a second).
std::unique_ptr<SerialDevice> CreatePacedLine(int bytesPerSecond);
