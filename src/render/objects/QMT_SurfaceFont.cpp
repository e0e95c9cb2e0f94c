/*
 * Draws text on the GPU either as quads cut from a painted alphabet picture or as triangle meshes
 * made from the font's outlines. InitDeviceObjects has to succeed first: it collects the letter
 * set and builds the picture or the meshes, in place of whatever was there. DrawText then places
 * quads in pixels, while Render3DText lays out marked-up text in line heights, optionally scrolls
 * and clips it, and uploads it only when it changed. Both paths share the letter list and the lock
 * SurfaceFont_CS. Letters outside the set are skipped and raise a flag asking for a reload.
 */
#include "render/objects/QMT_SurfaceFont.h"

#include "core/Globale_Definitionen_Log.h"
#include "render/core/QMT_D3D_Renderer_Hooks.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QRawFont>
#include <QScreen>

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

// LayoutAlphabet returns this when the picture is too small, and InitDeviceObjects answers by
// doubling the size. The high bit is set, so as an HRESULT it counts as a failure.
constexpr HRESULT D3DERR_MOREDATA = int32_t(0x88760867);
constexpr char16_t kLineLetter = 0x2502;  // "│": part of every letter set
const QString kLogTag = QStringLiteral("ORV Font-RENDERER");

void FontLog(const QString& Text) { LogEntry(Text, true, false, kLogTag); }

// Letter outlines are read at this size (their curves are flattened by the font's deviation).
constexpr float kMeshPixelSize = 256.0f;

// Pixels round a glyph's ink in its alphabet cell: one for the dark rim, one for antialiasing.
constexpr int32_t kGlyphMargin = 2;

// Makes a letter vertex with its tangent along x and bitangent along y. Texture coordinates follow
// the position, with v negated because y points up here while v runs down; all three sets are
// equal.
TQMT_3DMesh_Vertex_NTB MeshVertex(float X, float Y, float Z, float NX, float NY, float NZ) {
  TQMT_3DMesh_Vertex_NTB v{};
  v.x = X, v.y = Y, v.z = Z;
  v.nx = NX, v.ny = NY, v.nz = NZ;
  v.tx = 1, v.biy = 1;
  v.tu = v.tu1 = v.tu2 = X;
  v.tv = v.tv1 = v.tv2 = -Y;
  return v;
}

// The tessellator's callbacks collect plain triangles (the edge-flag callback keeps fans and
// strips away); crossings add vertices that live until the polygon ends.
struct TTessellation {
  // A deque, because adding at its end leaves existing elements where they are. The tessellator
  // and Triangles both hold pointers into it, which a growing vector would break.
  std::deque<std::array<double, 3>> Points;
  // Three pointers into Points per triangle, so this list is valid only as long as Points is.
  std::vector<const double*> Triangles;
  bool Failed = false;
};

// These are empty on purpose: with an edge-flag callback registered, GLU sends separate triangles
// only, so neither the primitive type nor its end matters.
void GLAPIENTRY TessBegin(GLenum, void*) {}
void GLAPIENTRY TessEdgeFlag(GLboolean, void*) {}
void GLAPIENTRY TessEnd(void*) {}
// Vertex is the data pointer handed to gluTessVertex, or the one TessCombine returned for a
// crossing.
void GLAPIENTRY TessVertex(void* Vertex, void* Data) {
  static_cast<TTessellation*>(Data)->Triangles.push_back(static_cast<const double*>(Vertex));
}
// GLU calls this where edges cross or points coincide and needs a vertex back. Without the
// callback it reports an error for such outlines and the letter would have no mesh.
void GLAPIENTRY TessCombine(GLdouble Coords[3], void*[4], GLfloat[4], void** Out, void* Data) {
  auto* t = static_cast<TTessellation*>(Data);
  t->Points.push_back({Coords[0], Coords[1], Coords[2]});
  *Out = t->Points.back().data();
}
void GLAPIENTRY TessError(GLenum, void* Data) { static_cast<TTessellation*>(Data)->Failed = true; }

// The deviation a zero setting stands for, and the finest one taken (line heights): below
// that the letters only grow in vertices, not in shape.
constexpr double kDefaultDeviation = 0.001;
constexpr double kFinestDeviation = 0.00001;

// A cubic curve from A to D as chords within Tolerance of it (A itself not added).
void FlattenCubic(const QPointF& A, const QPointF& B, const QPointF& C, const QPointF& D, double Tolerance,
                  int Level, std::vector<QPointF>& Out) {
  // The control points' distance from the chord bounds the curve's.
  const QPointF ad = D - A;
  const double len = std::hypot(ad.x(), ad.y());
  auto dist = [&](const QPointF& P) {
    const QPointF ap = P - A;
    // The cross product divided by the chord's length is the distance from the line: for a chord
    // from (0,0) to (4,0) and P = (1,3) it is 12 / 4 = 3. When both ends coincide the chord has no
    // direction, and the distance to A stands in.
    return len > 0 ? std::fabs(ad.x() * ap.y() - ad.y() * ap.x()) / len : std::hypot(ap.x(), ap.y());
  };
  // The depth limit ends the recursion even for a tolerance that is never met; ten halvings give
  // at most 1024 chords per curve.
  if (Level >= 10 || std::max(dist(B), dist(C)) <= Tolerance) {
    Out.push_back(D);
    return;
  }
  // Halves the curve by repeated midpoints. m lies on the curve, ends the first half and starts
  // the second. Each call adds only its own end point, so m is stored once.
  const QPointF ab = (A + B) / 2, bc = (B + C) / 2, cd = (C + D) / 2;
  const QPointF abc = (ab + bc) / 2, bcd = (bc + cd) / 2, m = (abc + bcd) / 2;
  FlattenCubic(A, ab, abc, m, Tolerance, Level + 1, Out);
  FlattenCubic(m, bcd, cd, D, Tolerance, Level + 1, Out);
}

// The outline's contours through T, curves cut into chords within Tolerance.
std::vector<std::vector<QPointF>> FlattenOutline(const QPainterPath& Outline, const QTransform& T, double Tolerance) {
  std::vector<std::vector<QPointF>> out;
  for (int i = 0; i < Outline.elementCount(); ++i) {
    const QPainterPath::Element e = Outline.elementAt(i);
    const QPointF p = T.map(QPointF(e.x, e.y));
    // An element that comes before any move also opens a contour, so the out.back() calls below
    // have something to work on.
    if (e.type == QPainterPath::MoveToElement || out.empty()) {
      out.push_back({p});
    } else if (e.type == QPainterPath::LineToElement) {
      out.back().push_back(p);
    } else if (e.type == QPainterPath::CurveToElement && i + 2 < Outline.elementCount()) {
      // Qt stores a cubic as three elements: this one is the first control point, the next two are
      // the second control point and the end. All are transformed before flattening, so Tolerance
      // is measured in the target's units.
      const QPainterPath::Element c2 = Outline.elementAt(i + 1), d = Outline.elementAt(i + 2);
      FlattenCubic(out.back().back(), p, T.map(QPointF(c2.x, c2.y)), T.map(QPointF(d.x, d.y)), Tolerance, 0,
                   out.back());
      // Steps over the two elements just used; read on their own they would not be points of the
      // outline.
      i += 2;
    }
  }
  return out;
}

using TMeshVertexField = float TQMT_3DMesh_Vertex_NTB::*;
// The float fields that a cut has to blend. A field missing here would keep the value of the
// edge's first corner, so extend the list together with the vertex type.
constexpr TMeshVertexField kMeshVertexFields[] = {
    &TQMT_3DMesh_Vertex_NTB::x,   &TQMT_3DMesh_Vertex_NTB::y,   &TQMT_3DMesh_Vertex_NTB::z,
    &TQMT_3DMesh_Vertex_NTB::nx,  &TQMT_3DMesh_Vertex_NTB::ny,  &TQMT_3DMesh_Vertex_NTB::nz,
    &TQMT_3DMesh_Vertex_NTB::tx,  &TQMT_3DMesh_Vertex_NTB::ty,  &TQMT_3DMesh_Vertex_NTB::tz,
    &TQMT_3DMesh_Vertex_NTB::bix, &TQMT_3DMesh_Vertex_NTB::biy, &TQMT_3DMesh_Vertex_NTB::biz,
    &TQMT_3DMesh_Vertex_NTB::tu,  &TQMT_3DMesh_Vertex_NTB::tv,  &TQMT_3DMesh_Vertex_NTB::tu1,
    &TQMT_3DMesh_Vertex_NTB::tv1, &TQMT_3DMesh_Vertex_NTB::tu2, &TQMT_3DMesh_Vertex_NTB::tv2};

// T = 0 gives A and T = 1 gives B. Normals are not brought back to unit length; the letter meshes
// made here use one normal per triangle, so blending leaves it as it was.
TQMT_3DMesh_Vertex_NTB LerpVertex(const TQMT_3DMesh_Vertex_NTB& A, const TQMT_3DMesh_Vertex_NTB& B, float T) {
  TQMT_3DMesh_Vertex_NTB v = A;
  for (TMeshVertexField f : kMeshVertexFields) v.*f = A.*f + (B.*f - A.*f) * T;
  return v;
}

// The part of a convex polygon (at most 5 corners once a triangle is cut twice) on the kept
// side of the line y = Y.
struct TCutPolygon {
  std::array<TQMT_3DMesh_Vertex_NTB, 8> P;
  size_t N = 0;
};
// Walks the edges once, keeping corners on the wanted side and adding a point where an edge
// crosses the line. The order of the corners is preserved, and with it the facing of the triangles
// made from them.
void CutPolygon(TCutPolygon& Poly, float Y, bool KeepAbove) {
  TCutPolygon out;
  auto in = [&](const TQMT_3DMesh_Vertex_NTB& V) { return KeepAbove ? V.y >= Y : V.y <= Y; };
  for (size_t i = 0; i < Poly.N; ++i) {
    const TQMT_3DMesh_Vertex_NTB& a = Poly.P[i];
    const TQMT_3DMesh_Vertex_NTB& b = Poly.P[(i + 1) % Poly.N];
    if (in(a)) out.P[out.N++] = a;
    // The two ends lie on different sides, so their y values differ and the division is sound.
    // With a.y = 0, b.y = 4 and Y = 1 the new point lies at T = 0.25.
    if (in(a) != in(b)) out.P[out.N++] = LerpVertex(a, b, (Y - a.y) / (b.y - a.y));
  }
  Poly = out;
}

}  // namespace

// Returns one y shift for each copy of the text that shows at this scroll position. An empty
// result means nothing is visible now, while input that is not finite or has Top below Bottom
// gives a single shift of 0, the text at rest.
std::vector<float> SurfaceFontAutoscrollShifts(const TQMT_SurfaceFont_Autoscroll& A, float Top, float Bottom) {
  std::vector<float> out;
  const double d = A.PositionS;
  if (!std::isfinite(d) || !std::isfinite(Top) || !std::isfinite(Bottom) || !(Top >= Bottom)) return {0.0f};
  // Moving down is moving up with y mirrored.
  const bool down = d < 0;
  const double e = std::fabs(d);
  // Mirroring swaps the two edges: Top = 1 and Bottom = -3 become top = 3 and bottom = -1, still 4
  // high. The limits are swapped in the same way, so one set of formulas serves both directions.
  const double top = down ? -double(Bottom) : Top, bottom = down ? -double(Top) : Bottom;
  const double lo = down ? -double(A.Limit_Hi) : A.Limit_Lo, hi = down ? -double(A.Limit_Lo) : A.Limit_Hi;
  const double h = top - bottom;
  // A negative or non-finite gap counts as none, so copies of the text never overlap.
  const double gap = std::isfinite(A.Offset) ? std::max(0.0, double(A.Offset)) : 0.0;
  const double period = h + gap;
  if (!(period > 0)) return out;  // nothing to scroll
  // Values below 1 mean endless scrolling. Fractions are dropped, so 2.7 gives two passes.
  const double passes = A.Repeats >= 1 ? std::floor(double(A.Repeats)) : HUGE_VAL;
  // Turns the shift back for downward scrolling, undoing the mirroring above.
  auto add = [&](double Shift) { out.push_back(float(down ? -Shift : Shift)); };
  // Without a band one copy moves and jumps back after each period. With height 4, gap 1 and e =
  // 12 the third pass is running (k = 2) and the shift is 2.
  if (!(A.Limit_Hi > A.Limit_Lo)) {
    const double k = std::floor(e / period);
    if (k < passes) add(e - k * period);
    return out;
  }
  // Pass k has its top at lo + e - k * period: it shows once that is above lo and until its
  // bottom is above hi. A band holds only so many passes (and far fewer in any real show).
  constexpr int kMaxPasses = 1000;
  // Starts near the first pass that has not yet left the band, so a long-running scroll does not
  // loop over all earlier ones. With a band of 0 to 10, height 4, period 5 and e = 30 this is
  // floor(3.2) = 3. Pass 3 has just left, passes 4 and 5 show, and pass 6 has not begun.
  const double first = std::max(0.0, std::floor((e - h - (hi - lo)) / period));
  for (double k = first; k < passes && k * period < e && out.size() < size_t(kMaxPasses); k += 1) {
    const double passTop = lo + e - k * period;
    if (passTop - h < hi) add(passTop - top);
  }
  return out;
}

// Cuts triangles to the band between Lo and Hi and replaces both lists. Each run is rebuilt with
// its new start and count, and runs with nothing left are dropped. Triangles have to be covered by
// a run to survive, unless Runs is empty.
void SurfaceFontClipToBand(std::vector<TQMT_3DMesh_Vertex_NTB>& Vertices, std::vector<TQMT_SurfaceFont_ColourRun>& Runs,
                           float Lo, float Hi) {
  // A text without runs gets one white run over all its vertices, because the loop below reaches
  // vertices only through runs.
  if (Runs.empty() && !Vertices.empty()) Runs.push_back({0, uint32_t(Vertices.size()), {1, 1, 1, 1}});
  std::vector<TQMT_3DMesh_Vertex_NTB> out;
  out.reserve(Vertices.size());
  std::vector<TQMT_SurfaceFont_ColourRun> runs;
  TCutPolygon poly;
  for (const TQMT_SurfaceFont_ColourRun& r : Runs) {
    const uint32_t first = uint32_t(out.size());
    // The sum is formed in size_t so that a large First plus Count does not wrap in 32 bits, and
    // is then held to the vertices that exist.
    const size_t end = std::min(size_t(r.First) + r.Count, Vertices.size());
    // An incomplete triple at the end of a run is left out.
    for (size_t i = r.First; i + 2 < end; i += 3) {
      const TQMT_3DMesh_Vertex_NTB* t = &Vertices[i];
      const float top = std::max({t[0].y, t[1].y, t[2].y}), bottom = std::min({t[0].y, t[1].y, t[2].y});
      if (top < Lo || bottom > Hi) continue;  // wholly outside
      if (bottom >= Lo && top <= Hi) {          // wholly inside
        out.insert(out.end(), t, t + 3);
        continue;
      }
      poly.N = 3;
      std::copy(t, t + 3, poly.P.begin());
      CutPolygon(poly, Lo, true);
      CutPolygon(poly, Hi, false);
      // A fan from the first corner fits because the polygon is convex: 5 corners give 3
      // triangles, and fewer than 3 corners give none.
      for (size_t k = 1; k + 1 < poly.N; ++k) out.insert(out.end(), {poly.P[0], poly.P[k], poly.P[k + 1]});
    }
    if (out.size() > first) runs.push_back({first, uint32_t(out.size()) - first, r.Colour});
  }
  Vertices = std::move(out);
  Runs = std::move(runs);
}

// Turns an outline into a plain triangle list: the front at z = 0 and, for a positive Depth, also
// the back and the side walls. Curves are flattened, the contours tessellated, and the walls built
// from the same contours so the edges meet. An empty list means an empty outline or a failed
// tessellation.
std::vector<TQMT_3DMesh_Vertex_NTB> SurfaceFontOutlineMesh(const QPainterPath& Outline, float Scale, float Depth,
                                                           float Deviation) {
  std::vector<TQMT_3DMesh_Vertex_NTB> out;
  if (Outline.isEmpty()) return out;
  // Y turned up; closed contours without their repeated first point.
  const QTransform flip = QTransform::fromScale(Scale, -Scale);
  // Zero, negative and non-finite settings all mean the default. A positive one is held to the
  // finest step, so 0.000001 becomes 0.00001.
  const double tolerance = std::isfinite(Deviation) && Deviation > 0 ? std::max(double(Deviation), kFinestDeviation)
                                                                     : kDefaultDeviation;
  std::vector<std::vector<QPointF>> contours;
  double area = 0;
  for (const std::vector<QPointF>& poly : FlattenOutline(Outline, flip, tolerance)) {
    std::vector<QPointF> c(poly.begin(), poly.end());
    if (c.size() > 1 && c.front() == c.back()) c.pop_back();
    // Fewer than three points enclose no area, so such a contour has nothing to fill and gets no
    // walls.
    if (c.size() < 3) continue;
    for (size_t i = 0; i < c.size(); ++i) {
      const QPointF& a = c[i];
      const QPointF& b = c[(i + 1) % c.size()];
      // Adds up twice the signed area, positive for a counter-clockwise contour. Only the sign of
      // the total is used, to decide which side of the walls faces out.
      area += a.x() * b.y() - b.x() * a.y();
    }
    contours.push_back(std::move(c));
  }
  if (contours.empty()) return out;

  TTessellation t;
  GLUtesselator* tess = gluNewTess();
  if (!tess) return out;
  gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&TessBegin));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&TessEdgeFlag));
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&TessVertex));
  gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&TessEnd));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&TessCombine));
  gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&TessError));
  // Follows the path's own fill rule, so overlapping contours and holes are filled as Qt would
  // fill them.
  gluTessProperty(tess, GLU_TESS_WINDING_RULE,
                  Outline.fillRule() == Qt::WindingFill ? GLU_TESS_WINDING_NONZERO : GLU_TESS_WINDING_ODD);
  // The outline is flat, so its normal is given instead of being worked out by GLU. It also fixes
  // the triangles' direction: counter-clockwise seen from +z, which the code below relies on.
  gluTessNormal(tess, 0, 0, 1);
  gluTessBeginPolygon(tess, &t);
  for (const std::vector<QPointF>& c : contours) {
    gluTessBeginContour(tess);
    for (const QPointF& p : c) {
      // GLU keeps this pointer until the polygon ends, so the point has to live in t rather than
      // in a local variable. The same address serves as position and as the data TessVertex
      // receives.
      t.Points.push_back({p.x(), p.y(), 0.0});
      gluTessVertex(tess, t.Points.back().data(), t.Points.back().data());
    }
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  // After an error or an incomplete last triangle the whole mesh is given up, and the letter shows
  // nothing rather than a damaged shape.
  if (t.Failed || t.Triangles.size() % 3 != 0) return out;

  // Counter-clockwise seen from +z is clockwise seen by a camera looking towards +z: the
  // front face keeps the order, the back face turns it.
  const bool deep = Depth > 0;
  out.reserve(t.Triangles.size() * (deep ? 2 : 1));
  // The front face looks towards -z, where the camera stands.
  for (const double* p : t.Triangles) out.push_back(MeshVertex(float(p[0]), float(p[1]), 0, 0, 0, -1));
  if (!deep) return out;
  for (size_t i = 0; i < t.Triangles.size(); i += 3)
    for (size_t k : {size_t(0), size_t(2), size_t(1)}) {
      const double* p = t.Triangles[i + k];
      out.push_back(MeshVertex(float(p[0]), float(p[1]), Depth, 0, 0, 1));
    }
  // Side walls; outward is to the right of a contour that runs counter-clockwise round the
  // filled part (the outlines' own direction tells which way they run).
  const float turn = area >= 0 ? 1.0f : -1.0f;
  for (const std::vector<QPointF>& c : contours)
    for (size_t i = 0; i < c.size(); ++i) {
      const QPointF a = c[i], b = c[(i + 1) % c.size()];
      const float dx = float(b.x() - a.x()), dy = float(b.y() - a.y());
      const float len = std::hypot(dx, dy);
      // Equal neighbouring points span no wall and would make the division by len fail.
      if (len <= 0) continue;
      // Turns the edge a quarter to its right. The lower edge of a counter-clockwise box runs
      // along +x, so dx = len and dy = 0 give the normal (0, -1), which points down and away from
      // the box.
      const float nx = turn * dy / len, ny = -turn * dx / len;
      const TQMT_3DMesh_Vertex_NTB a0 = MeshVertex(float(a.x()), float(a.y()), 0, nx, ny, 0);
      const TQMT_3DMesh_Vertex_NTB b0 = MeshVertex(float(b.x()), float(b.y()), 0, nx, ny, 0);
      const TQMT_3DMesh_Vertex_NTB a1 = MeshVertex(float(a.x()), float(a.y()), Depth, nx, ny, 0);
      const TQMT_3DMesh_Vertex_NTB b1 = MeshVertex(float(b.x()), float(b.y()), Depth, nx, ny, 0);
      // Two triangles per edge. Walls have vertices of their own, not shared with the faces or
      // with each other, so each keeps a flat normal and the edges stay sharp.
      out.insert(out.end(), {a0, b0, b1, a0, b1, a1});
    }
  return out;
}

const std::array<const char*, 2> TQMT_SurfaceFont::SurfaceFontTypeNames = {"2D Texture", "3D Mesh"};
const std::array<const char*, 3> TQMT_SurfaceFont::SurfaceFontAlignmentXNames = {"Left aligned", "Centered",
                                                                                 "Right aligned"};
const std::array<const char*, 5> TQMT_SurfaceFont::SurfaceFontAlignmentYNames = {
    "Top aligned", "Centered (first line)", "Bottom aligned (first line)", "Centered (complete text)",
    "Bottom aligned (complete text)"};

// ---------------------------------------------------------------- letters

int32_t TQMT_SurfaceFont_LetterList::Init_Letters(const QString& LetterString) {
  // Deletes the old letter records first, so pointers handed out before this call are no longer
  // valid.
  Free_Letters();
  const QString all = LetterString + QChar(kLineLetter);
  int32_t made = 0;
  char16_t highest = 0;
  for (QChar c : all) {
    const QString item(c);
    // Keeps the list sorted in locale order as it grows, so the place for a new letter is found by
    // binary search. That is also the order in which LayoutAlphabet fills the picture.
    auto it = std::lower_bound(FItems.begin(), FItems.end(), item,
                               [](const auto& A, const QString& B) { return QString::localeAwareCompare(A.first, B) < 0; });
    if (it != FItems.end() && QString::localeAwareCompare(it->first, item) == 0 && it->first == item) continue;
    // Locale-equal but different letters (case) stay apart: the comparison is case-sensitive.
    auto data = std::make_unique<TQMT_SurfaceFontLetterData>();
    data->FLetter = c.unicode();
    highest = std::max(highest, c.unicode());
    FItems.insert(it, {item, std::move(data)});
    ++made;
  }
  // A direct table from character code to record, built after the last insertion. The line letter
  // is in each set, so the table has at least 0x2502 + 1 = 9475 entries. Its pointers stay good
  // because the list owns the records on the heap.
  FLetterDataArray.assign(size_t(highest) + 1, nullptr);
  for (auto& [s, d] : FItems) FLetterDataArray[d->FLetter] = d.get();
  return made;
}

// The table goes first because it only points to records that the list owns.
void TQMT_SurfaceFont_LetterList::Free_Letters() {
  FLetterDataArray.clear();
  FItems.clear();
}

// Answers 0 for an index outside the list, the code LetterDataIfValid treats as no letter.
char16_t TQMT_SurfaceFont_LetterList::GetLetter(int32_t Index) const {
  return Index >= 0 && Index < Count() ? FItems[size_t(Index)].second->FLetter : 0;
}

TQMT_SurfaceFontLetterData* TQMT_SurfaceFont_LetterList::GetLetterData(char16_t Letter) const {
  if (Letter < FLetterDataArray.size()) return FLetterDataArray[Letter];
  for (const auto& [s, d] : FItems)
    if (d->FLetter == Letter) return d.get();
  return nullptr;
}

TQMT_SurfaceFontLetterData* TQMT_SurfaceFont_LetterList::GetLetterDataByIndex(int32_t Index) const {
  return Index >= 0 && Index < Count() ? FItems[size_t(Index)].second.get() : nullptr;
}

// NotInList is only ever set here, not cleared, so a caller can pass one flag through a whole text
// and look at it once. Line breaks, carriage returns and blanks without a record do not count as
// missing; a tab outside the set does.
bool TQMT_SurfaceFont_LetterList::LetterDataIfValid(char16_t Letter, TQMT_SurfaceFontLetterData*& Data,
                                                    bool& NotInList) const {
  Data = Letter == 0 || Letter == u'\n' || Letter == 0x00A0 ? nullptr : GetLetterData(Letter);
  if (!Data && Letter != 0 && Letter != u'\n' && Letter != u'\r' && Letter != u' ' && Letter != 0x00A0)
    NotInList = true;
  return Data != nullptr;
}

// ---------------------------------------------------------------- tag table

void TQMT_SurfaceFont_XMLFormatData::SetCount(int32_t Value) {
  // All columns are resized together, so the one index check the accessors use holds for each of
  // them. Existing entries are kept, new ones start neutral, and a negative count is ignored.
  if (Value < 0 || Value == FCount) return;
  FCount = Value;
  const size_t n = size_t(Value);
  FTag.resize(n);
  FStartTag.resize(n);
  FEndTag.resize(n);
  FTagTextScale.resize(n, 1.0);
  FTagTextLineOffsetUp.resize(n, 0.0);
  FTagTextLineOffsetDown.resize(n, 0.0);
  FTagTextColor.resize(n, TD3DColorValue{1, 1, 1, 1});
  FTagIsActive.resize(n, false);
}

// The accessors accept any index. Outside the table, getters answer neutral values such as an
// empty tag, scale 1 or white, and setters do nothing.
QString TQMT_SurfaceFont_XMLFormatData::GetTag(int32_t I) const { return In(I) ? FTag[size_t(I)] : QString(); }
// Prepares both markers without the leading less-than sign, because Layout3DText compares the text
// that follows it. The tag "b" is stored as "b>" and "/b>".
void TQMT_SurfaceFont_XMLFormatData::SetTag(int32_t I, const QString& Value) {
  if (!In(I)) return;
  FTag[size_t(I)] = Value;
  FStartTag[size_t(I)] = Value + QLatin1Char('>');
  FEndTag[size_t(I)] = QLatin1Char('/') + Value + QLatin1Char('>');
}
QString TQMT_SurfaceFont_XMLFormatData::GetStartTag(int32_t I) const { return In(I) ? FStartTag[size_t(I)] : QString(); }
QString TQMT_SurfaceFont_XMLFormatData::GetEndTag(int32_t I) const { return In(I) ? FEndTag[size_t(I)] : QString(); }
double TQMT_SurfaceFont_XMLFormatData::GetTagTextScale(int32_t I) const { return In(I) ? FTagTextScale[size_t(I)] : 1.0; }
void TQMT_SurfaceFont_XMLFormatData::SetTagTextScale(int32_t I, double V) {
  if (In(I)) FTagTextScale[size_t(I)] = V;
}
double TQMT_SurfaceFont_XMLFormatData::GetTagTextLineOffsetUp(int32_t I) const {
  return In(I) ? FTagTextLineOffsetUp[size_t(I)] : 0.0;
}
void TQMT_SurfaceFont_XMLFormatData::SetTagTextLineOffsetUp(int32_t I, double V) {
  if (In(I)) FTagTextLineOffsetUp[size_t(I)] = V;
}
double TQMT_SurfaceFont_XMLFormatData::GetTagTextLineOffsetDown(int32_t I) const {
  return In(I) ? FTagTextLineOffsetDown[size_t(I)] : 0.0;
}
void TQMT_SurfaceFont_XMLFormatData::SetTagTextLineOffsetDown(int32_t I, double V) {
  if (In(I)) FTagTextLineOffsetDown[size_t(I)] = V;
}
TD3DColorValue TQMT_SurfaceFont_XMLFormatData::GetTagTextColor(int32_t I) const {
  return In(I) ? FTagTextColor[size_t(I)] : TD3DColorValue{1, 1, 1, 1};
}
void TQMT_SurfaceFont_XMLFormatData::SetTagTextColor(int32_t I, const TD3DColorValue& V) {
  if (In(I)) FTagTextColor[size_t(I)] = V;
}
bool TQMT_SurfaceFont_XMLFormatData::GetTagIsActive(int32_t I) const { return In(I) && FTagIsActive[size_t(I)]; }
void TQMT_SurfaceFont_XMLFormatData::SetTagIsActive(int32_t I, bool V) {
  if (In(I)) FTagIsActive[size_t(I)] = V;
}

// ---------------------------------------------------------------- style stack

std::unique_ptr<TQMT_SurfaceFont_TextStyle_Stack> TQMT_SurfaceFont_TextStyle_Stack::CloneFrom(
    const TQMT_SurfaceFont_TextStyle_Stack& Stack) {
  // The copy has its own list of styles but the same parent font, so once emptied it falls back to
  // the same default style.
  auto s = std::make_unique<TQMT_SurfaceFont_TextStyle_Stack>(Stack.FParent);
  s->FItems = Stack.FItems;
  return s;
}

// Returns the style that applies after the closing tag. A closing tag too many finds the stack
// empty and simply gives the default style.
TQMT_SurfaceFont_TextStyle TQMT_SurfaceFont_TextStyle_Stack::RemoveFromStack() {
  if (!FItems.empty()) FItems.pop_back();
  return TextStyle();
}

// The default is read from the parent at the time of the call, so a default changed by
// AssignTagList counts for the next layout.
TQMT_SurfaceFont_TextStyle TQMT_SurfaceFont_TextStyle_Stack::TextStyle() const {
  if (!FItems.empty()) return FItems.back();
  return FParent ? FParent->FDefaultTextStyle : TQMT_SurfaceFont_TextStyle{};
}

// ---------------------------------------------------------------- the font

TQMT_SurfaceFont::TQMT_SurfaceFont(const QString& FontName, int32_t FontHeight, TFontStyles FontStyle,
                                   TQMT_SurfaceFontType SurfaceFontType, float Font3DDepth, float FontDeviation,
                                   bool /*CharactersOnly*/)
    : m_strFontName(FontName),
      m_FontHeight_Pixels(FontHeight),
      FSurfaceFontType(SurfaceFontType),
      FFontDeviation(FontDeviation),
      FFont3DDepth(Font3DDepth) {
  // The bits are this class's own encoding of the style: 1 bold, 2 italic, 8 underline, 16
  // strike-out. InitDeviceObjects, GlyphCell and LayoutAlphabet test the same numbers, so change
  // them together.
  if (FontStyle & fsBold) m_dwFontFlags |= 1;
  if (FontStyle & fsItalic) m_dwFontFlags |= 2;
  if (FontStyle & fsUnderline) m_dwFontFlags |= 8;
  if (FontStyle & fsStrikeOut) m_dwFontFlags |= 16;
  // The display's vertical pixels per inch, once (96 without a screen).
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (QScreen* s = QGuiApplication::primaryScreen()) FWindowLogPixelsY = std::max(1, int32_t(std::lround(s->logicalDotsPerInchY())));
}

TQMT_SurfaceFont::~TQMT_SurfaceFont() { DeleteDeviceObjects(); }

TQMT_SurfaceFont* TQMT_SurfaceFont::Reference_Add() {
  ++FRefCount;
  return this;
}

// Gives up the reference held in Instance and clears that pointer in any case. If it pointed to
// another object, no reference is dropped and the answer is false. After the last release the
// object is gone, so the caller must not use it again.
bool TQMT_SurfaceFont::Reference_ReleaseAndNil(TQMT_SurfaceFont*& Instance) {
  if (Instance != this) {
    Instance = nullptr;
    return false;
  }
  Instance = nullptr;
  if (--FRefCount == 0) delete this;
  return true;
}

// A point is 1/72 inch, so 9 points at 96 pixels per inch make 9 * 96 / 72 = 12 pixels.
int32_t TQMT_SurfaceFont::PixelHeight(int32_t Points, int32_t LogPixelsY) {
  // MulDiv with rounding to nearest.
  return int32_t(std::llround(double(Points) * double(LogPixelsY) / 72.0));
}


// Cuts the fraction off and adds one, so both sides are at least 1 for an ordinary font: a width
// of 10.4 gives 11.
QRect TQMT_SurfaceFont::Measure(const QString& S) const {
  const QFontMetricsF m(FFont);
  return QRect(0, 0, int32_t(std::trunc(m.horizontalAdvance(S))) + 1, int32_t(std::trunc(m.height())) + 1);
}

TQMT_SurfaceFont::TGlyphCell TQMT_SurfaceFont::GlyphCell(char16_t Letter) const {
  // The cell holds the glyph's ink and its rim; the pen moves by the font's own advance, so
  // letters stand where QPainter puts them and no cell cuts into its neighbour's ink.
  const QFontMetricsF fm(FFont);
  const QChar c(Letter);
  TGlyphCell g;
  g.Advance = float(fm.horizontalAdvance(c));
  const int32_t asc = int32_t(std::ceil(fm.ascent())), desc = int32_t(std::ceil(fm.descent()));
  // The height and base line come from the font, not from the letter, so all cells are equally
  // tall. With an ascent of 12 and a descent of 3 the cell is 12 + 3 + 4 = 19 high and its base
  // line lies at 14.
  g.Height = asc + desc + 2 * kGlyphMargin;
  g.Baseline = kGlyphMargin + asc;
  QRectF ink = Letter == u' ' ? QRectF() : fm.boundingRect(c);
  // Widens the ink to the full advance, so underlines of neighbouring letters join. Only the left
  // and right of this rectangle are used below, so its height does not matter.
  if (m_dwFontFlags & (8 | 16)) ink = ink.united(QRectF(0, -1, g.Advance, 2));  // the line runs the advance
  // A blank has no ink. Its cell is as wide as the advance but at least one pixel, so the layout
  // never meets an empty cell.
  if (ink.isEmpty()) {
    g.OffsetX = 0;
    g.Width = std::max(1, int32_t(std::ceil(g.Advance)));
    return g;
  }
  // Rounds outwards, so no part of the ink is lost. Ink from -0.4 to 7.3 gives an offset of -1 - 2
  // = -3 and a width of 8 + 2 + 3 = 13, covering -3 to 10.
  g.OffsetX = int32_t(std::floor(ink.left())) - kGlyphMargin;
  g.Width = int32_t(std::ceil(ink.right())) + kGlyphMargin - g.OffsetX;
  return g;
}

// Runs in two modes over the same placement: without Paint it only finds out whether the letters
// fit into W by H, with Paint it draws them into FAlphabet and records their places. The second
// run therefore needs the size the first one accepted, and FAlphabet has to be created in between.
HRESULT TQMT_SurfaceFont::LayoutAlphabet(uint32_t W, uint32_t H, bool Paint) {
  if (!FHasFont) return E_FAIL;
  FLineHeight = 0;
  if (Measure(QStringLiteral("W")).height() <= 0) return E_FAIL;
  const QFontMetricsF fm(FFont);
  const int32_t asc = int32_t(std::ceil(fm.ascent())), desc = int32_t(std::ceil(fm.descent()));
  const int32_t h = asc + desc + 2 * kGlyphMargin;
  // The gap between cells, which is wider for italics: a cell height of 19 gives 4 pixels and a
  // height of 40 gives 10, while upright fonts use 1.
  const int32_t o = (m_dwFontFlags & 2) ? std::max(h / 4, 4) : 1;
  F2DLetterTexPositionOffset = o;
  std::unique_ptr<QPainter> painter;
  if (Paint) {
    painter = std::make_unique<QPainter>(&FAlphabet);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->setFont(FFont);
  }
  // Cells left to right with a gap of o, rows 4 pixels apart.
  int32_t left = o, top = o;
  for (int32_t i = 0; i < FLetterDataList.Count(); ++i) {
    TQMT_SurfaceFontLetterData* d = FLetterDataList.GetLetterDataByIndex(i);
    const TGlyphCell g = GlyphCell(d->FLetter);
    // Starts a new row when the cell and its gap would pass the right edge: in a 512 wide picture
    // with gap 1, a cell of 13 at 500 would need 514.
    if (left + g.Width + o > int32_t(W)) {
      left = o;
      top += h + 4;
    }
    // The second test catches a cell wider than the whole picture, which a new row cannot help. In
    // the trial run both cases ask for a larger picture, in the painting run they are an error.
    if (top + h + o > int32_t(H) || g.Width + 2 * o > int32_t(W)) {
      if (!Paint) return D3DERR_MOREDATA;
      return E_FAIL;
    }
    if (Paint && d->FLetter != u' ') {
      // A white letter with a dark rim: eight shifted copies, then the letter itself.
      static const struct {
        int dx, dy;
        QRgb c;
      } copies[] = {{0, 1, 0x80010101},  {-1, 1, 0x80010101}, {-1, 0, 0x80010101}, {-1, -1, 0x80010101},
                    {0, -1, 0x80010101}, {1, -1, 0x80010101}, {1, 0, 0x80010101},  {1, 1, 0xF0010101},
                    {0, 0, 0xFFFFFFFF}};
      const QString s(QChar(d->FLetter));
      // Keeps the rim and the antialiasing inside the cell, so a neighbouring letter's quad does
      // not pick up stray pixels.
      painter->setClipRect(QRect(left, top, g.Width, g.Height));
      for (const auto& c : copies) {
        painter->setPen(QColor::fromRgba(c.c));
        painter->drawText(QPointF(left - g.OffsetX + c.dx, top + g.Baseline + c.dy), s);
      }
    }
    if (Paint) {
      // The order is a contract with DrawText: left, top, right, bottom, then advance and cell
      // height, all as fractions of the picture. DrawText multiplies them by the picture's size to
      // get pixels back.
      d->F2DLetterTexCoords = {float(left) / float(W),           float(top) / float(H),
                               float(left + g.Width) / float(W), float(top + g.Height) / float(H),
                               g.Advance / float(W),             float(g.Height) / float(H)};
      // Unlike the texture coordinates, the two offsets are in pixels. They lead from the pen to
      // the cell's corner, so a rim or an overhanging stroke can start before the pen.
      d->F2DLetterOffsetX = float(g.OffsetX);
      d->F2DLetterOffsetY = float(-kGlyphMargin);
    }
    left += g.Width + o;
  }
  // Lines stack by the font's height and one pixel, so the rims of two lines do not meet ink.
  FLineHeight = float(asc + desc + 1) / float(H);
  return S_OK;
}

// Rebuilds everything for the given letters, holding the lock throughout. Each failure, thrown or
// returned, ends in a full clean-up. Without a device the letters are still measured and S_OK can
// come back, but FInitialized stays false and both draw methods refuse.
HRESULT TQMT_SurfaceFont::InitDeviceObjects(TQMT_D3D_Renderer* Renderer, const QString& Letters) {
  std::scoped_lock lock(SurfaceFont_CS);
  HRESULT result = E_FAIL;
  try {
    DeleteDeviceObjects_Locked();
    if (!Renderer) return E_FAIL;
    FRenderer = Renderer;
    m_fTextScale = 1.0f;
    uint32_t W = 512, H = 512;
    // The font.
    FTextData = Letters;
    FHasFont = false;
    FLetterDataList.Init_Letters(Letters);
    FNeedsReload_MissingCharacters = false;
    const int32_t p = PixelHeight(m_FontHeight_Pixels, int32_t(std::trunc(float(FWindowLogPixelsY) * m_fTextScale)));
    m_FontHeight_Logical = -p;
    // Caught at the end of this method, where it is logged and becomes E_FAIL after the clean-up.
    if (p == 0) throw std::runtime_error("zero pixel height");
    // Measured and painted in the font's own style ("Arial" takes whatever face fontconfig gives).
    FFont = QFont(m_strFontName);
    FFont.setPixelSize(p);
    FFont.setWeight((m_dwFontFlags & 1) ? QFont::Bold : QFont::Normal);
    FFont.setItalic(m_dwFontFlags & 2);
    FFont.setUnderline(m_dwFontFlags & 8);
    FFont.setStrikeOut(m_dwFontFlags & 16);
    FFont.setStyleStrategy(QFont::PreferAntialias);
    // Letters are placed one by one: pairs are not kerned.
    FFont.setKerning(false);
    // LayoutAlphabet refuses to run without this flag, so it is set only once the font carries all
    // its settings.
    FHasFont = true;
    if (FSurfaceFontType == sft3DMesh) {
      result = BuildLetterMeshes();
      if (result == S_OK && Renderer->FD3D12_Device) {
        const size_t n = size_t(std::max(Renderer->FDXGI_BackbufferCount, 1));
        // One vertex buffer per back buffer. Their generation 0 differs from the raised
        // FMeshGeneration, so the first use of each one uploads, and clearing FMeshText makes the
        // next non-empty text be laid out with the new meshes.
        FMeshVertexBuffers.resize(n);
        FMeshVertexBufferGeneration.assign(n, 0);
        FMeshText.clear();
        ++FMeshGeneration;
        FInitialized = true;
      }
      FHasFont = false;
      if (result != S_OK) DeleteDeviceObjects_Locked();
      return result;
    }
    // The alphabet doubles until the letters fit, but never beyond the device's largest texture.
    const uint32_t maxSize = uint32_t(std::max(Renderer->FMaxTextureSize, 1));
    result = LayoutAlphabet(W, H, false);
    while (result == D3DERR_MOREDATA) {
      // Both sides double together, 512 to 1024 to 2048. With a largest texture of 1024 the second
      // step is refused, the size is logged and the build fails instead of asking the device for a
      // texture it cannot make.
      if (W * 2 > maxSize || H * 2 > maxSize) {
        FontLog(QStringLiteral("SurfaceFont.InitDeviceObjects(%1, %2pt) error: the alphabet does not fit into %3x%4 "
                               "(largest texture)")
                    .arg(m_strFontName)
                    .arg(m_FontHeight_Pixels)
                    .arg(W)
                    .arg(H));
        result = E_FAIL;
        break;
      }
      W *= 2;
      H *= 2;
      result = LayoutAlphabet(W, H, false);
    }
    // DrawText needs this size to turn the stored fractions back into pixels.
    m_dwTexWidth = W;
    m_dwTexHeight = H;
    if (result == S_OK) {
      // On a little-endian machine this format lies in memory as blue, green, red, alpha, which is
      // what the texture format below expects. The picture starts fully transparent because the
      // painter blends onto it.
      FAlphabet = QImage(int(W), int(H), QImage::Format_ARGB32);
      FAlphabet.fill(0);
      result = LayoutAlphabet(W, H, true);
    }
    if (result == S_OK && Renderer->FD3D12_Device) {
      D3D12_RESOURCE_DESC desc = D3D12_Texture2DResourceDesc(W, H, DXGI_FORMAT(87), 1, 0);
      D3D12_SHADER_RESOURCE_VIEW_DESC srv{};
      srv.Format = DXGI_FORMAT(87);  // B8G8R8A8: the byte order of the picture
      srv.ViewDimension = 4;         // 2D texture
      srv.Shader4ComponentMapping = 0x1688;
      srv.MipLevels = 1;
      result = Renderer->D3D12_CreateOrUpdate_Texture_WaitFor(
          QStringLiteral("2DFont-Alphabet-Texture"), FTexture, desc, srv, D3D12_HEAP_TYPE_DEFAULT,
          Renderer->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE,
          nullptr, FAlphabet.constBits(), uint32_t(FAlphabet.sizeInBytes()), uint32_t(FAlphabet.bytesPerLine()));
      FInitialized = result == S_OK;
      if (FInitialized) {
        FVertexBuffers = std::make_unique<TQMT_Renderer_VertexBufferArrayArray>(
            uint32_t(std::max(Renderer->FDXGI_BackbufferCount, 1)), QStringLiteral("2DFont"));
        // A frame number the renderer will not have reached, so the first DrawText takes the
        // branch for a new frame.
        FVertexBuffersFrameNr = ~uint64_t(0);
      }
    }
  } catch (const std::exception& e) {
    FontLog(QStringLiteral("SurfaceFont.InitDeviceObjects() Exception: ") + QString::fromUtf8(e.what()));
    result = E_FAIL;
  }
  FHasFont = false;  // the measuring font is made again by each build
  // Also drops a half-built state, such as letters that were measured when the texture then
  // failed.
  if (result != S_OK) DeleteDeviceObjects_Locked();
  return result;
}

void TQMT_SurfaceFont::DeleteDeviceObjects() {
  std::scoped_lock lock(SurfaceFont_CS);
  DeleteDeviceObjects_Locked();
}

// The caller holds SurfaceFont_CS. The texture is handed back through FRenderer, so that pointer
// is cleared only afterwards. Calling this on a font without device objects is fine, and
// InitDeviceObjects relies on that at its start.
void TQMT_SurfaceFont::DeleteDeviceObjects_Locked() {
  FInitialized = false;
  if (FRenderer) FRenderer->ReleaseTexture(FTexture, 0);
  FTexture.SetToNil(true);
  FVertexBuffers.reset();
  FVertices.clear();
  // clear alone keeps the memory reserved, so this asks for it to be given back.
  FVertices.shrink_to_fit();
  FMeshVertexBuffers.clear();
  FMeshVertexBufferGeneration.clear();
  FMeshVertices.clear();
  FMeshText.clear();
  FRenderer = nullptr;
  FLetterDataList.Free_Letters();
}

// utf16 returns a zero-terminated string, which the other overload needs because it reads up to
// the terminator.
HRESULT TQMT_SurfaceFont::DrawText(float X, float Y, uint32_t Color, const QString& Text, uint32_t Flags) {
  return DrawText(X, Y, Color, reinterpret_cast<const char16_t*>(Text.utf16()), int32_t(Text.size()), Flags);
}

// Places the text in pixels from its top left corner. Flag 1 replaces sx with a position centred
// in the viewport, flag 2 does so for sy. The loops stop at the terminating zero; lenText sizes
// the vertex store and tells whether the text ends in a line break. The extent is kept in
// FLastTextWidth and FLastTextHeight.
HRESULT TQMT_SurfaceFont::DrawText(float sx, float sy, uint32_t dwColor, const char16_t* strText, int32_t lenText,
                                   uint32_t dwFlags) {
  if (!FInitialized || !strText || !strText[0]) return E_FAIL;
  std::scoped_lock lock(SurfaceFont_CS);
  FLastTextWidth = FLastTextHeight = 0;
  // The colour is packed as alpha, red, green, blue from the top byte down: 0x80FF0000 becomes
  // full red with an alpha of 128 / 255, about 0.5.
  const TD3DColorValue c{float((dwColor >> 16) & 0xFF) / 255.0f, float((dwColor >> 8) & 0xFF) / 255.0f,
                         float(dwColor & 0xFF) / 255.0f, float((dwColor >> 24) & 0xFF) / 255.0f};
  // Six vertices per letter, rounded up to blocks of 300 so that small changes in length do not
  // resize the store: 10 letters need 60 and get 300, 51 need 306 and get 600. A length of zero
  // ends in E_FAIL.
  const uint32_t capacity = (uint32_t(std::max(lenText, 0)) * 6 + 299) / 300 * 300;
  if (capacity == 0) return E_FAIL;
  if (FVertices.size() < capacity) FVertices.resize(capacity);
  const float W = float(m_dwTexWidth), H = float(m_dwTexHeight);
  D3D12_VIEWPORT vp{};
  FRenderer->FD3D12_CommandManager_Graphics->Renderer_CommandList().GetViewport12(vp);
  bool missing = false;
  TQMT_SurfaceFontLetterData* d = nullptr;
  if (dwFlags & 1) {
    float width = 0;
    // Centring uses the width of the first line, and further lines begin at the same left edge.
    for (const char16_t* p = strText; *p && *p != u'\n'; ++p)
      if (FLetterDataList.LetterDataIfValid(*p, d, missing)) width += d->F2DLetterTexCoords[4] * W;
    sx = vp.TopLeftX + (vp.Width - width) / 2;
  }
  if (dwFlags & 2) {
    float height = FLineHeight * H;
    for (const char16_t* p = strText; *p; ++p)
      if (*p == u'\n') {
        height *= 2;
        break;
      }
    sy = vp.TopLeftY + (vp.Height - height) / 2;
  }
  float x = sx, y = sy;
  uint32_t n = 0;
  // A cell's rim may reach into the next one's: the pair is cut in the middle of the overlap,
  // which lies between their inks, so a later letter's rim never covers an earlier one's ink.
  struct TQuad {
    float l, t, r, b, u0, v0, u1, v1;
  };
  // A quad is held back until the next letter is known, because its right edge may still have to
  // be cut.
  TQuad pending{};
  bool hasPending = false;
  const auto put = [&](const TQuad& q) {
    // Covers a text that runs longer than lenText said: the store grows by another block instead
    // of being written past its end.
    if (n + 6 > FVertices.size()) FVertices.resize(FVertices.size() + 300);
    // Two triangles that share the diagonal from top left to bottom right, both clockwise on the
    // screen.
    const TFont2DVertex v[6] = {{q.l, q.b, 0.9f, c, q.u0, q.v1}, {q.l, q.t, 0.9f, c, q.u0, q.v0},
                                {q.r, q.b, 0.9f, c, q.u1, q.v1}, {q.r, q.t, 0.9f, c, q.u1, q.v0},
                                {q.r, q.b, 0.9f, c, q.u1, q.v1}, {q.l, q.t, 0.9f, c, q.u0, q.v0}};
    std::copy(std::begin(v), std::end(v), FVertices.begin() + n);
    n += 6;
  };
  const auto flush = [&] {
    if (hasPending) put(pending);
    hasPending = false;
  };
  for (const char16_t* p = strText; *p; ++p) {
    if (*p == u'\n') {
      // Sends the held quad before the line changes, so it is not cut against the first letter of
      // the next line.
      flush();
      FLastTextWidth = std::max(FLastTextWidth, x - sx);
      x = sx;
      y += FLineHeight * H;
      continue;
    }
    // A letter outside the set leaves no gap, since the pen stays where it is; it is only noted in
    // missing.
    if (!FLetterDataList.LetterDataIfValid(*p, d, missing)) continue;
    const auto& t = d->F2DLetterTexCoords;
    if (*p != u' ') {
      // Whole pixels: the cell's texels then fall on the target's pixel centres.
      const float l = std::round(x) + d->F2DLetterOffsetX, tp = std::round(y) + d->F2DLetterOffsetY;
      // The quad has the cell's exact size in pixels, so each texel lands on one pixel.
      TQuad q{l, tp, l + (t[2] - t[0]) * W, tp + (t[3] - t[1]) * H, t[0], t[1], t[2], t[3]};
      if (hasPending && q.l < pending.r) {
        // If the held quad ends at 20 and this one begins at 17, the cut is round(18.5) = 19: the
        // first then ends and the second begins at 19.
        const float cut = std::round((q.l + pending.r) / 2);
        const auto u = [](const TQuad& Q, float X) { return Q.u0 + (Q.u1 - Q.u0) * (X - Q.l) / (Q.r - Q.l); };
        // The new texture coordinate is worked out before the edge moves, because u still needs
        // the old edge. The tests skip a cut that would leave a quad without width.
        if (cut > pending.l) pending.u1 = u(pending, cut), pending.r = cut;
        if (cut < q.r) q.u0 = u(q, cut), q.l = cut;
      }
      flush();
      pending = q;
      hasPending = true;
    }
    // The pen itself keeps its fraction and only the drawn position is rounded, so rounding errors
    // do not add up along a line.
    x += t[4] * W;
  }
  flush();
  // Only a request: the letters show once InitDeviceObjects is run with a set that contains them.
  if (missing) FNeedsReload_MissingCharacters = true;
  // The last line counts as well, so a one-line text has its extent (a text ending in LF has
  // its height already).
  FLastTextWidth = std::max(FLastTextWidth, x - sx);
  const bool lastLineEmpty = lenText > 0 && strText[lenText - 1] == u'\n';
  // "A" followed by a line break and "B" counts two lines, one from y and one added here. With the
  // break at the end, y has already moved past the only line and nothing is added.
  FLastTextHeight = y - sy + (lastLineEmpty ? 0.0f : FLineHeight * H);
  FLastDraw_NumVertices = n;
  FLastDraw_NumFaces = n / 3;
  // A text of blanks or unknown letters has no quads. That is a success, with the extent set but
  // nothing to draw.
  if (n < 6) return S_OK;
  FVertexBuffers->SetMax_Frames(uint32_t(std::max(FRenderer->FDXGI_BackbufferCount, 1)));
  // The pool keeps one buffer per call number and frame in flight; without a new frame each
  // call would take a buffer of its own, and every frame's texts would add GPU memory.
  if (const uint64_t frame = FRenderer->RenderFrameNr.load(); frame != FVertexBuffersFrameNr) {
    FVertexBuffersFrameNr = frame;
    FVertexBuffers->Next_Frame();
  }
  return FRenderer->D3D12_DrawSurfaceFontTriangles(FTexture, FVertices.data(), n, *FVertexBuffers);
}

// Makes one mesh per letter in units of the line height, so text is scaled by the transform and
// not by the point size. It needs FFont and the letter list to be ready; a letter without a glyph
// keeps an empty mesh.
HRESULT TQMT_SurfaceFont::BuildLetterMeshes() {
  // The meshes follow the font's style; the line letter gives the line height and base line.
  QFont f = FFont;
  f.setPixelSize(int(kMeshPixelSize));
  f.setUnderline(false);
  f.setStrikeOut(false);
  const QRawFont raw = QRawFont::fromFont(f);
  if (!raw.isValid()) {
    FontLog(QStringLiteral("SurfaceFont.InitDeviceObjects(%1): no outline font").arg(m_strFontName));
    return E_FAIL;
  }
  // The values used if the font lacks the line letter. Qt's glyph paths have y pointing down from
  // the base line, so the top is negative.
  float top = -float(raw.ascent()), height = float(raw.ascent() + raw.descent());
  const QList<quint32> line = raw.glyphIndexesForString(QString(QChar(kLineLetter)));
  // Glyph 0 is the font's placeholder for a missing character, and its box would say nothing about
  // the line.
  if (!line.isEmpty() && line.first() != 0) {
    const QRectF b = raw.pathForGlyph(line.first()).boundingRect();
    if (b.height() > 0) top = float(b.top()), height = float(b.height());
  }
  if (height <= 0) return E_FAIL;
  const float scale = 1.0f / height;
  FLineHeight = 1.0f;
  // The base line's distance below the line's top: a top of -200 and a height of 256 give 200 /
  // 256, about 0.78.
  FFontBaseLine_Y = -top * scale;
  const float depth = std::max(FFont3DDepth, 0.0f);
  const QList<quint32> blank = raw.glyphIndexesForString(QStringLiteral(" "));
  const QList<QPointF> blankAdvance = raw.advancesForGlyphIndexes(blank);
  // Used for blanks whether or not the letter set contains one, with a quarter of a line as a
  // fallback.
  FMeshBlankAdvance = blankAdvance.isEmpty() ? 0.25f : float(blankAdvance.first().x()) * scale;
  for (int32_t i = 0; i < FLetterDataList.Count(); ++i) {
    TQMT_SurfaceFontLetterData* d = FLetterDataList.GetLetterDataByIndex(i);
    const QList<quint32> g = raw.glyphIndexesForString(QString(QChar(d->FLetter)));
    if (g.isEmpty()) continue;
    const QList<QPointF> adv = raw.advancesForGlyphIndexes(g);
    d->F3DLetterMeshMetrics.Advance = adv.isEmpty() ? 0.0f : float(adv.first().x()) * scale;
    // A letter the font does not have keeps the advance just stored but gets no mesh, so it
    // appears as a gap and not as the placeholder box.
    if (g.first() != 0 && d->FLetter != u' ') d->F3DLetterMesh = SurfaceFontOutlineMesh(raw.pathForGlyph(g.first()), scale, depth, FFontDeviation);
  }
  return S_OK;
}

// Works in two steps: it first reads the text into lines of placed letters, handling markup and
// wrapping, then stacks the lines and copies the letter meshes to their places. Runs, Top and
// Bottom may be null. On false the outputs are empty. Render3DText calls this while holding
// SurfaceFont_CS, so that lock has to be one the same thread can take twice.
bool TQMT_SurfaceFont::Layout3DText(const QString& Text, std::vector<TQMT_3DMesh_Vertex_NTB>& Vertices,
                                    std::vector<TQMT_SurfaceFont_ColourRun>* Runs, float* Top, float* Bottom) {
  std::scoped_lock lock(SurfaceFont_CS);
  Vertices.clear();
  if (Runs) Runs->clear();
  if (Top) *Top = 0;
  if (Bottom) *Bottom = 0;
  if (FSurfaceFontType != sft3DMesh || FLetterDataList.Count() == 0) return false;
  struct TPlaced {
    const TQMT_SurfaceFontLetterData* Letter;
    // X counts from the start of the line; the alignment is added only when the vertices are made,
    // once the line's width is known.
    float X, Scale;
    TD3DColorValue Colour;
  };
  struct TLine {
    std::vector<TPlaced> Letters;
    // The height starts at 1, so an empty line still takes up room and text scaled below 1 does
    // not pull the lines together.
    float Width = 0, Height = 1, Up = 0, Down = 0;
  };
  std::vector<TLine> lines(1);
  // Drops styles that an unclosed tag left behind in an earlier text.
  FTextStyleStack.ClearStack();
  TQMT_SurfaceFont_TextStyle style = FTextStyleStack.TextStyle();
  float x = 0;
  int32_t breakAt = -1;  // letters of the line after its last blank or hyphen
  bool missing = false;
  // The style is not reset here, so an open tag carries on over a line break.
  auto startLine = [&] {
    lines.push_back(TLine{});
    x = 0;
    breakAt = -1;
  };
  std::vector<qsizetype> groupEnd;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i].unicode();
    // Markup: the first entry whose start or end marker follows the less-than sign.
    if (c == u'<' && FXMLFormatData.Count() > 0) {
      // Markers are stored without the less-than sign, so the comparison starts one character
      // after it.
      const QStringView rest = QStringView(Text).mid(i + 1);
      bool tag = false;
      for (int32_t k = 0; k < FXMLFormatData.Count() && !tag; ++k) {
        const QString start = FXMLFormatData.GetStartTag(k), end = FXMLFormatData.GetEndTag(k);
        // An entry without a name has the start marker ">" alone, and the length test keeps it
        // from matching.
        if (start.size() > 1 && rest.startsWith(start)) {
          // The new style is taken whole from the table and not combined with the one around it: a
          // scale of 2 inside a scale of 2 stays 2.
          TQMT_SurfaceFont_TextStyle st;
          st.TextScale = FXMLFormatData.GetTagTextScale(k);
          st.TextLineOffsetUp = FXMLFormatData.GetTagTextLineOffsetUp(k);
          st.TextLineOffsetDown = FXMLFormatData.GetTagTextLineOffsetDown(k);
          st.TextColor = FXMLFormatData.GetTagTextColor(k);
          FTextStyleStack.AddToStack(st);
          style = st;
          // Lands on the closing sign, and the loop's own step then passes it. In "<b>x" i goes
          // from 0 to 2, and the next character read is the x at 3.
          i += start.size();
          tag = true;
        } else if (end.size() > 1 && rest.startsWith(end)) {
          style = FTextStyleStack.RemoveFromStack();
          i += end.size();
          tag = true;
        }
      }
      if (tag) continue;
      // Any other group up to its closing greater-than sign (nested pairs counted) is markup
      // too and not drawn; an unclosed one is plain text.
      if (groupEnd.empty()) {
        // Each less-than sign's closing partner, found once per text.
        groupEnd.assign(size_t(Text.size()), -1);
        std::vector<qsizetype> open;
        // Pairs the signs with a stack: in "<a<b>>" the one at 4 closes the one at 2, and the one
        // at 5 closes the one at 0. Doing this once for the whole text avoids searching ahead
        // again at each sign.
        for (qsizetype k = 0; k < Text.size(); ++k) {
          if (Text[k] == QLatin1Char('<')) open.push_back(k);
          else if (Text[k] == QLatin1Char('>') && !open.empty()) groupEnd[size_t(open.back())] = k, open.pop_back();
        }
      }
      if (groupEnd[size_t(i)] >= 0) {
        i = groupEnd[size_t(i)];
        continue;
      }
    }
    if (c == u'\n') {
      startLine();
      continue;
    }
    // Blanks (also the no-break one) move the pen by the font's blank, in the set or not.
    const bool blank = c == u' ' || c == 0x00A0;
    TQMT_SurfaceFontLetterData* d = nullptr;
    if (!blank && !FLetterDataList.LetterDataIfValid(c, d, missing)) continue;
    const float s = float(style.TextScale);
    // The scale applies to the advance as well as to the shape, while blanks and letters have
    // separate spacing factors.
    const float advance =
        blank ? FMeshBlankAdvance * s * FBlankSpacing : d->F3DLetterMeshMetrics.Advance * s * FCharacterSpacing;
    TLine* l = &lines.back();
    l->Height = std::max(l->Height, s);
    l->Up = std::max(l->Up, float(style.TextLineOffsetUp));
    l->Down = std::max(l->Down, float(style.TextLineOffsetDown));
    // Wraps only where a blank or hyphen has been seen, so a single word wider than the limit runs
    // past it. A limit of 0 turns wrapping off.
    if (FMaxLineWidth > 0 && x + advance > FMaxLineWidth && breakAt >= 0) {
      // The letters after the last blank or hyphen start the next line.
      std::vector<TPlaced> moved(l->Letters.begin() + breakAt, l->Letters.end());
      l->Letters.resize(size_t(breakAt));
      l->Width = l->Letters.empty() ? 0 : l->Letters.back().X;
      const float end = x;
      startLine();
      l = &lines.back();
      // Moves the carried letters to the line's start: if the first stood at 4 and the pen at 9.5,
      // the first goes to 0 and the pen to 5.5.
      const float shift = moved.empty() ? 0 : moved.front().X;
      for (TPlaced& p : moved) p.X -= shift;
      l->Letters = std::move(moved);
      x = l->Letters.empty() ? 0 : end - shift;
    }
    if (!blank) l->Letters.push_back({d, x, s, style.TextColor});
    x += advance;
    if (!blank) l->Width = x;  // a blank at a line's end adds no width
    // Counts the letters placed so far, so a hyphen stays on its line and the next letter is the
    // first that can move down.
    if (blank || c == u'-') breakAt = int32_t(l->Letters.size());
  }
  if (missing) FNeedsReload_MissingCharacters = true;

  // Lines go down from y 0 (the first line's top); the alignment moves the block.
  std::vector<float> tops(lines.size());
  float y = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The offset above a line pushes it down before its top is noted, while height, spacing and
    // the offset below decide where the next begins. Two plain lines with a spacing of 1.2 have
    // their tops at 0 and -1.2, and the total is 2.4.
    y -= lines[i].Up;
    tops[i] = y;
    y -= lines[i].Height * FLineSpacing + lines[i].Down;
  }
  const float total = -y, first = lines[0].Height;
  float dy = 0;
  // The text's own origin is y = 0. Each case says how far the block rises, so that the top,
  // middle or bottom of the first line or of the whole text lies there.
  switch (FTextAlignment_Y) {
    case sfayTopAligned: dy = 0; break;
    case sfayCentered: dy = first / 2; break;
    case sfayBottomAligned: dy = first; break;
    case sfayCenteredComplete: dy = total / 2; break;
    case sfayBottomAlignedComplete: dy = total; break;
  }
  // Both edges are given after alignment, in the same coordinates as the vertices, as the
  // scrolling in Render3DText needs them.
  if (Top) *Top = dy;
  if (Bottom) *Bottom = dy - total;
  auto sameColour = [](const TD3DColorValue& A, const TD3DColorValue& B) {
    return A.r == B.r && A.g == B.g && A.b == B.b && A.a == B.a;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const TLine& l = lines[i];
    const float dx = FTextAlignment_X == sfaxLeftAligned ? 0 : FTextAlignment_X == sfaxRightAligned ? -l.Width : -l.Width / 2;
    // Letters of one line share a base line, set by the tallest scale in it, so small and large
    // letters stand on the same level.
    const float base = tops[i] + dy - l.Height * FFontBaseLine_Y;
    for (const TPlaced& p : l.Letters) {
      const uint32_t first = uint32_t(Vertices.size());
      // Takes each vertex by value, because the letter's mesh is shared by all its appearances and
      // must stay unplaced.
      for (TQMT_3DMesh_Vertex_NTB v : p.Letter->F3DLetterMesh) {
        v.x = v.x * p.Scale + p.X + dx;
        v.y = v.y * p.Scale + base;
        v.z *= p.Scale;
        Vertices.push_back(v);
      }
      const uint32_t n = uint32_t(Vertices.size()) - first;
      if (!Runs || n == 0) continue;
      // Neighbouring letters of one colour share a run, which saves draws. This works because each
      // run begins where the last one ended.
      if (!Runs->empty() && sameColour(Runs->back().Colour, p.Colour))
        Runs->back().Count += n;
      else
        Runs->push_back({first, n, p.Colour});
    }
  }
  return true;
}

// Draws the text into the target's command list with the pipeline the caller has bound. The costly
// steps are skipped while nothing changes: layout depends on the text, the scrolled copy on the
// shifts, and the upload on a generation number that rises with either.
HRESULT TQMT_SurfaceFont::Render3DText(const QString& strText, uint32_t, TQMT_SurfaceFont_3DTarget* Target, bool,
                                       float) {
  std::scoped_lock lock(SurfaceFont_CS);
  FLastDraw_NumFaces = FLastDraw_NumVertices = 0;
  if (!FInitialized || FSurfaceFontType != sft3DMesh || !Target || !Target->CommandManager || !FRenderer)
    return E_FAIL;
  bool changed = false;
  // The second condition serves an unchanged text whose layout settings or tags are new;
  // ForceUpdateExtents sets it.
  if (strText != FMeshText || NeedsUpdateTextExtents) {
    Layout3DText(strText, FMeshVertices, &FMeshRuns, &FMeshTop, &FMeshBottom);
    FMeshText = strText;
    NeedsUpdateTextExtents = false;
    changed = true;
  }
  // A scrolling text is the laid-out one shifted per pass and cut to the visible band; it is
  // made again only when the shifts move.
  const TQMT_SurfaceFont_Autoscroll* a = Target->Autoscroll;
  std::vector<float> shifts;
  if (a) shifts = SurfaceFontAutoscrollShifts(*a, FMeshTop, FMeshBottom);
  // Switching scrolling on or off changes which vertex list is drawn, so it counts as a change
  // even when text and shifts are the same.
  if (bool(a) != FMeshScrolled || (a && shifts != FMeshShifts)) changed = true;
  if (changed && a) {
    FMeshScrolledVertices.clear();
    FMeshScrolledRuns.clear();
    for (const float dy : shifts) {
      // Each pass works on a fresh copy, since shifting and clipping alter the vertices and the
      // laid-out text is needed again for the next position.
      std::vector<TQMT_3DMesh_Vertex_NTB> copy = FMeshVertices;
      std::vector<TQMT_SurfaceFont_ColourRun> runs = FMeshRuns;
      for (TQMT_3DMesh_Vertex_NTB& v : copy) v.y += dy;
      if (a->Limit_Hi > a->Limit_Lo) SurfaceFontClipToBand(copy, runs, a->Limit_Lo, a->Limit_Hi);
      const uint32_t base = uint32_t(FMeshScrolledVertices.size());
      // Runs count from the start of their own copy, so they are moved by the vertices already
      // collected: after a first pass of 300 vertices, a run starting at 0 starts at 300.
      for (TQMT_SurfaceFont_ColourRun& r : runs) FMeshScrolledRuns.push_back({r.First + base, r.Count, r.Colour});
      FMeshScrolledVertices.insert(FMeshScrolledVertices.end(), copy.begin(), copy.end());
    }
  }
  FMeshScrolled = bool(a);
  FMeshShifts = std::move(shifts);
  if (changed) ++FMeshGeneration;
  const std::vector<TQMT_3DMesh_Vertex_NTB>& vertices = a ? FMeshScrolledVertices : FMeshVertices;
  const std::vector<TQMT_SurfaceFont_ColourRun>& runs = a ? FMeshScrolledRuns : FMeshRuns;
  const uint32_t n = uint32_t(vertices.size());
  // A text that has scrolled out of its band or has no drawable letters is a success without a
  // draw.
  if (n < 3) return S_OK;
  // Each back buffer has its own buffer, written only when the drawn letters changed: a frame
  // still on the GPU keeps reading what it was given.
  const size_t b = size_t(std::max(FRenderer->FDXGI_BackbufferIndex, 0)) % std::max<size_t>(FMeshVertexBuffers.size(), 1);
  if (b >= FMeshVertexBuffers.size()) return E_FAIL;
  TQMT_Renderer_VertexBuffer& vb = FMeshVertexBuffers[b];
  // After a change each buffer is refreshed when its turn comes, so three back buffers mean one
  // upload in each of the next three frames and none after that.
  if (FMeshVertexBufferGeneration[b] != FMeshGeneration || !vb.Resource()) {
    const HRESULT hr = FRenderer->D3D12_CreateOrUpdate_VertexBuffer_WaitFor(
        QStringLiteral("3DFont[") + QString::number(b) + QLatin1Char(']'), vb, int32_t(n * sizeof(TQMT_3DMesh_Vertex_NTB)),
        int32_t(sizeof(TQMT_3DMesh_Vertex_NTB)), vertices.data(), D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER,
        nullptr, false, nullptr, false);
    if (FAILED(hr)) return hr;
    // Noted only after a successful upload, so a failed one is tried again the next time this
    // buffer is used.
    FMeshVertexBufferGeneration[b] = FMeshGeneration;
  }
  TQMT_Renderer_D3D12_Resource* res = vb.Resource();
  if (!res || !res->GPUResource) return E_FAIL;
  ID3D12GraphicsCommandList* list = Target->CommandManager->CommandList();
  if (!list) return E_NOINTERFACE;
  list->IASetPrimitiveTopology(4);  // triangle list
  list->IASetVertexBuffer(res->GPUResource->Buffer);
  // One draw per markup colour; without a way to set it, one draw in the bound colour.
  if (Target->SetLetterColour && runs.size() > 1) {
    // Runs lie one after another in the same vertex buffer, so a colour change needs no new
    // binding, only another start vertex.
    for (const TQMT_SurfaceFont_ColourRun& r : runs) {
      Target->SetLetterColour(r.Colour);
      list->DrawInstanced(r.Count, 1, r.First, 0);
    }
  } else {
    if (Target->SetLetterColour && !runs.empty()) Target->SetLetterColour(runs.front().Colour);
    list->DrawInstanced(n, 1, 0, 0);
  }
  FLastDraw_NumVertices = n;
  FLastDraw_NumFaces = n / 3;
  return S_OK;
}
HRESULT TQMT_SurfaceFont::DrawTexture(int32_t, int32_t, int32_t, int32_t) { return E_FAIL; }

// Only leaves a mark; the layout itself is made again in the next Render3DText.
void TQMT_SurfaceFont::ForceUpdateExtents() {
  std::scoped_lock lock(SurfaceFont_CS);
  NeedsUpdateTextExtents = true;
}

bool TQMT_SurfaceFont::AssignTagList(const QString& TagList) {
  bool ok = true;
  try {
    FDefaultTextStyle = TQMT_SurfaceFont_TextStyle{};
    QStringList lines = QString(TagList).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                            .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                            .split(QLatin1Char('\n'));
    // A line break at the end of the list does not add an empty entry.
    if (!TagList.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    // Splitting an empty string gives one empty line, which would otherwise become an entry.
    if (TagList.isEmpty()) lines.clear();
    // Name before "@", an optional "CDATA;", then up to seven values; an unreadable value keeps
    // the starting one.
    auto parse = [](const QString& Line, const TQMT_SurfaceFont_TextStyle& Start, QString& Name, bool& Valid) {
      TQMT_SurfaceFont_TextStyle st = Start;
      const qsizetype at = Line.indexOf(QLatin1Char('@'));
      // There has to be at least one character after the sign; a line without values is not a
      // usable tag.
      Valid = at >= 0 && at < Line.size() - 1;
      Name = at >= 0 ? Line.left(at) : Line;
      if (!Valid) return TQMT_SurfaceFont_TextStyle{};
      QString rest = Line.mid(at + 1);
      if (rest.startsWith(QStringLiteral("CDATA;"))) rest = rest.mid(6);
      const QStringList v = rest.split(QLatin1Char(';'));
      double* fields[3] = {&st.TextScale, &st.TextLineOffsetUp, &st.TextLineOffsetDown};
      float* colours[4] = {&st.TextColor.r, &st.TextColor.g, &st.TextColor.b, &st.TextColor.a};
      // Fields may be left off at the end, so "h@2" sets the scale alone. Anything after the
      // seventh is ignored.
      for (int i = 0; i < std::min<int>(int(v.size()), 7); ++i) {
        bool good = false;
        const double d = v[i].trimmed().toDouble(&good);
        // An empty field counts as unreadable too: "h@2;;0.1" sets the scale and the lower offset
        // and keeps the upper one.
        if (!good) continue;
        if (i < 3)
          *fields[i] = d;
        else
          *colours[i - 3] = float(d);
      }
      return st;
    };
    // The default line is recognised only in first place. It is removed from the list so that it
    // does not become a tag itself.
    if (!lines.isEmpty() && lines.first().contains(QStringLiteral("[Default]"))) {
      QString name;
      bool valid = false;
      FDefaultTextStyle = parse(lines.first(), TQMT_SurfaceFont_TextStyle{}, name, valid);
      lines.removeFirst();
    }
    FXMLFormatData.SetCount(int32_t(lines.size()));
    for (int32_t i = 0; i < int32_t(lines.size()); ++i) {
      QString name;
      bool valid = false;
      // Each tag starts from the default style, so values it leaves out follow the [Default] line.
      // That line therefore has to be read before this loop.
      const TQMT_SurfaceFont_TextStyle st = parse(lines[i], FDefaultTextStyle, name, valid);
      // A line that cannot be read matches no text.
      FXMLFormatData.SetTag(i, valid ? name : QString());
      FXMLFormatData.SetTagTextScale(i, st.TextScale);
      FXMLFormatData.SetTagTextLineOffsetUp(i, st.TextLineOffsetUp);
      FXMLFormatData.SetTagTextLineOffsetDown(i, st.TextLineOffsetDown);
      FXMLFormatData.SetTagTextColor(i, st.TextColor);
    }
  } catch (const std::exception&) {
    ok = false;
  }
  ForceUpdateExtents();
  return ok;
}

// Defines a setter that stores the value under the font's lock and does nothing else. A text
// already laid out keeps its look until it changes or ForceUpdateExtents is called.
#define LV_FONT_SETTER(Name, Type, Field) \
  void TQMT_SurfaceFont::Set##Name(Type V) {  \
    std::scoped_lock lock(SurfaceFont_CS);  \
    Field = V;                              \
  }
LV_FONT_SETTER(ScalingType, int32_t, FSurfaceFontScalingType)
LV_FONT_SETTER(TextAlignment_X, TQMT_SurfaceFontAlignment_X, FTextAlignment_X)
LV_FONT_SETTER(TextAlignment_Y, TQMT_SurfaceFontAlignment_Y, FTextAlignment_Y)
LV_FONT_SETTER(MaxLineWidth, float, FMaxLineWidth)
LV_FONT_SETTER(LineSpacing, float, FLineSpacing)
LV_FONT_SETTER(CharacterSpacing, float, FCharacterSpacing)
LV_FONT_SETTER(BlankSpacing, float, FBlankSpacing)
LV_FONT_SETTER(Autoscroller_AssignedDeviceAddress, int32_t, FAutoscroller_AssignedDeviceAddress)
#undef LV_FONT_SETTER

// ---------------------------------------------------------------- the factory link

namespace {

// Answers requests for the info font itself and passes other kinds on to the next factory in the
// chain. The new font goes to the caller, who owns it.
class TSurfaceFontFactory final : public TQMT_ChainedRendererSubsystemFactory {
 public:
  TQMT_Renderer_OwnedObject* CreateOwned(TQMT_D3D_Renderer* Renderer, TQMT_RendererOwnedKind Kind) override {
    if (Kind == TQMT_RendererOwnedKind::InfoFont)
      return new TQMT_SurfaceFont(QStringLiteral("Arial"), 9, 0, sft2DTexture, 0, 0, false);
    return TQMT_ChainedRendererSubsystemFactory::CreateOwned(Renderer, Kind);
  }
};

// One static object, because the chain refers to it for as long as it is installed.
TSurfaceFontFactory g_FontFactory;

}  // namespace

// Has to run before the renderer asks for its info font; RemoveSurfaceFontHooks takes the same
// factory out of the chain again.
void InstallSurfaceFontHooks() { g_FontFactory.Install(); }

void RemoveSurfaceFontHooks() { g_FontFactory.Remove(); }
