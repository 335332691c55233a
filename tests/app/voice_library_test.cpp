// Recording a clip from the capture device into an MP3 file, storing it into the voice table
// and playing it back: ALSA file PCMs, LAME, the test database.
#include "app/udata.h"
#include "app/ufmain.h"
#include "data_module_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>
#include <QThread>
#include <QTimer>

namespace {

using VoiceLibraryTest = DataModuleTest;

// Waits (bounded) until the file has grown to at least `bytes`.
bool WaitForFileSize(const QString &path, qint64 bytes, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (QFileInfo(path).size() < bytes) {
    if (timer.elapsed() > timeoutMs)
      return false;
    QThread::msleep(20);
  }
  return true;
}

TEST_F(VoiceLibraryTest, RecordedClipIsStoredAndPlaysFromTheGrid) {
  // A tone then silence from the microphone; the "kolac" tone, to be recognised on playback.
  capture->setCaptureSource(TonePcm(CanteenWorld::Tones()["kolac"], 500, 2) +
                            QByteArray(44100 * 4 * 3, '\0'));
  Tdat dat;
  TfMain window(dat);
  window.show();
  ASSERT_TRUE(dat.qVoice.Locate("Ident", "jizvydano", loCaseInsensitive));

  // A name with a folder is recorded there, wherever the program folder is.
  QTemporaryDir elsewhere;
  const QString file = QDir(elsewhere.path()).filePath("novy.mp3");
  window.cbFileName->setEditText(file);
  window.actRec->trigger();
  EXPECT_TRUE(dat.MP3Out1.Running());
  // A second start is refused; the running recording goes on into its own file.
  window.cbFileName->setEditText(home.filePath("other.mp3"));
  window.actRec->trigger();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Component is Busy");
  EXPECT_TRUE(dat.MP3Out1.Running());

  // A second and a half at 320 kbit/s.
  EXPECT_TRUE(WaitForFileSize(file, 60000, 20000)) << dat.MP3Out1.ErrorText().toStdString();
  window.actStopExecute();
  EXPECT_FALSE(dat.MP3Out1.Running());
  EXPECT_EQ(dat.MP3Out1.ErrorText(), QString());
  EXPECT_FALSE(QFile::exists(home.filePath("other.mp3")));
  window.actStopExecute(); // nothing records: returns at once

  window.cbFileName->setEditText(file);
  window.actSaveExecute();
  EXPECT_EQ(world.value("select length(snd) from tsnd where snd_id = 9004"),
            QString::number(QFileInfo(file).size()));
  capture->clear();
  window.dbgVoiceDblClick();
  // The recorded tone first; the level stage leaves an offset after it whose drop at the
  // clip's end may count as a further sound.
  const QStringList heard = clipsHeard();
  EXPECT_EQ(heard.value(0), "kolac") << heard.join(' ').toStdString();
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

// The working folder elsewhere than the program folder while it lives, as when the program
// is started with --home or from a desktop launcher.
class WorkingFolderElsewhere {
public:
  WorkingFolderElsewhere() : previous_(QDir::currentPath()) { QDir::setCurrent(folder.path()); }
  ~WorkingFolderElsewhere() { QDir::setCurrent(previous_); }
  QTemporaryDir folder;

private:
  QString previous_;
};

void WriteFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Every clip of the voice table, to see that none was touched.
QString AllClips(CanteenWorld &world) {
  return world.value("select md5(group_concat(snd_id, ':', coalesce(md5(snd), '-') "
                     "order by snd_id)) from tsnd");
}

TEST_F(VoiceLibraryTest, NamesWithoutAFolderAreFilesOfTheProgramFolder) {
  capture->setCaptureSource(TonePcm(CanteenWorld::Tones()["gulas"], 500, 2) +
                            QByteArray(44100 * 4, '\0'));
  WorkingFolderElsewhere cwd;
  WriteFile(home.filePath("A.MP3"), ToneMp3(CanteenWorld::Tones()["kolac"]));
  Tdat dat;
  TfMain window(dat);
  window.show();
  ASSERT_EQ(window.cbFileName->count(), 1); // listed whatever the letter case of its extension
  EXPECT_EQ(window.cbFileName->itemText(0), "A.MP3");

  ASSERT_TRUE(dat.qVoice.Locate("Ident", "jizvydano", loCaseInsensitive));
  window.cbFileName->setCurrentIndex(0);
  window.actSaveExecute();
  EXPECT_EQ(world.value("select length(snd) from tsnd where snd_id = 9004"),
            QString::number(QFileInfo(home.filePath("A.MP3")).size()));

  window.cbFileName->setEditText("novy.mp3");
  window.actRecExecute();
  EXPECT_TRUE(WaitForFileSize(home.filePath("novy.mp3"), 1, 20000));
  window.actStopExecute();
  EXPECT_FALSE(QFile::exists(cwd.folder.filePath("novy.mp3")));
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(VoiceLibraryTest, FilesThatAreNoClipAreRefusedWithABox) {
  QByteArray noise(1024, '\0');
  for (int i = 0; i < noise.size(); ++i)
    noise[i] = char((i * 7919) % 251);
  QByteArray id3v1Only("TAG");
  id3v1Only.resize(128, '\0');
  const struct {
    const char *name;
    QByteArray bytes;
    const char *box;
  } cases[] = {
      {"prazdny.mp3", QByteArray(), "je prázdný"},
      {"sum.mp3", noise, "není ve formátu MP3"},
      {"jen_tag.mp3", id3v1Only, "není ve formátu MP3"}, // a recording that captured nothing
  };
  Tdat dat;
  TfMain window(dat);
  window.show();
  ASSERT_TRUE(dat.qVoice.Locate("Ident", "gulas", loCaseInsensitive));
  const QString before = AllClips(world);
  for (const auto &c : cases) {
    boxes.boxes.clear();
    WriteFile(home.filePath(c.name), c.bytes);
    window.cbFileName->setEditText(c.name);
    window.actSaveExecute();
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes.boxes[0].kind, mkError);
    EXPECT_EQ(
        boxes.boxes[0].text,
        QString("Soubor %1 %2. Nahrávka zůstala beze změny.").arg(home.filePath(c.name), c.box));
    EXPECT_FALSE(dat.qVoice.IsEditing()) << c.name;
    EXPECT_EQ(AllClips(world), before) << c.name;
  }
}

TEST_F(VoiceLibraryTest, FailedRecordingSaysSoWhenItStops) {
  capture->setCaptureSource(TonePcm(CanteenWorld::Tones()["gulas"], 500, 2));
  Tdat dat;
  const QString file = home.filePath("no/such/folder/novy.mp3");
  dat.StartRecording(file);
  QThread::msleep(200);
  dat.StopRecording();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].kind, mkError);
  EXPECT_TRUE(boxes.boxes[0].text.startsWith("Nahrávání do souboru " + file + " se nezdařilo: "))
      << boxes.boxes[0].text.toStdString();
  dat.StopRecording(); // nothing records: nothing more to say
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(VoiceLibraryTest, DuringAnAnnouncementTheClipsAreTheAnnouncementsAlone) {
  WriteFile(home.filePath("jiny.mp3"), ToneMp3(CanteenWorld::Tones()["3"]));
  Tdat dat;
  TfMain window(dat);
  window.show();
  ASSERT_TRUE(dat.qVoice.Locate("Ident", "jizvydano", loCaseInsensitive)); // the operator's row
  const QString before = AllClips(world);

  // Pressed while a clip of the announcement is about to play: the voice table stands on it.
  bool pressed = false;
  QTimer during;
  during.setInterval(0);
  QObject::connect(&during, &QTimer::timeout, [&] {
    if (pressed || dat.qVoice.FieldAsString("Ident") == "jizvydano")
      return;
    pressed = true;
    EXPECT_FALSE(window.actSave->isEnabled());
    EXPECT_FALSE(window.actRec->isEnabled());
    EXPECT_FALSE(window.dbgVoice->isEnabled());
    // A click queued before the buttons went grey still reaches the handlers.
    window.cbFileName->setEditText("jiny.mp3");
    window.actSaveExecute();
    window.actRecExecute();
    EXPECT_FALSE(dat.MP3Out1.Running());
    window.dbgVoiceDblClick();
  });
  during.start();
  window.eKodCipu->setText(CanteenWorld::chipA);
  window.actPlay->trigger();
  during.stop();

  EXPECT_TRUE(pressed);
  EXPECT_EQ(AllClips(world), before);
  EXPECT_FALSE(dat.qVoice.IsEditing());
  // Only the announcement was heard; the double-click played nothing.
  EXPECT_EQ(clipsHeard(), QStringList({"gulas", "1_v", "kus_v", "svickova", "2_v", "kusy", "kolac",
                                       "3", "kusy"}));
  EXPECT_TRUE(window.actSave->isEnabled());
  EXPECT_TRUE(window.actRec->isEnabled());
  EXPECT_TRUE(window.dbgVoice->isEnabled());
  EXPECT_EQ(dat.qVoice.FieldAsString("Ident"), "jizvydano");
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(VoiceLibraryTest, TestActionWithoutACodeRunsNoQuery) {
  Tdat dat;
  TfMain window(dat);
  window.show();
  window.eKodCipu->clear();
  window.actPlay->trigger();
  EXPECT_FALSE(dat.work.Query().Active());
  EXPECT_EQ(world.value("select count(*) from tobjednavky where objednavka_id >= 9000 and "
                        "VydanoZdroj = 10"),
            "0");
}

TEST_F(VoiceLibraryTest, WindowListsTheClipsThatTodaysItemsLack) {
  world.exec("update tsnd set snd = '' where Ident = 'svickova'"); // an empty clip is none
  world.exec("update tsnd set snd = null where Ident = 'kus'");
  Tdat dat;
  TfMain window(dat);
  window.show();
  const auto listed = [&] {
    QStringList items;
    for (int i = 0; i < window.lbMissing->count(); ++i)
      items << window.lbMissing->item(i)->text();
    return items;
  };
  EXPECT_TRUE(listed().contains("svickova"));
  EXPECT_TRUE(listed().contains("kus"));
  EXPECT_FALSE(listed().contains("gulas"));
  EXPECT_FALSE(listed().contains("kus_v")) << "variants are not asked for";
  EXPECT_EQ(listed(), dat.MissingClips());

  // After an announcement the list is asked again; the next announcement runs as ever.
  world.exec("update tsnd set snd = null where Ident = 'jizvydano'"); // the grid keeps its copy
  window.eKodCipu->setText(CanteenWorld::chipB);
  window.actPlay->trigger();
  EXPECT_FALSE(listed().contains("jizvydano"));
  QCoreApplication::processEvents();
  EXPECT_TRUE(listed().contains("jizvydano"));
  clock.advance(3000); // past the repeat window
  capture->clear();
  window.actPlay->trigger();
  EXPECT_EQ(clipsHeard(), QStringList({"jizvydano", "gulas"}));

  // Stored from the window: the list follows.
  WriteFile(home.filePath("svickova.mp3"), ToneMp3(CanteenWorld::Tones()["svickova"]));
  ASSERT_TRUE(dat.qVoice.Locate("Ident", "svickova", loCaseInsensitive));
  window.cbFileName->setEditText("svickova.mp3");
  window.actSaveExecute();
  EXPECT_FALSE(listed().contains("svickova"));
  EXPECT_TRUE(listed().contains("kus"));
  EXPECT_TRUE(boxes.boxes.empty());
}

} // namespace
