// The effect-text parsers: exact reports of the settings parser over a table of small effect
// texts, the pass list, the variables, defines and presets.

#include "render/shaders/QMT_D3D12_Shader_Parser.h"

#include "common/LogCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Line numbers in the expected reports are zero-based indexes into this list. A text that ends in
// a newline yields one more, empty, last entry.
QStringList Lines(const char* Text) { return QString::fromUtf8(Text).split(QLatin1Char('\n')); }

// Passing 0, 0 as the range reads the text to its end. The parse must return true even for texts
// whose report lists errors, so error cases can go through here too. EXPECT_TRUE is used because a
// fatal gtest assertion cannot stand in a function that returns a value.
TQMT_D3D12_Shader_Technique_Settings Settings(const char* Text, const char* Technique = "T") {
  TQMT_D3D12_Shader_Technique_Settings s;
  EXPECT_TRUE(ParseTechniqueSettings(Lines(Text), QStringLiteral("fx.orvfx"), QLatin1String(Technique), s, 0, 0));
  return s;
}

struct ReportCase {
  // Becomes the suffix of the generated test name, so it must be unique and hold only characters
  // that gtest accepts in names.
  const char* Name;
  const char* Text;
  const char* Report;
};

// Expected reports are compared character by character, including CRLF and the blank after each
// target list. A pass without its own target writes to slot 34 or 35 in turn, and the last pass
// writes to -1: four passes give 34, 35, 34, -1. The first pass defaults to 3D and later ones to
// 2D. Negative targets such as -2 do not count as used slots, and the "Used" line is absent when
// there are none. The "already in use" message echoes the source line with its leading blank,
// while the other line errors trim it.
const ReportCase kReports[] = {
    {"OnePassToTheFinalTarget",
     "technique T\n{\n pass P0\n {\n  VertexShader = compile vs_6_0 VSMain();\n"
     "  PixelShader = compile ps_6_0 PSMain();\n }\n}\n",
     "Parsing: OK\r\nPasses: 1,   Shader RTs/UAVs: 0\r\n Pass[0, 3D]  RTs: 1 [-1] \r\n"},
    {"ThreePassesGetTheTwoAutomaticSlots",
     "technique T\n pass A\n ORV_Pass_2D\n pass B\n pass C\n ORV_Pass_3D\nend\n",
     "Parsing: OK\r\nUsed Shader-RT/UAV Slots: 2 [34 35]\r\nPasses: 3,   Shader RTs/UAVs: 2\r\n"
     " Pass[0, 2D]  RTs: 1 [34] \r\n Pass[1, 2D]  RTs: 1 [35] \r\n Pass[2, 3D]  RTs: 1 [-1] \r\n"},
    {"FourPassesAlternateTheAutomaticSlots",
     "technique T\n pass A\n pass B\n pass C\n pass D\nend\n",
     "Parsing: OK\r\nUsed Shader-RT/UAV Slots: 2 [34 35]\r\nPasses: 4,   Shader RTs/UAVs: 2\r\n"
     " Pass[0, 3D]  RTs: 1 [34] \r\n Pass[1, 2D]  RTs: 1 [35] \r\n Pass[2, 2D]  RTs: 1 [34] \r\n"
     " Pass[3, 2D]  RTs: 1 [-1] \r\n"},
    {"MainTargetTwice",
     "technique T\n pass A\n ORV_Pass_SetRT: 3\n ORV_Pass_SetRT: 3\nend\n",
     "Parsing: 1 ERRORS\r\n@Line[3] (=ORV_Pass_SetRT: 3) ERROR: Main-RT already set (to  3)\r\n"
     "Used Shader-RT/UAV Slots: 1 [3]\r\nPasses: 1,   Shader RTs/UAVs: 1\r\n Pass[0, 3D]  RTs: 1 [3] \r\n"},
    {"AdditionalTargetEqualToTheMainOneIsADuplicate",
     "technique T\n pass A\n ORV_Pass_SetRT: 3\n ORV_Pass_SetAdditionalRT: 3\n pass B\nend\n",
     "Parsing: 1 ERRORS\r\nERROR in pass[0]: Duplicate RT-/UAV-index[3]\r\nUsed Shader-RT/UAV Slots: 1 [3]\r\n"
     "Passes: 2,   Shader RTs/UAVs: 1\r\n Pass[0, 3D]  RTs: 2 [3, 3] \r\n Pass[1, 2D]  RTs: 1 [-1] \r\n"},
    {"TargetAlreadyAUAV",
     "technique T\n pass A\n ORV_Pass_SetUAV: 5\n ORV_Pass_SetRT: 5\nend\n",
     "Parsing: 1 ERRORS\r\n@Line[3] (= ORV_Pass_SetRT: 5) ERROR: SlotNr(5) already in use as UAV[0]\r\n"
     "Used Shader-RT/UAV Slots: 1 [5]\r\nPasses: 1,   Shader RTs/UAVs: 1\r\n"
     " Pass[0, 3D]  RTs: 1 [-1] ;  UAVs: 1 [5] \r\n"},
    {"RangeErrorsOfBothKinds",
     "technique T\n pass A\n ORV_Pass_SetAdditionalUAV: 40\n ORV_Pass_SetUAV: SRT_SlotIndex_ImageRT\n"
     " ORV_Pass_SetRT: 34\nend\n",
     "Parsing: 3 ERRORS\r\n@Line[2] (=ORV_Pass_SetAdditionalUAV: 40) ERROR: UAV-SlotNr out of range (40)\r\n"
     "@Line[3] (=ORV_Pass_SetUAV: SRT_SlotIndex_ImageRT) ERROR: UAV-SlotNr >= 34\r\n"
     "@Line[4] (=ORV_Pass_SetRT: 34) ERROR: Main-RT-SlotNr out of range (34)\r\n"
     "Passes: 1,   Shader RTs/UAVs: 0\r\n Pass[0, 3D]  RTs: 1 [-1] \r\n"},
    {"RayTracingLastPassKeepsItsUAVUnset",
     "technique T\n pass A\n ORV_Pass_SetRT: SRT_SlotIndex_MotionVectors\n pass R\n"
     " RayGenShader = compile lib_6_3 Gen()\nend\n",
     "Parsing: OK\r\nPasses: 2,   Shader RTs/UAVs: 0\r\n Pass[0, 3D]  RTs: 1 [-2] \r\n"
     " Pass[1, 3D]  RTs: 0 [] ;  UAVs: 1 [-6] \r\n"},
    {"NoPasses", "technique T\n ORV_ShaderCullMode: Back\nend\n", "Parsing: 1 ERRORS\r\nERROR: No passes found"},
};

class SettingsReport : public testing::TestWithParam<ReportCase> {};

TEST_P(SettingsReport, IsExact) {
  // The capture has to exist before the parse, because the log line is written during it.
  lvtest::TLogCapture log;
  // Only the text varies between the cases; technique T and file name fx.orvfx are fixed, and both
  // names reappear in the log prefix checked below.
  const TQMT_D3D12_Shader_Technique_Settings s = Settings(GetParam().Text);
  EXPECT_EQ(s.Parser_ErrorString, QString::fromUtf8(GetParam().Report));
  EXPECT_TRUE(log.Contains(QStringLiteral("Parse_ShaderFile[fx.orvfx, T] Parsing: ")));
}

INSTANTIATE_TEST_SUITE_P(Effects, SettingsReport, testing::ValuesIn(kReports),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(ShaderSettings, CommentsDecideWhatIsRead) {
  // Each line is placed in the second pass, which is 2D by default, so Render3D becomes true only
  // if the parser really read ORV_Pass_3D outside a comment.
  struct Case {
    const char* Line;
    bool Render3D;
  } cases[] = {
      {"ORV_Pass_3D // ORV_Pass_2D", true},
      {"/* ORV_Pass_2D */ ORV_Pass_3D", true},
      {"/* ORV_Pass_3D", false},
      {"/* x */ORV_Pass_3D", true},  // the text right after "*/" is kept whole
  };
  for (const Case& c : cases) {
    const QString text = QStringLiteral("technique T\n pass A\n pass B\n %1\nend\n").arg(QLatin1String(c.Line));
    TQMT_D3D12_Shader_Technique_Settings s;
    ASSERT_TRUE(ParseTechniqueSettings(text.split(QLatin1Char('\n')), QString(), QStringLiteral("T"), s, 0, 0));
    EXPECT_EQ(s.ShaderPassSettings[1].Render3D, c.Render3D) << c.Line;
  }
  // Inside a block comment nothing is set; the closing line's rest counts.
  const TQMT_D3D12_Shader_Technique_Settings s =
      Settings("technique T\n pass A\n pass B\n/*\n ORV_Pass_3D\n*/ORV_Pass_RenderToFinalTarget\nend\n");
  // The first check covers a line wholly inside the comment, the second the text that directly
  // follows the closing mark on the same line.
  EXPECT_FALSE(s.ShaderPassSettings[1].Render3D);
  EXPECT_TRUE(s.ShaderPassSettings[1].RenderToFinalTarget);
}

// One text covers the separators that the annotations accept: "2 = 1920 1080", "4, 0.5" and "40
// R8G8B8A8_UNORM". Lines before "pass A" set technique values, lines after it set values of that
// pass.
TEST(ShaderSettings, TechniqueAnnotations) {
  const TQMT_D3D12_Shader_Technique_Settings s = Settings(
      "technique T\n ORV_SRT_Format_Default: A8R8G8B8\n ORV_SRT_Size: 2 = 1920 1080\n ORV_SRT_Scale: 4, 0.5\n"
      " ORV_SRT_Format: 40 R8G8B8A8_UNORM\n ORV_ShaderCullMode: Front\n ORV_ShaderCullMode: Back\n"
      " ORV_ShaderAntiAliasing: MSAA\n ORV_ShaderNeedsDepthTexture: Image Mask2\n pass A\n"
      " ORV_ShaderCullMode: None\n ORV_Pass_ShadowmapPostprocessing\n ORV_Pass_DXR_MaxRecursionDepth: x\n"
      " ORV_Pass_CullMode: Front\nend\n");
  // The default format comes from the ORV_SRT_Format_Default line; the later format line for slot
  // 40 must not change it.
  EXPECT_EQ(s.SRTs_Format, 87u);
  EXPECT_TRUE(s.SRT_SlotsConfig[2].IsSet);
  EXPECT_EQ(s.SRT_SlotsConfig[2].Width, 1920);
  EXPECT_EQ(s.SRT_SlotsConfig[2].Height, 1080);
  EXPECT_FLOAT_EQ(s.SRT_SlotsConfig[4].Scale, 0.5f);
  EXPECT_EQ(s.CullMode.Mode, 3);  // the second line wins; the one after the pass is ignored
  EXPECT_EQ(s.AntiAliasingMode, amt_MSAA);
  // One annotation line may name several textures: "Image Mask2" sets entries 0 and 2 and leaves 1
  // alone.
  EXPECT_TRUE(s.ShaderNeedsDepthTexture_RT[0]);
  EXPECT_FALSE(s.ShaderNeedsDepthTexture_RT[1]);
  EXPECT_TRUE(s.ShaderNeedsDepthTexture_RT[2]);
  const TQMT_D3D12_Shader_Technique_Pass_Settings& p = s.ShaderPassSettings[0];
  EXPECT_TRUE(p.IsShadowMapPass);
  // "x" is not a number, so the depth keeps its default of 10 instead of dropping to 0.
  EXPECT_EQ(p.DXR_MaxRecursionDepth, 10u);
  EXPECT_TRUE(p.CullMode.IsSet);
  // Front gives 2 here, from ORV_Pass_CullMode. The technique's own mode stays 3 (Back), so the
  // two settings are kept apart.
  EXPECT_EQ(p.CullMode.Mode, 2);
  // An unknown format name does not fail the parse; the format falls back to 28.
  EXPECT_EQ(Settings("technique T\n ORV_SRT_Format_Default: NOSUCH\n pass A\nend\n").SRTs_Format, 28u);
}

// 34 UAVs and 3 additional targets make 37 assignments, one more than a pass can hold. The last
// one is reported and dropped, so the count stays at 36.
TEST(ShaderSettings, MoreThanThirtySixAssignmentsAreRefused) {
  QString text = QStringLiteral("technique T\n pass A\n");
  for (int s = 0; s < 34; ++s) text += QStringLiteral(" ORV_Pass_SetUAV: %1\n").arg(s);
  // Negative targets are used because the loop above has already spent slots 0 to 33 on UAVs.
  for (const char* s : {"-3", "-4", "-5"}) text += QStringLiteral(" ORV_Pass_SetAdditionalRT: %1\n").arg(QLatin1String(s));
  text += QStringLiteral("end\n");
  TQMT_D3D12_Shader_Technique_Settings s;
  ASSERT_TRUE(ParseTechniqueSettings(text.split(QLatin1Char('\n')), QString(), QStringLiteral("T"), s, 0, 0));
  EXPECT_EQ(s.Parser_NumErrors, 1);
  EXPECT_EQ(s.ShaderPassSettings[0].NumRTsUAVs, 36);
  EXPECT_TRUE(s.Parser_ErrorString.contains(QStringLiteral("@Line[38] (= ORV_Pass_SetAdditionalRT: -5) ERROR: more than 36")));
}

TEST(ShaderSettings, WholeTechniqueNameAndRangeEnd) {
  // The earlier BlurFast is another technique; the line before the range's end is not read.
  const QStringList lines =
      Lines("technique BlurFast\n pass A\n pass B\ntechnique Blur\n pass A\n ORV_Pass_RenderToFinalTarget\n");
  TQMT_D3D12_Shader_Technique_Settings s;
  // With the end at 5, "pass A" at index 4 still counts, but the annotation at index 5 has no
  // effect. The single pass also shows that the two passes of BlurFast were not taken for those of
  // Blur.
  ASSERT_TRUE(ParseTechniqueSettings(lines, QString(), QStringLiteral("Blur"), s, 0, 5));
  EXPECT_EQ(s.NumPasses, 1);
  EXPECT_FALSE(s.ShaderPassSettings[0].RenderToFinalTarget);
  TQMT_D3D12_Shader_TechniqueDescription_Array d;
  QString hlsl;
  ASSERT_TRUE(ReadTechniqueDescriptions(lines, d, hlsl));
  ASSERT_EQ(d.Items.size(), 2u);
  // A technique ends on the line before the next "technique" line, here index 2. The last one runs
  // to the end of the list, index 6, which is the empty entry after the final newline.
  EXPECT_EQ(d.Items[0].LineNrTechnique_End, 2);
  EXPECT_EQ(d.Items[1].Name, QStringLiteral("Blur"));
  EXPECT_EQ(d.Items[1].LineNrTechnique_End, 6);
}

TEST(ShaderPasses, FunctionsKindsAndMixedTypes) {
  lvtest::TLogCapture log;
  const QStringList lines = Lines(
      "#include \"a.hlsl\"\n#include \"b.hlsl\"\ntechnique T\n{\n pass P0 {\n"
      "  VertexShader = compile vs_6_0 VSMain();\n  PixelShader = compile ps_6_0 PSMain(); // tail\n"
      "  ComputeShader = compile cs_6_0 CSMain();\n }\n {pass P1\n  ComputeShader = compile cs_6_0\n }\n}\n");
  QString hlsl;
  TQMT_D3D12_Shader_TechniqueDescription_Array d;
  ASSERT_TRUE(ReadTechniqueDescriptions(lines, d, hlsl));
  // The effect has two includes, and the first one is reported as its HLSL file.
  EXPECT_EQ(hlsl, QStringLiteral("a.hlsl"));
  TQMT_D3D12_Shader_Technique_Pass_Data_Array passes;
  ASSERT_TRUE(GetD3D12ShaderTechnique_Passes_Array(lines, QStringLiteral("T"), passes, QStringLiteral("fx"), 0, 0));
  // A fatal check, because the items are indexed right below.
  ASSERT_EQ(passes.Items.size(), 2u);
  const TQMT_D3D12_Shader_Technique_Pass_Data& p0 = passes.Items[0];
  // The pass name is the rest of the line after "pass", so a brace on the same line stays part of
  // it.
  EXPECT_EQ(p0.PassName, QStringLiteral("P0 {"));
  EXPECT_EQ(p0.ShaderPassType, spt_Graphics);
  ASSERT_EQ(p0.ShaderPassFunctions.size(), 2u);
  EXPECT_EQ(p0.ShaderPassFunctions[1].ShaderFunctionTarget, QStringLiteral("ps_6_0"));
  EXPECT_EQ(p0.ShaderPassFunctions[1].ShaderFunctionName, QStringLiteral("PSMain"));
  // The pass ends on the line before " {pass P1", which is index 8. That line also shows that a
  // brace in front of "pass" does not hide the pass.
  EXPECT_EQ(p0.LineNrPass_End, 8);
  EXPECT_TRUE(log.Contains(QStringLiteral("Shader type mixed in single pass")));
  const TQMT_D3D12_Shader_Technique_Pass_Data& p1 = passes.Items[1];
  // "compile cs_6_0" without a function call is still enough to make P1 a compute pass with one
  // function entry, but the entry's target stays empty.
  EXPECT_EQ(p1.ShaderPassType, spt_Compute);
  ASSERT_EQ(p1.ShaderPassFunctions.size(), 1u);
  EXPECT_TRUE(p1.ShaderPassFunctions[0].ShaderFunctionTarget.isEmpty());
}

// ---------------------------------------------------------------- variables, defines, presets

class ShaderVariables : public testing::Test {
 protected:
  // Both lists grow over the calls of Define within one test, so a second call can clash with
  // names from the first.
  TShaderDefineList Defines;
  QStringList Errors;
  // The file name is only a label for the messages; nothing is read from disk.
  void Define(const char* Text, const char* File = "inc.hlsl") {
    ReadShaderDefinesOfLines(Lines(Text), QLatin1String(File), Defines, Errors);
  }
  // Reads the variables against whatever Define has collected so far, so defines must be added
  // before this call. The path has a folder in front to show that only the bare file name is kept.
  TQMT_ShaderVarDescriptionsOfTechnique Parse(const char* Text, const char* Technique = "T") {
    TQMT_ShaderVarDescriptionsOfTechnique d;
    ParseShaderVariablesOfLines(Lines(Text), Defines, QStringLiteral("/x/fx.orvfx"), QLatin1String(Technique), d, false);
    return d;
  }
};

// The "c" after the bracket makes the variable a colour and is not part of its name. The leading
// run of numbers becomes the base value, and the text after it the description.
TEST_F(ShaderVariables, ColourVariableWithBaseAndDescription) {
  const auto d = Parse("technique T\n#define SV[3]c 1.0 0.5 0.25 1.0 Tint colour\n#define SV[4] 1\n");
  ASSERT_EQ(d.Items.size(), 2u);
  EXPECT_EQ(d.ShaderFileName, QStringLiteral("fx.orvfx"));
  const TQMT_ShaderVarDescr& v = d.Items[0];
  EXPECT_EQ(v.Name, QStringLiteral("SV[3]"));
  EXPECT_EQ(v.VarType, svtColor);
  EXPECT_EQ(v.VarID, 3);
  EXPECT_TRUE(v.BaseValueSet);
  EXPECT_FLOAT_EQ(v.BaseValue.f[1], 0.5f);
  EXPECT_FLOAT_EQ(v.BaseValue.f[2], 0.25f);
  EXPECT_FLOAT_EQ(v.BaseValue.f[3], 1.0f);
  EXPECT_EQ(v.Description, QStringLiteral("Tint colour"));
  EXPECT_FALSE(d.Items[1].BaseValueSet);  // a single character is no number run
  TQMT_ShaderVarDescr found;
  // The lookup ignores case: "sv[4]" finds "SV[4]".
  EXPECT_TRUE(FindShaderVariable(QStringLiteral("sv[4]"), d, found));
  // Without a type letter after the bracket the variable is a vector.
  EXPECT_EQ(found.VarType, svtVector);
}

TEST_F(ShaderVariables, NamesResolveThroughDefines) {
  // A and B refer to each other, so resolving A has to give up instead of circling for ever; it is
  // then reported as undefined.
  Define("#define TINT 3\n#define A B\n#define B A\n");
  const auto d = Parse("technique T\n#define SV[TINT] 1.0 2.0\n#define SV[NONE] 1.0\n#define SV[A] 1.0\n"
                       "#define SV[50] 1.0\n#define SV[3] 1.0\n");
  ASSERT_EQ(d.Items.size(), 1u);
  EXPECT_EQ(d.Items[0].NameWithDefine, QStringLiteral("SV[TINT]"));
  EXPECT_EQ(d.Items[0].Name, QStringLiteral("SV[3]"));
  EXPECT_EQ(d.ItemsErrors,
            QStringLiteral("Shader variables resolve errors:\r\n"
                           "  Error: Undefined Shader variable: SV[NONE] Line[2] Tec[T]\r\n"
                           "  Error: Undefined Shader variable: SV[A] Line[3] Tec[T]\r\n"
                           "  Error: Shader variable index is not a number: SV[50] Line[4] Tec[T]\r\n"
                           "  Error: Duplicate Shader variable: SV[3] Line[5] Tec[T]\r\n"));
}

TEST_F(ShaderVariables, WholeTechniqueNameIsMatched) {
  // The name "Blur" is also the start of "BlurFast". Getting the single variable 2 proves that
  // SV[1] of the other technique was skipped.
  const auto d = Parse("technique BlurFast\n#define SV[1] 1.0\ntechnique Blur\n#define SV[2] 2.0\n", "Blur");
  ASSERT_EQ(d.Items.size(), 1u);
  EXPECT_EQ(d.Items[0].VarID, 2);
}

TEST_F(ShaderVariables, DefinedTwiceWarnsInFiveLinesAndTheLaterWins) {
  Define("#define TINT 3\n", "a.hlsl");
  Define("\n#define TINT 4 // later\n", "b.hlsl");
  // The new define is named first, then the old one with its place, and an empty string closes the
  // block. The trailing "// later" is cut from the quoted text.
  EXPECT_EQ(Errors, (QStringList{QStringLiteral("WARNING: #define already exists! File[b.hlsl], Line[1]:"),
                                 QStringLiteral("  #define TINT 4"), QStringLiteral("  #define TINT 3"),
                                 QStringLiteral("    (in File[a.hlsl], Line[0])"), QString()}));
  // Names are found regardless of case, and the content is that of the second file.
  ASSERT_NE(Defines.Find(QStringLiteral("tint")), nullptr);
  EXPECT_EQ(Defines.Find(QStringLiteral("tint"))->DefineContent, QStringLiteral("4"));
}

TEST_F(ShaderVariables, PresetsPerTechnique) {
  Define("#define TINT 3\n");
  TQMT_ShaderTechniqueParameterPresetList p;
  ASSERT_TRUE(ParseShaderTechniquePresetsOfLines(
      Lines("technique T\n#define SV[1] 1.0\n#define SV_Preset: Warm\n#define SV[TINT] 1.0 0.5\n"
            "#define SV[3] 2.0\n#define SV_Preset: Cold\n#define SV[1] 0.25\n#define SV[X] 0.5\n"
            "technique U\n#define SV_Preset: Other\n#define SV[1] 9.0\n"),
      Defines, QStringLiteral("T"), p));
  ASSERT_EQ(p.Items.size(), 2u);
  EXPECT_EQ(p.Items[0].PresetName, QStringLiteral("Warm"));
  ASSERT_EQ(p.Items[0].Items.size(), 1u);
  EXPECT_EQ(p.Items[0].Items[0].ParameterName, QStringLiteral("SV[3]"));
  EXPECT_FLOAT_EQ(p.Items[0].Items[0].ParameterValue.f[1], 0.5f);
  // Cold keeps SV[1] and loses SV[X], which no define resolves. Duplicates are counted per preset.
  ASSERT_EQ(p.Items[1].Items.size(), 1u);
  EXPECT_EQ(p.Items[1].Items[0].ShaderVarID, 1);
  EXPECT_EQ(p.ItemsErrors,
            QStringLiteral("  Error: Duplicate Shader variable: SV[3] Line[4] Tec[T] Preset[Warm]\r\n"
                           "Error: Shader variable index wrong:SV[X] Line[7] Tec[T] Preset[Cold]\r\n"));
}

TEST(ShaderFiles, IncludesAndDefinesAcrossFiles) {
  QTemporaryDir dir;
  // The file is closed when the lambda returns, so its bytes are on disk before the parser opens
  // it. A failed ASSERT in here leaves the lambda only, not the test.
  auto write = [&](const char* Name, const QByteArray& Bytes) {
    QFile f(dir.filePath(QLatin1String(Name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
  };
  write("fx.orvfx", "#include \"fx.hlsl\"\ntechnique T\n");
  write("fx.hlsl", "#include \"sub/defs.hlsli\"\n#include <system.h>\n#define FLAG\n");
  // This include file is UTF-16 little endian: the byte order mark, then each ASCII character
  // followed by a zero byte. The other two files are plain 8-bit text, so both encodings occur in
  // one include chain.
  QByteArray utf16("\xFF\xFE", 2);
  for (char c : QByteArray("#include \"../fx.hlsl\"\r\n#define TINT 3\r\n")) utf16 += QByteArray(1, c) + QByteArray(1, '\0');
  // The folder must exist before the file in it can be opened for writing.
  QDir(dir.path()).mkdir(QStringLiteral("sub"));
  write("sub/defs.hlsli", utf16);
  QStringList files;
  ASSERT_TRUE(GetD3D12ShaderIncludeFiles(dir.filePath(QStringLiteral("fx.orvfx")), files));
  // The effect itself is not listed, nor is the include in angle brackets. defs.hlsli includes
  // fx.hlsl again through "../", which must resolve to the path already listed and end the cycle.
  EXPECT_EQ(files, (QStringList{dir.filePath(QStringLiteral("fx.hlsl")), dir.filePath(QStringLiteral("sub/defs.hlsli"))}));
  TShaderDefineList defines;
  QStringList errors;
  EXPECT_TRUE(ReadShaderDefines(dir.filePath(QStringLiteral("fx.orvfx")), defines, errors));
  ASSERT_EQ(defines.Items.size(), 1u);  // the flag define has no value
  EXPECT_EQ(defines.Items[0].DefineName, QStringLiteral("TINT"));
  // Had the cycle made a file be read twice, TINT would have raised the "already exists" warning.
  EXPECT_TRUE(errors.isEmpty());
}

}  // namespace
