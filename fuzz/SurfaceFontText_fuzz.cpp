// libFuzzer target of a text object's text (from a project's object settings): any text with its
// markup is laid out as mesh letters; every vertex must be a finite number.

#include "render/core/QMT_D3D_Renderer.h"
#include "render/objects/QMT_SurfaceFont.h"

#include <QGuiApplication>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Kept to the end of the process: the renderer's teardown must not run after the hook slots'
// static destruction.
QGuiApplication* g_App = nullptr;  // glyph outlines need the font database
TQMT_D3D_Renderer* g_Renderer = nullptr;
TQMT_SurfaceFont* g_Font = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  g_App = new QGuiApplication(*argc, *argv);
  g_Renderer = new TQMT_D3D_Renderer(nullptr);
  g_Font = new TQMT_SurfaceFont(QStringLiteral("Arial"), 24, 0, sft3DMesh, 0.2f, 0, false);
  g_Font->AssignTagList(QStringLiteral("[Default]@1;0;0;1;0;0;1\nb@2;;;0;0;1;1\ni@0.5;3\n"));
  g_Font->SetMaxLineWidth(3.0f);
  if (g_Font->InitDeviceObjects(g_Renderer, QStringLiteral("abcH- <>/\u2502")) != S_OK) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  std::vector<TQMT_3DMesh_Vertex_NTB> v;
  g_Font->Layout3DText(text, v);
  for (const TQMT_3DMesh_Vertex_NTB& p : v)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) std::abort();
  return 0;
}
