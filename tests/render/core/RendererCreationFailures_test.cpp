// A creation that fails half-way must drop every handle it made before the failing step: a
// buffer or image without its memory, memory never bound, an imported descriptor, the shader
// modules of a pipeline that was never made. Each step is made to fail in turn; the fixture's
// check on the way out (the validation layer reports every object still alive when the device
// goes) and the sanitizer build's leak check show anything left behind.

#include "RendererFixture.h"
#include "Techniques.h"

#include "render/foundation/QMT_D3D_Renderer_CreationSteps.h"

#include <dirent.h>
#include <unistd.h>

#include <functional>

using namespace lvtest;

namespace {

// The creation once whole to count its steps, then failing at each step in turn: every failure
// is an error, hands nothing out and takes no step after the failed one.
void FailEachStep(const std::function<HRESULT()>& Create, const std::function<bool()>& HandedOut,
                  const std::function<void()>& Drop, int32_t WantSteps) {
  QMT_FailCreationStepAt(-1);
  ASSERT_EQ(Create(), S_OK);
  const int32_t steps = QMT_FailCreationStepAt(-1);
  ASSERT_TRUE(HandedOut());
  Drop();
  EXPECT_EQ(steps, WantSteps);
  for (int32_t k = 0; k < steps; ++k) {
    QMT_FailCreationStepAt(k);
    EXPECT_TRUE(FAILED(Create())) << "step " << k;
    EXPECT_EQ(QMT_FailCreationStepAt(-1), k + 1) << "went on after the failed step " << k;
    EXPECT_FALSE(HandedOut()) << "step " << k;
    Drop();
  }
}

int32_t OpenDescriptors() {
  int32_t n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

struct ResourceCase {
  const char* Name;
  D3D12_HEAP_TYPE Heap;
  uint32_t HeapFlags;
  D3D12_RESOURCE_DESC Desc;
};

class CommittedResourceFailures : public RendererFixture, public testing::WithParamInterface<ResourceCase> {};

TEST_P(CommittedResourceFailures, EachFailedStepDropsWhatWasMade) {
  const ResourceCase& c = GetParam();
  if ((c.HeapFlags & QMT_D3D12::kHeapFlag_Shared) && !Dev->ExternalMemoryFd)
    GTEST_SKIP() << "no exportable memory on this device";
  ID3D12Resource* r = nullptr;
  FailEachStep(
      [&] {
        r = reinterpret_cast<ID3D12Resource*>(uintptr_t(1));  // must come back nullptr on failure
        return Dev->CreateCommittedResource(D3D12_HeapProperties(c.Heap), c.HeapFlags, c.Desc,
                                            D3D12_RESOURCE_STATE_COMMON, nullptr, &r);
      },
      [&] { return r != nullptr; }, [&] { r = r ? (r->Release(), nullptr) : nullptr; },
      3);  // the buffer or image, its memory, the binding
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CommittedResourceFailures,
    testing::Values(ResourceCase{"UploadBuffer", D3D12_HEAP_TYPE_UPLOAD, 0, D3D12_BufferResourceDesc(4096)},
                    ResourceCase{"Texture", D3D12_HEAP_TYPE_DEFAULT, 0,
                                 D3D12_Texture2DResourceDesc(64, 32, 28)},
                    ResourceCase{"TwoPlaneTexture", D3D12_HEAP_TYPE_DEFAULT, 0,
                                 D3D12_Texture2DResourceDesc(64, 32, QMT_D3D12::kFmt_NV12)},
                    ResourceCase{"SharedTexture", D3D12_HEAP_TYPE_DEFAULT, QMT_D3D12::kHeapFlag_Shared,
                                 D3D12_Texture2DResourceDesc(64, 32, 28)},
                    ResourceCase{"SharedBuffer", D3D12_HEAP_TYPE_DEFAULT, QMT_D3D12::kHeapFlag_Shared,
                                 D3D12_BufferResourceDesc(4096)}),
    [](const testing::TestParamInfo<ResourceCase>& i) { return std::string(i.param.Name); });

using OpenSharedHandleFailures = RendererFixture;

TEST_F(OpenSharedHandleFailures, EachFailedStepDropsWhatWasMadeAndClosesTheDescriptor) {
  if (!Dev->ExternalMemoryFd) GTEST_SKIP() << "no exportable memory on this device";
  ID3D12Resource* source = nullptr;
  ASSERT_EQ(Dev->CreateCommittedResource(D3D12_HeapProperties(D3D12_HEAP_TYPE_DEFAULT),
                                         QMT_D3D12::kHeapFlag_Shared, D3D12_Texture2DResourceDesc(64, 32, 28),
                                         D3D12_RESOURCE_STATE_COMMON, nullptr, &source),
            S_OK);
  int handle = -1;
  ASSERT_EQ(Dev->CreateSharedHandle(source, &handle), S_OK);
  const int32_t descriptors = OpenDescriptors();
  ID3D12Resource* r = nullptr;
  FailEachStep(
      [&] {
        r = reinterpret_cast<ID3D12Resource*>(uintptr_t(1));
        return Dev->OpenSharedHandle(handle, &r);
      },
      [&] { return r != nullptr; }, [&] { r = r ? (r->Release(), nullptr) : nullptr; },
      3);  // the image, the imported memory, the binding
  EXPECT_EQ(OpenDescriptors(), descriptors) << "a failed import left its descriptor open";
  close(handle);
  source->Release();
}

class PipelineFailures : public RendererFixture {
 protected:
  // Every creation replaces the state's pipeline; the replaced one waits for its frame.
  HRESULT Create(TQMT_Renderer_D3D12_RenderState& State, TQMT_Renderer_D3D12_RootSignature* RootSignature) {
    return R->D3D12_CreateRenderState(State, RootSignature, QStringLiteral("Failing"));
  }
};

TEST_F(PipelineFailures, EachFailedGraphicsStepDropsTheModulesAndTheRecord) {
  const std::vector<uint8_t> vs = CompileGLSL(R"(#version 450
layout(location = 0) in vec2 Pos;
void main() { gl_Position = vec4(Pos, 0, 1); })",
                                              ShaderStage::Vertex);
  const std::vector<uint8_t> ps = CompileGLSL(R"(#version 450
layout(location = 0) out vec4 Color;
void main() { Color = vec4(1); })",
                                              ShaderStage::Fragment);
  ASSERT_FALSE(vs.empty() || ps.empty());
  TQMT_Renderer_D3D12_RenderState state;
  state.StateDesc.Desc_Type = st_Graphics;
  D3D12_GRAPHICS_PIPELINE_STATE_DESC& g = state.StateDesc.Graphics;
  g.VS = {vs.data(), vs.size()};
  g.PS = {ps.data(), ps.size()};
  g.InputLayout = {{0, 16, 0, 0}};  // R32G32_FLOAT position
  g.VertexStride = 8;
  g.RTVFormats[0] = 28;
  FailEachStep([&] { return Create(state, &R->FD3D12_RootSignature_Compute_RGB_to_YUV); },
               [&] { return state.PipelineState != nullptr; }, [] {},
               3);  // the vertex module, the pixel module, the pipeline
}

TEST_F(PipelineFailures, EachFailedComputeStepDropsTheModuleAndTheRecord) {
  const std::vector<uint8_t> cs = CompileGLSL(R"(#version 450
layout(local_size_x = 1) in;
void main() {})",
                                              ShaderStage::Compute);
  ASSERT_FALSE(cs.empty());
  TQMT_Renderer_D3D12_RenderState state;
  state.StateDesc.Desc_Type = st_Compute;
  state.StateDesc.Compute.CS = {cs.data(), cs.size()};
  FailEachStep([&] { return Create(state, &R->FD3D12_RootSignature_Compute_MipmapGenerator); },
               [&] { return state.PipelineState != nullptr; }, [] {},
               2);  // the module, the pipeline
}

}  // namespace
