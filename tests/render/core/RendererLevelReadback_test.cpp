// One texture level back to the CPU: the bytes of the level asked for at that level's size, the
// texture left in its tracked state, and clear refusals for what cannot be read that way.

#include "RendererFixture.h"

#include "render/core/QMT_D3D_Renderer_LevelReadback.h"

using namespace lvtest;

namespace {

using LevelReadback = RendererFixture;

void Upload(TQMT_D3D_Renderer& R, TQMT_Renderer_Texture& T, uint32_t W, uint32_t H, DXGI_FORMAT F, uint16_t Mips,
            const std::vector<uint8_t>& Data, uint32_t Pitch) {
  D3D12_RESOURCE_DESC desc = TextureDesc(W, H, F, Mips);
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  srv.ViewDimension = 4;
  ASSERT_EQ(R.D3D12_CreateOrUpdate_Texture_WaitFor(QStringLiteral("Level"), T, desc, srv, D3D12_HEAP_TYPE_DEFAULT,
                                                   R.FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr,
                                                   D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, nullptr, Data.data(),
                                                   uint32_t(Data.size()), Pitch),
            S_OK);
}

TEST_F(LevelReadback, LevelsComeBackAtTheirSizeAndTheStateStays) {
  constexpr uint32_t W = 33, H = 17;  // odd: the packed pitch differs from the GPU's row pitch
  std::vector<uint8_t> data(size_t(W) * H * 4);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 37 + (i >> 7));
  TQMT_Renderer_Texture tex;
  Upload(*R, tex, W, H, 87, 2, data, W * 4);
  const D3D12_RESOURCE_STATES state = tex.Resource()->GPUResource_State;

  TQMT_TextureLevelPicture p;
  ASSERT_EQ(QMT_ReadTextureLevel(*R, tex, 0, p), S_OK);
  EXPECT_EQ(p.Width, int32_t(W));
  EXPECT_EQ(p.Height, int32_t(H));
  EXPECT_EQ(p.Pitch, int32_t(W * 4));
  EXPECT_EQ(p.Format, DXGI_FORMAT(87));
  EXPECT_EQ(p.Bits, data);
  EXPECT_EQ(tex.Resource()->GPUResource_State, state);

  // A second read of the same texture (the frame after) goes through its barriers again.
  ASSERT_EQ(QMT_ReadTextureLevel(*R, tex, 1, p), S_OK);
  EXPECT_EQ(p.Width, int32_t(W / 2));
  EXPECT_EQ(p.Height, int32_t(H / 2));
  EXPECT_EQ(p.Bits.size(), size_t(W / 2) * (H / 2) * 4);
  EXPECT_EQ(tex.Resource()->GPUResource_State, state);
  tex.Release();
}

TEST_F(LevelReadback, RefusesWhatItCannotRead) {
  TQMT_TextureLevelPicture p;
  TQMT_Renderer_Texture none;
  EXPECT_EQ(QMT_ReadTextureLevel(*R, none, 0, p), E_NOINTERFACE);

  TQMT_Renderer_Texture one;
  Upload(*R, one, 8, 8, 87, 1, std::vector<uint8_t>(8 * 8 * 4, 1), 8 * 4);
  EXPECT_EQ(QMT_ReadTextureLevel(*R, one, 1, p), E_INVALIDARG);  // no such level
  EXPECT_EQ(QMT_ReadTextureLevel(*R, one, 0, p), S_OK);

  TQMT_Renderer_Texture nv12;
  Upload(*R, nv12, 16, 8, 103, 1, std::vector<uint8_t>(16 * 12, 2), 16);
  EXPECT_EQ(QMT_ReadTextureLevel(*R, nv12, 0, p), E_INVALIDARG);
  one.Release();
  nv12.Release();
}

}  // namespace
