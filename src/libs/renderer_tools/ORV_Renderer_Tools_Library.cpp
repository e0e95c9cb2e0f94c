// The non-DLSS exports of libORV_Renderer_Tools.so: the initialised flag, the format size, the
// DDS check, Assimp model import and HLSL compilation. HLSL goes through shaderc's HLSL front end
// to SPIR-V; shaderc is linked in, so no compiler library is looked up at run time.

#include "libs/renderer_tools/DDS_TextureReader.h"
#include "libs/renderer_tools/Utf16Text.h"
#include "libs/renderer_tools/ORV_Renderer_Tools_Exports.h"

#include <assimp/Importer.hpp>
#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <shaderc/shaderc.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace {

bool g_Initialized = false;

// Applied to each import. A flag that changes vertex data, such as aiProcess_FlipUVs or
// aiProcess_GlobalScale, changes what callers receive, so shaders and placement code that rely on
// the result have to follow it.
constexpr unsigned kAssimpFlags =
    aiProcess_CalcTangentSpace | aiProcess_JoinIdenticalVertices | aiProcess_Triangulate |
    aiProcess_GenSmoothNormals | aiProcess_LimitBoneWeights | aiProcess_ValidateDataStructure |
    aiProcess_ImproveCacheLocality | aiProcess_RemoveRedundantMaterials |
    aiProcess_FixInfacingNormals | aiProcess_SortByPType | aiProcess_FindInvalidData |
    aiProcess_GenUVCoords | aiProcess_TransformUVCoords | aiProcess_OptimizeMeshes |
    aiProcess_OptimizeGraph | aiProcess_FlipUVs | aiProcess_GlobalScale;
// Pins the combined mask, so adding or dropping a flag stops the build until this value is changed
// on purpose.
static_assert(kAssimpFlags == 0x8EEBE4B, "Assimp post-processing flags");

// The compiler binding, made by the first compile and kept for the process.
struct TCompilerBinding {
  // Records the attempt, not its success: after a failed initialisation the handle stays null and
  // later compiles return E_FAIL without trying again.
  bool Tried = false;
  shaderc_compiler_t Compiler = nullptr;
};
TCompilerBinding g_Compiler;

// A reference-counted byte buffer handed across the C interface. It owns its bytes and deletes
// itself on the last Release, so it must be created with new and never live on the stack.
class TORVBlob final : public IDxcBlobEncoding {
 public:
  explicit TORVBlob(std::vector<uint8_t> Bytes) : FBytes(std::move(Bytes)) {}
  void* GetBufferPointer() override { return FBytes.data(); }
  size_t GetBufferSize() override { return FBytes.size(); }
  uint32_t AddRef() override { return ++FRefs; }
  uint32_t Release() override {
    const uint32_t left = --FRefs;
    // After the delete FRefs is gone, which is why the count to return was copied into a local
    // first.
    if (left == 0) delete this;
    return left;
  }

 private:
  std::vector<uint8_t> FBytes;
  // Starts at 1: whoever receives the blob already owns one reference and ends it with one
  // Release, without an AddRef.
  std::atomic<uint32_t> FRefs{1};
};

// The casts keep the top bit set, so each code is negative as an int32_t and the usual "hr < 0"
// test sees a failure. Errors without a case of their own become E_FAIL.
HRESULT FromErrno(int e) {
  switch (e) {
    case ENOENT: return int32_t(0x80070002);
    case ENOTDIR: return int32_t(0x80070003);
    case EACCES:
    case EPERM:
    case EISDIR: return int32_t(0x80070005);
    default: return E_FAIL;
  }
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, HRESULT& hr) {
  // A successful call does not reset errno, so an old value could be reported for this open. If
  // the open fails and errno is still 0, the file counts as not found.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    hr = FromErrno(errno ? errno : ENOENT);
    return false;
  }
  // Replaces whatever the vector held. An empty file gives an empty vector and still returns true;
  // hr is written only on failure.
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    hr = E_FAIL;
    return false;
  }
  return true;
}

// "ps_6_0" -> fragment and so on; false for a profile without a stage.
bool ShaderKindOfProfile(const std::string& profile, shaderc_shader_kind& kind) {
  // Only the text before the first underscore counts: "ps_6_0" gives "ps", and the model number is
  // ignored. Without an underscore find returns npos and the whole text is the stage, so plain
  // "ps" passes while "lib_6_3" fails.
  const std::string stage = profile.substr(0, profile.find('_'));
  if (stage == "vs") kind = shaderc_vertex_shader;
  else if (stage == "ps") kind = shaderc_fragment_shader;
  else if (stage == "cs") kind = shaderc_compute_shader;
  else if (stage == "gs") kind = shaderc_geometry_shader;
  else if (stage == "hs") kind = shaderc_tess_control_shader;
  else if (stage == "ds") kind = shaderc_tess_evaluation_shader;
  else if (stage == "ms") kind = shaderc_mesh_shader;
  else if (stage == "as") kind = shaderc_task_shader;
  else return false;
  return true;
}

// #include "x": next to the including file (the compiler's default handler does the same).
struct TIncludeResult {
  // Result points into Name and Content, so the three share one heap object that lives until
  // shaderc calls ReleaseInclude.
  shaderc_include_result Result{};
  std::string Name;
  std::string Content;
};

shaderc_include_result* ResolveInclude(void*, const char* requested, int, const char* requesting,
                                       size_t) {
  auto* r = new TIncludeResult;
  std::string folder = requesting ? requesting : "";
  const size_t slash = folder.find_last_of('/');
  // Keeps the slash: "shaders/a.hlsl" asking for "b.hlsli" gives "shaders/b.hlsli". A requesting
  // name without a slash gives an empty folder, so the include is looked up from the working
  // directory.
  folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
  r->Name = (requested && requested[0] == '/') ? std::string(requested) : folder + requested;
  std::vector<uint8_t> bytes;
  HRESULT hr = 0;
  if (ReadWholeFile(r->Name, bytes, hr)) {
    r->Content.assign(bytes.begin(), bytes.end());
  } else {
    // On failure shaderc takes the content as the error message, so the reason ends up in the
    // compile errors.
    r->Content = "cannot open include file " + r->Name;
    r->Name.clear();  // an empty name tells shaderc the include failed
  }
  // The pointers are taken only now that both strings are final; a later change to either could
  // move its buffer.
  r->Result.source_name = r->Name.c_str();
  r->Result.source_name_length = r->Name.size();
  r->Result.content = r->Content.c_str();
  r->Result.content_length = r->Content.size();
  // Leads ReleaseInclude back to the owning object, so that it deletes the strings along with the
  // result.
  r->Result.user_data = r;
  return &r->Result;
}

void ReleaseInclude(void*, shaderc_include_result* result) {
  delete static_cast<TIncludeResult*>(result->user_data);
}

// Only success maps to a non-negative value, which lets DXCompile branch on the sign alone.
// Ordinary compile errors take the default and become E_FAIL.
HRESULT StatusToHResult(shaderc_compilation_status s) {
  switch (s) {
    case shaderc_compilation_status_success: return S_OK;
    case shaderc_compilation_status_invalid_stage:
    case shaderc_compilation_status_null_result_object:
    case shaderc_compilation_status_invalid_assembly: return E_INVALIDARG;
    default: return E_FAIL;
  }
}

// Hands the status back unchanged so that a caller can report and return in one statement. The
// blob holds the message without a terminating zero, so readers must go by GetBufferSize.
HRESULT ReportFailure(HRESULT status, const std::string& message, IDxcBlobEncoding** Errors) {
  std::printf("Compilation failed with errors:\n%s\n", message.c_str());
  std::fflush(stdout);
  if (Errors) *Errors = new (std::nothrow) TORVBlob(std::vector<uint8_t>(message.begin(), message.end()));
  return status;
}

}  // namespace

// Returns 0 when this call did the initialising and 1 when it was already done; after an Unload
// the next call returns 0 again.
ORV_RT_EXPORT int32_t ORV_Renderer_Tools_Init() {
  if (g_Initialized) return 1;
  g_Initialized = true;
  return 0;
}

ORV_RT_EXPORT int32_t ORV_Renderer_Tools_Unload() {
  g_Initialized = false;
  return 0;
}

// Whole-number division: 32 bits per pixel give 4, but a format of 4 bits per pixel gives 0, so
// callers must not divide by the result unchecked.
ORV_RT_EXPORT uint32_t ORV_Renderer_Tools_DXGIFormatToBytesPerPixel(uint32_t Format) {
  return dds::DxgiBitsPerPixel(Format) / 8;
}

// The image is local and freed on return, so the caller learns only whether the file loads and
// holds a first image.
ORV_RT_EXPORT HRESULT ORV_Renderer_Tools_LoadTexture_FromFile(void* /*Reserved*/, const char16_t* FileName) {
  dds::DdsImageContainer image;
  const HRESULT hr = dds::DdsLoadFromFile(FileName, 0, nullptr, image);
  if (hr < 0) return hr;
  if (!dds::DdsImageContainer_GetImage(image, 0, 0, 0)) return E_POINTER;
  return S_OK;
}

ORV_RT_EXPORT HRESULT ORV_Renderer_Tools_3DModel_LoadFromFile(const char* FileName, aiScene** Scene) {
  if (!Scene) return E_POINTER;
  *Scene = nullptr;
  if (!FileName) return E_POINTER;
  // The importer frees its scene when it goes out of scope. GetOrphanedScene takes the scene out
  // first, and from then on the caller owns it and must pass it to
  // ORV_Renderer_Tools_3DModel_Release.
  Assimp::Importer importer;
  if (!importer.ReadFile(FileName, kAssimpFlags)) return E_POINTER;
  *Scene = importer.GetOrphanedScene();
  return *Scene ? S_OK : E_POINTER;
}

ORV_RT_EXPORT HRESULT ORV_Renderer_Tools_3DModel_Release(aiScene** Scene) {
  if (!Scene) return E_POINTER;
  aiReleaseImport(*Scene);
  *Scene = nullptr;
  return S_OK;
}

// Callers serialise compilation: the binding is made lazily without a lock.
ORV_RT_EXPORT HRESULT ORV_Renderer_Tools_DXCompile(const void* SourceText, uint32_t SourceSize,
                                                   const char16_t* SourceFileName,
                                                   const char16_t* EntryPoint,
                                                   const char16_t* TargetProfile, int32_t, int32_t,
                                                   IDxcBlob** Result, IDxcBlobEncoding** Errors) {
  // Cleared before anything can fail, so a caller may test both pointers after each kind of
  // return.
  if (Result) *Result = nullptr;
  if (Errors) *Errors = nullptr;
  if (!g_Compiler.Tried) {
    g_Compiler.Tried = true;
    g_Compiler.Compiler = shaderc_compiler_initialize();
  }
  if (!g_Compiler.Compiler) return E_FAIL;

  std::vector<uint8_t> fileBytes;
  const char* source = static_cast<const char*>(SourceText);
  size_t sourceSize = SourceSize;
  const std::string fileName = Utf16ToUtf8(SourceFileName);
  // A file name wins over SourceText, which is then ignored. A failed read returns its code
  // without an Errors blob.
  if (SourceFileName) {
    HRESULT hr = 0;
    if (!ReadWholeFile(fileName, fileBytes, hr)) return hr;
    source = reinterpret_cast<const char*>(fileBytes.data());
    sourceSize = fileBytes.size();
  } else if (!source && sourceSize > 0) {
    return E_POINTER;
  }

  const std::string entry = Utf16ToUtf8(EntryPoint);
  const std::string profile = Utf16ToUtf8(TargetProfile);
  shaderc_shader_kind kind;
  // Checked before the options exist, so this return has nothing to release.
  if (!ShaderKindOfProfile(profile, kind))
    return ReportFailure(E_INVALIDARG, "invalid target profile '" + profile + "'", Errors);

  shaderc_compile_options_t options = shaderc_compile_options_initialize();
  if (!options) return E_OUTOFMEMORY;
  shaderc_compile_options_set_source_language(options, shaderc_source_language_hlsl);
  shaderc_compile_options_set_target_env(options, shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_3);
  // The HLSL front end marks storage buffers (StructuredBuffer, ByteAddressBuffer) with the
  // BufferBlock decoration, which SPIR-V after 1.3 no longer has; at 1.3 they compile, and a
  // Vulkan 1.3 device takes 1.3 modules.
  shaderc_compile_options_set_target_spirv(options, shaderc_spirv_version_1_3);
  // Takes bindings from the HLSL register declarations. HLSL semantics carry no location numbers,
  // so the next option assigns those automatically.
  shaderc_compile_options_set_hlsl_io_mapping(options, true);
  shaderc_compile_options_set_auto_map_locations(options, true);
  // "-WX"; "-Wno-comment" has no counterpart (the HLSL front end never warns about comments).
  shaderc_compile_options_set_warnings_as_errors(options);
  shaderc_compile_options_set_include_callbacks(options, ResolveInclude, ReleaseInclude, nullptr);

  // The name appears in messages and is also what ResolveInclude gets as the requesting file.
  // In-memory source goes by "shader.hlsl", so its includes resolve from the working directory. An
  // empty source may have a null pointer, hence the "" in its place.
  shaderc_compilation_result_t compiled = shaderc_compile_into_spv(
      g_Compiler.Compiler, source ? source : "", sourceSize, kind,
      fileName.empty() ? "shader.hlsl" : fileName.c_str(), entry.c_str(), options);
  shaderc_compile_options_release(options);
  if (!compiled) return E_OUTOFMEMORY;

  const shaderc_compilation_status status = shaderc_result_get_compilation_status(compiled);
  HRESULT hr = StatusToHResult(status);
  if (hr >= 0) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(shaderc_result_get_bytes(compiled));
    // Copied because the bytes belong to the compilation result, which is released below; the
    // error message is likewise read before that release.
    std::vector<uint8_t> spirv(bytes, bytes + shaderc_result_get_length(compiled));
    if (Result) *Result = new (std::nothrow) TORVBlob(std::move(spirv));
  } else {
    const char* message = shaderc_result_get_error_message(compiled);
    hr = ReportFailure(hr, message ? message : "", Errors);
  }
  shaderc_result_release(compiled);
  return hr;
}
