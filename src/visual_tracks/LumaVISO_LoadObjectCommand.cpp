/*
 * Holds what a visual object is built from (pictures, masks, media stream, model, text and shader
 * settings) and keeps the renderer, the media stream and the timeline in step with it. Most
 * setters just store values; Reload then settles file names, exchanges picture references under
 * the store's access and wakes the device through ForceUpdateToDevice. Time changes end in
 * RecalcCalulatedPositions, which fits preload and ramps between the neighbouring commands and
 * hands the result to the media object. Waveform and thumbnail data are fetched separately, each
 * behind its own lock or request flag.
 */
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"

#include "visual/LumaVISO_ObjectDevice.h"

#include "audio/QMT_AudioGraphicData.h"
#include "audio/WavePeakData.h"
#include "visual_tracks/LumaVISO_MediaThumbnail.h"
#include "core/Global_StartupManager_State.h"

#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Text.h"
#include "platform/HookSlot.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Informator.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Registry.h"
#include "timeline/CustomSubTracks_SpurControl.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "render/foundation/QMT_Renderer_Types_Formats.h"
#include "render/shaders/QMT_D3D12_Shader_Parser.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QThreadPool>
#include <QImageReader>
#include <QMutex>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <utility>

namespace {

THookSlot<IVisualTracksPictureFiles> gPictureFiles{"VisualTracksPictureFiles"};
THookSlot<IVisualTracksObjectDevices> gObjectDevices{"VisualTracksObjectDevices"};
// Guards gSettings, which is read and replaced as a whole.
QMutex gSettingsLock;

// Width and height of a readable picture file.
bool LoadObjectPictureSize(const QString& FileName, int32_t& W, int32_t& H) {
  if (FileName.isEmpty()) return false;
  QImageReader reader(FileName);
  // QImageReader can usually tell the size from the file's header without decoding the picture. W
  // and H stay untouched when the answer is false.
  const QSize size = reader.size();
  if (!size.isValid()) return false;
  W = size.width();
  H = size.height();
  return true;
}
TLumaVISONewObjectSettings gSettings;
// This slot and the next may stay empty: their callers ask Installed() and go on without them.
THookSlot<TBaseTechniqueFunc> gBaseTechnique{"LoadObjectBaseTechnique"};
THookSlot<TNewObjectSettingsSource> gNewObjectSettingsSource{"LumaVISONewObjectSettingsSource"};



// A mask is stretched to its explicit texture size, or else to the square of its size step.
void SetMaskMaxima(TQMT_BitmapProperties& P, int32_t SizeX, int32_t SizeY, int32_t Step) {
  // Both sides must be given to count: 640 by 0 with step 9 becomes 512 by 512.
  const bool explicitSize = SizeX > 0 && SizeY > 0;
  P.MaxWidth = static_cast<uint32_t>(explicitSize ? SizeX : LoadObjectTextureSizeOfStep(Step));
  P.MaxHeight = static_cast<uint32_t>(explicitSize ? SizeY : LoadObjectTextureSizeOfStep(Step));
  P.StretchToExtends = true;
}

}  // namespace

void SetVisualTracksPictureFiles(IVisualTracksPictureFiles* Hook) { gPictureFiles.Set(Hook); }
IVisualTracksPictureFiles& VisualTracksPictureFiles() { return gPictureFiles.Get(); }
void SetVisualTracksObjectDevices(IVisualTracksObjectDevices* Hook) { gObjectDevices.Set(Hook); }
IVisualTracksObjectDevices& VisualTracksObjectDevices() { return gObjectDevices.Get(); }

void SetLumaVISONewObjectSettings(const TLumaVISONewObjectSettings& Settings) {
  QMutexLocker l(&gSettingsLock);
  gSettings = Settings;
}
void SetLumaVISONewObjectSettingsSource(TNewObjectSettingsSource Source) { gNewObjectSettingsSource.Set(Source); }
TLumaVISONewObjectSettings LumaVISONewObjectSettings() {
  TLumaVISONewObjectSettings s;
  {
    QMutexLocker l(&gSettingsLock);
    s = gSettings;
  }
  // The source is called after the lock is released, so it may itself use the settings functions
  // without blocking. It works on a copy, so whatever it wrote before answering false is dropped.
  if (TNewObjectSettingsSource source = gNewObjectSettingsSource.Installed()) {
    TLumaVISONewObjectSettings live = s;
    if (source(live)) s = live;
  }
  return s;
}
void SetLoadObjectBaseTechnique(TBaseTechniqueFunc Func) { gBaseTechnique.Set(Func); }
void LoadObjectBaseTechnique(QString& FileName, QString& Technique) {
  // Both texts are emptied first, so without an installed function the caller gets empty names and
  // not its old ones.
  FileName.clear();
  Technique.clear();
  if (TBaseTechniqueFunc f = gBaseTechnique.Installed()) f(FileName, Technique);
}

// Step 0 or below gives 1, step 9 gives 512, and steps above 14 stay at 16384.
int32_t LoadObjectTextureSizeOfStep(int32_t Step) { return Step <= 0 ? 1 : (1 << std::min(Step, 14)); }

// ---- class objects --------------------------------------------------------------------------

TCustomCommandClass TLumaVISOCustomLoadObjectCommand::StaticClass() {
  static const TLumaVISOClassInfoOf<TLumaVISOCustomLoadObjectCommand> info(
      QStringLiteral("TLumaVISOCustomLoadObjectCommand"), TLumaVISOCustomFadeValuesCommand::StaticClass());
  return &info;
}

namespace {
// The object's lane reaches down to the modifier sub-track when it is shown, else to the
// track's bottom.
int32_t ObjectLaneBottom(TCustomSpurControl* Track) {
  if (Track == nullptr) return 0;
  auto* sub = dynamic_cast<TCustomSubTracksSpurControl*>(Track);
  const auto* mod = dynamic_cast<const TCustomSubTrackCommandClassInfo*>(
      ClassFromCommandClassID(37, nullptr));
  // A track without sub-tracks or a class 37 that is not registered gives row -1, and the lane
  // then takes the full track height.
  const int32_t row = (sub != nullptr && mod != nullptr) ? sub->FSubTrackSettings.RowOfClass(mod) : -1;
  if (row >= 0 && sub->GetSubTrackVisible(row)) return mod->CommandSubtrack_Top(Track) - 1;
  return SpurControlHook().ClientHeight(Track) - 2;
}

}  // namespace

bool TLumaVISOCustomLoadObjectCommand::IsPosInCommand(TCustomSpurControl* SpurControl, QPoint APos, TRect* ExtendsRect,
                                                      bool /*CheckWithTolerance*/) {
  if (SpurControl == nullptr || !SpurControlHook().IsOfClass(SpurControl, ClassType()->SpurControlClass()))
    return false;
  int32_t top = 0, bottom = 0;
  // Without a visible sub-track the base class decides, as it does in Paint.
  if (!VisualSubTrackShown(this, SpurControl, top, bottom))
    return TLumaVISOCustomFadeValuesCommand::IsPosInCommand(SpurControl, APos, ExtendsRect, false);
  if (ClassType()->InheritsFrom(TLumaVISOObjectLoadObjectCommand::StaticClass())) bottom = ObjectLaneBottom(SpurControl);
  int32_t minPos = 0, maxPos = 0;
  // The edges themselves do not count as a hit: with top 20 and bottom 60 the rows 21 to 59 do.
  // ExtendsRect is written only after a hit.
  if (APos.y() <= top || APos.y() >= bottom || !IsXInCommand(SpurControl, APos.x(), minPos, maxPos)) return false;
  if (ExtendsRect != nullptr) {
    ISpurControlHook& track = SpurControlHook();
    *ExtendsRect = TRect{track.PositionToPixel(SpurControl, StartZeit(), false), top,
                         track.PositionToPixel(SpurControl, StartZeit() + Dauer(), false), bottom};
  }
  return true;
}

void TLumaVISOCustomLoadObjectCommand::Paint(TCustomSpurControl* SpurControl, int32_t Ebene, QPainter* SpurGraph) {
  if (SpurControl == nullptr || SpurGraph == nullptr || CommandDeleted()) return;
  int32_t top = 0, bottom = 0;
  // The outline belongs to layer 0 of a shown sub-track; in other cases the base class paints.
  if (!VisualSubTrackShown(this, SpurControl, top, bottom) || Ebene != 0) {
    TLumaVISOCustomFadeValuesCommand::Paint(SpurControl, Ebene, SpurGraph);
    return;
  }
  try {
    ISpurControlHook& track = SpurControlHook();
    const int32_t x1 = track.PositionToPixel(SpurControl, StartZeit(), false);
    // Keeps the outline at least one pixel wide, so a very short command or a strong zoom-out does
    // not make it vanish.
    const int32_t x2 = std::max(track.PositionToPixel(SpurControl, MaxPosition(), false), x1 + 1);
    SpurGraph->save();
    SpurGraph->setRenderHint(QPainter::Antialiasing, false);
    // Width 0 is Qt's cosmetic pen, which stays one pixel wide whatever the painter's scale.
    SpurGraph->setPen(QPen(VisualCommandColor(this), 0));
    // Left side, top and right side; the lane stays open at the bottom.
    const QPoint outline[4] = {QPoint(x1, bottom - 1), QPoint(x1, top + 1), QPoint(x2, top + 1), QPoint(x2, bottom - 1)};
    SpurGraph->drawPolyline(outline, 4);
    SpurGraph->restore();
    // The rectangle ends at start plus duration, whereas the outline above ends at MaxPosition().
    PaintAfterPaint(SpurControl, TRect{x1, top + 1, track.PositionToPixel(SpurControl, StartZeit() + Dauer(), false), bottom},
                    SpurGraph);
  } catch (const std::exception& e) {
    VisualTracksLog(QStringLiteral("TLumaVISOCustomLoadObjectCommand.Paint(Address[") + QString::number(Address()) +
                    QStringLiteral("]) exception: ") + QString::fromUtf8(e.what()));
  }
}

// Class info of the object command: it names itself as the class for painting after paint and for
// moving start and duration, and supplies the factory of the matching scaler record.
class TLumaVISOObjectLoadObjectCommandClassInfo
    : public TLumaVISOClassInfoOf<TLumaVISOObjectLoadObjectCommand> {
 public:
  using TLumaVISOClassInfoOf<TLumaVISOObjectLoadObjectCommand>::TLumaVISOClassInfoOf;
  TCustomCommandClass PaintAfterPaintCommandClass() const override { return this; }
  TCustomCommandClass MoveDauerAndStartZeitCommandClass() const override { return this; }
  TCommandScalerDataClass CommandScalerDataClass() const override {
    return &TLumaVISOObjectLoadObjectCommandScalerData::CreateFor;
  }
};

TCustomCommandClass TLumaVISOObjectLoadObjectCommand::StaticClass() {
  static const TLumaVISOObjectLoadObjectCommandClassInfo info(QStringLiteral("TLumaVISOObjectLoadObjectCommand"),
                                                              TLumaVISOCustomLoadObjectCommand::StaticClass(), 13,
                                                              QStringLiteral("Object: Load-object"));
  return &info;
}

// ---- creation and deletion ----------------------------------------------------------------

TLumaVISOObjectLoadObjectCommand::TLumaVISOObjectLoadObjectCommand()
    : FStreamingMediaDataObject(std::make_unique<TQMT_StreamingMediaDataObject>()) {
  // One snapshot of the settings serves the fields below, so they fit together even if another
  // thread replaces the settings meanwhile.
  const TLumaVISONewObjectSettings s = LumaVISONewObjectSettings();
  LoadObjectBaseTechnique(FShaderFile, FShaderTechniqueToUse);
  FShaderRendertargetData = {rttstOfBackBuffer, 0, 0, 1.0f, 0};
  FShaderDuzevShadowMap_Data = {rttstOfBackBuffer, 0, 0, 0.0f, 40};
  // 0 is outside the accepted range and makes the setter choose the default ratio.
  SetImageWorldAspectRatio(0.0f);
  FImageTouchFromOutside = s.TouchFromOutside;
  for (int32_t i = 0; i < 3; ++i) {
    TLumaVISOObjectLoadObject_ImageSlot& slot = FImageData[i];
    slot.ImageInfos.MaxWidth = 0;
    slot.ImageInfos.MaxHeight = 0;
    slot.ImageInfos.ImageAlphaCalcMethod = acmOne;
    // Slot 0 is the picture, slots 1 and 2 are its masks. Only the picture takes its size step and
    // compression from the settings; the masks start at step 9, which is 512 texels, uncompressed
    // and without border.
    slot.ImageBordered = i == 0;
    slot.ImageTextureSize_Index = i == 0 ? s.TextureSize_Index : 9;
    slot.UseTextureCompression = i == 0 && s.Compressed;
  }
  FMaxImageWidth = s.MaxWidth;
  FMaxImageHeight = s.MaxHeight;
  // Each of the 20 shader tracks starts on the shader variable of its own number and adds to it.
  for (int32_t i = 0; i < 20; ++i)
    FShaderSetParametersStatus.ShaderTrackAssignedToShaderVar[i] = {static_cast<TQMT_ShaderVarID>(i), svctAdd};
  // The formula of SetStartZeit for a start of 0.
  FMinPosition = -FPossiblePreloadTime;
}

TLumaVISOObjectLoadObjectCommand::~TLumaVISOObjectLoadObjectCommand() {
  // In a destructor the virtual call reaches this class's DeleteCommand, so the device lets go of
  // the media object while that still exists.
  if (ParentCommandListManager() != nullptr && !CommandDeleted()) DeleteCommand();
  // Without a store DeleteCommand does nothing; what the command owns goes with it anyway.
  ReleasePictures();
  // The pictures may have been released by DeleteCommand already; ReleasePictures nulls each
  // pointer, so a second run finds nothing to give back.
  ReleaseAudioGraphicData();
  DropVideoThumbnailRequest();
}

void TLumaVISOObjectLoadObjectCommand::ReleasePictures() {
  IVisualTracksPictureFiles& files = VisualTracksPictureFiles();
  // Each pointer is nulled in the same step in which its reference is returned, so no reference is
  // given back twice.
  for (auto it = FShaderMasks.rbegin(); it != FShaderMasks.rend(); ++it)
    if (it->Image != nullptr) files.RemoveReference(std::exchange(it->Image, nullptr));
  FShaderMasks.clear();
  for (auto& slot : FImageData)
    if (slot.Image != nullptr) files.RemoveReference(std::exchange(slot.Image, nullptr));
  if (FZImage != nullptr) files.RemoveReference(std::exchange(FZImage, nullptr));
}

void TLumaVISOObjectLoadObjectCommand::DeleteCommand() {
  // Pictures and the device's use of the media object are given up before the base class deletes
  // the command. A command without a store or already deleted goes straight to the base.
  if (ParentCommandListManager() != nullptr && !CommandDeleted()) {
    ReleasePictures();
    VisualTracksObjectDevices().Reset_StreamingMediaDataObject(Address(), this, FStreamingMediaDataObject.get());
  }
  TLumaVISOCustomLoadObjectCommand::DeleteCommand();
}

void TLumaVISOObjectLoadObjectCommand::SetStartZeit(int64_t Value) {
  const int64_t start = StartZeit(), preload = GetPreloadTime();
  TLumaVISOCustomLoadObjectCommand::SetStartZeit(Value);
  // The base class may adjust the value, so the start is read back and compared. Returning early
  // when neither start, preload nor the load position moved avoids a needless recalculation.
  if (StartZeit() == start && GetPreloadTime() == preload && FMinPosition == start - preload) return;
  // The command begins at its load position, not at its start: start 1000 with preload 200 gives
  // 800. The list is told because this position belongs to the command's extent.
  FMinPosition = StartZeit() - FPossiblePreloadTime;
  if (TCommandList* list = GetParentCommandList()) list->CommandPositionsChanged(this);
  NeedsRecalcCalulatedPositions();
}

void TLumaVISOObjectLoadObjectCommand::CommandGUIDAssigned() {
  TLumaVISOCustomLoadObjectCommand::CommandGUIDAssigned();
  // The media object is tied to the command by its GUID, so this waits for the GUID instead of
  // happening in the constructor.
  FStreamingMediaDataObject->SetOwningCommand(this, CommandGUID());
}

bool TLumaVISOObjectLoadObjectCommand::StreamingMediaData_Force_CheckForUpdate() {
  const bool changed = FStreamingMediaDataObject->CheckForUpdate();
  // Runs whatever the stream answered, because the waveform also depends on the audio switch and
  // the live clock; the result speaks of the stream alone.
  AudioGraphicData_Update();
  return changed;
}

void TLumaVISOObjectLoadObjectCommand::UsedFilesWereUpdated() {
  TLumaVISOCustomLoadObjectCommand::UsedFilesWereUpdated();
  Reload(false, false);
}

// ---- reload and the device ----------------------------------------------------------------

void TLumaVISOObjectLoadObjectCommand::Reload(bool Rebuild, bool ReloadObject, bool AskForMissingFiles) {
  bool changed = false;
  TCommandListmanager* store = ParentCommandListManager();
  IVisualTracksPictureFiles& files = VisualTracksPictureFiles();
  try {
    if (!CommandDeleted()) {
      // The names are settled first: a missing-file question must not keep the store locked
      // while device updates wait for it. A network address is no file: its player says
      // whether it answers.
      auto settle = [&files, AskForMissingFiles](QString Name, auto Apply) {
        if (!AskForMissingFiles || Name.isEmpty() || IsURLLikeName(Name) || QFileInfo::exists(Name)) return;
        if (files.ResolveMissingFile(Name)) Apply(Name);
      };
      TQMT_StreamingMediaDataObject* media = FStreamingMediaDataObject.get();
      // The source name is treated as a file for source type 0 only, here as in the other methods
      // that handle files.
      if ((GetStreamVideo() || GetStreamAudio()) && media->SourceType() == 0)
        settle(media->SourceName(), [media](const QString& N) { media->SetSourceName(N); });
      for (int32_t i = 0; i < 3; ++i) {
        settle(FImageData[i].ImageInfos.RGBFileName, [this, i](const QString& N) { SetImageFile(i, N); });
        settle(FImageData[i].ImageInfos.AlphaFileName, [this, i](const QString& N) { SetImageAlphaFile(i, N); });
      }
      settle(FZImageFile, [this](const QString& N) { SetZImageFile(N); });
      // Model, blend and text files are asked for only in the layout that uses them, so a leftover
      // name in another layout raises no question.
      if (FLayoutType == lvlt3DModel) {
        settle(FThreeDeeModelFile, [this](const QString& N) { SetThreeDeeModelFile(N); });
        for (int32_t i = 0; i < GetThreeDeeModelFile_Blend_Count(); ++i)
          settle(FThreeDeeModelFile_Blend[i], [this, i](const QString& N) { SetThreeDeeModelFile_Blend(i, N); });
      } else if (FLayoutType == lvltText) {
        settle(FSurfaceFont_TextSourceFileNameURL, [this](const QString& N) { FSurfaceFont_TextSourceFileNameURL = N; });
      }
      settle(FShaderFile, [this](const QString& N) { SetShaderFile(N); });
      // The stream list, sizes and length come from the source itself: a file that arrived
      // or changed since the last look is inspected here.
      media->CheckForUpdate();
      AudioGraphicData_Update();

      // Without a store the images are exchanged unlocked.
      const TStoreAccess access(store, true);
      // If there is a store but its access is not granted, the pictures stay as they are; the
      // device update at the end still takes place.
      if (store == nullptr || access) {
        // Gives the old reference back before asking for the new picture. An empty file name
        // therefore just releases the slot, and changed is set only when the picture files report
        // a reload.
        auto exchange = [&](TQMT_Bitmap*& Image, const TQMT_BitmapProperties& Props) {
          if (Image != nullptr) files.RemoveReference(std::exchange(Image, nullptr));
          if (Props.RGBFileName.isEmpty()) return;
          QString resolved;
          Image = files.Get_ImageDatei(Props, true, resolved);
          if (Image != nullptr && files.Reload(Image, Rebuild)) changed = true;
        };
        for (int32_t i = 0; i < 3; ++i) {
          TLumaVISOObjectLoadObject_ImageSlot& s = FImageData[i];
          if (i == 0) {
            s.ImageInfos.MaxWidth = static_cast<uint32_t>(std::max(FMaxImageWidth, 0));
            s.ImageInfos.MaxHeight = static_cast<uint32_t>(std::max(FMaxImageHeight, 0));
            s.ImageInfos.StretchToExtends = s.RenderTarget;
            // An unbordered picture gets two more pixels on each axis: a limit of 1024 becomes
            // 1026.
            if (!s.ImageBordered && FLayoutType == lvltImage) {
              s.ImageInfos.MaxWidth += 2;
              s.ImageInfos.MaxHeight += 2;
            }
          } else {
            SetMaskMaxima(s.ImageInfos, s.ImageTextureSizeX, s.ImageTextureSizeY, s.ImageTextureSize_Index);
          }
          // A video or another object fills this texture, so a reference to a picture would be
          // held for nothing.
          if (s.VideoPlayback || s.RenderTarget) {
            if (s.Image != nullptr) files.RemoveReference(std::exchange(s.Image, nullptr));
          } else {
            exchange(s.Image, s.ImageInfos);
          }
        }
        for (auto& m : FShaderMasks) {
          SetMaskMaxima(m.ImageInfos, m.ImageTextureSizeX, m.ImageTextureSizeY, m.ImageTextureSize_Index);
          exchange(m.Image, m.ImageInfos);
        }
        // The depth picture has no slot settings; its properties are made up on the spot, with a
        // limit of 65535 on both sides and the format number that GetPictureValues uses for BGRA.
        TQMT_BitmapProperties z;
        z.RGBFileName = FZImageFile;
        z.MaxWidth = z.MaxHeight = 65535;
        z.ImageAlphaCalcMethod = acmImage;
        z.Format = 87;
        exchange(FZImage, z);
      }
    }
  } catch (const std::exception& e) {
    VisualTracksLog(QStringLiteral("TLumaVISOObjectLoadObjectCommand(Address[") + QString::number(Address()) +
                    QStringLiteral("]).Reload exception: ") + QString::fromUtf8(e.what()));
    // After an exception the device is not woken, so it keeps what it had.
    return;
  }
  // The renderer reloads the object when the caller wants it or a picture was really reloaded; -1
  // stands for the command's own address.
  ForceUpdateToDevice(ReloadObject || changed, -1);
  if (store != nullptr && store->UpdateCommands_Mode()) Refresh();
}

void TLumaVISOObjectLoadObjectCommand::ResolveFilesForLANClient() {
  IVisualTracksPictureFiles& files = VisualTracksPictureFiles();
  auto resolve = [&files](const QString& Name, auto Apply) {
    if (Name.isEmpty()) return;
    // The resolver gets a copy, since Name may refer to the very string that Apply replaces; the
    // stored name changes only when it answers true.
    QString n = Name;
    if (files.ResolveForLANClient(n)) Apply(n);
  };
  TQMT_StreamingMediaDataObject* media = FStreamingMediaDataObject.get();
  if ((GetStreamVideo() || GetStreamAudio()) && media->SourceType() == 0)
    resolve(media->SourceName(), [media](const QString& N) { media->SetSourceName(N); });
  for (int32_t i = 0; i < 3; ++i) {
    resolve(GetImageFile(i), [this, i](const QString& N) { SetImageFile(i, N); });
    resolve(GetImageAlphaFile(i), [this, i](const QString& N) { SetImageAlphaFile(i, N); });
  }
  resolve(FZImageFile, [this](const QString& N) { SetZImageFile(N); });
  resolve(FThreeDeeModelFile, [this](const QString& N) { SetThreeDeeModelFile(N); });
  resolve(FSurfaceFont_TextSourceFileNameURL, [this](const QString& N) { FSurfaceFont_TextSourceFileNameURL = N; });
}

void TLumaVISOObjectLoadObjectCommand::ForceUpdateToDevice(bool ForceReloadObject_InRenderer, int32_t AddressToUse) {
  const int32_t address = AddressToUse < 0 ? Address() : AddressToUse;
  IVisualTracksObjectDevices& devices = VisualTracksObjectDevices();
  if (!devices.HasDevice(address)) return;
  const int64_t pos = devices.PlayPosition();
  // Leaves the device alone when it is busy with another command. The range begins at the load
  // position: with load 800, start 1000 and end 2000 a play position of 900 already triggers the
  // update.
  if (devices.ActualLoadObjectCommand(address) == this || (pos >= MinPosition() && pos <= MaxPosition()))
    devices.ForceUpdate(address, ForceReloadObject_InRenderer);
}

// ---- times ----------------------------------------------------------------------------------

void TLumaVISOObjectLoadObjectCommand::SetEffectivePreloadTime(int64_t T) {
  // The preload in force never exceeds the wanted one and never reaches before position 0: wanted
  // 500 at start 300 gives 300. The inner maximum keeps the upper bound from falling below the
  // lower one, which std::clamp does not allow.
  T = std::clamp<int64_t>(T, 0, std::max<int64_t>(0, std::min(FPreloadTime, StartZeit())));
  if (T == FPossiblePreloadTime) return;
  FPossiblePreloadTime = T;
  Refresh();
}

void TLumaVISOObjectLoadObjectCommand::SetPreloadTime(int64_t T) {
  T = std::max<int64_t>(T, 0);
  if (T == FPreloadTime) return;
  // The wanted and the possible time start out equal; the recalculation then shortens the possible
  // one where a neighbour leaves too little room, and the wanted one is kept.
  FPreloadTime = FPossiblePreloadTime = T;
  NeedsRecalcCalulatedPositions();
  TryUpdate_Command();
}

void TLumaVISOObjectLoadObjectCommand::SetASCTime_MoveStartZeit(int64_t T) {
  T = std::max<int64_t>(T, 0);
  if (T == FASCTime_MoveStartZeit) return;
  FASCTime_MoveStartZeit = FPossibleASCTime_MoveStartZeit = T;
  NeedsRecalcCalulatedPositions();
  TryUpdate_Command();
}

void TLumaVISOObjectLoadObjectCommand::SetASCTime_MoveDauer(int64_t T) {
  T = std::max<int64_t>(T, 0);
  if (T == FASCTime_MoveDauer) return;
  FASCTime_MoveDauer = FPossibleASCTime_MoveDauer = T;
  NeedsRecalcCalulatedPositions();
  TryUpdate_Command();
}

void TLumaVISOObjectLoadObjectCommand::Setze_ASCTime_MoveStartZeit(int64_t T) {
  // Limits the start ramp to what the end ramp leaves: duration 1000 with an end ramp of 300
  // allows at most 700. A negative rest becomes 0 in the setter.
  T = T < 0 ? 0 : std::min(T, Dauer() - FPossibleASCTime_MoveDauer);
  SetASCTime_MoveStartZeit(T);
}

void TLumaVISOObjectLoadObjectCommand::Setze_ASCTime_MoveDauer(int64_t T) {
  // The mirror of the method above, with the start ramp taking its share first.
  T = T < 0 ? 0 : std::min(T, Dauer() - FPossibleASCTime_MoveStartZeit);
  SetASCTime_MoveDauer(T);
}

bool TLumaVISOObjectLoadObjectCommand::RecalcCalulatedPositions(bool ForcedUpdate, bool DoCheckDauer) {
  // Runs before the base class checks the duration, because that check looks at the next command's
  // earliest position, which may first have to move back.
  if (auto* next = dynamic_cast<TLumaVISOObjectLoadObjectCommand*>(CommandAtRelativePos(+1))) {
    // The end this command asks for; the next one loads from one unit behind it, so the
    // duration check (which keeps one unit before the next command's earliest position) does
    // not cut this command shorter on every recalculation.
    const int64_t end = StartZeit() + FDauer;
    // The second test lets a shortened preload grow again once there is room. Example: this
    // command ends at 1800, the next starts at 2000 and wants 500, so it gets 199 and loads from
    // 1801.
    if (next->StartZeit() - next->FPreloadTime <= end || next->FPreloadTime > next->FPossiblePreloadTime) {
      next->SetEffectivePreloadTime(next->StartZeit() - end - 1);
      next->FMinPosition = next->StartZeit() - next->FPossiblePreloadTime;
      if (TCommandList* list = next->GetParentCommandList()) list->CommandPositionsChanged(next);
    }
  }
  bool result = TLumaVISOCustomLoadObjectCommand::RecalcCalulatedPositions(ForcedUpdate, DoCheckDauer);
  auto* prev = dynamic_cast<TLumaVISOObjectLoadObjectCommand*>(CommandAtRelativePos(-1));
  // The same fit towards the previous command: if that ends at 1000 and this one starts at 1200, a
  // wanted preload of 500 shrinks to 199. Otherwise the full wanted time is tried, limited by the
  // start.
  if (prev != nullptr && prev->MaxPosition() >= StartZeit() - FPreloadTime) {
    SetEffectivePreloadTime(StartZeit() - prev->MaxPosition() - 1);
    result = true;
  } else {
    SetEffectivePreloadTime(FPreloadTime);
  }
  const int64_t min = StartZeit() - FPossiblePreloadTime;
  // The list hears of the load position only when it has moved.
  if (min != FMinPosition) {
    FMinPosition = min;
    if (TCommandList* list = GetParentCommandList()) list->CommandPositionsChanged(this);
  }
  // Both calls come last because they use the duration and the preload settled above.
  CheckCommandsInProgressTimes();
  PushPositionsToMedia();
  return result;
}

void TLumaVISOObjectLoadObjectCommand::PushPositionsToMedia() {
  TQMT_StreamingMediaDataObject* m = FStreamingMediaDataObject.get();
  // If the lock is not granted the media object keeps its old positions until the next
  // recalculation.
  if (m == nullptr || !m->LockExclusive()) return;
  // The stream stays loaded behind the end for as long as it was loaded ahead of the start: start
  // 1000, duration 500 and preload 200 give load 800, end 1500 and unload 1700.
  const int64_t load = FMinPosition, start = StartZeit(), end = StartZeit() + Dauer(),
                unload = StartZeit() + Dauer() + FPossiblePreloadTime;
  if (m->LoadPos() != load || m->StartPos() != start || m->EndPos() != end || m->UnLoadPos() != unload) {
    m->SetLoadPos(load);
    m->SetUnLoadPos(unload);
    m->SetStartPos(start);
    m->SetEndPos(end);
  }
  m->UnLockExclusive();
}

bool TLumaVISOObjectLoadObjectCommand::CheckCommandsInProgressTimes() {
  const int64_t S = FASCTime_MoveStartZeit, M = FASCTime_MoveDauer, A = S + M, D = Dauer();
  int64_t s = S, m = M;
  // Ramps that do not fit are shortened in proportion: wanted 300 and 100 in a duration of 200
  // become 150 and 50. The wanted times stay stored, so they return when the command grows.
  // Testing A first also rules out a division by zero.
  if (A > 0 && D < A) {
    const float rs = static_cast<float>(double(S) / double(A));
    const float rm = static_cast<float>(double(M) / double(A));
    s = static_cast<int64_t>(double(D) * double(rs));
    m = static_cast<int64_t>(double(D) * double(rm));
  }
  const bool changed = s != FPossibleASCTime_MoveStartZeit || m != FPossibleASCTime_MoveDauer;
  FPossibleASCTime_MoveStartZeit = s;
  FPossibleASCTime_MoveDauer = m;
  // The two ramp ends as timeline positions, used by SnapToCommandEdges.
  FASC_Position_MoveStartZeit = StartZeit() + s;
  FASC_Position_MoveDauer = MaxPosition() - m;
  return changed;
}

void TLumaVISOObjectLoadObjectCommand::SetDauer(int64_t Value) {
  const int64_t before = Dauer();
  TLumaVISOCustomLoadObjectCommand::SetDauer(Value);
  // The base may limit the value, so the duration is compared after the call and an unchanged one
  // costs no recalculation.
  if (Dauer() != before) NeedsRecalcCalulatedPositions();
}

bool TLumaVISOObjectLoadObjectCommand::Setze_Dauer(int64_t nD) {
  const bool r = TLumaVISOCustomLoadObjectCommand::Setze_Dauer(nD);
  NeedsRecalcCalulatedPositions();
  return r;
}

int64_t TLumaVISOObjectLoadObjectCommand::SnapToCommandEdges(int64_t Source, int64_t Default, int64_t MinPos,
                                                            int64_t MaxPos, int64_t& BestDistance) {
  int64_t result = TLumaVISOCustomLoadObjectCommand::SnapToCommandEdges(Source, Default, MinPos, MaxPos, BestDistance);
  const auto nearer = [&](int64_t Candidate) { NearerSnapPosition(Candidate, Source, MinPos, MaxPos, BestDistance, result); };
  // A fixed point 5,000,000 units ahead of the start, offered only when the preload reaches that
  // far.
  if (GetPreloadTime() >= 5'000'000) nearer(StartZeit() - 5'000'000);
  // A ramp of length 0 would only offer an edge of the command a second time.
  if (FASC_Position_MoveStartZeit != StartZeit()) nearer(FASC_Position_MoveStartZeit);
  if (FASC_Position_MoveDauer != MaxPosition()) nearer(FASC_Position_MoveDauer);
  TQMT_StreamingMediaDataObject* m = FStreamingMediaDataObject.get();
  if ((GetStreamVideo() || GetStreamAudio()) && m->SourceType() == 0 && !m->UseLiveClock && !m->SourceName().isEmpty()) {
    TQMT_MediaInformator* inf = m->MediaInformator();
    // The length is taken from the first stream; without an informator or a stream it counts as 0
    // and the two points that need it are left out.
    TQMT_MediaStreamInfos* s0 = (inf && inf->MediaStreamCount() > 0) ? inf->MediaStreamInfos(0) : nullptr;
    const int64_t D = s0 ? s0->Duration() : 0;
    // Where the media begins to play. With start 1000, offset 100, a section from 200 to 600 and a
    // length of 900, base is 1100, the section ends at 1500 and the source at 1800.
    const int64_t base = StartZeit() + m->StartOffsetTime();
    if (D > 0) {
      if (m->PlayFromPos() < m->PlayToPos() && m->PlayToPos() < D) nearer(base + m->PlayToPos() - m->PlayFromPos());
      nearer(base + D - m->PlayFromPos());
    }
    if (m->StartOffsetTime() > 0) nearer(base);
  }
  return result;
}

void TLumaVISOObjectLoadObjectCommand::CheckStartZeitDelta(int64_t& Delta) {
  TLumaVISOCustomLoadObjectCommand::CheckStartZeitDelta(Delta);
  if (MainWindowHook().Action_Modes_SingleMode_Active()) return;
  const int64_t s = FPossibleASCTime_MoveStartZeit, m = FPossibleASCTime_MoveDauer;
  // Keeps one unit between the ramps when the start moves: duration 1000 with ramps of 100 and 200
  // allows a shift of at most 699. In single mode the base limit alone applies.
  if (s + Delta >= Dauer() - m - 1) Delta = Dauer() - m - s - 1;
}

void TLumaVISOObjectLoadObjectCommand::CheckDauerDelta(int64_t& Delta) {
  TLumaVISOCustomLoadObjectCommand::CheckDauerDelta(Delta);
  if (MainWindowHook().Action_Modes_SingleMode_Active()) return;
  const int64_t s = FPossibleASCTime_MoveStartZeit, m = FPossibleASCTime_MoveDauer;
  // The same rule for the duration: with those numbers the smallest change is -699, which leaves
  // 301, both ramps plus one unit.
  if (Dauer() + Delta - m <= s + 1) Delta = s + 1 - (Dauer() - m);
}

bool TLumaVISOObjectLoadObjectCommand::PositionUnchangedSinceScaling(int32_t /*Which*/) const {
  // No scaler record of its own yet: every position counts as where scaling found it.
  return true;
}

// ---- slots ----------------------------------------------------------------------------------

const TLumaVISOObjectLoadObject_ImageSlot* TLumaVISOObjectLoadObjectCommand::GetImageData(int32_t Index) const {
  // Slots outside 0 to 2 give nullptr, which the getters turn into an empty or zero value and the
  // setters into no change.
  return (Index >= 0 && Index < 3) ? &FImageData[Index] : nullptr;
}
TLumaVISOObjectLoadObject_ImageSlot* TLumaVISOObjectLoadObjectCommand::Slot(int32_t Index) {
  return (Index >= 0 && Index < 3) ? &FImageData[Index] : nullptr;
}

namespace {
// A name is taken when it differs other than in case and is empty or names a picture.
bool TakeFileName(QString& Stored, const QString& Name, TCommandListmanager* Store) {
  if (SameTextCI(Stored, Name)) return false;
  if (!Name.isEmpty() && !IsImageFile(Name)) return false;
  Stored = Name;
  // The store's list of used files was built from the old name.
  if (Store != nullptr) Store->ForceRecalcCommandsWithUsedFilesList();
  return true;
}
}  // namespace

QString TLumaVISOObjectLoadObjectCommand::GetImageFile(int32_t Index) const {
  const auto* s = GetImageData(Index);
  return s ? s->ImageInfos.RGBFileName : QString();
}
void TLumaVISOObjectLoadObjectCommand::SetImageFile(int32_t Index, const QString& Name) {
  // Changes the name only; the picture is exchanged by the next Reload.
  if (auto* s = Slot(Index)) TakeFileName(s->ImageInfos.RGBFileName, Name, ParentCommandListManager());
}
QString TLumaVISOObjectLoadObjectCommand::GetImageAlphaFile(int32_t Index) const {
  const auto* s = GetImageData(Index);
  return s ? s->ImageInfos.AlphaFileName : QString();
}
void TLumaVISOObjectLoadObjectCommand::SetImageAlphaFile(int32_t Index, const QString& Name) {
  if (auto* s = Slot(Index)) TakeFileName(s->ImageInfos.AlphaFileName, Name, ParentCommandListManager());
}
int32_t TLumaVISOObjectLoadObjectCommand::GetImageTextureSize_Index(int32_t Index) const {
  const auto* s = GetImageData(Index);
  return s ? s->ImageTextureSize_Index : 0;
}
void TLumaVISOObjectLoadObjectCommand::SetImageTextureSize_Index(int32_t Index, int32_t Step) {
  // The upper end is the largest step that LoadObjectTextureSizeOfStep distinguishes.
  if (auto* s = Slot(Index)) s->ImageTextureSize_Index = std::clamp(Step, 0, 14);
}
int32_t TLumaVISOObjectLoadObjectCommand::GetImageAlphaCalcMethod(int32_t Index) const {
  const auto* s = GetImageData(Index);
  return s ? s->ImageInfos.ImageAlphaCalcMethod : 0;
}
void TLumaVISOObjectLoadObjectCommand::SetImageAlphaCalcMethod(int32_t Index, int32_t Method) {
  if (auto* s = Slot(Index))
    s->ImageInfos.ImageAlphaCalcMethod = static_cast<TAlphaCalcMethod>(std::min<uint32_t>(uint32_t(Method), 10u));
}
bool TLumaVISOObjectLoadObjectCommand::GetVideoPlayback(int32_t Index) const {
  const auto* s = GetImageData(Index);
  return s && s->VideoPlayback;
}
void TLumaVISOObjectLoadObjectCommand::SetVideoPlayback(int32_t Index, bool B) {
  auto* s = Slot(Index);
  if (s == nullptr || s->VideoPlayback == B) return;
  s->VideoPlayback = B;
  // A slot shows either a video or a picture, so switching video on drops the picture's name.
  if (B) s->ImageInfos.RGBFileName.clear();
  // The stream follows the slots: it runs while at least one of them plays. SetStreamVideo may
  // call back here for slot 0, but only when no slot plays, so the two do not chase each other.
  SetStreamVideo(FImageData[0].VideoPlayback || FImageData[1].VideoPlayback || FImageData[2].VideoPlayback);
}
bool TLumaVISOObjectLoadObjectCommand::GetRenderTarget(int32_t Index) const {
  const auto* s = GetImageData(Index);
  return s && s->RenderTarget;
}
void TLumaVISOObjectLoadObjectCommand::SetRenderTarget(int32_t Index, bool B) {
  if (auto* s = Slot(Index)) s->RenderTarget = B;
}

// ---- media ----------------------------------------------------------------------------------

bool TLumaVISOObjectLoadObjectCommand::AudibleNow() const {
  // An empty head list sets no restriction; otherwise one of the listed heads must be visible.
  return GetStreamAudio() && (FLoadOnHeadsList.empty() || VisualHeadLayout().IsAVisibleHeadInList(FLoadOnHeadsList));
}

std::vector<TLumaVISOShaderMaskSource> TLumaVISOObjectLoadObjectCommand::ShaderMasks() const {
  std::vector<TLumaVISOShaderMaskSource> out;
  out.reserve(FShaderMasks.size());
  for (const TLumaVISOObjectLoadObject_ShaderMask_ImageData& m : FShaderMasks) {
    TLumaVISOShaderMaskSource s;
    // The picture is passed as a plain pointer without a reference of its own, so it is usable
    // only until the command reloads or releases its masks.
    s.Image = m.Image;
    s.AspectRatioType = m.ImageAspectRatioType;
    s.AspectRatio = m.ImageAspectRatio;
    s.TextureSize_Index = m.ImageTextureSize_Index;
    s.SizeX = m.ImageTextureSizeX;
    s.SizeY = m.ImageTextureSizeY;
    s.MipmapCount = m.ImageMipmapCount;
    s.VideoPlayback = m.VideoPlayback;
    s.RenderTarget = m.RenderTarget;
    s.Cubemap = m.Cubemap;
    // Older projects store no format: a picture keeps the one its tiles were made in, a render
    // target or video takes the slots' default, so the mask still gets its texture.
    s.Format = DXGI_FORMAT(m.ImageInfos.Format);
    if (s.Format == 0 && m.Image != nullptr && !m.RenderTarget && !m.VideoPlayback)
      s.Format = DXGI_FORMAT(m.Image->Properties().Format);
    if (s.Format == 0 && (m.RenderTarget || m.VideoPlayback)) s.Format = 87;
    out.push_back(s);
  }
  return out;
}

float TLumaVISOObjectLoadObjectCommand::VideoAspectRatio() const {
  return FStreamingMediaDataObject ? float(FStreamingMediaDataObject->VideoAspectRatio()) : 0.0f;
}

bool TLumaVISOObjectLoadObjectCommand::GetStreamVideo() const {
  // A source index below 0 means that the stream is switched off. A deleted command reports
  // neither video nor audio, even if its indices are still set.
  return !CommandDeleted() && FStreamingMediaDataObject && FStreamingMediaDataObject->VideoSourceIndex() >= 0;
}
bool TLumaVISOObjectLoadObjectCommand::GetStreamAudio() const {
  return !CommandDeleted() && FStreamingMediaDataObject && FStreamingMediaDataObject->AudioSourceIndex() >= 0;
}
void TLumaVISOObjectLoadObjectCommand::SetStreamVideo(bool B) {
  TQMT_StreamingMediaDataObject* m = FStreamingMediaDataObject.get();
  if (B) {
    // An index already chosen is kept; 0 is merely the start value.
    if (m->VideoSourceIndex() < 0) m->SetVideoSourceIndex(0);
    // A running stream needs a slot to show it, and slot 0 is taken when none is marked.
    if (!FImageData[0].VideoPlayback && !FImageData[1].VideoPlayback && !FImageData[2].VideoPlayback)
      SetVideoPlayback(0, true);
  } else {
    m->SetVideoSourceIndex(-1);
    // Only the masks lose their flag here; slot 0 keeps its own, so a running video is known by
    // GetStreamVideo() together with the flag, as in CalcImageSize.
    FImageData[1].VideoPlayback = false;
    FImageData[2].VideoPlayback = false;
  }
  NeedsRecalcCalulatedPositions();
}
void TLumaVISOObjectLoadObjectCommand::SetStreamAudio(bool B) {
  TQMT_StreamingMediaDataObject* m = FStreamingMediaDataObject.get();
  if (!B)
    m->SetAudioSourceIndex(-1);
  else if (m->AudioSourceIndex() < 0)
    m->SetAudioSourceIndex(0);
  NeedsRecalcCalulatedPositions();
}

// ---- waveform overview ----------------------------------------------------------------------

void TLumaVISOObjectLoadObjectCommand::AudioGraphicData_Update() {
  // ReleaseAudioGraphicData takes the same lock again further down, so it has to be a recursive
  // one.
  std::scoped_lock lock(FAudioGraphicDataStreamReader_CS);
  TQMT_StreamingMediaDataObject* m = FStreamingMediaDataObject.get();
  TQMT_AudioGraphicDataStreamReaderManager* manager = GlobalAudioGraphicDataStreamReaderManager();
  const QString source = m->SourceName();
  // A waveform exists only for a named file that plays its audio by the timeline. Once one of
  // these conditions fails, or the program closes, the reader is given back.
  if (manager != nullptr && !ProgramClosing.load() && GetStreamAudio() && m->SourceType() == 0 && !m->UseLiveClock &&
      !source.isEmpty()) {
    manager->AddOrUpdateAudioGraphicDataStream(FAudioGraphicDataStreamReader, source, this, m->AudioSourceIndex());
    return;
  }
  if (FAudioGraphicDataStreamReader == nullptr) return;
  ReleaseAudioGraphicData();
  RefreshFromThread();
}

void TLumaVISOObjectLoadObjectCommand::ReleaseAudioGraphicData() {
  std::scoped_lock lock(FAudioGraphicDataStreamReader_CS);
  if (FAudioGraphicDataStreamReader == nullptr) return;
  if (TQMT_AudioGraphicDataStreamReaderManager* manager = GlobalAudioGraphicDataStreamReaderManager())
    manager->ReleaseAudioGraphicDataStream(FAudioGraphicDataStreamReader, this);
  // Without a manager the reader went with it.
  FAudioGraphicDataStreamReader = nullptr;
}

void TLumaVISOObjectLoadObjectCommand::AudioGraphicData_ForceCreation(bool ForcedRefresh) {
  std::scoped_lock lock(FAudioGraphicDataStreamReader_CS);
  if (FAudioGraphicDataStreamReader != nullptr) FAudioGraphicDataStreamReader->ForceCreateAudioGraphicData(ForcedRefresh);
}

bool TLumaVISOObjectLoadObjectCommand::HasAudioGraphicData() {
  std::scoped_lock lock(FAudioGraphicDataStreamReader_CS);
  return FAudioGraphicDataStreamReader != nullptr && FAudioGraphicDataStreamReader->DataReady() &&
         FAudioGraphicDataStreamReader->DataAvailable();
}

bool TLumaVISOObjectLoadObjectCommand::ReadWaveformOverview(int32_t Pixels, int64_t From, int64_t To, int32_t ChannelCount,
                                                            float* Mono, float* Channels) {
  // At most WaveformChunkPixels per call, so a wider range has to be read in pieces.
  Pixels = std::min(Pixels, WaveformChunkPixels);
  ChannelCount = std::clamp(ChannelCount, 0, kAGDMaxChannels);
  if (Pixels <= 0 || Mono == nullptr || (ChannelCount > 0 && Channels == nullptr)) return false;
  // The reader fills fixed arrays; one set per painting thread.
  struct TArrays {
    TGraphicDataSampleArray_Mono Mono;
    TGraphicDataSampleArray_AllChannels Channel;
  };
  // The arrays are kept between calls, one set for each thread, so painting threads do not
  // overwrite each other's samples and the arrays need no room on the stack.
  thread_local std::unique_ptr<TArrays> arrays;
  if (!arrays) arrays = std::make_unique<TArrays>();
  // Cleared before each read, since they still hold the samples of the last one; what the reader
  // leaves unwritten comes out as silence.
  std::fill_n(arrays->Mono, Pixels, 0.0f);
  for (int32_t x = 0; x < Pixels; ++x) std::fill(std::begin(arrays->Channel[x]), std::end(arrays->Channel[x]), 0.0f);
  int32_t channels = 0;
  {
    // The lock covers just the reading; copying to the caller happens after it. On false the
    // caller's buffers are untouched.
    std::scoped_lock lock(FAudioGraphicDataStreamReader_CS);
    if (FAudioGraphicDataStreamReader == nullptr ||
        !FAudioGraphicDataStreamReader->ReadGraphicDataSamples(Pixels, From, To, 0, 0, arrays->Mono, arrays->Channel,
                                                               ChannelCount, channels))
      return false;
  }
  std::copy_n(arrays->Mono, Pixels, Mono);
  // Samples lie pixel by pixel with the clamped channel count as the stride: with 2 channels,
  // channel 1 of pixel 3 is at index 7.
  for (int32_t x = 0; x < Pixels; ++x)
    for (int32_t c = 0; c < ChannelCount; ++c) Channels[size_t(x) * size_t(ChannelCount) + size_t(c)] = arrays->Channel[x][c];
  return true;
}

const QImage* TLumaVISOObjectLoadObjectCommand::GetStreamingMediaThumbnailBitmap() {
  TQMT_StreamingMediaDataObject* m = FStreamingMediaDataObject.get();
  const QString source = m->SourceName();
  try {
    if (source.compare(FStreamingMediaThumbnailBitmap_CachedSourceName, Qt::CaseInsensitive) != 0) {
      // The name is stored before the attempt, so a source without a thumbnail is not tried again
      // at each call but only after the name changes.
      FStreamingMediaThumbnailBitmap_CachedSourceName = source;
      FStreamingMediaThumbnailBitmap.reset();
      DropVideoThumbnailRequest();
      if (m->SourceType() == 0 && !source.isEmpty()) {
        // A thumbnail of the file is tried first. If there is none and the source has video, a
        // frame is decoded in the background; the method returns nullptr for now and the picture
        // appears with a later paint.
        QImage thumb = MediaFileThumbnail(source, 256);
        if (!thumb.isNull())
          FStreamingMediaThumbnailBitmap = std::make_unique<QImage>(std::move(thumb));
        else if (m->StreamVideo())
          StartVideoThumbnail(source);
      }
    }
  } catch (const std::exception& e) {
    VisualTracksLog(QStringLiteral("TLumaVISOObjectLoadObjectCommand.GetStreamingMediaThumbnailBitmap(") + source +
                    QStringLiteral(") exception: ") + QString::fromUtf8(e.what()));
  }
  // The command keeps ownership; the pointer ends with a change of source or the arrival of a
  // decoded frame.
  return FStreamingMediaThumbnailBitmap.get();
}

void TLumaVISOObjectLoadObjectCommand::DropVideoThumbnailRequest() {
  // The queued answer shares the flag through its own shared_ptr, so it can still read the false
  // after the command is gone. The flag is a plain bool and belongs to the main thread.
  if (FVideoThumbnailWanted) *std::exchange(FVideoThumbnailWanted, nullptr) = false;
}

void TLumaVISOObjectLoadObjectCommand::StartVideoThumbnail(const QString& Source) {
  // Decoded on a pool thread, which never sees the command; the frame comes back through the
  // main thread's queue, where the command takes it if it still wants it.
  QCoreApplication* app = QCoreApplication::instance();
  // Without an application object there is no queue to bring the frame back.
  if (app == nullptr) return;
  auto wanted = std::make_shared<bool>(true);
  FVideoThumbnailWanted = wanted;
  TLumaVISOObjectLoadObjectCommand* self = this;
  QThreadPool::globalInstance()->start([app, wanted, self, Source] {
    QString why;
    QImage thumb = VideoFileThumbnail(Source, 256, &why);
    QMetaObject::invokeMethod(
        app,
        [wanted, self, Source, thumb = std::move(thumb), why] {
          // Must come before the first use of self: a cleared flag means that the command may no
          // longer exist.
          if (!*wanted) return;
          *wanted = false;
          self->FVideoThumbnailWanted.reset();
          // The command is still there but may have been deleted from its list or given another
          // source while the frame was decoded.
          if (self->CommandDeleted() ||
              Source.compare(self->FStreamingMediaThumbnailBitmap_CachedSourceName, Qt::CaseInsensitive) != 0)
            return;
          if (thumb.isNull()) {
            // Kept per source name: the next paint does not try again, so this is said once.
            VisualTracksLog(QStringLiteral("TLumaVISOObjectLoadObjectCommand.GetStreamingMediaThumbnailBitmap(") + Source +
                            QStringLiteral("): no video thumbnail: ") + why);
            return;
          }
          self->FStreamingMediaThumbnailBitmap = std::make_unique<QImage>(thumb);
          // Asks for a new paint, which then finds the stored thumbnail.
          self->InvalidateCommand();
        },
        Qt::QueuedConnection);
  });
}

namespace {
// Lets painting code read waveforms through the interface without knowing the command's class.
// Commands of other classes and deleted ones answer false.
class TLoadObjectWaveformOverview final : public IVisualTracksWaveformOverview {
 public:
  bool ReadGraphicDataSamples(const TCustomCommand* Command, int32_t Pixels, int64_t From, int64_t To,
                              int32_t ChannelCount, float* Mono, float* Channels) override {
    // The const has to go because the read takes the command's lock and is therefore not a const
    // method.
    auto* c = dynamic_cast<TLumaVISOObjectLoadObjectCommand*>(const_cast<TCustomCommand*>(Command));
    return c != nullptr && !c->CommandDeleted() && c->ReadWaveformOverview(Pixels, From, To, ChannelCount, Mono, Channels);
  }
};
}  // namespace

IVisualTracksWaveformOverview& LoadObjectWaveformOverview() {
  static TLoadObjectWaveformOverview overview;
  return overview;
}

TWavePeakDataSet* ObjectPeakDataSet(int32_t Address, int32_t WavePlayerNr) {
  constexpr int32_t kAddresses = 300, kPlayers = 4;
  // Four players for each of 300 addresses make 1200 sets; address 2, player 1 is entry 9. An
  // address without an object device gets nullptr although its entry exists.
  if (Address < 0 || Address >= kAddresses || WavePlayerNr < 0 || WavePlayerNr >= kPlayers) return nullptr;
  if (VisualTracksObjectDevices().ObjectDevice(Address) == nullptr) return nullptr;
  // Made once, for the program's life: the mixer's threads and the meters hold them unlocked.
  static const auto sets = std::make_unique<std::array<TWavePeakDataSet, size_t(kAddresses * kPlayers)>>();
  return &(*sets)[size_t(Address * kPlayers + WavePlayerNr)];
}

// ---- other setters --------------------------------------------------------------------------

void TLumaVISOObjectLoadObjectCommand::SetImageWorldAspectRatio(float R) {
  // A ratio that is not a number is out of range too.
  if (std::isnan(R) || R < 0.001f || R > 1000.0f) {
    const TLumaVISONewObjectSettings s = LumaVISONewObjectSettings();
    // The project's ratio goes before the world's; 0 or NaN means that it is not set, and 1 is the
    // last resort.
    if (s.AspectRatio_Project != 0.0f && !std::isnan(s.AspectRatio_Project))
      R = s.AspectRatio_Project;
    else if (s.AspectRatio_World != 0.0f && !std::isnan(s.AspectRatio_World))
      R = s.AspectRatio_World;
    else
      R = 1.0f;
  }
  FImageWorldAspectRatio = R;
}
void TLumaVISOObjectLoadObjectCommand::SetImageForm(int32_t F) {
  // As with the alpha method, a negative number becomes the highest value, here 23.
  FImageForm = static_cast<TModifierImageSource>(std::min<uint32_t>(uint32_t(F), 23u));
}
void TLumaVISOObjectLoadObjectCommand::SetNumSubQuadratsPerTextureX(int32_t N) {
  FNumSubQuadratsPerTextureX = std::clamp(N, 0, 100000);
}
void TLumaVISOObjectLoadObjectCommand::SetNumSubQuadratsPerTextureY(int32_t N) {
  FNumSubQuadratsPerTextureY = std::clamp(N, 0, 100000);
}
QString TLumaVISOObjectLoadObjectCommand::GetLoadOnHeadsString() const {
  QStringList parts;
  for (int32_t h : FLoadOnHeadsList) parts << QString::number(h);
  return parts.join(QLatin1Char(','));
}
void TLumaVISOObjectLoadObjectCommand::SetLoadOnHeadsString(const QString& Text) {
  std::vector<int32_t> list;
  QString run;
  auto flush = [&] {
    bool ok = false;
    const int32_t n = run.toInt(&ok);
    // Drops repeated numbers while keeping the order of first appearance; a run of digits too
    // large for an int fails to convert and is left out.
    if (ok && std::find(list.begin(), list.end(), n) == list.end()) list.push_back(n);
    run.clear();
  };
  // Anything but a digit separates numbers, a minus sign as well: "1, 2;2 -3" gives 1, 2, 3. A
  // text without digits gives the empty list, which AudibleNow takes as no restriction.
  for (QChar c : Text) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
      run += c;
    else if (!run.isEmpty())
      flush();
  }
  if (!run.isEmpty()) flush();
  FLoadOnHeadsList = std::move(list);
}
void TLumaVISOObjectLoadObjectCommand::SetZImageFile(const QString& Name) {
  TakeFileName(FZImageFile, Name, ParentCommandListManager());
}
void TLumaVISOObjectLoadObjectCommand::GetTextAndModelValues(TQMT_D3D_ImageValues& V) const {
  V.ThreeDeeModelLoadOwnTextures = FThreeDeeModelLoadOwnTextures;
  V.ThreeDeeModelAutoScale = FThreeDeeModelAutoScale;
  for (size_t i = 0; i < 3; ++i) {
    V.ThreeDeeModelTexCalcOp[i] = TQMTTexCalcOp(FThreeDeeModelTexCalcOp[i]);
    V.ThreeDeeModelAutoCorrectTexCoords[i] = FThreeDeeModelAutoCorrectTexCoords[i];
  }
  // Filled by position, so the order here must follow the members of the structure.
  V.Mesh_PostProcessingData = {FMesh_PostProcessing_Enable_Tangents_BiTangents, FMesh_PostProcessing_Compute,
                               FMesh_PostProcessing_PartialEdgeThreshold,        FMesh_PostProcessing_SingularPointThreshold,
                               FMesh_PostProcessing_NormalEdgeThreshold,         FMesh_PostProcessing_LengthFactor,
                               FMesh_PostProcessing_AdjacencyEpsilon,            FMesh_PostProcessing_Optimize};
  V.SurfaceFontType = TQMT_SurfaceFontType(FSurfaceFontType);
  V.SurfaceFontScalingType = FSurfaceFontScalingType;
  V.SurfaceFontTextAlignment_X = TQMT_SurfaceFontAlignment_X(FSurfaceFontTextAlignment_X);
  V.SurfaceFontTextAlignment_Y = TQMT_SurfaceFontAlignment_Y(FSurfaceFontTextAlignment_Y);
  V.SurfaceFontDeviation = FSurfaceFontDeviation;
  V.SurfaceFont3DDepth = FSurfaceFont3DDepth;
  V.SurfaceFontCharactersOnly = FSurfaceFontCharactersOnly;
  V.SurfaceFontName = FSurfaceFontName;
  V.SurfaceFontHeight = FSurfaceFontHeight;
  V.SurfaceFontPitch = TFontPitch(FSurfaceFontPitch);
  V.SurfaceFontStyle = FSurfaceFontStyle;
  V.SurfaceFont_ParserEnabled = FSurfaceFont_ParserEnabled;
  V.SurfaceFont_XMLParserEnabled = FSurfaceFont_XMLParserEnabled;
  V.SurfaceFont_XMLTagList = FSurfaceFont_XMLTagList;
  V.SurfaceFont_MaxLineWidth = FSurfaceFont_MaxLineWidth;
  V.SurfaceFont_LineSpacing = FSurfaceFont_LineSpacing;
  V.SurfaceFont_CharacterSpacing = FSurfaceFont_CharacterSpacing;
  V.SurfaceFont_BlankSpacing = FSurfaceFont_BlankSpacing;
}

void TLumaVISOObjectLoadObjectCommand::GetPictureValues(TQMT_D3D_ImageValues& V) const {
  V.ImageTouchFromOutside = FImageTouchFromOutside;
  V.ImageBordered = FImageData[0].ImageBordered;
  // Formats are written for video and render-target slots only; for the other slots TextureFormat
  // keeps what V held before.
  for (size_t i = 0; i < 3; ++i) {
    const TLumaVISOObjectLoadObject_ImageSlot& s = FImageData[i];
    V.TextureFromAnotherObject_TextureLevel[i] = s.TextureFromAnotherObject_TextureLevel;
    V.ImageTextureSizeX[i] = s.ImageTextureSizeX;
    V.ImageTextureSizeY[i] = s.ImageTextureSizeY;
    V.RenderTarget_MotionBlurTextureFormat[i] = DXGI_FORMAT(s.RenderTarget_MotionBlurTextureFormat);
    V.RenderTarget_DepthBufferFormat[i] = DXGI_FORMAT(s.RenderTarget_DepthBufferFormat);
    V.Stereo3DSwappedEyes[i] = GetStereo3DSwappedEyes(int32_t(i));
    V.ImageMipmapCount[i] = s.ImageMipmapCount;
    // A player or another object draws into the level: the render-target format, BGRA unset.
    if (s.VideoPlayback || s.RenderTarget)
      V.TextureFormat[i] = s.RenderTarget_TextureFormat != 0 ? DXGI_FORMAT(s.RenderTarget_TextureFormat) : DXGI_FORMAT(87);
  }
  V.Appearance = FImageForm;
  // The stored number may be 0, but the renderer is given at least one quad per texture.
  V.NumSubQuadersPerTextureX = std::max(FNumSubQuadratsPerTextureX, 1);
  V.NumSubQuadersPerTextureY = std::max(FNumSubQuadratsPerTextureY, 1);
  V.ImageRendertargetNonSquare_Width = FImageData[0].ImageTextureSizeX;
  V.ImageRendertargetNonSquare_Height = FImageData[0].ImageTextureSizeY;
  V.ImageRenderTarget_DefaultSize = FImageData[0].RenderTarget_DefaultSize;
  V.ImageRenderTarget_BackbufferSize = FImageData[0].RenderTarget_BackbufferSize;
  V.MaskRenderTargetHasImageTexSize = FMaskRenderTargetHasImageTexSize;
  V.ShaderRendertargetData = FShaderRendertargetData;
  V.ShaderDuzevShadowMap_Load2DMap = FShaderDuzevShadowMap_Load2DMap;
  V.ShaderDuzevShadowMap_LoadCubeMap = FShaderDuzevShadowMap_LoadCubeMap;
  V.ShaderDuzevShadowMap_Data = FShaderDuzevShadowMap_Data;
}

void TLumaVISOObjectLoadObjectCommand::SetThreeDeeModelFile(const QString& Name) {
  // Unlike the picture names, a model name is taken whatever its file type.
  if (SameTextCI(FThreeDeeModelFile, Name)) return;
  FThreeDeeModelFile = Name;
  if (TCommandListmanager* s = ParentCommandListManager()) s->ForceRecalcCommandsWithUsedFilesList();
}
void TLumaVISOObjectLoadObjectCommand::SetShaderFile(const QString& Name) {
  if (SameTextCI(FShaderFile, Name)) return;
  FShaderFile = Name;
  if (TCommandListmanager* s = ParentCommandListManager()) s->ForceRecalcCommandsWithUsedFilesList();
}
void TLumaVISOObjectLoadObjectCommand::SetShaderMaskCount(int32_t N) {
  const size_t n = static_cast<size_t>(std::clamp(N, 0, ShaderMaskMAX));
  // Masks that fall away return their picture reference first, because removing the entry would
  // lose the pointer. The remaining masks keep their settings.
  while (FShaderMasks.size() > n) {
    if (FShaderMasks.back().Image != nullptr) VisualTracksPictureFiles().RemoveReference(FShaderMasks.back().Image);
    FShaderMasks.pop_back();
  }
  FShaderMasks.resize(n);
}
TLumaVISOObjectLoadObject_ShaderMask_ImageData* TLumaVISOObjectLoadObjectCommand::GetShaderMasksPTR(int32_t Index) {
  // The pointer leads into the vector and does not outlive a change of the mask count.
  return (Index >= 0 && Index < GetShaderMaskCount()) ? &FShaderMasks[Index] : nullptr;
}
QString TLumaVISOObjectLoadObjectCommand::GetThreeDeeModelFile_Blend(int32_t Index) {
  if (Index < 0 || Index >= BlendFileMAX) return QString();
  // Even reading makes room: asking for entry 4 of an empty list creates five empty names.
  // BlendFileMAX bounds the growth.
  if (Index >= GetThreeDeeModelFile_Blend_Count()) FThreeDeeModelFile_Blend.resize(Index + 1);
  return FThreeDeeModelFile_Blend[Index];
}
void TLumaVISOObjectLoadObjectCommand::SetThreeDeeModelFile_Blend(int32_t Index, const QString& Name) {
  if (Index < 0 || Index >= BlendFileMAX) return;
  if (Index >= GetThreeDeeModelFile_Blend_Count()) FThreeDeeModelFile_Blend.resize(Index + 1);
  if (SameTextCI(FThreeDeeModelFile_Blend[Index], Name)) return;
  FThreeDeeModelFile_Blend[Index] = Name;
  if (TCommandListmanager* s = ParentCommandListManager()) s->ForceRecalcCommandsWithUsedFilesList();
}
void TLumaVISOObjectLoadObjectCommand::SetThreeDeeModelFile_Blend_Count(int32_t /*N*/) {
  FThreeDeeModelFile_Blend.clear();
}
bool TLumaVISOObjectLoadObjectCommand::GetMaskRenderTargetHasImageTexSize(int32_t Index) const {
  // Only the two masks have this flag: slots 1 and 2 are kept at places 0 and 1, and slot 0 always
  // answers false.
  return (Index == 1 || Index == 2) && FMaskRenderTargetHasImageTexSize[Index - 1];
}
void TLumaVISOObjectLoadObjectCommand::SetMaskRenderTargetHasImageTexSize(int32_t Index, bool Value) {
  if (Index == 1 || Index == 2) FMaskRenderTargetHasImageTexSize[Index - 1] = Value;
}
// One flag per picture slot: mask 2 has its own as well (files written before hold false there).
bool TLumaVISOObjectLoadObjectCommand::GetStereo3DSwappedEyes(int32_t Index) const {
  return Index >= 0 && Index < 3 && FStereo3DSwappedEyes[size_t(Index)];
}
void TLumaVISOObjectLoadObjectCommand::SetStereo3DSwappedEyes(int32_t Index, bool Value) {
  if (Index >= 0 && Index < 3) FStereo3DSwappedEyes[size_t(Index)] = Value;
}
void TLumaVISOObjectLoadObjectCommand::SetCommentColor(uint32_t C) {
  if (C == FCommentColor) return;
  FCommentColor = C;
  TryUpdate_Command();
}
void TLumaVISOObjectLoadObjectCommand::SetLayoutType(int32_t T) {
  FLayoutType = static_cast<TLumaVISOObjectLayoutType>(T);
}
bool TLumaVISOObjectLoadObjectCommand::GetHasVisibleDataToDraw() const {
  if (FLayoutType == lvlt3DModel || FLayoutType == lvltText) return true;
  for (const auto& s : FImageData)
    if (s.VideoPlayback || !s.ImageInfos.RGBFileName.isEmpty()) return true;
  return false;
}

// ---- used files -----------------------------------------------------------------------------

bool TLumaVISOObjectLoadObjectCommand::UsedFileNamesToStringList(QStringList& AStringList) {
  // The result starts with the base class's answer, so true means that either of the two added a
  // name. Empty names are skipped and repeated ones are not filtered.
  bool added = TLumaVISOCustomLoadObjectCommand::UsedFileNamesToStringList(AStringList);
  auto add = [&](const QString& Name) {
    if (Name.isEmpty()) return;
    AStringList << Name;
    added = true;
  };
  if (FStreamingMediaDataObject && FStreamingMediaDataObject->SourceType() == 0)
    add(FStreamingMediaDataObject->SourceName());
  for (const auto& s : FImageData) {
    add(s.ImageInfos.RGBFileName);
    add(s.ImageInfos.AlphaFileName);
  }
  for (const auto& m : FShaderMasks) {
    add(m.ImageInfos.RGBFileName);
    add(m.ImageInfos.AlphaFileName);
  }
  add(FZImageFile);
  add(FThreeDeeModelFile);
  add(FSurfaceFont_TextSourceFileNameURL);
  add(FShaderFile);
  // A copy of the shader alone would not compile: the files its text includes go with it.
  if (!FShaderFile.isEmpty()) {
    QStringList includes;
    GetD3D12ShaderIncludeFiles(FShaderFile, includes);
    for (const QString& i : includes) add(i);
  }
  return added;
}

bool TLumaVISOObjectLoadObjectCommand::IsFileUsed(const QString& FileName) {
  // Without this an empty name would match each field that is not set.
  if (FileName.isEmpty()) return false;
  for (const QString& n : {FZImageFile, FThreeDeeModelFile, FSurfaceFont_TextSourceFileNameURL, FCurveName})
    if (SameTextCI(n, FileName)) return true;
  for (const auto& s : FImageData)
    if (SameTextCI(s.ImageInfos.RGBFileName, FileName) || SameTextCI(s.ImageInfos.AlphaFileName, FileName))
      return true;
  return false;
}

// ---- sizes ----------------------------------------------------------------------------------

bool TLumaVISOObjectLoadObjectCommand::CalcImageSize(int32_t& RealWidth, int32_t& RealHeight) {
  RealWidth = RealHeight = 0;
  const TLumaVISOObjectLoadObject_ImageSlot& s0 = FImageData[0];
  TQMT_StreamingMediaDataObject* m = FStreamingMediaDataObject.get();
  // The size comes from the first source that applies: the running video, then the render target,
  // then the picture file.
  if (GetStreamVideo() && s0.VideoPlayback) {
    int32_t w = 0, h = 0;
    // The stream infos are read under the media object's read access. If that fails, or the infos
    // are not valid, the size stays 0 and the answer is false.
    if (TStreamingMediaDataRead read(m); read) {
      TQMT_MediaStreamInfos* v = m->VideoSourceStreamInfos();
      if (v != nullptr && v->CheckStreamInfos()) {
        const TRect r = v->VideoRect();
        w = r.Right - r.Left;
        h = r.Bottom - r.Top;
      }
    }
    if (w <= 0 || h <= 0) return false;
    RealWidth = w;
    RealHeight = h;
    return true;
  }
  if (s0.RenderTarget) {
    // An explicit size needs both sides; otherwise the target is the square of its size step.
    if (s0.ImageTextureSizeX > 0 && s0.ImageTextureSizeY > 0) {
      RealWidth = s0.ImageTextureSizeX;
      RealHeight = s0.ImageTextureSizeY;
    } else {
      RealWidth = RealHeight = LoadObjectTextureSizeOfStep(s0.ImageTextureSize_Index);
    }
    return true;
  }
  int32_t W = 0, H = 0;
  if (!LoadObjectPictureSize(s0.ImageInfos.RGBFileName, W, H)) return false;
  // The limit is the one Reload put into slot 0, and a picture smaller than it is never enlarged.
  // A limit still at 0 gives a size of 0 with the answer true, which is why the callers also test
  // for positive sizes.
  const int32_t width = std::min<int64_t>(s0.ImageInfos.MaxWidth, W);
  const int32_t height = std::min<int64_t>(s0.ImageInfos.MaxHeight, H);
  // The smaller of the two factors keeps the proportions: 4000 by 3000 within 1024 by 1024 gives
  // 0.256 and so 1024 by 768.
  float f = W == 0 ? 1.0f : float(width) / float(W);
  if (H != 0 && f > float(height) / float(H)) f = float(height) / float(H);
  RealWidth = static_cast<int32_t>(std::nearbyint(double(W) * double(f)));
  RealHeight = static_cast<int32_t>(std::nearbyint(double(H) * double(f)));
  return true;
}

int32_t TLumaVISOObjectLoadObjectCommand::CalcNumVertexes() {
  int32_t w = 0, h = 0;
  if (!CalcImageSize(w, h) || w <= 0 || h <= 0) return 0;
  const TLumaVISOObjectLoadObject_ImageSlot& s0 = FImageData[0];
  int32_t fw, fh;
  // In these cases one texture covers the whole picture, so the tile is as large as the picture
  // and the count below is 1 by 1.
  if (s0.ImageTextureSizeX != 0 || s0.RenderTarget || s0.VideoPlayback || s0.TextureFromAnotherObject_Address != 0 ||
      s0.ImageTextureSize_Index == 0) {
    fw = w;
    fh = h;
  } else {
    // Each tile shows two texels less than its texture has: step 9 gives 510.
    fw = fh = LoadObjectTextureSizeOfStep(s0.ImageTextureSize_Index) - 2;
  }
  // Step 1 gives a tile size of 0, which would be divided by below.
  fw = std::max(fw, 1);
  fh = std::max(fh, 1);
  // Rounds up, at most 100 tiles per axis: 1024 by 768 with tiles of 510 makes 3 by 2. With six
  // vertices for the two triangles of a quad that is 36, times the sub-quads. The product is
  // formed in 64 bits and cut to the int range.
  const int64_t across = std::min((w - 1) / fw + 1, 100), down = std::min((h - 1) / fh + 1, 100);
  return static_cast<int32_t>(std::min<int64_t>(
      across * down * 6 * int64_t(FNumSubQuadratsPerTextureX) * int64_t(FNumSubQuadratsPerTextureY), INT32_MAX));
}

bool TLumaVISOObjectLoadObjectCommand::AdjustImageTexIndex(int32_t& Step) {
  // Step 0 means no tiling and step 14 is already the largest, so neither is changed.
  if (Step <= 0 || Step >= 14) return false;
  int32_t w = 0, h = 0;
  if (!CalcImageSize(w, h) || w <= 0 || h <= 0) return false;
  bool changed = false;
  // Below step 2 the tile size in the loop would be 0.
  if (Step < 2) {
    Step = 2;
    changed = true;
  }
  while (Step < 14) {
    const int32_t F = LoadObjectTextureSizeOfStep(Step) - 2;
    // Takes larger textures until at most 100 whole tiles fit on each axis: a width of 60000 is
    // 117 tiles at step 9 and 58 at step 10.
    if (w / F > 100 || h / F > 100) {
      ++Step;
      changed = true;
    } else {
      break;
    }
  }
  return changed;
}

bool TLumaVISOObjectLoadObjectCommand::AdjustNumVertexes(int32_t Wanted) {
  if (Wanted <= 0) return false;
  bool changed = false;
  int64_t lastD = -1;
  for (;;) {
    const int32_t V = CalcNumVertexes();
    if (V == Wanted) break;
    const int64_t d = std::llabs(int64_t(V) - Wanted);
    // Ends as soon as a step brings the count no closer, so the wanted number is approached and
    // not always met, and the loop cannot swing back and forth.
    if (lastD >= 0 && d >= lastD) break;
    lastD = d;
    int32_t& X = FNumSubQuadratsPerTextureX;
    int32_t& Y = FNumSubQuadratsPerTextureY;
    // Growing the smaller side and shrinking the larger one keeps the grid close to square. For
    // one tile and 24 wanted vertices it goes from 1 by 1 (6) over 2 by 1 (12) to 2 by 2 (24).
    if (V < Wanted) {
      (Y < X ? Y : X) += 1;
      changed = true;
    } else {
      int32_t& larger = Y < X ? X : Y;
      if (larger > 1) {
        --larger;
        changed = true;
      }
      if (X <= 1 && Y <= 1) break;
    }
  }
  return changed;
}

namespace {
// The size step of the least power of two from 4 on that holds Pixels, at most MaxSize.
int32_t VideoTextureStep(int32_t W, int32_t H, int32_t MaxSize) {
  auto fit = [MaxSize](int32_t Pixels) {
    int32_t p = 4;
    while (p < Pixels && p < MaxSize) p *= 2;
    return std::min(p, std::max(MaxSize, 4));
  };
  // The larger side decides, as the texture is square: 1920 by 1080 with a limit of 16384 needs
  // 2048, which is step 11.
  int32_t p = std::max(fit(W), fit(H)), step = 0;
  while ((1 << step) < p) ++step;
  return step;
}
// Width and height of the source's video stream 0 when its infos are valid.
bool VideoStreamZeroSize(TQMT_StreamingMediaDataObject* M, int32_t& W, int32_t& H) {
  // Zeroed first, so the caller sees 0 after a failure. True promises valid infos but not a
  // positive size.
  W = H = 0;
  TQMT_MediaInformator* inf = M->MediaInformator();
  TQMT_MediaStreamInfos* v = (inf && inf->VideoStreamCount() > 0) ? inf->VideoStreamInfos(0) : nullptr;
  if (v == nullptr || !v->CheckStreamInfos()) return false;
  const TRect r = v->VideoRect();
  W = r.Right - r.Left;
  H = r.Bottom - r.Top;
  return true;
}
}  // namespace

bool TLumaVISOObjectLoadObjectCommand::CheckAndUpdateCommandParameters(bool AdjustVideoStreamingDependingOnSourceAvailable,
                                                                       int32_t NumVertexes) {
  // Reports whether a texture step was changed; switching the video or changing the sub-quads
  // alone does not make it true.
  bool answer = false;
  TQMT_StreamingMediaDataObject* m = FStreamingMediaDataObject.get();
  TStreamingMediaDataRead read(m);
  // Without read access to the media object nothing is adjusted.
  if (!read) return false;
  try {
    int32_t w = 0, h = 0;
    const bool hasVideo = VideoStreamZeroSize(m, w, h);
    if (AdjustVideoStreamingDependingOnSourceAvailable) {
      // The stream follows what the source really offers, whatever was set before.
      SetStreamVideo(hasVideo);
      if (GetStreamVideo()) {
        if (!GetVideoPlayback(0) && !GetVideoPlayback(1) && !GetVideoPlayback(2)) {
          int32_t slot = 0;
          for (int32_t i = 0; i < 3; ++i)
            if (GetImageFile(i).isEmpty()) {
              slot = i;
              break;
            }
          SetVideoPlayback(slot, true);
        }
      } else {
        // Clears slot 0 as well, whose flag SetStreamVideo(false) leaves standing.
        for (int32_t i = 0; i < 3; ++i) SetVideoPlayback(i, false);
      }
    }
    const int32_t maxTexture = LumaVISONewObjectSettings().MaxTextureSize;
    for (int32_t i = 0; i < 3; ++i) {
      TLumaVISOObjectLoadObject_ImageSlot& s = FImageData[i];
      if (GetStreamVideo() && s.VideoPlayback) {
        if (hasVideo && w > 0 && h > 0) {
          const int32_t step = VideoTextureStep(w, h, maxTexture);
          // Step 0 stands for a texture without a size step and is left alone.
          if (s.ImageTextureSize_Index > 0 && s.ImageTextureSize_Index != step) {
            s.ImageTextureSize_Index = step;
            answer = true;
          }
        }
      } else if (i == 0) {
        int32_t step = s.ImageTextureSize_Index;
        // The plain assignment loses no earlier result, because slot 0 is the first one handled.
        answer = AdjustImageTexIndex(step);
        if (answer) s.ImageTextureSize_Index = step;
      }
      // Comes after the size step of slot 0 is settled, because the vertex count depends on it.
      if (i == 0 && NumVertexes > 0) AdjustNumVertexes(NumVertexes);
    }
  } catch (const std::exception& e) {
    VisualTracksLog(QStringLiteral("TLumaVISOObjectLoadObjectCommand(Address[") + QString::number(Address()) +
                    QStringLiteral("]).CheckAndUpdateCommandParameters exception: ") + QString::fromUtf8(e.what()));
  }
  return answer;
}
