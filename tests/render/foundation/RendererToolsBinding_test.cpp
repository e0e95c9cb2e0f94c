// Guards the binding of the renderer tools library: it must load our own library by absolute
// path from the configured folder only, bind all fourteen exports or refuse the library with the
// exact message of the first missing one, and answer 0 for format sizes while not bound.

#include "common/LogCapture.h"
#include "render/foundation/ORV_Renderer_Tools.h"

#include "core/Globale_Definitionen_Log.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QString>
#include <QStringList>

#ifndef LV_PROGRAM_LIBS_DIR
#error "LV_PROGRAM_LIBS_DIR must name the folder of the built libraries"
#endif

#include <optional>

namespace {

// The capture of the running test; its fixture or body starts it.
std::optional<lvtest::TLogCapture> g_Log;

class RendererToolsBinding : public testing::Test {
 protected:
  void SetUp() override {
    g_Log.emplace();
  }
  void TearDown() override {
    ORV_Renderer_Tools_Dll_Unload();
    SetRendererToolsLibraryFolder(QString());
    g_Log.reset();
  }
};

}  // namespace

TEST_F(RendererToolsBinding, LoadsTheBuiltLibraryOnceAndUnloadsIt) {
  EXPECT_EQ(RendererTools_DXGIFormatToBytesPerPixel(28), 0u);
  SetRendererToolsLibraryFolder(QStringLiteral(LV_PROGRAM_LIBS_DIR));
  QString text;
  ASSERT_TRUE(ORV_Renderer_Tools_Dll_Load(text)) << text.toStdString();
  EXPECT_EQ(text, QStringLiteral("LoadLibrary(ORV_Renderer_Tools.dll) succeeded"));
  EXPECT_EQ(g_Log->Texts(), QStringList{text});
  EXPECT_TRUE(IsRendererToolsLoaded());
  EXPECT_EQ(RendererTools_DXGIFormatToBytesPerPixel(28), 4u);
  EXPECT_NE(ORV_Renderer_Tools_Entry::ORV_Renderer_Tools_DXCompile, nullptr);

  QString second = QStringLiteral("x");
  EXPECT_TRUE(ORV_Renderer_Tools_Dll_Load(second));  // already bound: at once, no log line
  EXPECT_EQ(second, QStringLiteral("OK"));
  EXPECT_EQ(g_Log->Texts().size(), 1);

  ORV_Renderer_Tools_Dll_Unload();
  EXPECT_FALSE(IsRendererToolsLoaded());
  EXPECT_EQ(ORV_Renderer_Tools_Entry::ORV_Renderer_Tools_DXCompile, nullptr);
  EXPECT_EQ(RendererTools_DXGIFormatToBytesPerPixel(28), 0u);
  ORV_Renderer_Tools_Dll_Unload();  // twice is harmless
}

TEST_F(RendererToolsBinding, MissingLibraryIsReportedAndNothingIsSearchedElsewhere) {
  SetRendererToolsLibraryFolder(lvtest::NewTempDir(QStringLiteral("nolib")));
  QString text;
  EXPECT_FALSE(ORV_Renderer_Tools_Dll_Load(text));
  EXPECT_TRUE(text.startsWith(QStringLiteral("LoadLibrary(ORV_Renderer_Tools.dll) failed: "))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("libORV_Renderer_Tools.so")));
  ASSERT_EQ(g_Log->Texts().size(), 1);
  EXPECT_EQ(g_Log->Texts()[0], text);
  EXPECT_FALSE(IsRendererToolsLoaded());
}

TEST_F(RendererToolsBinding, LibraryWithoutOneExportIsRefusedWithItsName) {
  SetRendererToolsLibraryFolder(QStringLiteral(LV_MISSING_EXPORT_LIB_DIR));
  QString text;
  EXPECT_FALSE(ORV_Renderer_Tools_Dll_Load(text));
  EXPECT_EQ(text, QStringLiteral(
                      "LoadLibrary(ORV_Renderer_Tools.dll).GetProcAddress[ORV_Renderer_Tools_nvSDK_NGX_DLSS_Evaluate] "
                      "failed"));
  EXPECT_EQ(g_Log->Texts(), QStringList{text});
  EXPECT_FALSE(IsRendererToolsLoaded());
  EXPECT_EQ(RendererTools_DXGIFormatToBytesPerPixel(28), 0u);  // the fake would answer 99

  // A second handle keeps the fake loaded so its unload counter can be read afterwards.
  void* fake = dlopen(LV_MISSING_EXPORT_LIB_DIR "/libORV_Renderer_Tools.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(fake, nullptr);
  auto unloadCalls = reinterpret_cast<int32_t (*)()>(dlsym(fake, "FakeRendererTools_UnloadCalls"));
  ASSERT_NE(unloadCalls, nullptr);
  ORV_Renderer_Tools_Dll_Unload();
  EXPECT_EQ(unloadCalls(), 1);  // its unload export was bound, so it was called
  ORV_Renderer_Tools_Dll_Unload();
  EXPECT_EQ(unloadCalls(), 1);
  dlclose(fake);
}

TEST(RendererToolsBindExport, SetsTheTextOnlyForAMissingName) {
  QString text = QStringLiteral("keep");
  void* entry = reinterpret_cast<void*>(1);
  EXPECT_FALSE(RendererTools_BindExport(text, entry, "Nothing_Loaded"));
  EXPECT_EQ(entry, nullptr);
  EXPECT_EQ(text, QStringLiteral("GetProcAddress[Nothing_Loaded] failed"));
}
