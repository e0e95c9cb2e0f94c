/*
 * Implements the timeline command that assigns a modifier picture, its target, source and
 * addressing to the modifier device of its address. The picture is a counted reference into the
 * shared picture documents, and a change of file goes through SetModifierImageFile, which drops
 * the old reference before it takes a new one. Loading from a project file or a snapshot, copying
 * from another command and file updates lead there or to Reload, which tells the device that the
 * picture changed. Painting and the description text read the same fields and change nothing in
 * them.
 */
#include "visual_tracks/LumaVISO_ModifierLoadObjectCommand.h"

#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_Text.h"
#include "platform/HookSlot.h"
#include "project/CommandList_Manager_Store.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "timeline/MehrSpur_Component_SpurControl.h"

#include <QFileInfo>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <algorithm>

namespace {

// Range check before the cast, so a damaged file cannot yield an enum value outside iaClamp to
// iaMirror.
TQMT_ImageAddressing AddressingFrom(int64_t V, TQMT_ImageAddressing Default) {
  return (V >= iaClamp && V <= iaMirror) ? static_cast<TQMT_ImageAddressing>(V) : Default;
}

}  // namespace



TModifierImageTarget ModifierImageTargetFromID(int64_t ID, TModifierImageTarget Default) {
  // The test runs on the 64-bit value, before the narrowing cast: an ID of 4294967296 would
  // otherwise turn into 0 and pass as a valid one.
  return (ID >= 0 && ID < 16) ? IDToModifierImageTarget(static_cast<int32_t>(ID)) : Default;
}
TModifierImageSource ModifierImageSourceFromID(int64_t ID, TModifierImageSource Default) {
  return (ID >= 0 && ID < 24) ? IDToModifierImageSource(static_cast<int32_t>(ID)) : Default;
}
QString ModifierImageTargetText(TModifierImageTarget Target) {
  return (Target >= 0 && Target < 16) ? QString::fromLatin1(ModifierImageTargetNames[Target]) : QString();
}
QString ModifierImageSourceText(TModifierImageSource Source) {
  return (Source >= 0 && Source < 24) ? QString::fromLatin1(ModifierImageSourceData[Source].Descr) : QString();
}
QString ImageAddressingText(TQMT_ImageAddressing Addressing) {
  return (Addressing >= iaClamp && Addressing <= iaMirror) ? QString::fromLatin1(ImageAddressingNames[Addressing])
                                                           : QString();
}

// ---- the command ----------------------------------------------------------------------------

namespace {
class TModifierLoadObjectClassInfo : public TLumaVISOClassInfoOf<TLumaVISOModifierLoadObjectCommand> {
 public:
  using TLumaVISOClassInfoOf<TLumaVISOModifierLoadObjectCommand>::TLumaVISOClassInfoOf;
  int32_t BelongsToSubtrackTheme_ID(int32_t GroupMode) const override { return GroupMode == 1 ? 4 : 0; }
};
}  // namespace

TCustomCommandClass TLumaVISOModifierLoadObjectCommand::StaticClass() {
  // Built on the first call and kept for the whole run, so later calls return the same pointer.
  static const TModifierLoadObjectClassInfo info(QStringLiteral("TLumaVISOModifierLoadObjectCommand"),
                                                 TLumaVISOCustomLoadObjectCommand::StaticClass(), 37,
                                                 QStringLiteral("Modifier: Load-modifier-image"));
  return &info;
}

TLumaVISOModifierLoadObjectCommand::~TLumaVISOModifierLoadObjectCommand() { ReleaseImage(); }

// The device is told first, while this command still holds its reference, and the field is cleared
// last. That makes a second call harmless, which matters because both SetModifierImageFile and the
// destructor come through here.
void TLumaVISOModifierLoadObjectCommand::ReleaseImage() {
  if (FModifierImage == nullptr) return;
  VisualTracksObjectDevices().ModifierImageChanged(Address());
  VisualTracksPictureFiles().RemoveReference(FModifierImage);
  FModifierImage = nullptr;
}

TQMT_ImageAddressing TLumaVISOModifierLoadObjectCommand::GetImageAddressing(int32_t Index) const {
  // An index outside 0 to 2 reads as iaWrap, while the setter ignores it.
  return (Index >= 0 && Index < 3) ? FImageAddressing[Index] : iaWrap;
}

void TLumaVISOModifierLoadObjectCommand::SetImageAddressing(int32_t Index, TQMT_ImageAddressing Value) {
  if (Index >= 0 && Index < 3) FImageAddressing[Index] = Value;
}

void TLumaVISOModifierLoadObjectCommand::SetModifierImageFile(const QString& Name) {
  // A name that SameTextCI takes as equal ends here, so setting the same file again does not load
  // it again; Reload is the way to do that.
  if (SameTextCI(Name, FModifierImageFile)) return;
  ReleaseImage();
  TQMT_BitmapProperties p;
  p.RGBFileName = Name;
  p.MaxWidth = p.MaxHeight = 65535;
  p.ImageAlphaCalcMethod = acmImage;
  p.Format = 87;
  QString resolved;
  // The reference obtained here is given back by ReleaseImage.
  FModifierImage = Name.isEmpty() ? nullptr : VisualTracksPictureFiles().Get_ImageDatei(p, true, resolved);
  // The name is kept even when no picture was found, so saving the project does not lose it. A
  // successful load may replace it by the resolved name.
  FModifierImageFile = (FModifierImage != nullptr && !resolved.isEmpty()) ? resolved : Name;
  // The list caches which commands use files, and this one may just have gained or lost its file.
  if (TCommandListmanager* s = ParentCommandListManager()) s->ForceRecalcCommandsWithUsedFilesList();
}

// Does nothing without a picture, so it cannot fetch one that failed to load earlier. The device
// is told only after the shared document reports success, and Refresh is skipped while the parent
// list is not in its update mode.
void TLumaVISOModifierLoadObjectCommand::Reload(bool Rebuild) {
  if (CommandDeleted() || FModifierImage == nullptr) return;
  if (!VisualTracksPictureFiles().Reload(FModifierImage, Rebuild)) return;
  VisualTracksObjectDevices().ModifierImageChanged(Address());
  TCommandListmanager* s = ParentCommandListManager();
  if (s == nullptr || s->UpdateCommands_Mode()) Refresh();
}

void TLumaVISOModifierLoadObjectCommand::WriteData(TSectionItemDatei& F, const QString& S) {
  TCustomSubTrackFadeValuesCommand::WriteData(F, S);
  F.WriteString(S, QStringLiteral("ModifierImage"), FModifierImageFile);
  // The project file stores table IDs for target and source, whereas BinaryWriteData stores the
  // raw enum values.
  F.WriteInteger(S, QStringLiteral("ModifierTarget"), ModifierImageTargetToID(FModifierTarget));
  F.WriteInteger(S, QStringLiteral("FModifierSource"), ModifierImageSourceToID(FModifierSource));
  for (int32_t i = 0; i < 3; ++i)
    F.WriteInteger(S, QStringLiteral("ModifierImageAddressing") + QString::number(i), FImageAddressing[i]);
}

void TLumaVISOModifierLoadObjectCommand::LoadData(TSectionItemDatei& F, const QString& S) {
  TLumaVISOCustomLoadObjectCommand::LoadData(F, S);
  // The setter releases the previous picture, so loading into a command already in use leaves no
  // reference behind.
  SetModifierImageFile(F.ReadString(S, QStringLiteral("ModifierImage"), QString()));
  // A missing or unknown target becomes mitPosZ, although a new command starts with mitPosX. A
  // missing source or addressing keeps the current value instead.
  FModifierTarget = ModifierImageTargetFromID(
      F.ReadInteger(S, QStringLiteral("ModifierTarget"), ModifierImageTargetToID(mitPosZ)), mitPosZ);
  FModifierSource = ModifierImageSourceFromID(
      F.ReadInteger(S, QStringLiteral("FModifierSource"), ModifierImageSourceToID(FModifierSource)), FModifierSource);
  for (int32_t i = 0; i < 3; ++i)
    FImageAddressing[i] = AddressingFrom(
        F.ReadInteger(S, QStringLiteral("ModifierImageAddressing") + QString::number(i), FImageAddressing[i]),
        FImageAddressing[i]);
  Reload(false);
}

void TLumaVISOModifierLoadObjectCommand::BinaryWriteData(TQMTFileStream& D) {
  TCustomSubTrackFadeValuesCommand::BinaryWriteData(D);
  D.WriteString(FModifierImageFile);
  D.WriteInteger(FModifierTarget);
  D.WriteInteger(FModifierSource);
  for (TQMT_ImageAddressing a : FImageAddressing) D.WriteInteger(a);
}

// Values come without keys, so they must be read in exactly the order in which BinaryWriteData
// wrote them. Target and source are checked before the cast, and a bad one falls back to mitPosZ
// or misVertexPos.
void TLumaVISOModifierLoadObjectCommand::BinaryReadData(TQMTFileStream& D) {
  TCustomSubTrackFadeValuesCommand::BinaryReadData(D);
  const QString file = D.ReadString();
  const int32_t target = D.ReadInteger(), source = D.ReadInteger();
  FModifierTarget = (target >= 0 && target <= mitTex2UV) ? static_cast<TModifierImageTarget>(target) : mitPosZ;
  FModifierSource = (source >= 0 && source < 24) ? static_cast<TModifierImageSource>(source) : misVertexPos;
  for (auto& a : FImageAddressing) a = AddressingFrom(D.ReadInteger(), iaWrap);
  SetModifierImageFile(file);
  // The stored name is tried first. If ResolveForLANClient then succeeds, the name it leaves in
  // the local copy replaces it.
  QString found = FModifierImageFile;
  if (!found.isEmpty() && VisualTracksPictureFiles().ResolveForLANClient(found)) SetModifierImageFile(found);
  Reload(false);
}

void TLumaVISOModifierLoadObjectCommand::LoadReferenceDataFromCommand(TCustomCommand* ACommand, bool Also_Dauer) {
  TLumaVISOCustomLoadObjectCommand::LoadReferenceDataFromCommand(ACommand, Also_Dauer);
  auto* other = dynamic_cast<TLumaVISOModifierLoadObjectCommand*>(ACommand);
  if (other == nullptr || other == this) return;
  // Going through the setter gives this command a reference of its own; copying the pointer would
  // let both commands release the same one.
  SetModifierImageFile(other->FModifierImageFile);
  FModifierTarget = other->FModifierTarget;
  FModifierSource = other->FModifierSource;
  FImageAddressing = other->FImageAddressing;
}

bool TLumaVISOModifierLoadObjectCommand::UsedFileNamesToStringList(QStringList& AStringList) {
  TLumaVISOCustomLoadObjectCommand::UsedFileNamesToStringList(AStringList);
  // The result tells whether this command's own picture was added; the base class's result is not
  // passed on.
  if (FModifierImageFile.isEmpty()) return false;
  AStringList << FModifierImageFile;
  return true;
}

void TLumaVISOModifierLoadObjectCommand::UsedFilesWereUpdated() {
  TLumaVISOCustomLoadObjectCommand::UsedFilesWereUpdated();
  Reload(false);
}

bool TLumaVISOModifierLoadObjectCommand::IsFileUsed(const QString& FileName) {
  return SameTextCI(FileName, FModifierImageFile);
}

void TLumaVISOModifierLoadObjectCommand::Paint(TCustomSpurControl* SpurControl, int32_t Ebene, QPainter* SpurGraph) {
  if (SpurControl == nullptr || SpurGraph == nullptr || CommandDeleted()) return;
  int32_t top = 0, bottom = 0;
  // The picture belongs to layer 0 of a visible subtrack; other cases are left to the base class.
  // The call also fills top and bottom.
  if (!VisualSubTrackShown(this, SpurControl, top, bottom) || Ebene != 0) {
    TLumaVISOCustomLoadObjectCommand::Paint(SpurControl, Ebene, SpurGraph);
    return;
  }
  try {
    ISpurControlHook& track = SpurControlHook();
    const int32_t x1 = track.PositionToPixel(SpurControl, StartZeit(), false);
    if (x1 > SpurControl->width()) return;
    const int32_t x2 = track.PositionToPixel(SpurControl, MaxPosition(), false);
    const int32_t width = x2 - x1;
    if (width > 5) {
      if (FModifierImage != nullptr) {
        // The thumbnail is a square limited by the row height and the block's width: top 10,
        // bottom 40 and width 100 give a side of 29. Below 6 pixels it is left out.
        const int32_t side = std::min(bottom - (top + 1), width);
        if (side >= 6 && x1 + side <= x2)
          if (const QImage* thumb = FModifierImage->GetThumbnailBitmap())
            SpurGraph->drawImage(QRect(x1, top + 1, side, side), *thumb);
      } else {
        SpurGraph->save();
        SpurGraph->setClipRect(QRect(x1, top, width, bottom - top), Qt::IntersectClip);
        SpurGraph->setPen(SpurControl->palette().color(QPalette::ButtonText));
        SpurGraph->drawText(QRect(x1 + 1, top + 1, width - 1, bottom - top - 1), Qt::AlignLeft | Qt::AlignVCenter,
                            QStringLiteral("No image"));
        SpurGraph->restore();
      }
    }
    // Called after the thumbnail, so the base class paints over it.
    TLumaVISOCustomLoadObjectCommand::Paint(SpurControl, 0, SpurGraph);
  } catch (const std::exception& e) {
    VisualTracksLog(QStringLiteral("TLumaVISOModifierLoadObjectCommand.Paint(Address[") + QString::number(Address()) +
                    QStringLiteral("]) exception: ") + QString::fromUtf8(e.what()));
  }
}

QString TLumaVISOModifierLoadObjectCommand::GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) {
  if (AMode == 0) return QString();
  QString s;
  // The base class is asked separately for its first, middle and last part, so that this command's
  // lines can stand between them.
  if (GmdlIn(Level, gmdlFirst)) s += TLumaVISOCustomLoadObjectCommand::GetModeDescription(AMode, GmdlSet(gmdlFirst));
  if (GmdlIn(Level, gmdlMiddle)) {
    s += TLumaVISOCustomLoadObjectCommand::GetModeDescription(AMode, GmdlSet(gmdlMiddle));
    // A loaded picture is shown by its bare file name, one that did not load by its full stored
    // name.
    const QString image = FModifierImage != nullptr ? QFileInfo(FModifierImageFile).fileName() : FModifierImageFile + QStringLiteral("  ");
    s += QStringLiteral("\r\nImage: ") + image;
    s += QStringLiteral("\r\n - Target: ") + ModifierImageTargetText(FModifierTarget);
    s += QStringLiteral("\r\n - Source: ") + ModifierImageSourceText(FModifierSource);
    s += QStringLiteral("\r\n - Addressing-X: ") + ImageAddressingText(FImageAddressing[0]);
    s += QStringLiteral("\r\n - Addressing-Y: ") + ImageAddressingText(FImageAddressing[1]);
  }
  if (GmdlIn(Level, gmdlLast)) s += TLumaVISOCustomLoadObjectCommand::GetModeDescription(AMode, GmdlSet(gmdlLast));
  return s;
}
