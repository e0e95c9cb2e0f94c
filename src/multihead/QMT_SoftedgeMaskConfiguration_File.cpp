// The soft-edge mask file: one INI text, a global section, the points of one set (grey) or of
// four (per channel). Mask files come from outside (hand edits, the LAN group), so the reader
// bounds what it builds.
#include "multihead/QMT_SoftedgeMaskConfiguration.h"

#include "multihead/QMT_SoftedgeMaskConfiguration_Manager.h"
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

#include <cmath>
#include <stdexcept>

namespace {

const QString kGlobal = QStringLiteral("ORV_MaskDescription_Global");
// Written by per-channel saves: each set then has its own additional-point sections.
const QString kPerChannelInner = QStringLiteral("InnerPoints_PerChannel");

// The number comes last, so "Point_" with suffix "R" and 3 gives "Point_R3", while the grey set's
// empty suffix gives "Point_3". WriteSet and ReadSet both build their names here and must stay in
// step.
QString Section(const QString& Prefix, const QString& Suffix, int32_t N) {
  return Prefix + Suffix + QString::number(N);
}

using mhini::TReader;
using mhini::TWriter;

// Runs parallel to kSetMode: index k picks the suffix and the mode of one set, so the order of
// both arrays has to match. Set 0 has the empty suffix, so its border sections are named like
// those of a grey file.
const QString kSuffix[4] = {QString(), QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("B")};
constexpr TQMT_SoftedgeMaskEditorMode kSetMode[4] = {smemA, smemR, smemG, smemB};

// Names outside an existing folder go into the mask folder, which is made when missing;
// empty when it cannot be made.
QString InMaskFolder(const QString& Name) {
  // For a bare name path() gives ".", which is an existing folder. hasFolder keeps such a name
  // from passing the test and being taken relative to the current directory.
  const QString folder = QFileInfo(Name).path();
  const bool hasFolder = Name.contains(QLatin1Char('/')) || Name.contains(QLatin1Char('\\'));
  if (hasFolder && QFileInfo(folder).isDir()) return Name;
  if (!QDir().mkpath(SoftedgeMaskPresetsFolder)) return QString();
  return SoftedgeMaskPresetsFolder + ExtractFileNameEx(Name);
}

QString WithMaskExtension(const QString& Name) {
  return HasFileType(Name, FileType_ORV_Softedge_mask)
             ? Name
             : WarpChangeFileExt(Name, FileType_ORV_Softedge_mask.Ending);
}

}  // namespace

// Takes no channel: it writes the set FSoftedgeMaskBezierScreen stands for at the moment, which is
// why WriteFile selects a mode before each per-channel call.
void TQMT_SoftedgeMaskConfiguration::WriteSet(TQMTIniFile& Ini, const QString& Suffix, bool InnerSuffixed) {
  TQMT_SoftedgeMaskBezierScreen& s = *FSoftedgeMaskBezierScreen;
  int32_t n = 0;
  // The walk ends at a null link or when it is back at StartPoint, so an open chain and a closed
  // ring both work. Sections are numbered without gaps, because ReadSet stops at the first missing
  // number.
  TQMT_SoftedgeMaskBezierPoint* p = &s.StartPoint;
  do {
    const QString sec = Section(QStringLiteral("Point_"), Suffix, n++);
    Ini.WriteInteger(sec, QStringLiteral("Type"), p->PointType);
    // BorderPointKeys holds the key list for both directions: TWriter stores through it here and
    // TReader fills a point through it in ReadSet.
    mhini::BorderPointKeys(*p, TWriter{Ini, sec});
    p = p->NextPoint;
  } while (p && p != &s.StartPoint);
  n = 0;
  const QString innerSuffix = InnerSuffixed ? Suffix : QString();
  for (TQMT_SoftedgeMaskBezierPoint* a = s.AdditionalPoints; a; a = a->NextPoint) {
    const QString sec = Section(QStringLiteral("InnerPoint_"), innerSuffix, n++);
    Ini.WriteInteger(sec, QStringLiteral("Type"), mptAdditionalPoint);
    const TWriter w{Ini, sec};
    mhini::InnerPointKeys(*a, w);
    Ini.WriteInteger(sec, QStringLiteral("CalcType"), a->CalcType);
    mhini::InnerAnchorKeys(*a, w);
  }
}

bool TQMT_SoftedgeMaskConfiguration::WriteFile(const QString& Name) {
  // Every old section goes and the file is replaced in one rename: a failed write leaves the
  // old file as it was, and no section of an earlier per-channel save survives a grey one.
  TQMTIniFile ini(Name);
  // Ends the save before any section is erased or written.
  if (ini.LoadFailed()) {
    RendererLog(QStringLiteral("TQMT_SoftedgeMaskConfiguration.Save exception: ") + ini.LoadError());
    return false;
  }
  for (const QString& sec : ini.ReadSections()) ini.EraseSection(sec);
  // LoadLocked refuses a file whose version is above its own, so this value decides which readers
  // accept the file.
  ini.WriteFloat(kGlobal, QStringLiteral("Version"),
                 double(FAssigned_Manager ? FAssigned_Manager->Version() : 1.01f));
  ini.WriteInteger(kGlobal, QStringLiteral("Meshtype"), FSoftedgeMaskType);
  ini.WriteInteger(kGlobal, QStringLiteral("SoftedgeMask_EditorMode"), FSoftedgeMaskEditorMode);
  // The mode went into the file just above, before the loop below switches through the sets. It is
  // kept here so that the configuration returns to it afterwards.
  const TQMT_SoftedgeMaskEditorMode old = FSoftedgeMaskEditorMode;
  if (old == smemRGBA) {
    WriteSet(ini, QString(), false);
  } else {
    // Tells the reader that inner points carry the channel suffix too. Without this key it reads
    // the unsuffixed inner sections for each of the four sets.
    ini.WriteInteger(kGlobal, kPerChannelInner, 1);
    for (int k = 0; k < 4; ++k) {
      SetSoftedgeMaskEditorMode(kSetMode[k]);
      WriteSet(ini, kSuffix[k], true);
    }
    SetSoftedgeMaskEditorMode(old);
  }
  return ini.UpdateFile();
}

bool TQMT_SoftedgeMaskConfiguration::Save(const QString& DestFileName, bool NoOverwriteWarning) {
  if (DestFileName.isEmpty()) return false;
  QString name = InMaskFolder(WithMaskExtension(DestFileName));
  if (name.isEmpty()) {
    RendererLog(QStringLiteral("TQMT_SoftedgeMaskConfiguration.Save: cannot create folder ") +
                SoftedgeMaskPresetsFolder);
    return false;
  }
  // Settled before the lock is taken, so rendering is not held up while the decision is made.
  const bool write = mhini::OverwriteAllowed(name, NoOverwriteWarning);
  bool result = false;
  if (write) {
    TRenderingLock rendering = LockRendering();
    if (!rendering) return false;
    try {
      result = WriteFile(name);
      // A failed write leaves the flag as it was, so unsaved changes still count as unsaved.
      if (result) FIsDirty = false;
    } catch (const std::exception& e) {
      RendererLog(QStringLiteral("TQMT_SoftedgeMaskConfiguration.Save exception: ") +
                  QString::fromUtf8(e.what()));
    }
    rendering.Release();
  }
  if (IMultiheadLANGroupHook* lan = MultiheadLANGroupHook())
    lan->ForceUpdateSoftedgeMaskFileToClientsUsingIt(name);
  return result;
}

// Fills the currently selected set. Sections are read by rising number until one has no Type: with
// Point_0, Point_1 and Point_3 present, only the first two are read.
void TQMT_SoftedgeMaskConfiguration::ReadSet(const TQMTIniFile& Ini, const QString& Suffix,
                                             bool PerChannelInner) {
  TQMT_SoftedgeMaskBezierScreen& s = *FSoftedgeMaskBezierScreen;
  bool seenStart = false, seenEnd = false;
  // The point the next line point is inserted after. For start, A, B, end it moves along with each
  // section, so file order becomes chain order. A line point with no start before it, or directly
  // after the end, has no place and is skipped with a log entry.
  TQMT_SoftedgeMaskBezierPoint* current = nullptr;
  int32_t linePoints = 0;
  for (int32_t n = 0;; ++n) {
    const QString sec = Section(QStringLiteral("Point_"), Suffix, n);
    const int32_t type = Ini.ReadInteger(sec, QStringLiteral("Type"), -1);
    if (type < 0) break;
    if (type == mptStart) {
      current = &s.StartPoint;
      seenStart = true;
    } else if (type == mptEnd) {
      current = &s.EndPoint;
      seenEnd = true;
    } else if (current && current != &s.EndPoint) {
      // Counted per set and tested before the insert, so a file cannot make the chain grow past
      // kMaxFilePoints line points.
      if (++linePoints > kMaxFilePoints) {
        RendererLog(QStringLiteral(
                        "TQMT_SoftedgeMaskConfiguration.Load: more than %1 line points, the rest is ignored")
                        .arg(kMaxFilePoints));
        break;
      }
      current = s.InsertLinePointAfter(
          current, type == mptPointInLine ? mptPointInLine : TQMT_SoftedgeMaskPointType(type));
      // Only in-line points belong between start and end.
      current->PointType = mptPointInLine;
    } else {
      RendererLog(QStringLiteral("TQMT_SoftedgeMaskConfiguration.Load: section ") + sec +
                  QStringLiteral(" ignored"));
      continue;
    }
    mhini::BorderPointKeys(*current, TReader{Ini, sec});
  }
  // A border needs both ends; with one missing, what was read is dropped. This comes before the
  // inner points are read, so the ones added below are not affected by it.
  if (!seenStart || !seenEnd) ClearPoints(true);
  const QString innerSuffix = PerChannelInner ? Suffix : QString();
  for (int32_t n = 0;; ++n) {
    const QString sec = Section(QStringLiteral("InnerPoint_"), innerSuffix, n);
    // Stricter than the border loop: a section of another type ends the list instead of being
    // skipped.
    if (Ini.ReadInteger(sec, QStringLiteral("Type"), -1) != mptAdditionalPoint) break;
    // n starts at 0, so exactly kMaxFilePoints inner points can be added before this stops the
    // loop.
    if (n >= kMaxFilePoints) {
      RendererLog(QStringLiteral(
                      "TQMT_SoftedgeMaskConfiguration.Load: more than %1 inner points, the rest is ignored")
                      .arg(kMaxFilePoints));
      break;
    }
    TQMT_SoftedgeMaskBezierPoint* p = AddAdditionalPoint(TD3DXVector3{});
    if (!p) break;
    const TReader r{Ini, sec};
    mhini::InnerPointKeys(*p, r);
    // The point's own value is the default, and a number other than the two known types is
    // ignored, so a missing or bad key leaves the point as AddAdditionalPoint made it.
    const int32_t calc = Ini.ReadInteger(sec, QStringLiteral("CalcType"), p->CalcType);
    if (calc == mapctLinear || calc == mapctSmooth)
      p->CalcType = TQMT_SoftedgeMaskAdditionalPointCalcType(calc);
    mhini::InnerAnchorKeys(*p, r);
  }
}

// Expects the caller to hold the rendering lock, as Load does. Both false returns come before any
// point is changed, so a refused file leaves the mask as it was.
bool TQMT_SoftedgeMaskConfiguration::LoadLocked(const QString& Name, bool ContentOnly) {
  TQMTIniFile ini(Name);
  if (ini.LoadFailed()) {
    RendererLog(QStringLiteral("TQMT_SoftedgeMaskConfiguration.Load exception: ") + ini.LoadError());
    return false;
  }
  // A missing key reads as 0, which passes the version check and later selects the grey layout.
  const float version = float(ini.ReadFloat(kGlobal, QStringLiteral("Version"), 0));
  const float want = FAssigned_Manager ? FAssigned_Manager->Version() : 1.01f;
  // With 1.01 here, a file of 1.0 is accepted and one of 1.02 refused. The test is negated as a
  // whole so that a NaN, for which each comparison is false, is refused as well.
  if (!(want > 0 && want >= version)) return false;
  ClearPoints(true);
  // With ContentOnly the mask takes the points but keeps its own file name. Otherwise the stored
  // name points into the mask folder, even when the file was read from elsewhere.
  if (!ContentOnly) FFileName = SoftedgeMaskPresetsFolder + WithMaskExtension(ExtractFileNameEx(Name));
  // A missing or out-of-range mesh type keeps the present one.
  const int32_t mesh = ini.ReadInteger(kGlobal, QStringLiteral("Meshtype"), FSoftedgeMaskType);
  if (mesh >= mctConstantWeighted && mesh <= mctProgressiveWeighted)
    FSoftedgeMaskType = TQMT_MeshCalcType(mesh);
  TQMT_SoftedgeMaskEditorMode mode = smemRGBA;
  // A file of version 1.0 is read as grey whatever its mode key says; from 1.01 on the key counts,
  // if it is in range.
  if (double(version) > 1.001) {
    const int32_t m =
        ini.ReadInteger(kGlobal, QStringLiteral("SoftedgeMask_EditorMode"), FSoftedgeMaskEditorMode);
    if (m >= smemRGBA && m <= smemB) mode = TQMT_SoftedgeMaskEditorMode(m);
  }
  if (mode == smemRGBA) {
    SetSoftedgeMaskEditorMode(smemRGBA);
    ReadSet(ini, QString(), false);
  } else {
    const bool perChannel = ini.ReadInteger(kGlobal, kPerChannelInner, 0) == 1;
    for (int k = 0; k < 4; ++k) {
      SetSoftedgeMaskEditorMode(kSetMode[k]);
      ReadSet(ini, kSuffix[k], perChannel);
    }
  }
  // The loop leaves the last channel selected, so the file's own mode is set once all sets are in,
  // and the recalculation follows that.
  SetSoftedgeMaskEditorMode(mode);
  ForceRecalcAll(true);
  // Cleared after all the changes above, when the points match the file.
  FIsDirty = false;
  return true;
}

// True only when the points were read from the file. The lock is taken after the name and
// existence checks, and LoadLocked does its work under it.
bool TQMT_SoftedgeMaskConfiguration::Load(const QString& SourceFileName, bool ContentOnly) {
  if (SourceFileName.isEmpty()) return false;
  QString name = InMaskFolder(SourceFileName);
  if (name.isEmpty()) {
    RendererLog(QStringLiteral("TQMT_SoftedgeMaskConfiguration.Load: cannot create folder ") +
                SoftedgeMaskPresetsFolder);
    return false;
  }
  name = WithMaskExtension(name);
  if (!FileExistsEx(name)) {
    RendererLog(
        QStringLiteral("TQMT_SoftedgeMaskConfiguration.Load: File does not exist -> Saving initial file: ") +
        name);
    // The present points become the new file, without an overwrite question. Save takes the
    // rendering lock itself, and this path runs before Load takes it. The result is false because
    // nothing was read.
    Save(name, true);
    return false;
  }
  TRenderingLock rendering = LockRendering();
  if (!rendering) return false;
  bool result = false;
  try {
    result = LoadLocked(name, ContentOnly);
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("TQMT_SoftedgeMaskConfiguration.Load exception: ") +
                QString::fromUtf8(e.what()));
  }
  return result;
}
