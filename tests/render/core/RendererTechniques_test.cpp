// Where the base effect files are looked for, and a missing one handed to the operator's question.
#include "RendererFixture.h"

#include "core/Globale_Definitionen_Setup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace lvtest;

class RendererTechniques : public InitRendererFixture {
 protected:
  void SetUp() override {
    InitRendererFixture::SetUp();
    FProgram = ProgramFolder;
    FShaders = ShadersFolder;
    ProgramFolder = Program.path() + QLatin1Char('/');
    ShadersFolder = User.path();
  }
  void TearDown() override {
    SetRendererShaderFileMissingHook(nullptr);
    ProgramFolder = FProgram;
    ShadersFolder = FShaders;
    InitRendererFixture::TearDown();
  }
  QTemporaryDir Program, User;
  QString FProgram, FShaders;
};

TEST_F(RendererTechniques, BaseFilesAreBesideTheProgramOrInTheUsersShaderFolder) {
  for (const bool beside : {false, true}) {
    if (beside) ASSERT_TRUE(QDir(Program.path()).mkdir(QStringLiteral("ORV Shaders")));
    const QString folder = beside ? Program.path() + QStringLiteral("/ORV Shaders/") : User.path() + QLatin1Char('/');
    CapturedLines().clear();
    EXPECT_EQ(R->GlobalShaderTechniques_Init(), S_OK);
    EXPECT_EQ(R->FD3D12_BaseShaderTechniques_FileName_Graphics_Internal, folder + QStringLiteral("lumaVISO_BaseShaders.orvfx"));
    EXPECT_EQ(R->FD3D12_BaseShaderTechniques_FileName_Compute, folder + QStringLiteral("lumaVISO_BaseComputeShaders.orvfx"));
    EXPECT_EQ(R->FD3D12_BaseShaderTechniques_FileName_Graphics, folder + QStringLiteral("lumaVISO__Default.v01.orvfx"));
    EXPECT_EQ(R->FD3D12_BaseShaderTechniques_TecName_Graphics, QStringLiteral("Default_Image"));
    // Nothing asks here: each missing file is logged and its name stays.
    EXPECT_TRUE(LogHas(QStringLiteral("GlobalShaderTechniques_Init: base shader file not found: ") + folder +
                       QStringLiteral("lumaVISO_BaseComputeShaders.orvfx")));
  }
}

QString g_Located;
TEST_F(RendererTechniques, TheOperatorMayLocateAMissingFile) {
  g_Located = User.filePath(QStringLiteral("found.orvfx"));
  QFile f(g_Located);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  SetRendererShaderFileMissingHook([](QString& Name) {
    if (Name.endsWith(QStringLiteral("lumaVISO_BaseShaders.orvfx"))) Name = g_Located;
  });
  CapturedLines().clear();
  R->GlobalShaderTechniques_Init();
  EXPECT_EQ(R->FD3D12_BaseShaderTechniques_FileName_Graphics_Internal, g_Located);
  EXPECT_FALSE(LogHas(QStringLiteral("not found: ") + g_Located));
  EXPECT_TRUE(LogHas(QStringLiteral("lumaVISO__Default.v01.orvfx")));  // the others still missing
}

}  // namespace
