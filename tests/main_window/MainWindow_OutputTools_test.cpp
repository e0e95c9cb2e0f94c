// The operator's tools on the output: the screen menu's entries and the output window's
// handlers reach the visual engine (reload, cameras), the window's two popups hold the engine's
// antialiasing and full-screen modes, and the main window's idle step refills its two mode
// submenus when the renderer was initialised again or the wanted antialiasing mode changed.

#include "MainWindowFixture.h"
#include "main_window/MainWindow_OutputWindow.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D_Renderer_Adapters.h"
#include "render/core/QMT_FormLumaVISOOutput.h"
#include "render/foundation/QMT_Renderer_Types_Antialiasing.h"
#include "visual/LumaVISO_Manager.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include <functional>

namespace {

class MainWindowOutputTools : public lvtest::TWiredMainWindowTest {
 protected:
  void SetUp() override {
    TWiredMainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    Engine = GlobalLumaVISOManager.load();
    ASSERT_NE(Engine, nullptr);
    Screen = OutputWindow();
    ASSERT_NE(Screen, nullptr);
    R = Engine->Renderer();
    // The tools act only while the output is on.
    FEnabledBefore = Engine->Enabled();
    Engine->SettingsPTR()->Enabled = true;
    Window->UpdateOutputToolActions();
    FModesBefore = R->FAntialiasingModes;
    FWantedBefore = R->FAntialiasingMode_Wanted;
    FFullscreenIndexBefore = R->FFullscreenMode_Index;
    std::swap(FFullscreenModesBefore, R->FFullscreenModeList);
  }
  void TearDown() override {
    if (Engine) {
      Engine->SettingsPTR()->Enabled = FEnabledBefore;
      R->FAntialiasingModes = FModesBefore;
      R->FAntialiasingMode_Wanted = FWantedBefore;
      R->FFullscreenMode_Index = FFullscreenIndexBefore;
      std::swap(FFullscreenModesBefore, R->FFullscreenModeList);
    }
    if (Window) Window->FormWillBeClosed();
    TWiredMainWindowTest::TearDown();
  }
  // Three antialiasing modes, AA0 to AA2; and four borderless full-screen modes.
  void GiveTheRendererModes() {
    // A renderer not initialised yet takes a wanted mode from the program's list.
    if (QMT_Renderer_AntialiasingModes.size() < 3) BuildAntialiasingModes();
    R->FAntialiasingModes.resize(3);
    for (int32_t k = 0; k < 3; ++k) {
      R->FAntialiasingModes[size_t(k)].Name = QStringLiteral("AA%1").arg(k);
      R->FAntialiasingModes[size_t(k)].Description = QStringLiteral("Mode %1").arg(k);
      R->FAntialiasingModes[size_t(k)].Available = true;
      R->FAntialiasingModes[size_t(k)].Visible = true;
    }
    R->FAntialiasingMode_Wanted = 0;
    R->FFullscreenModeList.clear();
    int32_t index = 0;
    for (int32_t k = 0; k < 4; ++k)
      R->FFullscreenModeList.push_back(std::make_unique<TQMT_D3D_Renderer_FullscreenModeListItem>(
          index, ftBorderlessCurrentDisplay, QStringLiteral("Borderless %1").arg(k), QString(), QString()));
    R->FFullscreenMode_Index = 1;
  }
  static QAction* ItemWithTag(QMenu* Menu, int32_t Tag) {
    for (QAction* a : Menu->actions())
      if (!a->isSeparator() && a->data().toInt() == Tag) return a;
    return nullptr;
  }
  TLumaVISOManager* Engine = nullptr;
  TFormLumaVISOOutput* Screen = nullptr;
  TQMT_D3D_Renderer* R = nullptr;
  bool FEnabledBefore = false;
  TQMT_Renderer_AntialiasingModeArray FModesBefore;
  int32_t FWantedBefore = 0, FFullscreenIndexBefore = 0;
  std::vector<std::unique_ptr<TQMT_D3D_Renderer_FullscreenModeListItem>> FFullscreenModesBefore;
};

// Guards against screen tools the operator cannot reach: each entry of the screen menu, also in
// the output window's context menu, runs the engine's tool.
TEST_F(MainWindowOutputTools, TheScreenMenuEntriesRunTheEnginesReloadAndCameraTools) {
  int32_t reloads = 0;
  // The reload asks for the held keys first thing: the probe counts the reloads.
  Engine->FKeyboardModifiers = [&reloads] {
    ++reloads;
    return Qt::KeyboardModifiers(Qt::NoModifier);
  };
  TLumaVISO_SceneDevice* active = Engine->LumaVISO_ActiveSceneDevice();
  ASSERT_NE(active, nullptr);
  TLumaVISO_SceneDevice* other = Engine->SceneDevice(active == Engine->SceneDevice(7) ? 8 : 7);
  struct TEntry {
    QAction* Action;
    std::function<void()> Before;
    std::function<void()> Check;
  };
  const TEntry entries[] = {
      {Window->Action_lumaVISO_Refresh, [&] { Engine->ModifierDevice(5)->NeedsUpdate_Object = false; },
       [&] {
         EXPECT_EQ(reloads, 1);
         EXPECT_TRUE(Engine->ModifierDevice(5)->NeedsUpdate_Object);
       }},
      {Window->Action_lumaVISO_CameraToInitialPosition, [&] { active->SetFreeCameraMode(false); },
       [&] { EXPECT_TRUE(active->GetFreeCameraMode()); }},
      {Window->Action_lumaVISO_CameraToShowPosition, [&] { active->SetFreeCameraMode(true); },
       [&] { EXPECT_FALSE(active->GetFreeCameraMode()); }},
      {Window->Action_lumaVISO_EnableAllCameras,
       [&] {
         other->SetFreeCameraMode(true);
         Engine->SetUserCameraControlActive(true);
       },
       [&] {
         EXPECT_FALSE(other->GetFreeCameraMode());
         EXPECT_FALSE(Engine->UserCameraControlActive());
         EXPECT_EQ(Engine->LumaVISO_ActiveSceneDevice(), active);
       }},
  };
  QMenu* context = Screen->PopupContextMenu(Screen->mapToGlobal(QPoint(20, 20)));
  ASSERT_NE(context, nullptr);
  for (const TEntry& e : entries) {
    ASSERT_NE(e.Action, nullptr);
    SCOPED_TRACE(e.Action->objectName().toStdString());
    EXPECT_TRUE(context->actions().contains(e.Action));
    e.Before();
    e.Action->trigger();
    e.Check();
  }
  context->close();
  // The output window's handler itself: the reload is never the forced-update-only form.
  Engine->FKeyboardModifiers = [&reloads] {
    ++reloads;
    return Qt::KeyboardModifiers(Qt::ShiftModifier);
  };
  Screen->MI_RefreshClick();
  EXPECT_EQ(reloads, 2);
  // While the output is off the entries are disabled and the tools do nothing.
  Engine->SettingsPTR()->Enabled = false;
  Window->UpdateOutputToolActions();
  for (const TEntry& e : entries) EXPECT_FALSE(e.Action->isEnabled()) << e.Action->objectName().toStdString();
  EXPECT_FALSE(Window->Action_lumaVISO_Screenshot->isEnabled());
  other->SetFreeCameraMode(true);
  Screen->MI_RefreshClick();
  Screen->MI_EnableAllCamerasClick();
  EXPECT_EQ(reloads, 2);
  EXPECT_TRUE(other->GetFreeCameraMode());
  other->SetFreeCameraMode(false);
  Engine->FKeyboardModifiers = nullptr;
}

// Guards against popups without the engine's items: the "AA" button pops up the antialiasing
// modes built by the engine when the popup opens, the resolution button the main window's
// full-screen menu; choosing an item sets the renderer's mode.
TEST_F(MainWindowOutputTools, TheCaptionButtonsPopUpTheEnginesModes) {
  GiveTheRendererModes();
  R->FAntialiasingMode_Wanted = 2;
  Screen->QMTSpeedButton_AntiAliasing_Enabled->click();
  QMenu* aa = Screen->PopupMenu_lumaVISO_AntiAliasingModes;
  ASSERT_TRUE(aa->isVisible());
  ASSERT_EQ(aa->actions().size(), 3);
  EXPECT_EQ(aa->actions()[0]->text(), QStringLiteral("Mode 0"));
  EXPECT_TRUE(aa->actions()[2]->isChecked());
  ItemWithTag(aa, 1)->trigger();
  EXPECT_EQ(R->FAntialiasingMode_Wanted, 1);
  aa->close();

  // The idle step fills the main window's resolution menu once the renderer was initialised.
  ++R->FGlobal_InitializationsCount;
  Window->UpdateOutputModeMenus();
  Screen->QMTSpeedButton_SelectFullscreenResolution->click();
  QMenu* resolutions = Window->PopupMenu_lumaVISO_FullscreenResolutions;
  ASSERT_TRUE(resolutions->isVisible());
  ASSERT_EQ(resolutions->actions().size(), 4);
  EXPECT_TRUE(resolutions->actions()[1]->isChecked());
  ItemWithTag(resolutions, 3)->trigger();
  EXPECT_EQ(R->FFullscreenMode_Index, 3);
  resolutions->close();
  // The Screen panel's full-screen button drops the same resolutions.
  ASSERT_NE(Window->scButton_Screen_Fullscreen, nullptr);
  EXPECT_EQ(Window->scButton_Screen_Fullscreen->menu(), resolutions);
  // The Screen menu's entry pops the same menu up at the pointer.
  QAction* entry = Window->Action_lumaVISO_FullscreenResolution;
  ASSERT_NE(entry, nullptr);
  QMenu* screenMenu = Window->findChild<QMenu*>(QStringLiteral("MI_Screen"));
  ASSERT_NE(screenMenu, nullptr);
  EXPECT_TRUE(screenMenu->actions().contains(entry));
  const QPoint pointer = Window->mapToGlobal(QPoint(40, 60));
  QCursor::setPos(pointer);
  entry->trigger();
  ASSERT_TRUE(resolutions->isVisible());
  EXPECT_LE((resolutions->geometry().topLeft() - pointer).manhattanLength(), 4);
  resolutions->close();
}

// Guards against stale mode menus: the resolutions are built again only after another
// initialisation, the antialiasing modes also when the wanted mode changed; both captions name
// the current mode.
TEST_F(MainWindowOutputTools, TheIdleStepRebuildsTheModeMenusWhenTheirSourceChanged) {
  GiveTheRendererModes();
  QMenu* resolutions = Window->PopupMenu_lumaVISO_FullscreenResolutions;
  QMenu* aa = Window->MI_lumaVISO_AntiAliasingModes;
  ++R->FGlobal_InitializationsCount;
  Window->UpdateOutputModeMenus();
  ASSERT_EQ(resolutions->actions().size(), 4);
  ASSERT_EQ(aa->actions().size(), 3);
  EXPECT_EQ(Window->Action_lumaVISO_FullscreenResolution->text(), QStringLiteral("Fullscreen resolution: 1: Borderless 1 ..."));
  EXPECT_EQ(aa->menuAction()->text(), QStringLiteral("AA0"));
  EXPECT_TRUE(aa->actions()[0]->isChecked());

  // Unchanged sources: the items stay (a rebuild frees them).
  QPointer<QAction> firstResolution = resolutions->actions()[0];
  QPointer<QAction> firstMode = aa->actions()[0];
  R->FFullscreenMode_Index = 2;
  Window->UpdateOutputModeMenus();
  EXPECT_FALSE(firstResolution.isNull());
  EXPECT_FALSE(firstMode.isNull());

  // Another wanted mode: only the antialiasing menu follows.
  R->FAntialiasingMode_Wanted = 2;
  Window->UpdateOutputModeMenus();
  EXPECT_FALSE(firstResolution.isNull());
  EXPECT_TRUE(firstMode.isNull());
  EXPECT_TRUE(aa->actions()[2]->isChecked());
  EXPECT_EQ(aa->menuAction()->text(), QStringLiteral("AA2"));

  // Initialised again: the resolutions show the selected mode.
  ++R->FGlobal_InitializationsCount;
  Window->UpdateOutputModeMenus();
  EXPECT_TRUE(resolutions->actions()[2]->isChecked());
  EXPECT_EQ(Window->Action_lumaVISO_FullscreenResolution->text(), QStringLiteral("Fullscreen resolution: 2: Borderless 2 ..."));
}

}  // namespace
