#pragma once
// One mip level of a GPU texture copied back into host memory, for readers on the CPU that
// process a picture each frame (the copy waits for the GPU).

#include "render/foundation/QMT_D3D_Renderer_Device.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <vector>

class TQMT_D3D_Renderer;
class TQMT_Renderer_Texture;
class TQMT_D3D12_Renderer_CommandManager;

// Rows packed: Pitch is Width times the format's bytes per texel.
struct ID3D12GraphicsCommandList;

// Host reads of Buffer follow the copies recorded into it before, once the list has run.
void QMT_CopyToHostReadBarrier(ID3D12GraphicsCommandList& List, VkBuffer Buffer);

struct TQMT_TextureLevelPicture {
  std::vector<uint8_t> Bits;
  int32_t Width = 0, Height = 0, Pitch = 0;
  DXGI_FORMAT Format = 0;
};

// Level Level of Texture's GPU image into Out, through a host-readable buffer made for the call
// (a device re-creation leaves nothing behind). The texture's tracked state is the same after the
// call. E_INVALIDARG for a missing level, a two-plane or block format; E_NOINTERFACE without a
// device or texture. CommandManager nil: the renderer's read-back manager.
HRESULT QMT_ReadTextureLevel(TQMT_D3D_Renderer& Renderer, TQMT_Renderer_Texture& Texture, uint32_t Level,
                             TQMT_TextureLevelPicture& Out,
                             TQMT_D3D12_Renderer_CommandManager* CommandManager = nullptr);
