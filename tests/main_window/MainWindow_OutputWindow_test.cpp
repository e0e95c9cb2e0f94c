// The output window "Screen" as the program makes it: created once at start-up with the visual
// engine's renderer, handed to the engine, reached by the main window's screen actions, and
// gone with the main window.

#include "MainWindowFixture.h"
#include "common/LogCapture.h"
#include "core/Global_StartupManager_State.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/MainWindow_Hooks.h"
#include "main_window/MainWindow_OutputWindow.h"
#include "main_window/MainWindow_WindowManager.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_FormLumaVISOOutput.h"
#include "platform/Win32_Types.h"
#include "ui/ORVDialogMessage.h"
#include "ui/QMT_Components.h"
#include "visual/LumaVISO_Manager.h"
#include "visual/LumaVISO_SceneDevice.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <functional>

namespace {

class MainWindowOutputWindow : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(lvtest::StartProgram()); }
  static void TearDownTestSuite() { lvtest::EndProgram(); }
  void SetUp() override {
    ProgramClosing = false;
    Window = new TFormMehrspurEditor(nullptr, false);
    ASSERT_TRUE(lvtest::ShowWiredWindow(Window));
  }
  void TearDown() override {
    if (HasFailure()) ADD_FAILURE() << Log.All().toStdString();
    delete Window;
  }
  lvtest::TLogCapture Log;
  TFormMehrspurEditor* Window = nullptr;
};

// Guards against a program whose renderer has no window to draw into: the start-up makes the
// Screen window once, embeds the renderer's window in it and hands both to the visual engine.
TEST_F(MainWindowOutputWindow, TheStartUpMakesTheScreenWindowOnceAndItGoesWithTheMainWindow) {
  TLumaVISOManager* engine = GlobalLumaVISOManager.load();
  ASSERT_NE(engine, nullptr);
  QPointer<TFormLumaVISOOutput> screen = OutputWindow();
  ASSERT_FALSE(screen.isNull());
  EXPECT_EQ(screen->windowTitle(), QStringLiteral("Screen"));
  EXPECT_TRUE(screen->isVisible());
  EXPECT_EQ(engine->OutputForm(), screen->windowHandle());
  QWindow* render = engine->Renderer()->FRenderWindow.data();
  ASSERT_NE(render, nullptr);
  while (render->parent() != nullptr) render = render->parent();
  EXPECT_EQ(render, screen->windowHandle());
  EXPECT_EQ(CreateOutputWindow(Window), screen.data());
  EXPECT_TRUE(Log.Has(QStringLiteral("Creating Screen window OK")));
  Window->FormWillBeClosed();
  delete Window;
  Window = nullptr;
  EXPECT_TRUE(screen.isNull());
  EXPECT_EQ(engine->Renderer()->FRenderWindow.data(), nullptr);
}

// Guards against screen actions that reach no renderer and a context menu without the main
// window's screen menu.
TEST_F(MainWindowOutputWindow, TheScreenActionsAndTheContextMenuReachTheRenderer) {
  TLumaVISOManager* engine = GlobalLumaVISOManager.load();
  ASSERT_NE(engine, nullptr);
  TQMT_D3D_Renderer* r = engine->Renderer();
  const bool info = r->InfoMode;
  Window->Action_lumaVISO_Informations->trigger();
  EXPECT_EQ(r->InfoMode, !info);
  Window->Action_lumaVISO_Informations->trigger();
  EXPECT_EQ(r->InfoMode, info);
  const bool black = r->GetBlendOutScreen();
  QTest::keyClick(Window, Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(r->GetBlendOutScreen(), !black);
  r->SetBlendOutScreen(black);
  // The engine's play status is the screen's status line.
  engine->SetDisplay_PlayStatus(true);
  EXPECT_FALSE(engine->StatusStr().isEmpty() && engine->Status() != msPlaying);
  EXPECT_EQ(r->GetStatusStr(), engine->StatusStr());
  engine->SetDisplay_PlayStatus(false);
  EXPECT_TRUE(r->GetStatusStr().isEmpty());
  TFormLumaVISOOutput* screen = OutputWindow();
  ASSERT_NE(screen, nullptr);
  QMenu* menu = screen->PopupContextMenu(screen->mapToGlobal(QPoint(20, 20)));
  ASSERT_NE(menu, nullptr);
  QStringList captions;
  for (const QAction* a : menu->actions()) captions << a->text();
  EXPECT_TRUE(captions.contains(QStringLiteral("Info-text"))) << captions.join(',').toStdString();
  EXPECT_TRUE(captions.contains(QStringLiteral("Black Screen")));
  menu->close();
  Window->FormWillBeClosed();
}

// Guards against a main window that takes the output for off (the FPS meter idle, Esc doing
// nothing in full screen), and against an Esc that leaves full screen while an ID is typed.
TEST_F(MainWindowOutputWindow, EscLeavesFullScreenOutputOnceATypedIDIsCleared) {
  TLumaVISOManager* engine = GlobalLumaVISOManager.load();
  ASSERT_NE(engine, nullptr);
  TLumaVISOManagerSettings* settings = engine->SettingsPTR();
  const bool enabled = settings->Enabled;
  settings->Enabled = true;  // as an initialised output has it, without waiting for a device
  engine->SetFullScreen(true);
  ASSERT_TRUE(engine->FullScreen());
  EXPECT_TRUE(Window->VisualOutputEnabled());
  EXPECT_TRUE(Window->VisualOutputFullScreen());

  QTest::keyClicks(Window, QStringLiteral("7"));
  ASSERT_EQ(Window->TypedID(), QStringLiteral("7"));
  QTest::keyClick(Window, Qt::Key_Escape);
  EXPECT_EQ(Window->TypedID(), QString());
  EXPECT_TRUE(engine->FullScreen()) << "the first Esc clears the typed ID only";
  QTest::keyClick(Window, Qt::Key_Escape);
  EXPECT_FALSE(engine->FullScreen());
  EXPECT_FALSE(Window->VisualOutputFullScreen());
  EXPECT_TRUE(Log.Has(QStringLiteral("ESC pressed in fullscreen mode -> Switching to windowed mode...")));

  // A full-screen window of an output that is off is not the output's: Esc leaves it alone.
  engine->SetFullScreen(true);
  settings->Enabled = false;
  EXPECT_FALSE(Window->VisualOutputEnabled());
  QTest::keyClick(Window, Qt::Key_Escape);
  EXPECT_TRUE(engine->FullScreen());
  engine->SetFullScreen(false);
  settings->Enabled = enabled;
  Window->FormWillBeClosed();
}

// Guards against a typed command ID that the operator cannot see on the output: the overlay
// shows what is typed and loses it with the ID.
TEST_F(MainWindowOutputWindow, TheTypedCommandIDReachesTheOverlay) {
  TQMT_D3D_Renderer* r = GlobalLumaVISOManager.load()->Renderer();
  ASSERT_NE(r, nullptr);
  QTest::keyClicks(Window, QStringLiteral("42"));
  EXPECT_EQ(r->GetCommandParameterString(), QStringLiteral("42"));
  QTest::keyClick(Window, Qt::Key_Delete);
  EXPECT_EQ(r->GetCommandParameterString(), QString());
  QTest::keyClicks(Window, QStringLiteral("5"));
  EXPECT_EQ(r->GetCommandParameterString(), QStringLiteral("5"));
  Window->Goto_ID();  // taken, so gone from the overlay
  EXPECT_EQ(r->GetCommandParameterString(), QString());
  Window->FormWillBeClosed();
}

// Guards against a screen-only switch that hides windows it never brings back, brings back
// windows that were hidden before, or leaves the "O" button and the menu entry disagreeing.
TEST_F(MainWindowOutputWindow, ScreenOnlyHidesTheOtherWindowsAndBringsThemBack) {
  TFormLumaVISOOutput* screen = OutputWindow();
  ASSERT_NE(screen, nullptr);
  QWidget tool, hidden;
  tool.setWindowTitle(QStringLiteral("Tool"));
  tool.show();
  ASSERT_TRUE(Window->isVisible());
  screen->QMTSpeedButton_ScreenOnly->click();
  EXPECT_TRUE(screen->isVisible());
  EXPECT_FALSE(Window->isVisible());
  EXPECT_FALSE(tool.isVisible());
  EXPECT_TRUE(Window->Action_ScreenOnly->isChecked());
  EXPECT_TRUE(screen->QMTSpeedButton_ScreenOnly->isChecked());
  screen->QMTSpeedButton_ScreenOnly->click();
  EXPECT_TRUE(Window->isVisible());
  EXPECT_TRUE(tool.isVisible());
  EXPECT_FALSE(hidden.isVisible());
  EXPECT_TRUE(screen->isVisible());
  EXPECT_FALSE(Window->Action_ScreenOnly->isChecked());
  EXPECT_FALSE(screen->QMTSpeedButton_ScreenOnly->isChecked());

  // The menu entry is the same switch; a main window shown by other means ends it.
  Window->Action_ScreenOnly->trigger();
  EXPECT_FALSE(Window->isVisible());
  EXPECT_TRUE(Window->Action_ScreenOnly->isChecked());
  Window->show();
  Window->Action_ScreenOnlyUpdate();
  EXPECT_FALSE(Window->Action_ScreenOnly->isChecked());
  Window->Action_ScreenOnly->trigger();  // a fresh start, not a way back
  EXPECT_FALSE(Window->isVisible());
  Window->Action_ScreenOnly->trigger();
  EXPECT_TRUE(Window->isVisible());
  Window->FormWillBeClosed();
}

// Guards against a missing base effect file that asks again at every initialisation (an
// unattended show would stop at each one), a located file that is not used or forgotten at the
// next initialisation, and a question nobody answers that holds the program.
TEST_F(MainWindowOutputWindow, AMissingBaseEffectFileIsAskedForOnceAndALocatedOneIsUsed) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString missing = dir.filePath(QStringLiteral("lumaVISO_BaseShaders.orvfx"));
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("found")));
  const QString found = dir.filePath(QStringLiteral("found/lumaVISO_BaseShaders.orvfx"));
  QFile f(found);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  int asked = 0;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    ++asked;
    lvtest::AnswerNextModal<QFileDialog>([&](QFileDialog* Open) {
      Open->selectFile(found);
      QMetaObject::invokeMethod(Open, "accept");
    });
    Box->Press(IDYES);
  });
  QString name = missing;
  AskForMissingBaseEffectFile(name);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(name, found);
  // The next initialisation gets the same file without a question.
  QString again = missing;
  AskForMissingBaseEffectFile(again);
  EXPECT_EQ(asked, 1) << "asked twice for the same file";
  EXPECT_EQ(again, found);

  // Nobody answers: the count-down says No, the name stays, the log says so.
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    ++asked;
    Box->AdvanceCountDown(Box->RemainingMS());
  });
  const QString compute = dir.filePath(QStringLiteral("lumaVISO_BaseComputeShaders.orvfx"));
  QString other = compute;
  AskForMissingBaseEffectFile(other);
  TORVDialogWithTimeOut::SetShownHook(nullptr);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(other, compute);
  EXPECT_TRUE(Log.Has(QStringLiteral("Base effect file not located, the renderer goes on without it: ") + compute));
  AskForMissingBaseEffectFile(other);
  EXPECT_EQ(asked, 2) << "a question nobody answered came again";
  Window->FormWillBeClosed();
}

// Guards against test programs that ask for the base effect files at every start: they lie
// beside the test program as beside the program.
TEST_F(MainWindowOutputWindow, TheBaseEffectFilesLieBesideTheProgram) {
  for (const char* name : {"lumaVISO_BaseShaders.orvfx", "lumaVISO_BaseComputeShaders.orvfx", "lumaVISO__Default.v01.orvfx"})
    EXPECT_TRUE(QFileInfo::exists(TQMT_D3D_Renderer::BaseShaderFolder() + QLatin1Char('/') + QLatin1String(name))) << name;
}

// Guards against F switching a disabled output to full screen, and against Alt+Enter being
// refused there (it is the way back for an output the operator cannot see).
TEST_F(MainWindowOutputWindow, AltEnterTogglesFullScreenWhileTheOutputIsDisabledAndFDoesNot) {
  TLumaVISOManager* engine = GlobalLumaVISOManager.load();
  ASSERT_NE(engine, nullptr);
  const bool enabled = engine->Enabled();
  engine->SetEnabled(false);
  ASSERT_FALSE(engine->Enabled());
  ASSERT_FALSE(engine->FullScreen());
  QAction* f = Window->Action(QStringLiteral("Action_lumaVISO_Fullscreen"));
  QAction* altEnter = Window->Action(QStringLiteral("Action_ToggleFullscreen"));
  ASSERT_TRUE(f && altEnter);
  f->trigger();
  EXPECT_FALSE(engine->FullScreen());
  altEnter->trigger();
  EXPECT_TRUE(engine->FullScreen());
  altEnter->trigger();
  EXPECT_FALSE(engine->FullScreen());
  engine->SetEnabled(enabled);
}


// Guards against Screen menu items that reach nothing: each one toggles what it names and a
// second click puts it back; the soft-edge items trim the rendered preset and the idle step's
// check marks follow.
TEST_F(MainWindowOutputWindow, TheScreenMenuItemsToggleWhatTheyNameAndBack) {
  TLumaVISOManager* e = GlobalLumaVISOManager.load();
  ASSERT_NE(e, nullptr);
  TQMT_D3D_Renderer* r = e->Renderer();
  TFormLumaVISOOutput* screen = OutputWindow();
  ASSERT_TRUE(r && screen);
  struct Case {
    const char* action;
    std::function<bool()> state;
  };
  const Case cases[] = {
      {"Action_Screen_NoBorders_Windowed", [e] { return e->FNoBordersIfWindowed; }},
      {"Action_Screen_NoBorders_Maximized", [screen] { return screen->FNoBordersIfMaximized; }},
      {"Action_Screen_KeepAspectRatio", [e] { return e->FKeepAspectRatioInWindowMode; }},
      {"Action_Screen_StretchToScreen", [e] { return e->FStretchOutputToScreen; }},
      {"Action_lumaVISO_WindowedMultihead", [r] { return r->GetWindowedMultihead(); }},
      {"Action_lumaVISO_FreeCameraMode_Toggle", [e] { return e->UserCameraControlActive(); }},
      {"MI_lumaVISO_StayonTop", [screen] { return WindowFormStyle(screen) == 3; }},
  };
  for (const Case& c : cases) {
    QAction* a = Window->Action(QString::fromLatin1(c.action));
    ASSERT_NE(a, nullptr) << c.action;
    const bool before = c.state();
    a->trigger();
    EXPECT_EQ(c.state(), !before) << c.action;
    Window->UpdateScreenActions();
    EXPECT_EQ(a->isChecked(), !before) << c.action;
    a->trigger();
    EXPECT_EQ(c.state(), before) << c.action;
  }
  // Without a rendered preset the trims stay at their neutral 0.
  Window->Action(QStringLiteral("MI_SoftedgeMasks_Darker"))->trigger();
  Window->Action(QStringLiteral("MI_Softedge_Nonoverlappedareadarker"))->trigger();
  EXPECT_EQ(r->GetSoftedgeCorrectionOffsetCenterBrightness(), 0);
  QMenu* softedge = Window->findChild<QMenu*>(QStringLiteral("MI_Screen_Softedge"));
  ASSERT_NE(softedge, nullptr);
  EXPECT_EQ(softedge->actions().size(), 6);
  // The menu reads in the operator's order, the brightness and camera items in submenus.
  QMenu* menu = Window->MainMenu->findChild<QMenu*>(QStringLiteral("MI_Screen"));
  ASSERT_NE(menu, nullptr);
  QStringList top;
  for (const QAction* a : menu->actions()) top << (a->isSeparator() ? QStringLiteral("-") : a->text());
  ASSERT_GE(top.size(), 8);
  EXPECT_EQ(top.mid(0, 5), (QStringList{QStringLiteral("Info-text"), QStringLiteral("-"), QStringLiteral("Enabled"),
                                        QStringLiteral("Reload objects"), QStringLiteral("Re-Initialize")}));
  EXPECT_LT(top.indexOf(QStringLiteral("Screen-warp")), top.indexOf(QStringLiteral("Black Screen")));
  EXPECT_LT(top.indexOf(QStringLiteral("Fullscreen")), top.indexOf(QStringLiteral("Fullscreen brightness")));
  for (const QAction* a : menu->actions())
    if (a->text() == QStringLiteral("Actual camera")) {
      ASSERT_NE(a->menu(), nullptr);
      EXPECT_EQ(a->menu()->actions().size(), 3);
    }
  Window->FormWillBeClosed();
}

// Guards against a stay-on-top switch that shows up in menus or takes a key: the Windows entry
// is invisible and keyless, and toggles the main window's style and back (the window stays up).
TEST_F(MainWindowOutputWindow, TheHiddenStayOnTopActionTogglesTheMainWindowsStyle) {
  QAction* a = Window->Action(QStringLiteral("Action_Windows_Stayontop"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->text(), QStringLiteral("Stay on top"));
  EXPECT_FALSE(a->isVisible());
  EXPECT_TRUE(a->shortcuts().isEmpty());
  ASSERT_EQ(WindowFormStyle(Window), 0);
  a->trigger();
  EXPECT_EQ(WindowFormStyle(Window), 3);
  EXPECT_TRUE(Window->isVisible());
  a->trigger();
  EXPECT_EQ(WindowFormStyle(Window), 0);
  EXPECT_TRUE(Window->isVisible());
}

// Guards against the Screen panel's edits reaching nothing or taking out-of-range cameras, and
// against the idle step overwriting what the operator types.
TEST_F(MainWindowOutputWindow, TheScreenPanelSetsCamerasAndFadeTimes) {
  TLumaVISOManager* e = GlobalLumaVISOManager.load();
  ASSERT_NE(e, nullptr);
  TQMT_D3D_Renderer* r = e->Renderer();
  const auto actual = [e] { return e->LumaVISO_ActiveSceneDevice() ? e->LumaVISO_ActiveSceneDevice()->GetAddress() : -1; };
  TMouseUpDownEdit* camera = Window->MouseUpDownEdit_Screen_ActualCamera;
  ASSERT_NE(camera, nullptr);
  camera->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([camera] { return camera->hasFocus(); }, 5000));
  camera->setText(QStringLiteral("12"));
  EXPECT_EQ(actual(), 12);
  camera->setText(QStringLiteral("300"));
  EXPECT_EQ(camera->text(), QStringLiteral("12"));
  EXPECT_EQ(actual(), 12);
  // Typing is left alone by the idle step; leaving the edit shows the camera in force.
  camera->setText(QStringLiteral("4"));
  e->SetLumaVISO_ActiveSceneDevice(e->SceneDevice(9));
  Window->UpdateScreenActions();
  EXPECT_EQ(camera->text(), QStringLiteral("4"));
  TMouseUpDownEdit* black = Window->MouseUpDownEdit_BlackScreen_FadeTime;
  black->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([black] { return black->hasFocus(); }, 5000));
  Window->UpdateScreenActions();
  EXPECT_EQ(camera->text(), QStringLiteral("9"));
  black->setText(QStringLiteral("1500"));
  EXPECT_EQ(r->FBlendOutDurationDefault, 1500);
  TMouseUpDownEdit* freeze = Window->MouseUpDownEdit_FreezeScreen_FadeTime;
  freeze->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([freeze] { return freeze->hasFocus(); }, 5000));
  freeze->setText(QStringLiteral("700"));
  EXPECT_EQ(e->FGlobalFreezeScreenFadeDurationMS, 700);
  // The buttons' presets set the same values.
  for (const char* menu : {"PopupMenu_lumaVISO_Presets_BlackScreen", "PopupMenu_lumaVISO_Presets_FreezeScreen"}) {
    QMenu* presets = Window->findChild<QMenu*>(QString::fromLatin1(menu));
    ASSERT_NE(presets, nullptr) << menu;
    ASSERT_EQ(presets->actions().size(), 10);
    EXPECT_EQ(presets->actions().last()->text(), QStringLiteral("1 min"));
    presets->actions().at(6)->trigger();  // "10 s"
  }
  EXPECT_EQ(r->FBlendOutDurationDefault, 10000);
  EXPECT_EQ(e->FGlobalFreezeScreenFadeDurationMS, 10000);
  // The cameras menu: its devices select by their caption.
  Window->PopupMenu_Screen_CamerasPopup();
  QStringList captions;
  for (const QAction* a : Window->PopupMenu_Screen_Cameras->actions()) captions << a->text();
  EXPECT_TRUE(captions.contains(QStringLiteral("Cameras free: ")));
  EXPECT_TRUE(captions.contains(QStringLiteral("Cameras in sync:")));
  struct Case {
    const char* caption;
    int want;
  };
  for (const Case& c : {Case{"  Dev[12]", 12}, Case{"  Dev[7] (Camera free)", 7}, Case{"  Dev[300]", 7}, Case{"Dev[x]", 7}}) {
    QAction item(QString::fromLatin1(c.caption));
    Window->CameraSelectClick(&item);
    EXPECT_EQ(actual(), c.want) << c.caption;
  }
  e->SetLumaVISO_ActiveSceneDevice(e->SceneDevice(0));
  Window->FormWillBeClosed();
}

// Guards against a warp preset menu that never fills, and a pick whose menu hot key ("&")
// reaches the warp name.
TEST_F(MainWindowOutputWindow, TheWarpPresetMenuListsTheWarpsAndPicksOne) {
  TQMT_D3D_Renderer* r = GlobalLumaVISOManager.load()->Renderer();
  auto* warps = dynamic_cast<IQMT_RendererWarpManager*>(r->FWarpManager);
  ASSERT_NE(warps, nullptr);
  const QString before = warps->GlobalWarpName();
  warps->SetGlobalWarpName(QStringLiteral("Wall"));
  QMenu* menu = Window->MI_lumaVISO_GlobalWarp_Warpselect;
  ASSERT_NE(menu, nullptr);
  Window->UpdateScreenActions();
  QStringList names;
  for (const QAction* a : menu->actions()) names << a->text();
  ASSERT_TRUE(names.contains(QStringLiteral("user warp"))) << names.join(',').toStdString();
  QAction item(QStringLiteral("user &warp"));
  Window->WarpPresetSubMenuClick(&item);
  EXPECT_EQ(warps->GlobalWarpName(), QStringLiteral("user warp"));
  for (const QAction* a : menu->actions()) EXPECT_EQ(a->isChecked(), a->text() == QStringLiteral("user warp"));
  warps->SetGlobalWarpName(before);
  Window->FormWillBeClosed();
}

}  // namespace
