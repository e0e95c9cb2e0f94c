// The warp file: one INI text per warp, global keys, the border ring, the texture corners and
// the inner points. A warp file comes from outside (hand edits, the LAN group), so the reader
// bounds what it builds.
#include "multihead/QMT_WarpConfiguration.h"

#include "multihead/QMT_WarpConfiguration_Manager.h"

#include "multihead/QMT_IniKeys.h"

#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"
#include "platform/Win32_Types.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "ui/ORVDialogMessage.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

const QString kGlobal = QStringLiteral("ORV_WARP_Global");

// Numbers start at 0 and run without gaps; the Point_ and InnerPoint_ loops in LoadLocked stop at
// the first number they do not find.
QString Section(const char* Prefix, int32_t N) { return QLatin1String(Prefix) + QString::number(N); }

using mhini::TReader;
using mhini::TWriter;

// One key list serves both directions: K is a TReader in LoadLocked and a TWriter in WriteFile, so
// a key added here is read and written under the same name.
template <class T>
void TexKeys(TQMT_WarpBezierTexPoint& P, const T& K) {
  K("SourcePosition", P.SourcePosition, false);
  K("Position", P.DestPosition, false);
  K("CVPrev", P.ControlVectorPrev, false);
  K("CVNext", P.ControlVectorNext, false);
  mhini::ControlLengthKeys(P, K);
}

}  // namespace

// Returns true only when LoadLocked ran to its end. A standard exception thrown on the way is
// logged and becomes false.
bool TQMT_WarpConfiguration::Load(const QString& SourceFileName, bool ContentOnly) {
  if (SourceFileName.isEmpty()) return false;
  if (!FileExistsEx(SourceFileName)) {
    RendererLog(QStringLiteral("TQMT_WarpConfiguration.Load error: File does not exist -> Saving initial file: ") +
                SourceFileName);
    // The warp's present state becomes the initial file, without an overwrite question. The result
    // is still false because nothing was read.
    Save(SourceFileName, true);
    return false;
  }
  TRenderingLock rendering = LockRendering();
  if (!rendering) return false;
  bool result = false;
  try {
    result = LoadLocked(SourceFileName, ContentOnly);
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("TQMT_WarpConfiguration.Load exception: ") + QString::fromUtf8(e.what()));
  }
  return result;
}

// Runs under the Rendering lock that Load holds, since it rebuilds the point lists in place. Both
// early returns come before ClearPoints, so an unreadable file or one of another version leaves
// the current warp as it was.
bool TQMT_WarpConfiguration::LoadLocked(const QString& SourceFileName, bool ContentOnly) {
  TQMTIniFile ini(SourceFileName);
  if (ini.LoadFailed()) {
    RendererLog(QStringLiteral("TQMT_WarpConfiguration.Load exception: ") + ini.LoadError());
    return false;
  }
  // Narrowed to float for the exact comparison below: 1.02f widened to double is about 1.01999998
  // and would differ from a double 1.02. A missing key reads as 0 and fails the check.
  const float version = float(ini.ReadFloat(kGlobal, QStringLiteral("Version"), 0));
  const float want = FAssigned_Manager ? FAssigned_Manager->Version() : 1.02f;
  if (version != want) {
    RendererLog(QStringLiteral("TQMT_WarpConfiguration.Load error: File version mismatch"));
    return false;
  }
  ClearPoints();
  // With ContentOnly the warp keeps its own file name and takes over just the content. Otherwise
  // it is renamed to the file's bare name inside the warp folder, wherever the file was read from.
  if (!ContentOnly)
    FFileName = WarpPresetsFolder + WarpChangeFileExt(ExtractFileNameEx(SourceFileName), FEnding.Ending);
  // Grids outside 1..1024 would build no mesh or one of billions of vertices.
  auto grid = [&](const char* Key, int32_t Current) {
    // The current value is the default, so a missing key changes nothing; 0 becomes 1 and 5000
    // becomes 1024.
    const int32_t v = ini.ReadInteger(kGlobal, QLatin1String(Key), Current);
    const int32_t c = std::clamp(v, 1, kMaxGridResolution);
    if (c != v)
      RendererLog(QStringLiteral("TQMT_WarpConfiguration.Load: %1=%2 out of 1..%3, using %4")
                      .arg(QLatin1String(Key))
                      .arg(v)
                      .arg(kMaxGridResolution)
                      .arg(c));
    return c;
  };
  FGridResolutionX = grid("GridResolutionX", FGridResolutionX);
  FGridResolutionY = grid("GridResolutionY", FGridResolutionY);
  const int32_t mesh = ini.ReadInteger(kGlobal, QStringLiteral("Meshtype"), FWarpCalcType);
  // The range is checked before the cast; a number outside it keeps the present calculation type.
  if (mesh >= mctConstantWeighted && mesh <= mctProgressiveWeighted) FWarpCalcType = TQMT_MeshCalcType(mesh);
  FUseDepthBuffer = ini.ReadBool(kGlobal, QStringLiteral("UseDepthBuffer"), FUseDepthBuffer);
  const TReader g{ini, kGlobal};
  g("Warp_Zoom", FWarpView_Zoom);
  g("Warp_Stretch", FWarpView_Stretch);
  g("Warp_PanX", FWarpView_PanX);
  g("Warp_PanY", FWarpView_PanY);
  g("Warp_KeyStoneX", FWarpView_KeyStoneX);
  g("Warp_KeyStoneY", FWarpView_KeyStoneY);
  g("Warp_KeyStoneZ", FWarpView_KeyStoneZ);

  TQMT_WarpBezierScreen& s = *FWarpBezierScreen;
  // Indexed by the file's Type value, so the order here must follow the corner values of the point
  // type enum.
  TQMT_WarpBezierPoint* corners[4] = {&s.TopLine, &s.RightLine, &s.BottomLine, &s.LeftLine};
  bool seen[4] = {false, false, false, false};
  TQMT_WarpBezierPoint* current = nullptr;
  int32_t linePoints = 0;
  // Walks Point_0, Point_1 and so on until a section has no Type or a negative one. With Point_2
  // missing, Point_3 is never reached.
  for (int32_t n = 0;; ++n) {
    const QString sec = Section("Point_", n);
    const int32_t type = ini.ReadInteger(sec, QStringLiteral("Type"), -1);
    if (type < 0) break;
    if (type <= wptBottomLeft) {
      // The four corners already exist in the screen, so a corner section fills one in rather than
      // creating it; a second section of the same type overwrites the first.
      current = corners[type];
      seen[type] = true;
    } else if (type == wptPointInLine && current) {
      // Counts line points only, not corners, and before the insert, so at most kMaxFilePoints are
      // created.
      if (++linePoints > kMaxFilePoints) {
        RendererLog(QStringLiteral("TQMT_WarpConfiguration.Load: more than %1 line points, the rest is ignored")
                        .arg(kMaxFilePoints));
        break;
      }
      // The new point becomes the anchor for the next one, which keeps the file's order: a corner,
      // line point a, line point b gives corner, a, b along the ring.
      current = s.InsertLinePointAfter(current);
    } else {
      // A line point before any corner or an unknown type: nothing to attach it to.
      RendererLog(QStringLiteral("TQMT_WarpConfiguration.Load: section ") + sec + QStringLiteral(" ignored"));
      continue;
    }
    mhini::BorderPointKeys(*current, TReader{ini, sec});
  }
  // A border that lacks one of its corners is discarded as a whole instead of being mixed with
  // leftover positions; texture corners and inner points are still read.
  if (!(seen[0] && seen[1] && seen[2] && seen[3])) s.ClearPoints();
  TQMT_WarpBezierTexPoint* tex = &s.TexTopLeft;
  for (int32_t n = 0; n < 4; ++n, tex = tex->NextPoint) TexKeys(*tex, TReader{ini, Section("TexPoint_", n)});
  for (int32_t n = 0;; ++n) {
    const QString sec = Section("InnerPoint_", n);
    if (ini.ReadInteger(sec, QStringLiteral("Type"), -1) != wptAdditionalPoint) break;
    // Tested before AddAdditionalPoint; n counts from 0, so the points 0 to kMaxFilePoints - 1 are
    // kept.
    if (n >= kMaxFilePoints) {
      RendererLog(QStringLiteral("TQMT_WarpConfiguration.Load: more than %1 inner points, the rest is ignored")
                      .arg(kMaxFilePoints));
      break;
    }
    TQMT_WarpBezierPoint* p = AddAdditionalPoint();
    const TReader r{ini, sec};
    mhini::InnerPointKeys(*p, r);
    const int32_t calc = ini.ReadInteger(sec, QStringLiteral("CalcType"), p->CalcType);
    if (calc == wapctLinear || calc == wapctSmooth) p->CalcType = TQMT_WarpAdditionalPointCalcType(calc);
    mhini::InnerAnchorKeys(*p, r);
  }
  ForceRecalcAll(true);
  // Cleared after the rebuild, so whatever the steps above did to the flag, a freshly loaded warp
  // counts as unchanged.
  FIsDirty = false;
  return true;
}

// Counterpart of LoadLocked, with the same sections and keys; Save calls it under the Rendering
// lock so that the points stay put while they are written.
bool TQMT_WarpConfiguration::WriteFile(const QString& Name) {
  // Every old section goes, then the file is replaced in one rename: a failed write leaves the
  // old file as it was.
  TQMTIniFile ini(Name);
  if (ini.LoadFailed()) {
    RendererLog(QStringLiteral("TQMT_WarpConfiguration.Save exception: ") + ini.LoadError());
    return false;
  }
  // Without this, saving three inner points over a file with five would leave InnerPoint_3 and
  // InnerPoint_4 behind, and the next load would take them for real points.
  for (const QString& sec : ini.ReadSections()) ini.EraseSection(sec);
  ini.WriteFloat(kGlobal, QStringLiteral("Version"), double(FAssigned_Manager ? FAssigned_Manager->Version() : 1.02f));
  ini.WriteInteger(kGlobal, QStringLiteral("Warptype"), FWarpType);
  ini.WriteInteger(kGlobal, QStringLiteral("GridResolutionX"), FGridResolutionX);
  ini.WriteInteger(kGlobal, QStringLiteral("GridResolutionY"), FGridResolutionY);
  ini.WriteInteger(kGlobal, QStringLiteral("Meshtype"), FWarpCalcType);
  ini.WriteBool(kGlobal, QStringLiteral("UseDepthBuffer"), FUseDepthBuffer);
  const TWriter g{ini, kGlobal};
  g("Warp_Zoom", FWarpView_Zoom);
  g("Warp_Stretch", FWarpView_Stretch);
  g("Warp_PanX", FWarpView_PanX);
  g("Warp_PanY", FWarpView_PanY);
  g("Warp_KeyStoneX", FWarpView_KeyStoneX);
  g("Warp_KeyStoneY", FWarpView_KeyStoneY);
  g("Warp_KeyStoneZ", FWarpView_KeyStoneZ);
  TQMT_WarpBezierScreen& s = *FWarpBezierScreen;
  int32_t n = 0;
  TQMT_WarpBezierPoint* p = &s.TopLine;
  // The border is a ring, so the walk ends on returning to TopLine; the null test covers a chain
  // that is not closed.
  do {
    const QString sec = Section("Point_", n++);
    ini.WriteInteger(sec, QStringLiteral("Type"), p->PointType);
    mhini::BorderPointKeys(*p, TWriter{ini, sec});
    p = p->NextPoint;
  } while (p && p != &s.TopLine);
  TQMT_WarpBezierTexPoint* tex = &s.TexTopLeft;
  for (int32_t t = 0; t < 4; ++t, tex = tex->NextPoint) TexKeys(*tex, TWriter{ini, Section("TexPoint_", t)});
  n = 0;
  // Unlike the border, the inner points form a plain list that ends in null.
  for (TQMT_WarpBezierPoint* a = s.AdditionalPoints; a; a = a->NextPoint) {
    const QString sec = Section("InnerPoint_", n++);
    ini.WriteInteger(sec, QStringLiteral("Type"), wptAdditionalPoint);
    const TWriter w{ini, sec};
    mhini::InnerPointKeys(*a, w);
    ini.WriteInteger(sec, QStringLiteral("CalcType"), a->CalcType);
    mhini::InnerAnchorKeys(*a, w);
  }
  return ini.UpdateFile();
}

// Completes the name with the warp ending, creates the folder, settles the overwrite question and
// only then writes under the lock. A refused overwrite returns false just as a failed write does.
bool TQMT_WarpConfiguration::Save(const QString& DestFileName, bool NoOverwriteWarning) {
  if (DestFileName.isEmpty()) return false;
  QString name = DestFileName;
  if (!HasFileType(name, FEnding)) name = WarpChangeFileExt(name, FEnding.Ending);
  const QString folder = QFileInfo(name).absolutePath();
  // mkpath also succeeds when the folder already exists.
  if (!QDir().mkpath(folder)) {
    TORVDialogWithTimeOut::MessageBox(QStringLiteral("Saving [") + name + QStringLiteral("] failed"),
                                      QStringLiteral("Directory not exists"), MB_OK, 20000);
    return false;
  }
  // Settled before the lock is taken, so that a question to the operator does not hold up
  // rendering.
  const bool write = mhini::OverwriteAllowed(name, NoOverwriteWarning);
  bool result = false;
  if (write) {
    TRenderingLock rendering = LockRendering();
    if (!rendering) return false;
    try {
      result = WriteFile(name);
      // A failed write leaves the flag alone, so the changes still count as unsaved.
      if (result) FIsDirty = false;
    } catch (const std::exception& e) {
      RendererLog(QStringLiteral("TQMT_WarpConfiguration.Save exception: ") + QString::fromUtf8(e.what()));
    }
    // Given back before the LAN hook runs, which then does not keep the render thread waiting.
    rendering.Release();
  }
  if (IMultiheadLANGroupHook* lan = MultiheadLANGroupHook()) lan->ForceUpdateWarpFileToClientsUsingIt(name);
  return result;
}
