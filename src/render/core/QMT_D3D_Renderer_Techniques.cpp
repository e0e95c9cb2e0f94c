// Where the renderer's base effect files are, and the operator's chance to locate a missing one.
#include "render/core/QMT_D3D_Renderer.h"

#include "core/Globale_Definitionen_Setup.h"
#include "core/HookSlot.h"

#include <QDir>
#include <QFileInfo>

namespace {
THookSlot<TQMT_RendererShaderFileMissingHook> g_FileMissing{"RendererShaderFileMissingHook"};
}  // namespace

void SetRendererShaderFileMissingHook(TQMT_RendererShaderFileMissingHook Hook) { g_FileMissing.Set(Hook); }

QString TQMT_D3D_Renderer::BaseShaderFolder() {
  const QString beside = ProgramFolder + QStringLiteral("ORV Shaders");
  return QFileInfo(beside).isDir() ? beside : ShadersFolder;
}

HRESULT TQMT_D3D_Renderer::GlobalShaderTechniques_Init() {
  const QString folder = BaseShaderFolder() + QLatin1Char('/');
  // No dialog inside the initialisation: the main window asks, or the name stays and is logged.
  auto located = [](QString& Name) {
    if (QFileInfo::exists(Name)) return;
    if (const TQMT_RendererShaderFileMissingHook ask = g_FileMissing.Installed()) ask(Name);
    if (!QFileInfo::exists(Name))
      RendererLog(QStringLiteral("GlobalShaderTechniques_Init: base shader file not found: ") + Name);
  };
  FD3D12_BaseShaderTechniques_FileName_Graphics_Internal = folder + QStringLiteral("lumaVISO_BaseShaders.orvfx");
  located(FD3D12_BaseShaderTechniques_FileName_Graphics_Internal);
  FD3D12_BaseShaderTechniques_FileName_Compute = folder + QStringLiteral("lumaVISO_BaseComputeShaders.orvfx");
  located(FD3D12_BaseShaderTechniques_FileName_Compute);
  FD3D12_BaseShaderTechniques_FileName_Graphics = folder + QStringLiteral("lumaVISO__Default.v01.orvfx");
  FD3D12_BaseShaderTechniques_TecName_Graphics = QStringLiteral("Default_Image");
  located(FD3D12_BaseShaderTechniques_FileName_Graphics);
  return S_OK;
}
