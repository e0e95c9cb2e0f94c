// The renderer unit's start-up: a Vulkan 1.3 device passes; without one the operator is told
// the found version in one timed box and the program ends; a second instance checks nothing.
#include "render/core/QMT_D3D_Renderer_Unit.h"

#include "core/Global_StartupManager_State.h"
#include "render/foundation/QMT_Renderer_Hooks.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>

#include <cstdlib>

namespace {

// Runs the renderer unit's start-up check with its message box, halt and instance hooks replaced
// by small functions that note their calls in globals. The fixture resets those globals and
// installs the hooks before each test, then finalises the unit and removes the hooks again. Tests
// choose the situation through the environment variables of the Vulkan loader and through g_First.
// The plain tests further down check the version text, the default records and the release of warp
// render data.
QStringList g_Boxes;
// Adds up the exit codes handed to the halt hook, so 1 stands for an end with code 1.
int g_Halts = 0;
// The answer of the Enter hook; false plays a second instance of the program.
bool g_First = true;
// Answers at once instead of waiting, and joins caption, text and time-out into one string so that
// a single comparison covers all three.
int32_t Box(const QString& Text, const QString& Caption, int32_t, int32_t TimeOut) {
  g_Boxes << Caption + QLatin1Char('|') + Text + QLatin1Char('|') + QString::number(TimeOut);
  return 0;
}
// Unlike a real halt this returns, so the start-up code runs on and its return value can be
// checked.
void Halt(int32_t Code) { g_Halts += Code; }
bool Enter(const QString&) { return g_First; }
bool Leave(const QString&) { return true; }

// The driver list of the loader pointed elsewhere for one test.
struct TDriverFiles {
  // Both variables are set because the loader knows both names for its driver list. With a null
  // Value they are only saved and later restored.
  explicit TDriverFiles(const char* Value) {
    for (const char* n : {"VK_ICD_FILENAMES", "VK_DRIVER_FILES"}) {
      Saved.push_back(qgetenv(n));
      // Kept apart from the value, since an empty variable and an unset one read the same through
      // qgetenv.
      Had.push_back(qEnvironmentVariableIsSet(n));
      if (Value) qputenv(n, Value);
    }
  }
  // Walks the same names in the same order as the constructor, so index i finds the value saved
  // for that name.
  ~TDriverFiles() {
    int i = 0;
    for (const char* n : {"VK_ICD_FILENAMES", "VK_DRIVER_FILES"}) {
      if (Had[i]) qputenv(n, Saved[i]);
      else qunsetenv(n);
      ++i;
    }
  }
  std::vector<QByteArray> Saved;
  std::vector<bool> Had;
};

class RendererUnit : public testing::Test {
 protected:
  void SetUp() override {
    g_Boxes.clear();
    g_Halts = 0;
    g_First = true;
    SetRendererMessageBoxHook(&Box);
    SetRendererHaltHook(&Halt);
    SetStartupManagerStepHooks(&Enter, &Leave);
  }
  void TearDown() override {
    // Finalises while the hooks are still installed. Some tests have finalised already, so the
    // unit has to accept one call more than its start-ups.
    QMT_D3D_Renderer_Unit_Finalization();
    SetStartupManagerStepHooks(nullptr, nullptr);
    SetRendererHaltHook(nullptr);
    SetRendererMessageBoxHook(nullptr);
  }
};

TEST(RendererUnitText, VersionAndMessage) {
  // Vulkan packs the major version from bit 22, the minor from bit 12 and the patch below that.
  // 1.2.198 therefore gives "1.2", and 0, meaning no version found, gives an empty text.
  const struct {
    uint32_t Version;
    const char* Text;
  } cases[] = {{0, ""}, {(1u << 22) | (2u << 12) | 198, "1.2"}, {(1u << 22) | (3u << 12), "1.3"}};
  for (const auto& c : cases) EXPECT_EQ(RendererUnit_VulkanVersionText(c.Version), QLatin1String(c.Text));
  EXPECT_EQ(RendererUnit_MissingVulkanMessage(QStringLiteral("1.2")),
            QStringLiteral("Please install a Vulkan 1.3 driver (or newer...)\r\n(Detected Vulkan Version: 1.2)"));
}

TEST_F(RendererUnit, AVulkan13DevicePassesSilently) {
  // Masking the low 12 bits drops the patch number, so only major and minor are compared with the
  // requirement.
  EXPECT_GE(RendererUnit_QueryVulkanVersion() & ~0xFFFu, kRendererUnit_RequiredVulkanVersion);
  EXPECT_EQ(RendererUnit_LegacyVertexFormat(), 0u);
  EXPECT_TRUE(QMT_D3D_Renderer_Unit_Initialization());
  EXPECT_TRUE(g_Boxes.isEmpty());
  EXPECT_EQ(g_Halts, 0);
  // The vertex format is filled in by a successful start-up and is 0 before it and after the
  // finalisation.
  EXPECT_EQ(RendererUnit_LegacyVertexFormat(), 786u);
  QMT_D3D_Renderer_Unit_Finalization();
  EXPECT_EQ(RendererUnit_LegacyVertexFormat(), 0u);
}

TEST_F(RendererUnit, WithoutADriverOneTimedBoxThenTheProgramEnds) {
  // With a path that does not exist the loader finds no driver, and the version reads as 0. The
  // destructor restores the variables before TearDown runs.
  TDriverFiles none("/nonexistent/no-such-driver.json");
  EXPECT_EQ(RendererUnit_QueryVulkanVersion(), 0u);
  EXPECT_FALSE(QMT_D3D_Renderer_Unit_Initialization());
  ASSERT_EQ(g_Boxes.size(), 1);
  EXPECT_EQ(g_Boxes[0], RendererUnit_MissingVulkanCaption() + QLatin1Char('|') +
                            RendererUnit_MissingVulkanMessage(QString()) + QStringLiteral("|20000"));
  EXPECT_EQ(g_Halts, 1);
  EXPECT_EQ(RendererUnit_LegacyVertexFormat(), 0u);
  // A nested start-up only counts.
  EXPECT_TRUE(QMT_D3D_Renderer_Unit_Initialization());
  EXPECT_EQ(g_Boxes.size(), 1);
  // Start-up ran twice in this test; this call and the one in TearDown balance it.
  QMT_D3D_Renderer_Unit_Finalization();
}

TEST_F(RendererUnit, ASecondInstanceChecksNothing) {
  TDriverFiles none("/nonexistent/no-such-driver.json");
  // The driver is missing here too, so a check that did run would show up as a box and a halt.
  g_First = false;
  EXPECT_TRUE(QMT_D3D_Renderer_Unit_Initialization());
  EXPECT_TRUE(g_Boxes.isEmpty());
  EXPECT_EQ(g_Halts, 0);
}

// What a new load-object command starts from: the fields that are not zero or empty.
TEST(RendererUnitDefaults, ImageValuesStartFromTheUnitsDefaults) {
  const TQMT_D3D_ImageValues& v = DefaultImageValues();
  EXPECT_EQ(v.LayoutType, lvltImage);
  EXPECT_TRUE(v.ThreeDeeModelLoadOwnTextures && v.ThreeDeeModelAutoScale);
  // Only the first texture level has its coordinates corrected by default.
  EXPECT_EQ(v.ThreeDeeModelAutoCorrectTexCoords, (TTexLevelArray<bool>{true, false, false}));
  EXPECT_FLOAT_EQ(v.Mesh_PostProcessingData.Mesh_PostProcessing_PartialEdgeThreshold, -1.01f);
  EXPECT_FLOAT_EQ(v.Mesh_PostProcessingData.Mesh_PostProcessing_SingularPointThreshold, -0.01f);
  EXPECT_FLOAT_EQ(v.Mesh_PostProcessingData.Mesh_PostProcessing_LengthFactor, 1.0f);
  EXPECT_EQ(v.SurfaceFontType, sft3DMesh);
  EXPECT_EQ(v.SurfaceFontScalingType, 10);
  EXPECT_EQ(v.SurfaceFontTextAlignment_Y, sfayCentered);
  EXPECT_FLOAT_EQ(v.SurfaceFontDeviation, 0.001f);
  EXPECT_FLOAT_EQ(v.SurfaceFont3DDepth, 0.1f);
  EXPECT_TRUE(v.SurfaceFontCharactersOnly);
  EXPECT_EQ(v.SurfaceFontName, QStringLiteral("Arial"));
  EXPECT_EQ(v.SurfaceFontHeight, 12);
  EXPECT_FLOAT_EQ(v.SurfaceFont_BlankSpacing, 1.0f);
  EXPECT_EQ(v.Appearance, misXYZImageXYZ);
  EXPECT_EQ(v.NumSubQuadersPerTextureY, 1);
  for (int i = 0; i < kImageTexLevels; ++i) {
    EXPECT_EQ(v.ImageMipmapCount[size_t(i)], 1);
    EXPECT_EQ(v.ImageTextureSize_Square[size_t(i)], 1);
    EXPECT_EQ(v.TextureFormat[size_t(i)], DXGI_FORMAT(87));
  }
  EXPECT_EQ(v.ShaderRendertargetData.SizeType, rttstOfBackBuffer);
  EXPECT_FLOAT_EQ(v.ShaderRendertargetData.Scale, 1.0f);
  EXPECT_EQ(v.ShaderDuzevShadowMap_Data.Format, DXGI_FORMAT(40));
  EXPECT_FLOAT_EQ(v.ShaderDuzevShadowMap_Data.Scale, 0.0f);
  EXPECT_TRUE(v.ThreeDeeModelFile.isEmpty());
}

TEST(RendererUnitDefaults, WarpCornersStartAsTheScreenWithLinearTangents) {
  // The corners are ordered by x first and then y, so corner 2 is (0, 1). Both tangents of a
  // corner are unit vectors along the axes.
  const struct {
    TD3DXVector3 Pos, Prev, Next;
  } rows[4] = {{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}},
               {{1, 0, 0}, {1, 0, 0}, {0, 1, 0}},
               {{0, 1, 0}, {1, 0, 0}, {0, 1, 0}},
               {{1, 1, 0}, {0, 1, 0}, {1, 0, 0}}};
  const TQMT_WarpBezierTexCorners& c = DefaultWarpBezierTexCorners();
  // Exact comparison is right here, because 0 and 1 have exact float values.
  auto same = [](const TD3DXVector3& a, const TD3DXVector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
  for (size_t i = 0; i < c.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(same(c[i].SourcePosition, rows[i].Pos));
    EXPECT_TRUE(same(c[i].DestPosition, rows[i].Pos));
    EXPECT_TRUE(same(c[i].ControlVectorPrev, rows[i].Prev));
    EXPECT_TRUE(same(c[i].ControlVectorNext, rows[i].Next));
    EXPECT_FALSE(c[i].ControlVectorPrevLengthFixed || c[i].ControlVectorNextLengthFixed);
    EXPECT_TRUE(c[i].ControlVectorPrevLengthLinear && c[i].ControlVectorNextLengthLinear);
    EXPECT_EQ(c[i].ControlVectorPrevLength, 0.0f);
    EXPECT_EQ(c[i].PrevPoint, nullptr);
    EXPECT_EQ(c[i].AssignedWarpPoint, nullptr);
  }
}

// A screen resets its render data with Initialize: what it held is released, not dropped.
TEST(WarpRenderData, InitializeReleasesWhatTheRecordHeldAndFinalizeToo) {
  // Raised by the deleters of the two shared pointers, so every filled record adds exactly 2 once
  // it lets go of them.
  int released = 0;
  auto fill = [&](TQMT_MeshDataForCommandManager& d) {
    d.mFullStateRender = d.NeedsPrepare = d.NeedsUpdateState = true;
    d.DescriptorHeap_GPU_SRV_Index = 2;
    // The pointer is typeless, so the deleter has to cast back to int before deleting.
    d.RenderTargetStateBlock = std::shared_ptr<void>(new int(1), [&](void* p) { delete static_cast<int*>(p); ++released; });
    d.MeshFromBezierScreen = std::shared_ptr<void>(new int(2), [&](void* p) { delete static_cast<int*>(p); ++released; });
    d.VertexBufferFromMeshTriangleList_Warp.resize(4);
    d.VertexBufferFromMeshTriangleList_SoftedgeMask.resize(4);
    d.IndexBufferFromMeshList = {0, 1, 2};
    d.VertexBuffer_Array = std::make_unique<TQMT_Renderer_VertexBufferArrayArray>(3, QStringLiteral("Warp"));
    d.Editor_Anfasser_Texture_Kreuz1.DebugName = QStringLiteral("Kreuz1");
  };
  auto expectEmpty = [](TQMT_MeshDataForCommandManager& d) {
    EXPECT_FALSE(d.mFullStateRender || d.NeedsPrepare || d.NeedsUpdateState);
    EXPECT_EQ(d.DescriptorHeap_GPU_SRV_Index, 0);
    EXPECT_FALSE(d.RenderTargetStateBlock || d.MeshFromBezierScreen);
    EXPECT_TRUE(d.VertexBufferFromMeshTriangleList_Warp.empty());
    EXPECT_TRUE(d.VertexBufferFromMeshTriangleList_SoftedgeMask.empty());
    EXPECT_TRUE(d.IndexBufferFromMeshList.empty());
    EXPECT_EQ(d.VertexBuffer_Array, nullptr);
    for (TQMT_Renderer_Texture* t : d.Textures()) EXPECT_TRUE(t->IsNil());
  };
  {
    TQMT_MeshDataForCommandManager d;
    fill(d);
    ClearBezierScreenRenderData(d);
    expectEmpty(d);
    EXPECT_EQ(released, 2);
    EXPECT_TRUE(d.Editor_Anfasser_Texture_Kreuz1.DebugName.isEmpty());
    // Filling the cleared record again shows that it can be reused, and gives Finalize something
    // to release: 2 + 2 = 4.
    fill(d);
    d.Finalize();
    EXPECT_EQ(released, 4);
    EXPECT_EQ(d.VertexBuffer_Array, nullptr);
    // Left filled, so that the end of the block has to release the last two.
    fill(d);
  }
  EXPECT_EQ(released, 6);  // the record's end finalises it
}

}  // namespace
