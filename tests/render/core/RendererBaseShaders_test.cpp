// The base effect files shipped in resources/: every global technique binds to its technique
// there and gives valid render states on the CPU driver, with the topology its users draw.
#include "RendererFixture.h"
#include "Techniques.h"

using namespace lvtest;

namespace {

class RendererBaseShaders : public RendererFixture {
 protected:
  void SetUp() override {
    RendererFixture::SetUp();
    if (HasFatalFailure()) return;
    Base = std::make_unique<BaseShaderTechniques>(*R, Dev);
  }
  void TearDown() override {
    if (HasFailure())
      for (const QString& l : CapturedLines()) printf("LOG %s\n", qPrintable(l));
    Base.reset();
    RendererFixture::TearDown();
  }
  std::unique_ptr<BaseShaderTechniques> Base;
};

TEST_F(RendererBaseShaders, EveryGlobalTechniqueBindsAndBecomesValid) {
  for (const TQMT_D3D_Renderer::TGlobalTechnique& t : TQMT_D3D_Renderer::GlobalTechniques()) {
    ASSERT_TRUE(BaseShaderTechniques::BecomesValid(t, *R)) << t.Technique;
    if (t.File == TQMT_D3D_Renderer::gtfCompute) continue;
    auto* h = static_cast<TQMT_D3D12_ShaderTechnique_UserObject*>(R.get()->*t.Handle);
    ASSERT_GT(h->RenderState_Pass_Count(), 0) << t.Technique;
    const TQMT_Renderer_D3D12_RenderState* s = h->GetRenderState_Pass(0);
    ASSERT_NE(s, nullptr) << t.Technique;
    EXPECT_EQ(s->StateDesc.Graphics.PrimitiveTopologyType, t.Lines ? 2u : 3u) << t.Technique;
    EXPECT_EQ(s->StateDesc.Graphics.InputLayout.size(), h->BaseStateDesc()->Graphics.InputLayout.size()) << t.Technique;
  }
  EXPECT_FALSE(LogHas(QStringLiteral("base shader file not found")));
}

}  // namespace
