// The project's screen settings of the global device: the keys round trip, the older files'
// rules, the screen rectangle fallback, the 64-bit multibuffer values and Activate.
#include "common/TestEnv.h"
#include "core/Datei_SectionItem.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "visual/LumaVISO_GlobalDevice.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Writes small project files through TSectionItemDatei and checks what
// TLumaVISO_GlobalDeviceSettings makes of them. In the file tests, values go from SaveValues or
// from keys written by hand into one temporary file and come back through LoadValues, which also
// takes a fallback aspect ratio and an optional window rectangle. The last two tests touch no
// file: one copies settings in memory, the other passes them to a renderer through Activate. The
// file tests share this section name, so a key written by hand lands where LoadValues looks.
const QString kSection = QStringLiteral("LumaVISO_GlobalDevice_0");

class ScreenSettings : public testing::Test {
 protected:
  QString Path = lvtest::NewTempDir(QStringLiteral("gds")) + QStringLiteral("/p.lvp");
  // Each call opens its own TSectionItemDatei, so nothing survives in memory between a write and
  // the read after it; values can pass only through the file at Path.
  void Use(TSectionItemDateiMode Mode, const std::function<void(TSectionItemDatei&)>& Do) {
    TSectionItemDatei f;
    f.SetDateiName(Path);
    f.SetMode(Mode);
    Do(f);
    f.SetMode(pdmIdle);
  }
  // The default version is new enough for stored aspect ratios to count. 1.7777778 (16:9) stands
  // for the monitor's ratio, which both ratio fields take when their keys are missing.
  TLumaVISO_GlobalDeviceSettings Read(double Version = 5.80, const QRect* Window = nullptr) {
    TLumaVISO_GlobalDeviceSettings s;
    Use(pdmReading, [&](TSectionItemDatei& f) {
      // Must be set before LoadValues, which chooses its aspect ratio rule by this version.
      f.Version_Merker = Version;
      s.LoadValues(f, kSection, 1.7777778f, Window);
    });
    return s;
  }
};

TEST_F(ScreenSettings, EveryKeyRoundTripsAndMissingKeysGiveTheirDefaults) {
  TLumaVISO_GlobalDeviceSettings a;
  a.FExpandView = true;
  a.FAutoCalcAspectRatio = a.FAntialiasingProjectControlled = a.FCurvilinearProjection = true;
  a.FAspectRatio_Screen = 2.5f;
  a.FAspectRatio_Project = 1.25f;
  a.FScreenRect = QRect(10, 20, 800, 600);
  a.FNewImageMAX_Width = 4096;
  a.FNewImageMAX_Height = 2048;
  a.FNewImageCOMPRESSED = a.FNewImageTouchFromOutside = a.FDownloadOnlyFilesUsedInLocalHeads = true;
  a.FDEF_RendertargetSize_OfBackbuffer = false;
  a.FDEF_RendertargetSize_Width = 640;
  a.FDEF_RendertargetSize_Height = 480;
  a.FVideo_AutoSyncToVideo_RenderTime = 12;
  a.FVideo_AutoSyncToVideo_NumVideos = 3;
  a.FVideo_AutoSyncToVideo_CPUUsagePercent = 80;
  a.FVideo_FPSLimiter_Enabled = true;
  a.FVideo_FPSLimiter_FPS = 25;
  a.FVideo_SyncToDisplayHz = true;
  a.FVideo_FrameBlendingTechnique = 4;
  a.FVideo_Multibuffer_KeepRAMFreeMB = 900;
  a.FVideo_Multibuffer_EnabledByDefault = false;
  a.FVideo_Multibuffer_TotalLength = 3'000'000'000;     // 300 s: beyond a 32-bit key
  a.FVideo_Multibuffer_PositionOffset = 2'500'000'000;  // 250 s
  Use(pdmWriting, [&](TSectionItemDatei& f) { a.SaveValues(f, kSection); });
  const TLumaVISO_GlobalDeviceSettings b = Read();
  EXPECT_TRUE(b.SameDataAs(a));
  // SameDataAs leaves the rectangle out, so it needs a check of its own.
  EXPECT_EQ(b.FScreenRect, a.FScreenRect);
  EXPECT_EQ(b.FVideo_Multibuffer_TotalLength, 3'000'000'000);
  EXPECT_EQ(b.FVideo_Multibuffer_PositionOffset, 2'500'000'000);

  // One unrelated key leaves the section present but without any setting. The defaults below can
  // appear only if this write replaces the file of the round trip instead of adding to it.
  Use(pdmWriting, [](TSectionItemDatei& f) { f.WriteString(kSection, QStringLiteral("Other"), QStringLiteral("x")); });
  const TLumaVISO_GlobalDeviceSettings d = Read();
  EXPECT_FALSE(d.FExpandView);
  EXPECT_FLOAT_EQ(d.FAspectRatio_Screen, 1.7777778f);  // the monitor's
  EXPECT_FLOAT_EQ(d.FAspectRatio_Project, 1.7777778f);
  EXPECT_EQ(d.FNewImageMAX_Width, 8160);
  EXPECT_EQ(d.FVideo_AutoSyncToVideo_CPUUsagePercent, 66);
  EXPECT_TRUE(d.FVideo_SyncToDisplayHz);
  EXPECT_EQ(d.FVideo_FrameBlendingTechnique, 1);
  // At 10,000,000 units a second this default is 0.1 s, and the offset's default below is 30 ms.
  EXPECT_EQ(d.FVideo_Multibuffer_TotalLength, 1'000'000);
  EXPECT_EQ(d.FVideo_Multibuffer_PositionOffset, 300'000);
}

TEST_F(ScreenSettings, FilesWrittenWithThirtyTwoBitLengthsReadTheSame) {
  Use(pdmWriting, [](TSectionItemDatei& f) {
    // Plain decimal text that fits 32 bits must come through the 64-bit reader unchanged, the
    // negative offset with its sign.
    f.WriteString(kSection, QStringLiteral("Video_Multibuffer_TotalLength"), QStringLiteral("2000000"));
    f.WriteString(kSection, QStringLiteral("Video_Multibuffer_PositionOffset"), QStringLiteral("-150000"));
  });
  const TLumaVISO_GlobalDeviceSettings s = Read();
  EXPECT_EQ(s.FVideo_Multibuffer_TotalLength, 2'000'000);
  EXPECT_EQ(s.FVideo_Multibuffer_PositionOffset, -150'000);
}

TEST_F(ScreenSettings, OlderFilesGetFourToThreeAndTheTextureSizeIsNotRead) {
  Use(pdmWriting, [](TSectionItemDatei& f) {
    f.WriteFloat(kSection, QStringLiteral("AspectRatio_Screen"), 1.6);
    f.WriteFloat(kSection, QStringLiteral("AspectRatio_Project"), 2.0);
    f.WriteInteger(kSection, QStringLiteral("DEF_ImageTextureSize_Index"), 3);
  });
  // The same file is read under two versions: at 4.3 the stored 1.6 and 2.0 give way to 4:3, at
  // 4.4 they are taken.
  const TLumaVISO_GlobalDeviceSettings old = Read(4.3);
  EXPECT_FLOAT_EQ(old.FAspectRatio_Screen, 1.3333334f);
  EXPECT_FLOAT_EQ(old.FAspectRatio_Project, 1.3333334f);
  const TLumaVISO_GlobalDeviceSettings now = Read(4.4);
  EXPECT_FLOAT_EQ(now.FAspectRatio_Screen, 1.6f);
  EXPECT_FLOAT_EQ(now.FAspectRatio_Project, 2.0f);
  // The file holds 3 under this key, yet the field stays 0 even for the newer version.
  EXPECT_EQ(now.FDEF_ImageTextureSize_Index, 0);
}

TEST_F(ScreenSettings, AnEmptyScreenRectangleBecomesTheWindowsBounds) {
  Use(pdmWriting, [](TSectionItemDatei& f) { f.WriteTRect(kSection, QStringLiteral("ScreenRect"), TRect{0, 0, 0, 0}); });
  const QRect window(100, 50, 1280, 720);
  // Position and size both come from the window, not the size alone.
  EXPECT_EQ(Read(5.8, &window).FScreenRect, window);
  EXPECT_TRUE(Read(5.8, nullptr).FScreenRect.isEmpty());  // no window: as read
}

TEST(ScreenSettingsCopy, CopiesAllButTheTwoUnsetFields) {
  TLumaVISO_GlobalDeviceSettings a, b;
  a.FUseShaders = true;
  a.FAspectRatio_ObjectsDefault = 3;
  a.FVideo_FPSLimiter_FPS = 12;
  b.CopyDataFrom(a);
  EXPECT_EQ(b.FVideo_FPSLimiter_FPS, 12);
  EXPECT_FALSE(b.FUseShaders);
  EXPECT_EQ(b.FAspectRatio_ObjectsDefault, 0);
  // SameDataAs does compare the two fields that CopyDataFrom skips, so a copy differs from its
  // source while the source has them set.
  EXPECT_FALSE(b.SameDataAs(a));
  b.FScreenRect = QRect(1, 2, 3, 4);
  a.FUseShaders = false;
  a.FAspectRatio_ObjectsDefault = 0;
  EXPECT_TRUE(b.SameDataAs(a));  // the rectangle does not count
}

TEST(ScreenSettingsActivate, HandsTheSettingsToTheRenderer) {
  // Declared before the settings that point to it, so it is destroyed after them.
  TQMT_D3D_Renderer renderer(nullptr);
  TLumaVISO_GlobalDeviceScreenSettings s(nullptr);
  s.SetRenderer(&renderer);
  s.FExpandView = true;
  s.FAspectRatio_Screen = 2.0f;
  s.FAspectRatio_Project = 1.5f;
  s.FVideo_FPSLimiter_Enabled = true;
  s.FVideo_FPSLimiter_FPS = 24;
  s.FVideo_Multibuffer_TotalLength = 3'000'000'000;
  s.FVideo_FrameBlendingTechnique = 6;
  s.FVideo_Multibuffer_KeepRAMFreeMB = 700;
  s.Activate();
  EXPECT_TRUE(renderer.FExpandView);
  // The float settings arrive as doubles. 2.0 and 1.5 are exact in both types; a ratio such as
  // 1.6f would not equal the double 1.6.
  EXPECT_DOUBLE_EQ(renderer.FAspectRatio_Screen, 2.0);
  // The project's ratio goes to the renderer's world ratio; the names differ on the two sides.
  EXPECT_DOUBLE_EQ(renderer.FAspectRatio_World, 1.5);
  EXPECT_TRUE(renderer.FVideo_FPSLimiter_Enabled);
  EXPECT_EQ(renderer.FVideo_FPSLimiter_FPS, 24);
  EXPECT_EQ(renderer.FVideo_Multibuffer_TotalLength, 3'000'000'000);
  EXPECT_EQ(renderer.FVideo_FrameBlendingTechnique, fbtNoBlend);
  EXPECT_EQ(renderer.FVideo_Multibuffer_KeepRAMFreeMB, 700);
}

}  // namespace
