/*
 * Models the display as a row-major byte grid of cols by rows cells plus a zero-based cursor,
 * driven by a small state machine in feed. Because the parse state and the pending cursor column
 * live in the object, a command split across feed calls resumes where it stopped. Rows are decoded
 * from code page 1250 only when they are read.
 */
#include "tools/display_screen.h"

#include "data/cp1250.h"

DisplayScreen::DisplayScreen(int cols, int rows)
    : cols_(cols), rows_(rows), cells_(cols * rows, ' ') {}

// Bytes below 0x20 other than the three commands are dropped; every other byte is stored as text
// at the cursor.
void DisplayScreen::feed(const QByteArray &bytes) {
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    switch (state_) {
    case State::Text:
      if (value == 0x0C) {
        cells_.fill(' ');
        col_ = row_ = 0;
      } else if (value == 0x18) {
        clearRow(row_);
        col_ = 0;
      } else if (value == 0x1B) {
        state_ = State::Escape;
      } else if (value >= 0x20) {
        put(byte);
      }
      break;
    case State::Escape:
      // Only the cursor command is known; any other escape drops its command byte.
      state_ = value == 0x6C ? State::CursorColumn : State::Text;
      break;
    case State::CursorColumn:
      pendingColumn_ = value;
      state_ = State::CursorRow;
      break;
    case State::CursorRow:
      // A position outside the grid leaves the cursor where it was: with 20 columns, column 21 or
      // row 3 is ignored, while column 1 of row 2 maps to cell index 20.
      if (pendingColumn_ >= 1 && pendingColumn_ <= cols_ && value >= 1 && value <= rows_) {
        col_ = pendingColumn_ - 1;
        row_ = value - 1;
      }
      state_ = State::Text;
      break;
    }
  }
}

QString DisplayScreen::line(int row) const {
  if (row < 1 || row > rows_)
    return QString();
  return fromCp1250(cells_.mid((row - 1) * cols_, cols_));
}

QStringList DisplayScreen::lines() const {
  QStringList all;
  for (int row = 1; row <= rows_; ++row)
    all << line(row);
  return all;
}

void DisplayScreen::put(char byte) {
  cells_[row_ * cols_ + col_] = byte;
  // At the end of a row the cursor moves to the start of the next row, and from the last row back
  // to row 0 because of the modulo.
  if (++col_ == cols_) {
    col_ = 0;
    row_ = (row_ + 1) % rows_;
  }
}

void DisplayScreen::clearRow(int row) {
  for (int col = 0; col < cols_; ++col)
    cells_[row * cols_ + col] = ' ';
}
