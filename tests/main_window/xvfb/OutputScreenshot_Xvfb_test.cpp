// Screenshots of the running output on a real X server (xvfb-run, xcb), the renderer on lavapipe:
// the screen menu's entry saves the drawn frame of the open show into the screenshots folder
// under the show's name and the time, pixel for pixel the frame the renderer reads back; a
// ".jpg" name gives a JPEG; waiting for the screen writes only when a frame comes; a copy to the
// command clipboard writes the clipboard macro's thumbnail from the drawn frame.

#include "OnScreenSuite.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Setup.h"
#include "main_window/MainWindow_OutputWindow.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/MehrSpurProjekt.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_D3D_Renderer_Textures.h"
#include "ui/Form_ORVDialog.h"
#include "visual/LumaVISO_DeviceCommandValues.h"
#include "visual/LumaVISO_Manager.h"
#include "visual_tracks/LumaVISO_CustomFadeValuesCommand.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QTest>
#include <QWindow>

#include <functional>

namespace {

constexpr int32_t kNoLimit = 2147483647;

bool WaitFor(const std::function<bool()>& Done, int Ms = 20000) {
  QDeadlineTimer deadline(Ms);
  while (!Done() && !deadline.hasExpired()) QTest::qWait(10);
  return Done();
}

// The current frame as the renderer reads it back: rows of blue, green, red, alpha; empty when
// the read-back failed.
std::vector<uint8_t> ReadBackFrame(TQMT_D3D_Renderer& R, QSize Size) {
  TQMT_Renderer_Texture t;
  std::vector<uint8_t> out;
  constexpr DXGI_FORMAT kB8G8R8A8 = 87;
  if (R.GetCurrentRenderTargetData(t, Size.width(), Size.height(), kB8G8R8A8, nullptr, nullptr, true, false)) {
    _D3DLOCKED_RECT l;
    if (SUCCEEDED(t.LockRect(&l, nullptr, 0))) {
      for (int y = 0; y < Size.height(); ++y) {
        const auto* row = static_cast<const uint8_t*>(l.pBits) + size_t(y) * size_t(l.Pitch);
        out.insert(out.end(), row, row + 4 * size_t(Size.width()));
      }
      t.UnlockRect(-1);
    }
  }
  t.Release();
  return out;
}

// Pixels of Picture whose colour differs from the read-back Frame, or that are not opaque: the
// frame's alpha is no part of what the screen shows (-1: other size).
int DifferentPixels(const QImage& Picture, const std::vector<uint8_t>& Frame, QSize Size) {
  if (Picture.size() != Size || Frame.size() != size_t(Size.width()) * size_t(Size.height()) * 4) return -1;
  const QImage p = Picture.convertToFormat(QImage::Format_ARGB32);
  int n = 0;
  for (int y = 0; y < Size.height(); ++y)
    for (int x = 0; x < Size.width(); ++x) {
      const uint8_t* f = &Frame[(size_t(y) * size_t(Size.width()) + size_t(x)) * 4];
      const QRgb c = p.pixel(x, y);
      n += f[0] != qBlue(c) || f[1] != qGreen(c) || f[2] != qRed(c) || qAlpha(c) != 255;
    }
  return n;
}

class OutputScreenshotOnScreen : public lvtest::TOnScreenSuite {
 protected:
  void SetUp() override {
    TOnScreenSuite::SetUp();
    if (HasFatalFailure()) return;
    Folder = lvtest::NewTempDir(QStringLiteral("shots"));
    FShotsBefore = ScreenshotsFolder;
    ScreenshotsFolder = Folder + QStringLiteral("/Screenshots");
    ASSERT_TRUE(QDir().mkpath(ScreenshotsFolder));
    // The renderer's base effects, where the program looks when none lie beside it.
    QDir().mkpath(ShadersFolder);
    const QDir shipped(QStringLiteral(LV_RESOURCES_DIR "/ORV Shaders"));
    for (const QString& name : shipped.entryList(QDir::Files))
      if (!QFileInfo::exists(ShadersFolder + QLatin1Char('/') + name))
        ASSERT_TRUE(QFile::copy(shipped.filePath(name), ShadersFolder + QLatin1Char('/') + name)) << name.toStdString();
    Window = new TFormMehrspurEditor(nullptr, false);
    ASSERT_TRUE(lvtest::ShowWiredWindow(Window, QSize(1000, 600)));
    Engine = GlobalLumaVISOManager.load();
    ASSERT_NE(Engine, nullptr);
    R = Engine->Renderer();
  }
  void TearDown() override {
    if (HasFailure()) ADD_FAILURE() << Log.All().toStdString();
    if (Engine) {
      Engine->FScreenShotClock = nullptr;
      R->SetRenderer_TimerEnabled(true);
    }
    delete Window;
    ScreenshotsFolder = FShotsBefore;
  }
  // The show "Show1" open, its background in an orange no channel order can mistake.
  void OpenShow1() {
    lvtest::AnswerNextModal<TFormORVDialog>([](TFormORVDialog* dialog) { dialog->SetModalResult(mrOk); });
    ASSERT_TRUE(Window->Projekte().OpenProjectFile(Folder + QStringLiteral("/Show1") + EditionProjectFileType.Ending));
    TCommandListmanager* store = Window->Projekte().ActiveProjekt()->CommandListManager();
    TCustomCommandClass cls = ClassFromCommandClassID(devclass::GlobalFadeBackgroundColor, nullptr);
    ASSERT_NE(cls, nullptr);
    {
      TStoreAccess edit(store, true);
      ASSERT_TRUE(edit.Held());
      auto* c = static_cast<TCustomSubTrackFadeValuesCommand*>(cls->Create(store));
      c->SetAddress(0);
      c->SetStartZeit(0);
      c->SetDauer(0);
      c->SetInterpolation(0);
      const float orange[3] = {0.8f, 0.4f, 0.1f};
      for (int32_t i = 0; i < 3; ++i) c->SetValue(i, orange[i]);
      Background = c;
    }
    // The show's global device on, as its track does.
    Engine->GetLumaVISO_GlobalDevice(0)->SetEnabled(true);
  }
  // The output, at its settings' defaults, running by itself and its frames showing the
  // show's background.
  void OutputShowsTheShow() {
    ASSERT_TRUE(WaitFor([&] { return Engine->Enabled(); })) << "the output did not start by itself";
    Size = Engine->OutputForm()->size() * Engine->OutputForm()->devicePixelRatio();
    ASSERT_GT(Size.width(), 0);
    // The frame's middle: the read-back places the picture as the screen shows it, so a window
    // of another shape than the show (still being sized on a slow host) has black beside it.
    const size_t middle = (size_t(Size.height() / 2) * size_t(Size.width()) + size_t(Size.width() / 2)) * 4;
    std::vector<uint8_t> frame;
    const uint8_t* f = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      frame = ReadBackFrame(*R, Size);
      f = frame.size() > middle + 2 ? &frame[middle] : nullptr;
      return f && std::abs(f[2] - 204) <= 2 && std::abs(f[1] - 102) <= 2 && std::abs(f[0] - 26) <= 2;
    })) << "the frame never showed the show's background: "
        << (!f ? std::string("no read-back") : std::to_string(f[2]) + "," + std::to_string(f[1]) + "," + std::to_string(f[0]));
  }
  lvtest::TLogCapture Log;
  TFormMehrspurEditor* Window = nullptr;
  TLumaVISOManager* Engine = nullptr;
  TQMT_D3D_Renderer* R = nullptr;
  TCustomCommand* Background = nullptr;
  QString Folder, FShotsBefore;
  QSize Size;
};

// Guards against a screenshot that lands elsewhere, under another name, or holds another
// picture than the screen's.
TEST_F(OutputScreenshotOnScreen, TheMenuEntrySavesTheFrameUnderTheShowsNameAndTime) {
  ASSERT_NO_FATAL_FAILURE(OpenShow1());
  ASSERT_NO_FATAL_FAILURE(OutputShowsTheShow());
  // A still frame: the picture read back now is the one the screenshot takes. The switch-off
  // comes back once the render thread stands idle.
  R->SetRenderer_TimerEnabled(false);
  const std::vector<uint8_t> frame = ReadBackFrame(*R, Size);
  ASSERT_FALSE(frame.empty());
  const QDateTime at(QDate(2026, 12, 20), QTime(6, 7, 8));
  Engine->FScreenShotClock = [at] { return at; };
  ASSERT_TRUE(WaitFor([&] { return Window->Action_lumaVISO_Screenshot->isEnabled(); }));
  Window->Action_lumaVISO_Screenshot->trigger();

  const QLocale l = QLocale::system();
  QString stamp = l.toString(at.date(), QLocale::ShortFormat) + QLatin1Char(' ') + l.toString(at.time(), QLocale::ShortFormat);
  for (QChar c : {QLatin1Char('.'), QLatin1Char(':'), QLatin1Char('/')}) stamp.replace(c, QLatin1Char('_'));
  const QString expected = ScreenshotsFolder + QStringLiteral("/Screenshot Show1 ") + stamp + QStringLiteral(".png");
  const QStringList written = QDir(ScreenshotsFolder).entryList(QDir::Files);
  ASSERT_EQ(written.join(QLatin1Char('|')).toStdString(), QFileInfo(expected).fileName().toStdString());
  const QImage shot(expected);
  EXPECT_EQ(DifferentPixels(shot, frame, Size), 0);

  // A ".jpg" name keeps its name and is written as JPEG.
  const QString jpg = Engine->MakeAScreenShot(Folder + QStringLiteral("/cue.jpg"), kNoLimit, false);
  ASSERT_EQ(jpg, Folder + QStringLiteral("/cue.jpg"));
  QFile f(jpg);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.read(3), QByteArray("\xFF\xD8\xFF", 3));
  const QImage decoded(jpg);
  ASSERT_EQ(decoded.size(), Size);
  const QRgb middle = decoded.pixel(Size.width() / 2, Size.height() / 2);
  EXPECT_NEAR(qRed(middle), 204, 6);
  EXPECT_NEAR(qGreen(middle), 102, 6);
  EXPECT_NEAR(qBlue(middle), 26, 6);
}

// Guards against a waiting screenshot that hangs, writes a stale frame when none comes, or
// leaves the renderer stepping frame by frame.
TEST_F(OutputScreenshotOnScreen, WaitingForTheScreenWritesOnlyWhenAFrameComes) {
  ASSERT_NO_FATAL_FAILURE(OpenShow1());
  ASSERT_NO_FATAL_FAILURE(OutputShowsTheShow());
  const bool stepping = R->GetWaitFor_UpdatedAndWaiting_Event();
  const bool incomplete = R->FWaitFor_UpdatedAndWaiting_Event_AllowInclompleteFrame;
  const QString file = Folder + QStringLiteral("/waited.png");

  R->SetRenderer_TimerEnabled(false);  // no frame within the 3 s; back once the render thread stands idle
  EXPECT_TRUE(Engine->MakeAScreenShot(file, kNoLimit, true).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(file));
  EXPECT_EQ(R->GetWaitFor_UpdatedAndWaiting_Event(), stepping);
  EXPECT_EQ(R->FWaitFor_UpdatedAndWaiting_Event_AllowInclompleteFrame, incomplete);

  R->SetRenderer_TimerEnabled(true);
  EXPECT_EQ(Engine->MakeAScreenShot(file, kNoLimit, true), file);
  const QImage shot(file);
  ASSERT_EQ(shot.size(), Size);
  EXPECT_EQ(qRed(shot.pixel(Size.width() / 2, Size.height() / 2)), 204);
  EXPECT_EQ(R->GetWaitFor_UpdatedAndWaiting_Event(), stepping);
  EXPECT_EQ(R->FWaitFor_UpdatedAndWaiting_Event_AllowInclompleteFrame, incomplete);
  // The frames go on.
  const uint64_t frames = R->RenderFrameNr.load();
  EXPECT_TRUE(WaitFor([&] { return R->RenderFrameNr.load() > frames + 2; }, 5000));
}

// Guards against a copy that no longer leaves the macro's thumbnail when the output draws.
TEST_F(OutputScreenshotOnScreen, ACopyWritesTheClipboardMacrosThumbnailFromTheFrame) {
  ASSERT_NO_FATAL_FAILURE(OpenShow1());
  ASSERT_NO_FATAL_FAILURE(OutputShowsTheShow());
  const QString thumbnail = TMehrSpurProjekt::ThumbnailFileName(ClipboardMacroFileName());
  QFile::remove(thumbnail);
  TCommandListmanager* store = Window->Projekte().ActiveProjekt()->CommandListManager();
  {
    TStoreAccess select(store, true);
    store->Select(Background);
  }
  QAction* copy = Window->Action(QStringLiteral("Action_Edit_Copy"));
  ASSERT_NE(copy, nullptr);
  copy->trigger();
  QFile f(thumbnail);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << thumbnail.toStdString();
  EXPECT_EQ(f.read(3), QByteArray("\xFF\xD8\xFF", 3)) << "a JPEG";
  // The output window's size at the copy: it may still be settling on a slow host.
  const QImage decoded(thumbnail);
  ASSERT_FALSE(decoded.isNull());
  const QRgb middle = decoded.pixel(decoded.width() / 2, decoded.height() / 2);
  EXPECT_NEAR(qRed(middle), 204, 6);
  EXPECT_NEAR(qGreen(middle), 102, 6);
  EXPECT_NEAR(qBlue(middle), 26, 6);
}

}  // namespace
