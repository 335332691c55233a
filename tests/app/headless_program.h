#pragma once

#include "sound_capture.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// `hlasatel --headless` in a program folder of its own, its sound played into its own FIFO;
// stopped when this goes.
class HeadlessProgram {
public:
  HeadlessProgram() = default;
  ~HeadlessProgram();
  HeadlessProgram(const HeadlessProgram &) = delete;
  HeadlessProgram &operator=(const HeadlessProgram &) = delete;

  // A path in the program folder.
  QString inHome(const QString &name) const { return home_.filePath(name); }
  // Writes the [Setup] lines ("Key=value") to Hlasatel.ini and starts the program, with env
  // added to this process's environment. Its standard error is this process's unless
  // readErrors is set (errors() then has it).
  void start(const QStringList &setup, const QStringList &env = {}, bool readErrors = false);

  // Types a chip code and Enter on its standard input.
  void read(const QString &code);
  // What it has written to standard error so far (with readErrors).
  QString errors();
  QByteArray sound() { return sound_.received(); }
  QProcess &process() { return program_; }

private:
  QTemporaryDir home_;
  SoundCapture sound_;
  QProcess program_;
  QString errors_;
};
