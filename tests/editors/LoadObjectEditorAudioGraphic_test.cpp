// The "(Re)Create audio graphic data" button of the load-object editor: the operator's click
// throws the sound's waveform overview away and builds it again from the file, a fresh ".agd"
// file in the cache, and the project is not edited (no undo step).

#include "CommandEditorsTestSupport.h"

#include "audio/AudioFixture.h"
#include "audio/QMT_AudioGraphicData.h"
#include "editors/LumaVISO_LoadObjectCommandEditor.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>

#include <chrono>
#include <thread>

namespace {

using namespace edtest;

class LoadObjectAudioGraphic : public EditorStore {
 protected:
  void SetUp() override {
    EditorStore::SetUp();
    Cache = Dir + QStringLiteral("/cache");
    Manager = std::make_unique<TQMT_AudioGraphicDataStreamReaderManager>(Cache);
    SetGlobalAudioGraphicDataStreamReaderManager(Manager.get());
  }
  void TearDown() override {
    CustomCommandEditor_CloseActive();
    Store.reset();  // the commands give their overviews back
    SetGlobalAudioGraphicDataStreamReaderManager(nullptr);
    Manager.reset();
    EditorStore::TearDown();
  }
  // The cache's overview file and when it was written (empty: none yet).
  QFileInfo Overview() const {
    const QFileInfoList files = QDir(Cache).entryInfoList({QStringLiteral("*.agd")}, QDir::Files);
    return files.isEmpty() ? QFileInfo() : files.front();
  }
  template <class TDone>
  static bool Within60s(TDone Done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return Done();
  }
  QString Cache;
  std::unique_ptr<TQMT_AudioGraphicDataStreamReaderManager> Manager;
};

TEST_F(LoadObjectAudioGraphic, TheButtonWritesAFreshOverviewFileWithoutAnUndoStep) {
  lvtest::TSignal s = lvtest::Sine(8000, 2, 1.0, 50, 0.5);
  const QString wav = lvtest::WriteWav(Dir + QStringLiteral("/tone.wav"), s, lvtest::wk16);
  auto* c = Object(3, 0, 10 * Sec);
  Edit([&] {
    c->StreamingMediaDataObject()->SetSourceName(wav);
    c->SetStreamAudio(true);
  });
  c->Reload(false, false);
  ASSERT_TRUE(Within60s([&] { return c->HasAudioGraphicData() && Overview().exists(); })) << "no overview was built";
  const QFileInfo before = Overview();
  const QDateTime written = before.fileTime(QFileDevice::FileModificationTime);

  ASSERT_TRUE(ObjectLoadObjectCommandEditor()->Execute(c));
  UndoOwner.Steps.clear();
  ObjectLoadObjectCommandEditor()->Form()->Button_AudioGraphicData_CreateOrRefresh->click();
  EXPECT_TRUE(Within60s([&] {
    const QFileInfo now = Overview();
    return now.exists() && now.fileTime(QFileDevice::FileModificationTime) > written && c->HasAudioGraphicData();
  })) << "the overview file was not written again";
  EXPECT_TRUE(UndoOwner.Steps.isEmpty()) << UndoOwner.Steps.join(QLatin1Char('|')).toStdString();
}

}  // namespace
