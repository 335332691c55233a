#pragma once

// The data module's world for tests: a program folder with its settings file, the test
// database's canteen rows, the display's pseudo-terminal and the sound played.
#include "canteen_world.h"
#include "common/test_support.h"
#include "pty_peer.h"
#include "sound_capture.h"

#include "data/text_utils.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// What the display receives: clearing it, and one row written from its left end after
// clearing the row.
inline const QByteArray kClear("\x0c");
inline QByteArray Line(int row, const QByteArray &text) {
  return QByteArray("\x1b\x6c\x01") + char(row) + '\x18' + text;
}

class DataModuleTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { capture = new SoundCapture; }
  static void TearDownTestSuite() {
    delete capture;
    capture = nullptr;
  }

  void SetUp() override {
    writeIni({{"Format", "#ident# - - #pocet# $ks"},
              {"KusPolF", "#ident#"},
              {"KusPol", "0"},
              {"VydFormat", "jizvydano - #ident#"},
              {"DataSource", RequiredEnv("HLASATEL_DB_DSN")},
              {"DispCom", RequiredEnv("HLASATEL_PTY_A")},
              {"UseDisp", "1"},
              {"Termid", "0"}});
    SetProgramFolder(home.path());
    capture->clear();
  }
  void TearDown() override { SetProgramFolder(QString()); }

  void writeIni(const std::vector<std::pair<QString, QString>> &keys) {
    QFile ini(home.filePath("Hlasatel.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Setup]\r\n");
    for (const auto &[key, value] : keys)
      ini.write((key + "=" + value + "\r\n").toLocal8Bit());
  }

  std::vector<int> tonesHeard() {
    return DetectTones(SplitWavStreams(capture->received()), CanteenWorld::ToneFrequencies());
  }
  QStringList clipsHeard() { return CanteenWorld::IdentsOf(tonesHeard()); }

  static inline SoundCapture *capture = nullptr;
  QTemporaryDir home;
  ManualClock clock{1000};
  RecordingMessageBoxes boxes;
  CanteenWorld world;
  PtyPeer display{RequiredEnv("HLASATEL_PTY_B")};
};
