// Reads arbitrary bytes as an effect text (and as the defines of its HLSL file): every parser
// walks it for each technique it names. Damaged comments, keywords, slots and names must give
// report lines, never a crash, a hang or a huge allocation.

#include "render/shaders/QMT_D3D12_Shader_Parser.h"

#include "core/Globale_Definitionen_Log.h"

#include <cstddef>
#include <cstdint>

namespace {

void Quiet(const QString&, bool, const QString&, bool) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool quiet = [] {
    SetLogCallback(&Quiet);
    return true;
  }();
  (void)quiet;
  const QStringList lines = ShaderTextToLines(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
  TShaderDefineList defines;
  QStringList errors;
  ReadShaderDefinesOfLines(lines, QStringLiteral("fuzz.hlsl"), defines, errors);
  TQMT_D3D12_Shader_TechniqueDescription_Array techniques;
  QString hlsl;
  ReadTechniqueDescriptions(lines, techniques, hlsl);
  for (const TQMT_D3D12_Shader_TechniqueDescription& t : techniques.Items) {
    TQMT_D3D12_Shader_Technique_Settings settings;
    ParseTechniqueSettings(lines, QStringLiteral("fuzz.orvfx"), t.Name, settings, t.LineNrTechnique_Begin,
                           t.LineNrTechnique_End);
    TQMT_D3D12_Shader_Technique_Pass_Data_Array passes;
    GetD3D12ShaderTechnique_Passes_Array(lines, t.Name, passes, QStringLiteral("fuzz"), t.LineNrTechnique_Begin,
                                         t.LineNrTechnique_End);
    TQMT_ShaderVarDescriptionsOfTechnique variables;
    ParseShaderVariablesOfLines(lines, defines, QStringLiteral("fuzz.orvfx"), t.Name, variables, true);
    TQMT_ShaderTechniqueParameterPresetList presets;
    ParseShaderTechniquePresetsOfLines(lines, defines, t.Name, presets);
  }
  return 0;
}
