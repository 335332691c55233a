#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What a customer display shows for the bytes it receives: the command set of the counter's
// display (clear display 0C, clear line 18, cursor 1B 6C column row, text in code page 1250).
// Text runs on from the cursor, wrapping to the next row and from the last row to the first;
// a cursor command outside the screen and other control bytes are ignored.
class DisplayScreen {
public:
  explicit DisplayScreen(int cols = 20, int rows = 2);

  void feed(const QByteArray &bytes);

  int cols() const { return cols_; }
  int rows() const { return rows_; }
  // Row counted from 1, always cols() characters long.
  QString line(int row) const;
  QStringList lines() const;
  // Cursor position counted from 1.
  int cursorColumn() const { return col_ + 1; }
  int cursorRow() const { return row_ + 1; }

private:
  void put(char byte);
  void clearRow(int row);

  enum class State { Text, Escape, CursorColumn, CursorRow };

  int cols_;
  int rows_;
  QByteArray cells_; // rows_ * cols_ bytes in code page 1250
  int col_ = 0;
  int row_ = 0;
  State state_ = State::Text;
  int pendingColumn_ = 0;
};
