// A technique handle's use in a frame when nothing changed (BeginUsage_IfValid, Activate_Pass,
// EndUsage on a compiled technique) next to its floor: a recursive-mutex lock and unlock plus a
// memcmp of a base description. "allocs" counts the heap allocations of the handle's calls.

#include "render/foundation/ORV_Renderer_Tools.h"
#include "render/shaders/QMT_D3D12_Shader_UserObject.h"

#include "BenchFloor.h"
#include "BenchRunner.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// Measures the unchanged-state path of a technique handle and counts its heap allocations through
// replaced global operators new and delete. The benchmark writes a tiny effect to a temporary
// folder, has it compiled by a first untimed use, then repeats begin, activate and end against a
// mutex and memcmp floor. The counting flag is on only inside the measured lambda, and the total
// is read once the run is over. The flag is global, so allocations made by other threads in that
// window count as well.
std::atomic<bool> g_Counting{false};
std::atomic<int64_t> g_Allocations{0};

}  // namespace

void* operator new(size_t Size) {
  if (g_Counting) ++g_Allocations;
  // malloc may return null for zero bytes, which would look like a failure here, so at least one
  // byte is asked for.
  if (void* p = std::malloc(Size ? Size : 1)) return p;
  throw std::bad_alloc();
}
// Has to be replaced along with new: the memory comes from malloc and must go back through free.
void operator delete(void* P) noexcept { std::free(P); }
void operator delete(void* P, size_t) noexcept { std::free(P); }

namespace {

const char* const kEffect =
    "#include \"fx.hlsl\"\ntechnique T\n pass A\n  ORV_Pass_2D\n  VertexShader = compile vs_6_0 VSMain();\n"
    "  PixelShader = compile ps_6_0 PSMain();\n}\n";
const char* const kHLSL = R"(
struct TBasics { int iTexIndex; int bFlipImage; int iMode; int iMipLevel; float4 cColor; };
[[vk::push_constant]] ConstantBuffer<TBasics> CB;
float4 VSMain(float3 Pos : POSITION) : SV_Position { return float4(Pos, 1); }
float4 PSMain() : SV_Target { return float4(1, 0.5, 0, 1) * CB.cColor.x; }
)";

void BM_TechniqueUsage_NothingChanged(benchmark::State& State) {
  QTemporaryDir dir;
  // The effect includes the shader source by its bare name, so both files go into the same folder
  // under exactly these names.
  for (auto [name, text] : {std::pair{"fx.orvfx", kEffect}, std::pair{"fx.hlsl", kHLSL}}) {
    QFile f(dir.filePath(QLatin1String(name)));
    if (!f.open(QIODevice::WriteOnly)) return State.SkipWithError("no temp folder");
    f.write(text);
  }
  SetRendererToolsLibraryFolder(QStringLiteral(LV_PROGRAM_LIBS_DIR));
  QString loaded;
  if (!ORV_Renderer_Tools_Dll_Load(loaded)) return State.SkipWithError("no renderer tools library");
  TQMT_D3D_Renderer renderer(nullptr);
  TQMT_D3D12_VkDevice* device = nullptr;
  if (FAILED(renderer.D3D12_Device_Create(TQMT_D3D12_VkDeviceOptions{})) || !renderer.D3D12_DeviceIfAny(device))
    return State.SkipWithError("no Vulkan device");
  {
    // The inner block makes the manager, the textures and the handle go out of scope before the
    // device is released below.
    TQMT_D3D12_Shader_Manager manager(&renderer);
    manager.Shaders_Init(device);
    TQMT_Renderer_D3D12_RootSignature rs;
    D3D12_ROOT_PARAMETER1 constants;
    constants.ParameterType = D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS;
    // Room for the shader's push-constant block: four ints and a float4 make 8 values, which fit
    // in the 14 declared here.
    constants.Constants.Num32BitValues = 14;
    renderer.D3D12_Create_RootSignature(QStringLiteral("Bench"), rs, {}, {constants}, {}, 0);
    TQMT_Renderer_Texture tex;
    TQMT_Renderer_Surface surface;
    D3D12_RESOURCE_DESC desc = D3D12_Texture2DResourceDesc(8, 8, 28, 1, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
    D3D12_SHADER_RESOURCE_VIEW_DESC srv;
    renderer.D3D12_CreateOrUpdate_Texture_WaitFor(QStringLiteral("RT"), tex, desc, srv, D3D12_HEAP_TYPE_DEFAULT, nullptr,
                                                  nullptr, D3D12_RESOURCE_STATE_COMMON, nullptr, nullptr, 0, 0);
    tex.GetSurfaceLevel(0, surface);
    TQMT_D3D12_ShaderTechnique_UserObject user(&manager, QStringLiteral("Bench"));
    user.SetBaseRootSignature_Graphics(&rs);
    TQMT_D3D12_Renderer_CommandManager* g = renderer.FD3D12_CommandManager_Graphics;
    bool ready = user.Init(dir.filePath(QStringLiteral("fx.orvfx")), QStringLiteral("T"), nullptr, 0xFFFFFFFF) &&
                 renderer.D3D12_CommandManager_EnterBeginRecording(g, false) == S_OK;
    // The first use, outside the timing, passes 60000 where the timed calls pass 0. The technique
    // has to become valid here, so that the timed calls meet a finished one.
    ready = ready && user.BeginUsage_IfValid(&surface, nullptr, &rs, 60000, true);
    // Each successful begin needs its end; after a failed one there is nothing to end.
    if (ready) user.EndUsage();
    if (!ready) {
      State.SkipWithError("technique not ready");
    } else {
      std::recursive_mutex floorLock;
      // Two copies of the same description, so the floor's comparison does not stop early at a
      // changed field.
      const TQMT_D3D12_ShaderTechnique_UserObject_BaseData a = user.FBaseData, b = user.FBaseData;
      int64_t allocations = 0;
      RunAgainstFloor(
          State,
          [&] {
            // Switched on right before the handle's calls and off right after them, so the floor's
            // own work is not counted.
            g_Counting = true;
            const bool ok = user.BeginUsage_IfValid(&surface, nullptr, &rs, 0, true);
            if (ok) {
              benchmark::DoNotOptimize(user.Activate_Pass(g, 0, 0));
              user.EndUsage();
            }
            g_Counting = false;
          },
          [&] {
            floorLock.lock();
            benchmark::DoNotOptimize(std::memcmp(&a.StateDesc.Graphics, &b.StateDesc.Graphics,
                                                 sizeof(D3D12_GRAPHICS_PIPELINE_STATE_DESC)));
            floorLock.unlock();
          });
      allocations = g_Allocations;
      // A sum, not an average: one allocation in each of 1000 measured calls would show as 1000.
      State.counters["allocs"] = benchmark::Counter(double(allocations));
    }
    // The recording opened before the run stays open through all iterations and takes what the
    // passes record; it is closed before the handle and root signature go.
    renderer.D3D12_CommandManager_EndExecuteAndLeave(g);
    // The handle was given the root signature's address, so it is shut down first.
    user.DeInit(true);
    rs.Release();
  }
  renderer.D3D12_Device_Release();
}
// The fixed iteration count keeps the allocation total comparable from run to run.
BENCHMARK(BM_TechniqueUsage_NothingChanged)->UseManualTime()->Iterations(100000);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return RunBenchmarks(argc, argv);
}
