// libFuzzer target of a text object's text (from a project's object settings): any text with its
// markup is laid out as mesh letters in their colour runs, then scrolled and cut to a band;
// every vertex must be a finite number, the runs must cover the letters in order, and the cut
// letters must stay in the band.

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
  g_Font->AssignTagList(QStringLiteral("[Default]@1;0;0;1;0;0;1\nb@2;;;0;0;1;1\ni@0.5;3\nr@;;;1;0;0;0.5\n"));
  g_Font->SetMaxLineWidth(3.0f);
  if (g_Font->InitDeviceObjects(g_Renderer, QStringLiteral("abcH- <>/\u2502")) != S_OK) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  std::vector<TQMT_3DMesh_Vertex_NTB> v;
  std::vector<TQMT_SurfaceFont_ColourRun> runs;
  float top = 0, bottom = 0;
  g_Font->Layout3DText(text, v, &runs, &top, &bottom);
  for (const TQMT_3DMesh_Vertex_NTB& p : v)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) std::abort();
  uint32_t next = 0;
  for (const TQMT_SurfaceFont_ColourRun& r : runs) {
    if (r.First != next || r.Count == 0) std::abort();
    next += r.Count;
  }
  if (next != v.size() || top < bottom) std::abort();
  // A scroll position from the text's first bytes, a band of two line heights.
  TQMT_SurfaceFont_Autoscroll a;
  a.PositionS = size > 0 ? double(int8_t(data[0])) / 8.0 : 0.0;
  a.Offset = size > 1 ? float(data[1] % 4) : 0.0f;
  a.Limit_Lo = -1, a.Limit_Hi = 1;
  for (const float dy : SurfaceFontAutoscrollShifts(a, top, bottom)) {
    std::vector<TQMT_3DMesh_Vertex_NTB> copy = v;
    std::vector<TQMT_SurfaceFont_ColourRun> cut = runs;
    for (TQMT_3DMesh_Vertex_NTB& p : copy) p.y += dy;
    SurfaceFontClipToBand(copy, cut, a.Limit_Lo, a.Limit_Hi);
    if (copy.size() % 3 != 0) std::abort();
    for (const TQMT_3DMesh_Vertex_NTB& p : copy)
      if (!(p.y >= -1.001f && p.y <= 1.001f) || !std::isfinite(p.x)) std::abort();
  }
  return 0;
}
