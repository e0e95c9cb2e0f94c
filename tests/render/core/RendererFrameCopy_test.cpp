// Reading the finished frame back (the screenshot and thumbnail path) when the technique that
// copies it can never be ready (no handle, no base file, or a technique that does not compile):
// the call ends at once with a log line instead of waiting out its time for a technique that
// is still compiling.
#include "RendererFixture.h"

#include "render/shaders/QMT_D3D12_Shader_UserObject.h"

#include "core/Globale_Definitionen_Setup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>

using namespace lvtest;

namespace {

enum class CopyTechnique { None, BaseFilesMissing, DoesNotCompile };

// The copy technique alone in a base file that cannot compile (no HLSL beside it, a pixel shader
// naming nothing that exists).
constexpr char kUncompilableCopy[] = R"(float4 VS_Quad(float4 P : POSITION) : SV_Position { return P; }
float4 PS_Quad_Textured() : SV_Target { return NothingOfThisName; }

technique Basic_2D_Quad_Blur
{
 pass P0
 {
  ORV_Pass_3D
  ORV_Pass_CullMode: None
  VertexShader = compile vs_6_0 VS_Quad();
  PixelShader = compile ps_6_0 PS_Quad_Textured();
 }
}
)";

class RendererFrameCopy : public RendererFixture, public testing::WithParamInterface<CopyTechnique> {
 protected:
  void SetUp() override {
    RendererFixture::SetUp();
    if (HasFatalFailure()) return;
    FProgramFolder = ProgramFolder;
    FSaved = R->FD3D12_ShaderTechnique_Quad_Blur;
    if (GetParam() != CopyTechnique::None) {
      // The real handle and manager, pointed at a program folder whose shader folder is empty
      // or holds only the uncompilable copy technique.
      ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("ORV Shaders")));
      if (GetParam() == CopyTechnique::DoesNotCompile) {
        QFile f(Dir.path() + QStringLiteral("/ORV Shaders/lumaVISO_BaseShaders.orvfx"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(kUncompilableCopy), qint64(sizeof(kUncompilableCopy) - 1));
      }
      ProgramFolder = Dir.path() + QLatin1Char('/');
      Manager = std::make_unique<TQMT_D3D12_Shader_Manager>(R.get());
      Manager->Shaders_Init(Dev);
      Handle = std::make_unique<TQMT_D3D12_ShaderTechnique_UserObject>(Manager.get(),
                                                                       QStringLiteral("Basic_2D_Quad_Blur"));
      R->FD3D12_ShaderTechnique_Quad_Blur = Handle.get();
    } else {
      R->FD3D12_ShaderTechnique_Quad_Blur = nullptr;
    }
    ASSERT_EQ(R->GlobalShaderTechniques_Init(), S_OK);
  }
  void TearDown() override {
    if (R) {
      R->FD3D12_ShaderTechnique_Quad_Blur = FSaved;
      R->BackbufferRenderTargetData_Release(-1);
    }
    Handle.reset();
    Manager.reset();
    ProgramFolder = FProgramFolder;
    RendererFixture::TearDown();
  }
  // Head 0's finished picture, 8 x 4.
  void MakeFrame() {
    R->FBackbuffer_RenderTargetData.push_back(std::make_unique<TQMT_D3D_Renderer::TBackbuffer_RenderTargetData>());
    std::vector<uint8_t> p(8 * 4 * 4, 200);
    D3D12_RESOURCE_DESC desc = TextureDesc(8, 4, 28);
    D3D12_SHADER_RESOURCE_VIEW_DESC srv;
    srv.ViewDimension = 4;
    ASSERT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(
                  QStringLiteral("Frame"), R->FBackbuffer_RenderTargetData[0]->RenderTargetTexture, desc, srv,
                  D3D12_HEAP_TYPE_DEFAULT, R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr,
                  D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, nullptr, p.data(), uint32_t(p.size()), 32),
              S_OK);
  }

  QTemporaryDir Dir;
  QString FProgramFolder;
  IQMT_D3D12_ShaderTechnique_UserObject* FSaved = nullptr;
  std::unique_ptr<TQMT_D3D12_Shader_Manager> Manager;
  std::unique_ptr<TQMT_D3D12_ShaderTechnique_UserObject> Handle;
};

TEST_P(RendererFrameCopy, EndsAtOnceWithALogLineAndNoData) {
  // A technique that does not compile is known so only once its compiling has ended.
  if (GetParam() != CopyTechnique::DoesNotCompile)
    EXPECT_TRUE(R->GlobalTechniqueCannotBecomeReady(R->FD3D12_ShaderTechnique_Quad_Blur));
  MakeFrame();
  const bool reinit = R->FNeedsTo_Initialize.exchange(false);
  R->FRenderer_Initialized = true;
  TQMT_Renderer_Texture shot;
  const auto start = std::chrono::steady_clock::now();
  const bool ok = R->GetCurrentRenderTargetData(shot, 8, 4, 28, nullptr, nullptr, true, false);
  const auto took = std::chrono::steady_clock::now() - start;
  R->FRenderer_Initialized = false;
  R->FNeedsTo_Initialize = reinit;
  EXPECT_FALSE(ok);
  // The retry loop waits up to 30 s; a bound far below it on a busy host.
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_TRUE(LogHas(QStringLiteral("GetCurrentRenderTargetData() failed: the frame's copy technique cannot become ready")))
      << CapturedLines().join(QLatin1Char('\n')).toStdString();
  shot.SetToNil(true);
}

INSTANTIATE_TEST_SUITE_P(Copy, RendererFrameCopy,
                         testing::Values(CopyTechnique::None, CopyTechnique::BaseFilesMissing,
                                         CopyTechnique::DoesNotCompile),
                         [](const testing::TestParamInfo<CopyTechnique>& I) {
                           return I.param == CopyTechnique::None               ? std::string("NoHandle")
                                  : I.param == CopyTechnique::BaseFilesMissing ? std::string("BaseFilesMissing")
                                                                               : std::string("DoesNotCompile");
                         });

}  // namespace
