// Guards the HLSL compile export: a small effect must compile to SPIR-V, a source with a
// warning must fail (warnings are errors) with the compiler's message in the error blob, and a
// given file name must be read instead of the source pointer. Storage buffers of every kind
// compile in a compute shader (the HLSL front end's buffer decoration used to fail the
// optimiser at the SPIR-V version of a Vulkan 1.3 target).

#include "libs/renderer_tools/ORV_Renderer_Tools_Exports.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <cstring>
#include <string>

namespace {

constexpr const char* kEffect =
    "cbuffer Params : register(b0) { float4 Tint; };\n"
    "Texture2D Source : register(t0);\n"
    "SamplerState Linear : register(s0);\n"
    "float4 PSMain(float2 uv : TEXCOORD0) : SV_Target { return Source.Sample(Linear, uv) * Tint; }\n";

// The HLSL front end warns when an attribute does not apply.
constexpr const char* kWarning =
    "float4 PSMain(float2 uv : TEXCOORD0) : SV_Target { [unroll] if (uv.x > 0) uv.y = 1; return float4(uv, 0, 1); }\n";

struct Compiled {
  HRESULT hr;
  IDxcBlob* result = nullptr;
  IDxcBlobEncoding* errors = nullptr;
  ~Compiled() {
    if (result) result->Release();
    if (errors) errors->Release();
  }
};

void Compile(Compiled& c, const char* source, const char16_t* fileName = nullptr,
             const char16_t* profile = u"ps_6_0", const char16_t* entry = u"PSMain") {
  c.hr = ORV_Renderer_Tools_DXCompile(source, source ? uint32_t(std::strlen(source)) : 0, fileName, entry, profile,
                                      0, 0, &c.result, &c.errors);
}

std::string ErrorText(const Compiled& c) {
  return c.errors ? std::string(static_cast<const char*>(c.errors->GetBufferPointer()), c.errors->GetBufferSize())
                  : std::string();
}

}  // namespace

TEST(ShaderCompile, SmallEffectCompilesToSpirv) {
  Compiled c;
  Compile(c, kEffect);
  ASSERT_EQ(c.hr, 0);
  ASSERT_NE(c.result, nullptr);
  EXPECT_EQ(c.errors, nullptr);
  ASSERT_GE(c.result->GetBufferSize(), 20u);
  uint32_t magic = 0;
  std::memcpy(&magic, c.result->GetBufferPointer(), 4);
  EXPECT_EQ(magic, 0x07230203u);
}

TEST(ShaderCompile, StorageBuffersCompileInComputeShaders) {
  static const char* const kBuffers[] = {
      "StructuredBuffer<float4> In : register(t0);\nRWStructuredBuffer<float4> Out : register(u0);\n"
      "[numthreads(64, 1, 1)] void CSMain(uint3 id : SV_DispatchThreadID) { Out[id.x] = In[id.x] * 2; }\n",
      "ByteAddressBuffer In : register(t0);\nRWByteAddressBuffer Out : register(u0);\n"
      "[numthreads(64, 1, 1)] void CSMain(uint3 id : SV_DispatchThreadID) { Out.Store(id.x * 4, In.Load(id.x * 4)); }\n",
      "struct P { row_major float4x4 M; };\nStructuredBuffer<P> Poses : register(t1);\nRWByteAddressBuffer Out : "
      "register(u0);\n[numthreads(64, 1, 1)] void CSMain(uint3 id : SV_DispatchThreadID) {\n"
      "  Out.Store4(id.x * 16, asuint(mul(float4(1, 2, 3, 1), Poses[id.x].M))); }\n"};
  for (const char* source : kBuffers) {
    Compiled c;
    Compile(c, source, nullptr, u"cs_6_0", u"CSMain");
    EXPECT_EQ(c.hr, 0) << ErrorText(c) << "\n" << source;
    EXPECT_NE(c.result, nullptr);
  }
}

TEST(ShaderCompile, WarningFailsAndReportsTheMessage) {
  Compiled c;
  testing::internal::CaptureStdout();
  Compile(c, kWarning);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_LT(c.hr, 0);
  EXPECT_EQ(c.result, nullptr);
  ASSERT_NE(c.errors, nullptr);
  const std::string message(static_cast<const char*>(c.errors->GetBufferPointer()), c.errors->GetBufferSize());
  EXPECT_NE(message.find("attribute does not apply"), std::string::npos) << message;
  EXPECT_EQ(printed.rfind("Compilation failed with errors:\n", 0), 0u) << printed;
}

TEST(ShaderCompile, FileNameIsReadInsteadOfTheSourcePointer) {
  const QString path = lvtest::NewTempDir(QStringLiteral("hlsl")) + QStringLiteral("/effect.hlsl");
  ASSERT_TRUE(lvtest::WriteFile(path, QByteArray(kEffect)));
  Compiled c;
  Compile(c, "this source is never read", reinterpret_cast<const char16_t*>(path.utf16()));
  EXPECT_EQ(c.hr, 0);
  EXPECT_NE(c.result, nullptr);

  Compiled missing;
  const QString none = path + QStringLiteral(".none");
  Compile(missing, kEffect, reinterpret_cast<const char16_t*>(none.utf16()));
  EXPECT_EQ(missing.hr, int32_t(0x80070002));
  EXPECT_EQ(missing.result, nullptr);
}

TEST(ShaderCompile, ProfileWithoutStageIsRefused) {
  Compiled c;
  testing::internal::CaptureStdout();
  Compile(c, kEffect, nullptr, u"fx_5_0");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(c.hr, E_INVALIDARG);
  EXPECT_NE(c.errors, nullptr);
}
