// The renderer's setters: what they store, the re-initialisation they ask for and their lines.
#include "RendererFixture.h"

#include "core/Globale_Definitionen_Clock.h"
#include "render/foundation/QMT_Renderer_Types_Antialiasing.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <functional>
#include <thread>

namespace {

using namespace lvtest;

// Drives the renderer `R` through its setters and checks three results: the value stored, the
// request flags `FNeedsAdjustGlobalViewPort` (new layout) and `FNeedsTo_Initialize` (new set-up),
// and the captured log lines. The renderer starts uninitialised; tests that need a device call
// `Renderer_Initialize` themselves, since several setters act differently before and after it.
// Flags and log lines pile up, so they are cleared right before a call whose effect is read from
// them. Most tests are tables run against one renderer, so a row can depend on what earlier rows
// stored.
class RendererSetters : public InitRendererFixture {
 protected:
  // Looks a mode up by its exact name in the global list, so the tests don't depend on its order.
  // An unknown name gives -1, which is no usable index.
  int32_t ModeIndex(const QString& Name) {
    for (size_t i = 0; i < QMT_Renderer_AntialiasingModes.size(); ++i)
      if (QMT_Renderer_AntialiasingModes[i].Name == Name) return int32_t(i);
    return -1;
  }
};

TEST_F(RendererSetters, AskForAReInitialisationOnlyOnceInitialised) {
  struct TCase {
    // Part of the expected line, matched as a substring. Some entries stop at an open bracket so
    // that the formats printed after it stay out of the check.
    const char* Line;
    std::function<void(TQMT_D3D_Renderer&, bool)> Set;  // second argument: the first or second value
  };
  // The value for `true` is the one the expected line describes, such as a sample count of 4 for
  // "MSAA setting (4)". Triple buffering is inverted: its first value switches it off.
  const TCase cases[] = {
      {"Force Re-Init (Changed D3D12-Debug-layer mode (True))",
       [](TQMT_D3D_Renderer& r, bool b) { r.SetD3D12_EnableDebugLayer(b); }},
      {"Force Re-Init (Changed DepthBuffer format (",
       [](TQMT_D3D_Renderer& r, bool b) { r.SetD3D12_TextureFormat_DepthBuffer(b ? 20 : 40); }},
      {"Force Re-Init (Changed BackbufferTexture format (",
       [](TQMT_D3D_Renderer& r, bool b) { r.SetD3D12_TextureFormat_BackbufferTexture(b ? 24 : 28); }},
      {"Force Re-Init (Changed main Rendertarget-texture format to ",
       [](TQMT_D3D_Renderer& r, bool b) { r.SetD3D12_TextureFormat_RenderTargetTexture(b ? 24 : 28); }},
      {"Force Re-Init (Changed DXGI Adapter: ", [](TQMT_D3D_Renderer& r, bool b) { r.SetDXGI_AdapterIndex_Device(b ? 1 : 0); }},
      {"Force Re-Init (Changed main Rendertarget DXGI_Format)",
       [](TQMT_D3D_Renderer& r, bool b) { r.SetDXGI_SwapchainFormatUsed_Index(b ? 1 : 0); }},
      {"Force Re-Init (Changed triple buffering mode)", [](TQMT_D3D_Renderer& r, bool b) { r.SetTriplebuffering(!b); }},
      {"Force Re-Init (Changed main ARGB-texture format)",
       [](TQMT_D3D_Renderer& r, bool b) { r.SetTextureFormat_ARGB(b ? 28 : 87); }},
      {"Force Re-Init (Changed MSAA setting (4))",
       [](TQMT_D3D_Renderer& r, bool b) { r.SetD3D12_MSAA_SampleCount_Wanted(b ? 4 : 1); }},
  };
  // The pass before initialisation ends each row on its second value. That makes the first value a
  // real change in the pass after initialisation; without it the setters would see an equal value
  // and log nothing.
  for (const TCase& c : cases) {
    ClearCapturedLines();
    c.Set(*R, true);  // not initialised: stored only
    EXPECT_FALSE(LogHas(QStringLiteral("Force Re-Init"))) << c.Line;
    c.Set(*R, false);
  }
  R->Renderer_Initialize();
  ASSERT_TRUE(R->FRenderer_Initialized.load());
  for (const TCase& c : cases) {
    ClearCapturedLines();
    c.Set(*R, true);
    EXPECT_TRUE(LogHas(QLatin1String(c.Line))) << c.Line << "\n" << CapturedLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(R->FNeedsTo_Initialize.load()) << c.Line;
    ClearCapturedLines();
    c.Set(*R, true);  // the same value again: nothing
    EXPECT_FALSE(LogHas(QStringLiteral("Force Re-Init"))) << c.Line;
    // Going back to the second value leaves the setting as the first pass did, so later rows don't
    // run with this row's change in place.
    c.Set(*R, false);
  }
  // The full-screen mode index re-initialises only while in full screen.
  ClearCapturedLines();
  // The renderer is not in full screen here, so the index is stored for later use and no rebuild
  // is announced.
  R->SetFullscreenMode_Index(2);
  EXPECT_FALSE(LogHas(QStringLiteral("Changed fullscreen mode")));
  EXPECT_EQ(R->FFullscreenMode_Index, 2);
}

TEST_F(RendererSetters, AntialiasingModeIndexFollowsTheDevice) {
  // Before initialisation an index outside the list is stored as 0 without a line.
  R->SetAntialiasingMode_Wanted(999);
  EXPECT_EQ(R->FAntialiasingMode_Wanted, 0);
  // Before initialisation the list alone decides: 8x is a known name, so its index is kept
  // although this device will turn it down later.
  R->SetAntialiasingMode_Wanted(ModeIndex(QStringLiteral("MSAA:8x")));
  EXPECT_EQ(R->FAntialiasingMode_Wanted, ModeIndex(QStringLiteral("MSAA:8x")));
  EXPECT_TRUE(CapturedLines().isEmpty() || !LogHas(QStringLiteral("antialiasing")));
  R->Renderer_Initialize();
  ASSERT_TRUE(R->FRenderer_Initialized.load());
  // The CPU driver has no 8x: the mode is refused with its line.
  ClearCapturedLines();
  R->SetAntialiasingMode_Wanted(ModeIndex(QStringLiteral("MSAA:8x")));
  EXPECT_TRUE(LogHas(QStringLiteral("Changing antialiasing mode failed: Mode[MSAA:8x] is not available")));
  // A refused mode does not leave the earlier choice standing: the wanted index drops to 0, the
  // mode the next change names as its starting point, "AA:OFF".
  EXPECT_EQ(R->FAntialiasingMode_Wanted, 0);
  ClearCapturedLines();
  const int32_t four = ModeIndex(QStringLiteral("MSAA:4x"));
  R->SetAntialiasingMode_Wanted(four);
  EXPECT_TRUE(LogHas(QStringLiteral("Force Re-Init (Changed antialiasing mode[AA:OFF ->MSAA:4x])")));
  EXPECT_EQ(R->FAntialiasingMode_Wanted, four);
  // Activation with a negative index: false, and the used settings still become the wanted ones.
  R->FAntialiasingMode_Wanted = -1;
  // 0.75 is a marker: finding it in the used settings afterwards proves they were copied from the
  // wanted ones although the activation itself answers false.
  R->FAntialiasingModeSettings_WantedPtr->DLSS_Settings.Sharpness = 0.75f;
  EXPECT_FALSE(R->AntialiasingModeSettings_Wanted_Activate());
  EXPECT_EQ(R->FAntialiasingModeSettings_Used.DLSS_Settings.Sharpness, 0.75f);
  ClearCapturedLines();
  // Handing antialiasing to the project asks for a new viewport layout as well as writing its
  // line.
  R->SetAntialiasingProjectControlled(true);
  EXPECT_TRUE(LogHas(QStringLiteral("Changed Project anti aliasing control mode: ON")));
  EXPECT_TRUE(R->FNeedsAdjustGlobalViewPort);
}

TEST_F(RendererSetters, ClampPacingValuesAndAnswerTheMonitorAspect) {
  struct TCase {
    int32_t In, Limit, Intervall;
  };
  // The limit is held to 10 to 200 frames per second and the interval is 1000 ms divided by the
  // clamped value. 5 becomes 10 and gives 100 ms; 500 becomes 200 and gives 5 ms. Taking the
  // interval from the raw input would give 200 and 2 instead.
  for (const TCase& c : {TCase{5, 10, 100}, TCase{25, 25, 40}, TCase{50, 50, 20}, TCase{500, 200, 5}}) {
    R->SetRenderFPS_Limit(c.In);
    EXPECT_EQ(R->FRenderFPS_Limit, c.Limit);
    EXPECT_EQ(R->FRenderFPS_LimitIntervall, c.Intervall);
  }
  R->SetRenderSleepTime_MaxWFG(-900000);
  EXPECT_EQ(R->FRenderSleepTime_MaxWFG, -500000);
  // Setting the default also sets the actual duration, but each has its own lower bound: 0 is
  // raised to 1 for the default, while the actual one keeps 0, which makes a fade take the
  // default.
  R->SetBlendOutDurationDefault(0);
  EXPECT_EQ(R->FBlendOutDurationDefault, 1);
  EXPECT_EQ(R->FBlendOutDurationActual, 0);
  R->SetBlendOutDurationDefault(90000);
  EXPECT_EQ(R->FBlendOutDurationDefault, 60000);
  // The expected ratio comes from the primary screen of the machine running the test, so no fixed
  // screen size is assumed.
  const QSize s = QGuiApplication::primaryScreen()->geometry().size();
  EXPECT_FLOAT_EQ(R->GetAspectRatio_Monitor(), float(s.width()) / float(s.height()));
}

TEST_F(RendererSetters, TheFrameWaitInitialisesOnlyOnTheMainThread) {
  R->ForceReInitialize(QStringLiteral("test"), false, false, false, 0);
  // Starts as the opposite of the expected answer, so the check fails if the thread never writes
  // it. The join must come before the read, as the thread writes through a reference to this
  // local.
  bool other = true;
  std::thread t([&] { other = R->WaitForRendererUpdated(100, false); });
  t.join();
  EXPECT_FALSE(other);
  // The call from the other thread leaves the request pending, so the main thread's call below
  // still has the initialisation to do.
  EXPECT_FALSE(R->FRenderer_Initialized.load());
  EXPECT_TRUE(R->FNeedsTo_Initialize.load());
  // The answer tells whether a frame was reported in time, not whether the set-up worked: this
  // call initialises the renderer and still returns false after its wait. Setting the event by
  // hand then gives true.
  EXPECT_FALSE(R->WaitForRendererUpdated(100, false));  // no stepped frame comes
  EXPECT_TRUE(R->FRenderer_Initialized.load());
  R->RendererUpdated_Event->SetEvent();
  EXPECT_TRUE(R->WaitForRendererUpdated(100, false));
}

}  // namespace

namespace {

TEST_F(RendererSetters, BackbufferSizeChangeAdjustsOrReInitialises) {
  R->Renderer_Initialize();
  ASSERT_TRUE(R->FRenderer_Initialized.load());
  // The current size is written by hand to give the cases a fixed reference. The independent-size
  // mode is also set on its field, because its setter would request a layout and a rebuild by
  // itself.
  R->FCurrent_BackbufferRect = {0, 0, 800, 600};
  R->FUseIndependantBackbufferSize = true;
  struct TCase {
    int32_t W, H;
    bool Requested, Adjust, ReInit;
  };
  // One larger side is enough for a rebuild: 1024 x 600 exceeds 800 x 600 only in width. 640 x 480
  // fits into the existing buffer, so a new layout will do.
  const TCase cases[] = {{800, 600, false, false, false},  // same size: nothing
                         {640, 480, true, true, false},    // smaller in a window: a new layout
                         {1024, 600, true, false, true}};  // larger: a new set-up
  for (const TCase& c : cases) {
    R->FIndependantBackbufferWidth = c.W;
    R->FIndependantBackbufferHeight = c.H;
    // Both flags are cleared for each size; otherwise the layout request of 640 x 480 would still
    // be set when 1024 x 600 is checked.
    R->FNeedsAdjustGlobalViewPort = false;
    R->FNeedsTo_Initialize = false;
    ClearCapturedLines();
    EXPECT_EQ(R->CheckForReInitOrAdjust(), c.Requested) << c.W;
    EXPECT_EQ(R->FNeedsAdjustGlobalViewPort, c.Adjust) << c.W;
    EXPECT_EQ(R->FNeedsTo_Initialize.load(), c.ReInit) << c.W;
  }
  // The log is cleared on every turn, so this line can only come from the last case, the larger
  // buffer.
  EXPECT_TRUE(LogHas(QStringLiteral("CheckForReInitOrAdjust: Backbuffersize changed (independant backbuffer mode)")));
}

TEST_F(RendererSetters, WatchdogBringsAHiddenOutputWindowBackWhenAsked) {
  // A `QWindow` starts hidden, which is the state the watchdog has to correct.
  QWindow window;
  R->Renderer_Initialize();
  ASSERT_TRUE(R->FRenderer_Initialized.load());
  R->FRenderWindow = &window;
  ClearCapturedLines();
  EXPECT_FALSE(R->CheckPresentationWatchdog(QStringLiteral("IdleAction: ")));  // not active, not asked
  EXPECT_FALSE(window.isVisible());
  // The request works once: the watchdog shows the window, brings it to the front and clears the
  // flag. The text passed in leads its log lines, so they show which caller ran it.
  R->FRenderWindow_ForceToForeground = true;
  R->CheckPresentationWatchdog(QStringLiteral("IdleAction: "));
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(LogHas(QStringLiteral("IdleAction: Presentation watchdog: Making Screen window visible")));
  EXPECT_TRUE(LogHas(QStringLiteral("IdleAction: Presentation watchdog: Bring Screen to front")));
  EXPECT_FALSE(R->FRenderWindow_ForceToForeground);
  // The window is a local and is destroyed before the fixture's tear-down, so the renderer lets go
  // of it first.
  R->FRenderWindow = nullptr;

  ClearCapturedLines();
  R->Apply_FullscreenMode_FromIndex(1, QStringLiteral("menu"));
  EXPECT_EQ(R->FFullscreenMode_Index, 1);
  EXPECT_TRUE(LogHas(QStringLiteral("Apply_FullscreenMode_FromIndex: menu")));
  EXPECT_EQ(R->GetFullscreenModesOutputName(1), QString());  // a borderless item has no output
  EXPECT_FALSE(R->GetFreezeScreenActuallyIsON());
}

}  // namespace

namespace {

TEST_F(RendererSetters, PlainSettingsAreClampedWhereTheyAreStored) {
  struct TCase {
    const char* Name;
    std::function<void(TQMT_D3D_Renderer&)> Set;
    std::function<double(TQMT_D3D_Renderer&)> Get;
    double Stored;
  };
  using R_ = TQMT_D3D_Renderer;
  // Inputs mostly lie outside the range, so the stored number shows the bound. NaN ends at the
  // upper aspect bound, 100. The limiter stores whole milliseconds: 60 gives 1000 / 60 = 16 after
  // truncation, and 0 gives 1000 rather than a division by zero. The adapter row reads the output
  // index, which follows the device index, and the API row shows that asking for Direct3D 9 leaves
  // Direct3D 12 in place.
  const TCase cases[] = {
      {"brightness high", [](R_& r) { r.SetBrightness_FullScreen(600); }, [](R_& r) { return r.FBrightness_FullScreen; }, 512},
      {"brightness low", [](R_& r) { r.SetBrightness_FullScreen(-5); }, [](R_& r) { return r.FBrightness_FullScreen; }, 0},
      {"screen aspect low", [](R_& r) { r.SetAspectRatio_Screen(0); }, [](R_& r) { return r.FAspectRatio_Screen; }, 0.01},
      {"screen aspect high", [](R_& r) { r.SetAspectRatio_Screen(1000); }, [](R_& r) { return r.FAspectRatio_Screen; }, 100},
      {"screen aspect NaN", [](R_& r) { r.SetAspectRatio_Screen(std::nanf("")); }, [](R_& r) { return r.FAspectRatio_Screen; }, 100},
      {"world aspect", [](R_& r) { r.SetAspectRatio_World(-3); }, [](R_& r) { return r.FAspectRatio_World; }, 0.01},
      {"transfer block", [](R_& r) { r.SetTransferTexture_BlockSize(8); }, [](R_& r) { return r.FTransferTexture_BlockSize; }, 16},
      {"limiter none", [](R_& r) { r.SetVideo_FPSLimiter_FPS(0); }, [](R_& r) { return r.FVideo_FPSLimiter_RenderIntervallMS; }, 1000},
      {"limiter 60", [](R_& r) { r.SetVideo_FPSLimiter_FPS(60); }, [](R_& r) { return r.FVideo_FPSLimiter_RenderIntervallMS; }, 16},
      {"stopped fps", [](R_& r) { r.SetStoppedModeFPS(-2); }, [](R_& r) { return r.FStoppedModeFPS.load(); }, 1},
      {"independent width", [](R_& r) { r.SetIndependantBackbufferWidth(5); }, [](R_& r) { return r.FIndependantBackbufferWidth; }, 10},
      {"independent height", [](R_& r) { r.SetIndependantBackbufferHeight(1 << 20); }, [](R_& r) { return r.FIndependantBackbufferHeight; }, 16384},
      {"video cpu", [](R_& r) { r.SetVideo_AutoSyncToVideo_CPUUsagePercent(150); }, [](R_& r) { return r.FVideo_AutoSyncToVideo_CPUUsagePercent; }, 100},
      {"video render time", [](R_& r) { r.SetVideo_AutoSyncToVideo_RenderTime(-1); }, [](R_& r) { return r.FVideo_AutoSyncToVideo_RenderTime; }, 0},
      {"video count", [](R_& r) { r.SetVideo_AutoSyncToVideo_NumVideos(11); }, [](R_& r) { return r.FVideo_AutoSyncToVideo_NumVideos; }, 10},
      {"adapter index", [](R_& r) { r.SetDXGI_AdapterIndex_Device(1); }, [](R_& r) { return r.FDXGI_AdapterIndex_Output; }, 1},
      {"render api", [](R_& r) { r.SetRenderAPI(rAPI_Direct3D9_Ex); }, [](R_& r) { return double(r.FRenderAPI_IsD3D12 && r.FRenderAPI == rAPI_Direct3D12); }, 1},
  };
  for (const TCase& c : cases) {
    c.Set(*R);
    EXPECT_DOUBLE_EQ(c.Get(*R), c.Stored) << c.Name;
  }
  EXPECT_EQ(R->GetDXGI_Format_ScreenContent(false), 87u);  // no back buffer yet
  // Compared with the renderer's own format fields rather than fixed numbers, so the check holds
  // whichever formats are configured.
  EXPECT_EQ(R->AlphaCalcMethodToD3DFormat(10, true), R->FTextureFormat_RGB_Compressed);
  EXPECT_EQ(R->AlphaCalcMethodToD3DFormat(0, false), R->FTextureFormat_ARGB);
}

TEST_F(RendererSetters, PlainSettingsRequestALayoutARebuildOrALine) {
  R->Renderer_Initialize();
  ASSERT_TRUE(R->FRenderer_Initialized.load());
  struct TCase {
    const char* Name;
    std::function<void(TQMT_D3D_Renderer&)> Set;
    bool Adjust, ReInit;
    const char* Line;  // nullptr: no line asked for
  };
  using R_ = TQMT_D3D_Renderer;
  // Row order matters: "transfer block again" is silent only because the row before stored 64, and
  // "post-processing off" needs the mode switched on first.
  const TCase cases[] = {
      {"stretch", [](R_& r) { r.SetStretchOutput(true); }, true, false, nullptr},
      {"auto aspect", [](R_& r) { r.SetAutoCalcAspectRatio(true); }, true, false, nullptr},
      {"screen aspect", [](R_& r) { r.SetAspectRatio_Screen(2.5f); }, true, false, nullptr},
      {"expand", [](R_& r) { r.SetExpandView(true); }, true, false, nullptr},
      {"vsync", [](R_& r) { r.SetVSync(!r.FVSync); }, false, false, nullptr},
      {"transfer block", [](R_& r) { r.SetTransferTexture_BlockSize(64); }, false, true,
       "Force Re-Init (Changed main texture transfer size)"},
      {"transfer block again", [](R_& r) { r.SetTransferTexture_BlockSize(64); }, false, false, nullptr},
      {"z format", [](R_& r) { r.SetZBufferFormat_Wanted(77); }, false, true, "Force Re-Init (Changed ZBuffer format)"},
      {"independent", [](R_& r) { r.SetUseIndependantBackbufferSize(true); }, true, true,
       "Force Re-Init (Changed Independant backbuffer size mode: ON)"},
      // The head textures stay as they are while post-processing alone changes what they need.
      {"post-processing on", [](R_& r) { r.SetBackbuffer_PostProcessing_Enabled(true); }, false, false, nullptr},
      {"post-processing off", [](R_& r) { r.SetBackbuffer_PostProcessing_Enabled(false); }, false, true,
       "Force Re-Init (Changed backbuffer rendertarget-texture postprocessing mode)"},
      {"request", [](R_& r) { r.RequestInitialization(true); }, false, true, nullptr},
      {"no request", [](R_& r) { r.RequestInitialization(false); }, false, false, nullptr},
  };
  for (const TCase& c : cases) {
    R->FNeedsAdjustGlobalViewPort = false;
    R->FNeedsTo_Initialize = false;
    ClearCapturedLines();
    c.Set(*R);
    EXPECT_EQ(R->FNeedsAdjustGlobalViewPort, c.Adjust) << c.Name;
    EXPECT_EQ(R->FNeedsTo_Initialize.load(), c.ReInit) << c.Name;
    // A null line leaves the log unchecked; it does not demand silence.
    if (c.Line) {
      EXPECT_TRUE(LogHas(QLatin1String(c.Line))) << c.Name;
    }
  }
  // Written to the field directly, so that switching on is a change whatever the "vsync" row left
  // behind. The line prints the switched-on state as -1.
  R->FVSync = false;
  ClearCapturedLines();
  R->SetVSync(true);
  EXPECT_TRUE(LogHas(QStringLiteral("Changed vsync mode (-1)")));
  // A brightness equal to the stored one asks again only while an update is pending.
  R->SetBrightness_FullScreen(300);
  R->ResetNeedsUpdate_Brightness_FullScreen();
  R->SetBrightness_FullScreen(300);
  EXPECT_FALSE(R->FNeedsUpdate_Brightness_FullScreen);
  // Passing false does not withdraw a pending update; `ResetNeedsUpdate_Brightness_FullScreen` is
  // what clears it above.
  R->SetNeedsUpdate_Brightness_FullScreen(true);
  R->SetNeedsUpdate_Brightness_FullScreen(false);
  EXPECT_TRUE(R->FNeedsUpdate_Brightness_FullScreen);
  // The clock is read before the request, so the bound holds however long the call takes: the next
  // initialisation is put off by at least 500 ms.
  const int64_t before = GetGlobalMSecClock();
  R->RequestInitialization(true);
  EXPECT_GE(R->NextTimeAllowedToInitialize.load(), before + 500);
  R->SetCommandParameterString(QStringLiteral("x=1"));
  EXPECT_EQ(R->GetCommandParameterString(), QStringLiteral("x=1"));
}

TEST_F(RendererSetters, AFullScreenDescriptionSelectsTheItemOfThatSize) {
  R->Renderer_Initialize();
  ASSERT_TRUE(R->FRenderer_Initialized.load());
  ASSERT_GT(R->GetFullscreenModesCount(), 1);
  // Several items can share one size, so the last item supplies the size and the search below
  // finds the earliest with it. The search needs no bound, because it stops at the last item at
  // the latest.
  const int32_t last = R->GetFullscreenModesCount() - 1;
  const D3D12_RECT r = R->GetFullscreenModes(last)->GetRect(*R);
  // The first item of that size is chosen.
  int32_t first = 0;
  while (R->GetFullscreenModes(first)->GetRect(*R).right - R->GetFullscreenModes(first)->GetRect(*R).left !=
             r.right - r.left ||
         R->GetFullscreenModes(first)->GetRect(*R).bottom - R->GetFullscreenModes(first)->GetRect(*R).top != r.bottom - r.top)
    ++first;
  // Starting from -1 makes a failed description visible as an untouched index. The matching
  // description comes last because it is the one that moves the index.
  R->SetFullscreenMode_Index(-1);
  struct TCase {
    QString Descr;
    bool Result;
    int32_t Index;
    const char* Line;
  };
  const QString size = QStringLiteral("%1 x %2").arg(r.right - r.left).arg(r.bottom - r.top);
  // Text without a full width and height is turned down silently, while a readable size that no
  // item has is logged. 99999999999 exceeds the 32-bit range (2147483647) and ends as a logged
  // exception with the answer false; nothing is thrown at the caller.
  const TCase cases[] = {
      {QString(), false, -1, nullptr},
      {QStringLiteral("full screen"), false, -1, nullptr},
      {QStringLiteral("1920"), false, -1, nullptr},
      {QStringLiteral("7 x 3"), false, -1, "SetFullscreenModeFromDescription: no fullscreen mode matches"},
      {QStringLiteral("99999999999x5"), false, -1, "SetFullscreenModeFromDescription exception: "},
      // Borderless items run at the display's rate: a rate asked for matches none of them.
      {size + QStringLiteral(" @ 59"), false, -1, "no fullscreen mode matches"},
      {size, true, first, nullptr},
  };
  for (const TCase& c : cases) {
    ClearCapturedLines();
    EXPECT_EQ(R->SetFullscreenModeFromDescription(c.Descr), c.Result) << c.Descr.toStdString();
    EXPECT_EQ(R->FFullscreenMode_Index, c.Index) << c.Descr.toStdString();
    if (c.Line) {
      EXPECT_TRUE(LogHas(QLatin1String(c.Line))) << c.Descr.toStdString();
    }
  }
}

}  // namespace
