// libFuzzer target of the 3D model load: the first byte picks the format (OBJ, STL, binary or
// text glTF), the rest becomes the file. PLY is left out: Assimp 5.2's PLY reader loops forever
// on a damaged header, which the fuzzer finds at once and which no change here can mend. Whatever the importer hands over, the model's walk
// over the scene must stay inside its arrays: every index names a vertex, every bone slot a bone.

#include "FuzzSupport.h"
#include "render/foundation/ORV_Renderer_Tools.h"
#include "render/objects/QMT_Renderer_3DModel.h"

#include <cstdint>
#include <cstdlib>

// Assimp leaks parts of a scene whose import fails; that is the library's, not the model's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libassimp.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool Bound = [] {
    SetRendererToolsLibraryFolder(QStringLiteral(LV_PROGRAM_LIBS_DIR));
    QString Why;
    return ORV_Renderer_Tools_Dll_Load(Why);
  }();
  if (!Bound || size < 1) return 0;
  static const char* const kNames[] = {"input.obj", "input.stl", "input.glb", "input.gltf"};
  const QString file =
      fuzzsupport::InputFile("Model3D_fuzz", QLatin1String(kNames[data[0] % 4]), data + 1, size - 1);
  if (file.isEmpty()) return 0;

  TQMT_Renderer_3DModel Model(QStringLiteral("Fuzz"));
  if (FAILED(Model.Load(file, true))) {
    if (Model.Loaded() || Model.VertexDataCount() != 0) std::abort();
    return 0;
  }
  const size_t Vertices = Model.Vertices().size();
  for (uint32_t i : Model.Indexes())
    if (i >= Vertices) std::abort();
  for (const auto& B : Model.BonesIndexes())
    for (int32_t b : B.BonesArrayIndex)
      if (b < 0 || size_t(b) >= Model.Bones().size()) std::abort();
  for (size_t a = 0; a <= Model.Animations().size(); ++a) Model.Animate(0.5, int32_t(a), true);
  return 0;
}
