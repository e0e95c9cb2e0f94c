#pragma once
// What the tests on a real X server share: the program started for a suite as for the user, with
// sound on SDL's silent driver, which keeps real time (the transport plays by player A's clock),
// and the renderer tools library of this build.

#include "../MainWindowFixture.h"
#include "render/foundation/ORV_Renderer_Tools.h"

#include <QGuiApplication>

#include <cstdlib>

namespace lvtest {

class TOnScreenSuite : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The output's shaders are compiled by the renderer tools library of this build.
    SetRendererToolsLibraryFolder(QStringLiteral(LV_PROGRAM_LIBS_DIR));
    QString why;
    ASSERT_TRUE(ORV_Renderer_Tools_Dll_Load(why)) << why.toStdString();
    ASSERT_TRUE(StartProgram());
  }
  static void TearDownTestSuite() { EndProgram(); }
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  }
};

}  // namespace lvtest
