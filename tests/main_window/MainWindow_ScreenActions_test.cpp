// The Screen menu's full-screen keys: F only while the output is enabled, Alt+Enter always.

#include "MainWindowFixture.h"
#include "common/LogCapture.h"
#include "core/Global_StartupManager_State.h"
#include "main_window/Form_MehrspurEditor.h"
#include "visual/LumaVISO_Manager.h"

#include <QAction>

#include <gtest/gtest.h>

namespace {

class MainWindowScreenActions : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(lvtest::StartProgram()); }
  static void TearDownTestSuite() { lvtest::EndProgram(); }
  void SetUp() override {
    ProgramClosing = false;
    Window = new TFormMehrspurEditor(nullptr, false);
    ASSERT_TRUE(lvtest::ShowWiredWindow(Window));
  }
  void TearDown() override {
    if (TLumaVISOManager* e = GlobalLumaVISOManager.load(); e && e->FullScreen()) e->SetFullScreen(false);
    if (HasFailure()) ADD_FAILURE() << Log.All().toStdString();
    delete Window;
  }
  lvtest::TLogCapture Log;
  TFormMehrspurEditor* Window = nullptr;
};

// Guards against F switching a disabled output to full screen, and against Alt+Enter being
// refused there (it is the way back for an output the operator cannot see).
TEST_F(MainWindowScreenActions, AltEnterTogglesFullScreenWhileTheOutputIsDisabledAndFDoesNot) {
  TLumaVISOManager* engine = GlobalLumaVISOManager.load();
  ASSERT_NE(engine, nullptr);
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
}

}  // namespace
