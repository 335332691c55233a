#pragma once

// The customer display on Linux, by the names the program uses:
//   TDisplayPok   the display's protocol (clear, write a line) over a TComPort
//   TComPort      a serial port: POSIX termios on /dev/<name> (a name with "/" is a path),
//                 through SerialDevice, whose one implementation is posix_serial_port.cpp
//   EnumComPorts  the machine's serial ports: /sys/class/tty entries with a device link
//   TComComboBox  the port list control, a widget library of its own (hlasatel_display_controls)

#include "display/com_port.h"

#include <cstdint>
#include <optional>

// The longest text WriteLine sends: two screens' worth of a 2x20 display, so that a line
// never holds the 9600 bit/s line for more than about a tenth of a second, however long the
// item name in the database.
inline constexpr qsizetype kMaxDisplayText = 80;

// A text as the display receives it: code page 1250 (unmappable characters become "?"), cut
// to kMaxDisplayText characters, and every control byte (below 0x20, and 0x7F) replaced by
// "?", so that a text from the database can never send the display a command.
QByteArray DisplayTextBytes(const QString &text);

// Command set of the customer display.
enum TTypDisplay { tdVirtuos };

// Alignment codes of WriteLine; any other value behaves as left.
enum TDisplayAlignment : uint8_t { daLeft = 0, daRight = 1, daCenter = 2 };

// The customer display on a serial port: clears it and writes lines, placed left, right or
// centred. It connects by itself on first use and treats an unreachable display as absent:
// nothing is shown and the caller is told nothing. A display that fails while connected (its
// adapter pulled) is closed, logged once and connected again by a later call once it is back.
class TDisplayPok : public TComPort {
  Q_OBJECT

public:
  explicit TDisplayPok(QObject *parent = nullptr);

  bool AutoConnect = true;
  uint8_t Cols = 20; // characters per line
  uint8_t Rows = 2;  // lines

  ::TTypDisplay TTypDisplay() const { return type_; }
  // Also sets the type's size: 20 columns, 2 rows.
  void SetTTypDisplay(::TTypDisplay type);

  // Connects when not connected (or the device has gone away) and AutoConnect is set.
  void EnsureConnected();
  // Opens the port and clears the display; any failure leaves the port unconnected, silently.
  void Connect();
  void ClearDisplay();
  // Clears the line that holds the cursor; makes no connection of its own.
  void ClearLine();
  // Cursor to a column (a larger one than Cols becomes Cols) and row, both counted from 1.
  void GotoXY(uint8_t col, uint8_t row);
  // Writes the text (as DisplayTextBytes gives it, not padded) on a row counted from 1,
  // aligned by the alignment code, clearing the row first when asked.
  void WriteLine(uint8_t row, const QString &text, uint8_t alignment, bool clearFirst);

private:
  // Queues the bytes when connected; a failed write, noticed here at the next call, drops the
  // connection. False when the bytes were not queued.
  bool Send(const QByteArray &bytes);
  void DropConnection(const EComPort &error);
  void ReportAbsent(const QString &what, const EComPort &error);

  ::TTypDisplay type_ = tdVirtuos;
  // The port name under which the display was last logged as absent, so that an outage is
  // logged once.
  std::optional<QString> absentReported_;
};
