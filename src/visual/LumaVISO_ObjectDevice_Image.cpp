// What the object shows: the load-object command at the play position, handed to the image
// object as a value record, the draw answer and the object's web-server entry.
#include "visual/LumaVISO_ObjectDevice.h"

#include "core/ScopeExit.h"
#include "platform/PlatformThreads.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_LiveClock.h"
#include "project/CommandList_Manager_Command.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "render/objects/QMT_Bitmap.h"
#include "render/objects/QMT_D3D_Image.h"
#include "render/shaders/QMT_D3D12_Shader_Manager.h"
#include "render/shaders/QMT_D3D12_Shader_Parser.h"
#include "visual/LumaVISO_DeviceCommandValues.h"
#include "visual/Visual_EngineLinks.h"

#include <exception>

namespace {

// Index 0 "Source" -> 1, index k -> 2^k (up to 16384).
int32_t TextureSizeOfIndex(int32_t Index) { return Index <= 0 || Index > 14 ? 1 : 1 << Index; }

// A mask's aspect ratio by its kind (martOriginal 0, martOfImage 1, martOfWorldBase 2,
// martQuadratic 3, martUserDefined 4). PictureRatio 0: no picture.
float MaskAspectRatio(int32_t Kind, bool Video, float VideoRatio, double PictureRatio, float R0, float World,
                      float User) {
  switch (Kind) {
    // A video whose ratio is still 0 falls through to the picture, and without a picture the mask
    // is square. With a video ratio of 0 and a picture ratio of 1.5 the result is 1.5.
    case 0: return Video && VideoRatio != 0 ? VideoRatio : PictureRatio != 0 ? float(PictureRatio) : 1.0f;
    case 1: return R0;
    case 2: return World;
    case 3: return 1;
    default: return User;
  }
}

}  // namespace

// Gives the load-object command in force at Position, or nullptr when it is deleted or has run
// out. The limit is inclusive and reaches past the command's end by its preload time: with start
// 1000, duration 500 and preload 200, position 1700 still finds the command and 1701 does not.
const TCustomCommand* TLumaVISO_ObjectDevice::LoadObjectCommandAt(TCommandListmanager* Store,
                                                                  int64_t Position) const {
  const TCustomCommand* c = DeviceSetCommandAt(Store, devclass::ObjectLoadObject, GetAddress(), Position);
  if (c == nullptr || c->CommandDeleted()) return nullptr;
  const auto* l = dynamic_cast<const ILumaVISOObjectLoadObject*>(c);
  const int64_t preload = l != nullptr ? l->PreloadTime() : 0;
  if (Position > c->StartZeit() + c->Dauer() + preload) return nullptr;
  return c;
}

bool TLumaVISO_ObjectDevice::IsVisibleOnSomeHead(const ILumaVISOObjectLoadObject& Cmd) {
  const std::vector<int32_t> heads = Cmd.LoadOnHeadsList();
  // An empty head list means no restriction, so the object then counts as visible.
  return heads.empty() || VisualHeadLayout().IsAVisibleHeadInList(heads);
}

// Decides whether the object is drawn at APosition and re-evaluates its command first when needed.
// The answer is returned and also left in the drawer's DrawObject.
bool TLumaVISO_ObjectDevice::Update_Image(int64_t APosition, bool Mode_CheckForAlreadyLoadedObjects) {
  // Of the callers that share this counter, only the one that raises it from 0 does the work; the
  // others get the drawer's present answer. Check mode goes past the counter without raising it.
  if (!Mode_CheckForAlreadyLoadedObjects && Update_Image_Prepared != nullptr &&
      Update_Image_Prepared->fetch_add(1) != 0)
    return FLumaVISODrawer->DrawObject;
  TCommandListmanager* store = VisualDevicesCommandStore();
  bool answer = false;
  bool commandChanged = false;
  if (store == nullptr) {
    FLumaVISODrawer->DrawObject = false;
    Update_Image_OldPosition = APosition;
    return false;
  }
  try {
    // A pending complete status update also forces the object's re-evaluation, even when the
    // command at the position is the same.
    if (NeedsUpdate_CompleteStatus) NeedsUpdate_Object = true;
    const TCustomCommand* atLocator = LoadObjectCommandAt(store, APosition);
    if (atLocator == nullptr) LiveStreamBaseTime_Reset();
    // Commands are compared by address only, so a change inside the same command is noticed here
    // only through NeedsUpdate_Object or check mode.
    if (NeedsUpdate_Object || atLocator != FActual_LoadObjectCommand_AtLocator || Mode_CheckForAlreadyLoadedObjects)
      ReEvaluateImage(APosition, atLocator, Mode_CheckForAlreadyLoadedObjects, commandChanged);

    // Read after ReEvaluateImage, which sets this field on its way out.
    const TCustomCommand* loaded = FActual_LoadObjectCommand_Loaded;
    TQMT_D3D_Object* image = FLumaVISODrawer->FScreenImage;
    // The drawing window is narrower than the one LoadObjectCommandAt uses, since the preload time
    // is left out. With start 1000, duration 500 and preload 200, the command stays loaded at 1600
    // but is drawn only up to and including 1500.
    if (GetEnabled() && loaded != nullptr && APosition >= loaded->StartZeit() &&
        APosition <= loaded->StartZeit() + loaded->Dauer() && image != nullptr && image->FHas_AssignedData) {
      const TQMT_D3D_ImageValues& v = FActual_ImageValues;
      // Text and model layouts count as drawable by their layout alone. An image layout needs a
      // source in slot 0: video, render target, picture or another object's texture.
      answer = v.LayoutType != lvltImage || v.VideoPlayback[0] || v.RenderTarget[0] || v.Image[0] != nullptr ||
               v.TextureFromAnotherObject_Address[0] != 0;
      // Values were assigned but the load has not finished: the object is held back and the
      // renderer counts it as one it still waits for.
      if (answer && !image->FObjectLoaded) {
        answer = false;
        if (FRenderer != nullptr) FRenderer->IncObjectsToDrawWhichAreNotLoadedYet();
      }
    }
    // The load wrote its times into the command: its track shows them.
    if (const auto* ll = dynamic_cast<const ILumaVISOObjectLoadObject*>(loaded)) {
      bool updated = false;
      {
        // The scope spans both the reading and the clearing of Updated. The track is asked to
        // redraw only after it has ended.
        const auto statistics = TQMT_Object_Keeper::Statistics_Scope(FLumaVISODrawer.get());
        TLoadObjectStatistics* stats = ll->LoadStatistics();
        updated = stats != nullptr && stats->Updated;
        if (updated) stats->Updated = false;
      }
      if (updated) SetNeedsDisplayTrack(true);
    }
    UpdateWebServerEntry(APosition);
  } catch (const std::exception& e) {
    // The lines below still run after an exception, so the drawer gets the answer as far as it was
    // worked out: false if the failure came before the draw test.
    LogStepException("Update_Image", QString::fromUtf8(e.what()));
  }
  FLumaVISODrawer->DrawObject = answer;
  Update_Image_OldPosition = APosition;
  return answer;
}

// A lock guard turned round: it gives up the device's update lock for its lifetime and takes it
// again at the end. When the calling thread is not the recorded owner, both ends do nothing.
class TLumaVISO_ObjectDevice::TUpdateLockRelease {
 public:
  explicit TUpdateLockRelease(TLumaVISO_ObjectDevice& D)
      : FD(D), FHeld(D.FUpdate_Object_CS_OwnerThread.load() == GetCurrentThreadId()) {
    if (!FHeld) return;
    // The owner is cleared while the lock is still held; after the unlock this write could wipe
    // out the id of the next owner.
    FD.FUpdate_Object_CS_OwnerThread = 0;
    FD.FUpdate_Object_CS.unlock();
  }
  ~TUpdateLockRelease() {
    if (!FHeld) return;
    // The reverse order of the constructor: the owner id is written only once the lock is held
    // again.
    FD.FUpdate_Object_CS.lock();
    FD.FUpdate_Object_CS_OwnerThread = GetCurrentThreadId();
  }
  TUpdateLockRelease(const TUpdateLockRelease&) = delete;
  TUpdateLockRelease& operator=(const TUpdateLockRelease&) = delete;

 private:
  TLumaVISO_ObjectDevice& FD;
  const bool FHeld;
};

// Settles which command the object shows, or none, and then either hands its values to the screen
// image or unloads the image. A command is dropped when it is no load-object command, is visible
// on no head, or draws into another object that does not take it.
void TLumaVISO_ObjectDevice::ReEvaluateImage(int64_t APosition, const TCustomCommand* Command, bool CheckMode, bool& CommandChanged) {
  // The command at the position is recorded even if it is rejected below, so Update_Image does not
  // evaluate it again on each call. Objects that draw into this one read the field too.
  FActual_LoadObjectCommand_AtLocator = Command;
  // Cleared before the work, so that a request raised meanwhile stays for the next pass. Check
  // mode leaves the flag up for the normal pass.
  if (!CheckMode) NeedsUpdate_Object = false;
  const TCustomCommand* result = Command;
  // Its destructor publishes the outcome on every way out, early returns and exceptions included.
  // R refers to the local result, so a command rejected later on is stored as nullptr.
  struct TLoadedMark {
    TLumaVISO_ObjectDevice* D;
    const TCustomCommand*& R;
    ~TLoadedMark() {
      D->SetNeedsDisplayDevSettings(true);
      D->FActual_LoadObjectCommand_Loaded = R;
    }
  } mark{this, result};

  const auto* l = dynamic_cast<const ILumaVISOObjectLoadObject*>(result);
  // From here on a non-null result implies a non-null l, which the next line relies on when it
  // dereferences l.
  if (l == nullptr) result = nullptr;
  if (result != nullptr && !IsVisibleOnSomeHead(*l)) result = nullptr;

  // Drawing into another object: that object's command decides whether this one is shown.
  const TQMT_SetParametersStatus& sp = Status.S.SetParametersStatus;
  if (result != nullptr && sp.Rendertarget_RelativeDevice != 0 && FDevices != nullptr) {
    // The target is addressed relative to this device: device 12 with a relative value of -2 draws
    // into device 10. If no such device exists, or it is this one, the command is kept.
    TLumaVISO_ObjectDevice* target = FDevices->ObjectDevice(GetAddress() + sp.Rendertarget_RelativeDevice);
    if (target != nullptr && target != this) {
      {
        // The target may be updated on another thread that waits for this one's lock.
        const TUpdateLockRelease release(*this);
        // Brings the target up to the same position, because the command it has there is read
        // next.
        target->Update_Object(APosition);
      }
      const auto* tl = dynamic_cast<const ILumaVISOObjectLoadObject*>(target->FActual_LoadObjectCommand_AtLocator);
      if (tl != nullptr) {
        // The level picks one of the three slots, so a setting of 5 asks about slot 2. A target
        // without a load-object command leaves this object's command in place.
        const int32_t level = std::clamp(sp.Rendertarget_TextureLevel, 0, 2);
        if (!IsVisibleOnSomeHead(*tl) || !tl->GetRenderTarget(level)) result = nullptr;
      }
    }
  }
  if (result != FActual_LoadObjectCommand) {
    FActual_LoadObjectCommand = result;
    CommandChanged = true;
  }
  l = dynamic_cast<const ILumaVISOObjectLoadObject*>(result);
  Status.S.ShaderSetParameterStatus =
      l != nullptr ? l->ShaderSetParametersStatus() : Default_ObjectDeviceStatus.ShaderSetParameterStatus;
  // The variable descriptions belong to the command's shader, so they are read again at the next
  // Info_ShaderVarDescriptions_Update.
  FNeedsUpdate_Info_ShaderVarDescriptions = true;
  // Emptied before the early returns below, so an object that shows nothing keeps no pictures for
  // Update_Changed_ImageFiles to reload.
  FActual_Image = {};
  FActual_VideoPlayback = {};
  FActual_RenderTarget = {};
  FActual_RenderTarget_AntialiasingMainType = {};
  FActual_ZImage = nullptr;

  TQMT_D3D_Image* image = ScreenImage();
  if (image != nullptr) image->ResetStatisticPointers();
  auto unload = [&] {
    if (image != nullptr && image->FHas_AssignedData) image->Assign_Nil();
  };
  if (l == nullptr) return unload();

  // Per-head visibility by the command's eye.
  const TQMT_MultiheadVisibility mv = l->MultiheadVisibility();
  IVisualHeadLayout& heads = VisualHeadLayout();
  // Without multihead mode the eye setting is ignored and only the entry of head 0 is set.
  if (!heads.MultiheadMode()) {
    FLumaVISODrawer->GetPerHeadData(0)->DrawObject = true;
  } else {
    for (int32_t h = 0; h < heads.HeadCount(); ++h) {
      const bool right = heads.HeadIsRightEye(h);
      // Settings other than the four eye values leave each head visible. With mvLeftEye, a head
      // marked as right eye is switched off and the others stay on.
      bool visible = true;
      if (mv == mvLeftEye || mv == mvDirectLeftEye) visible = !right;
      if (mv == mvRightEye || mv == mvDirectRightEye) visible = right;
      FLumaVISODrawer->GetPerHeadData(h)->DrawObject = visible;
    }
  }

  bool something = false;
  switch (l->LayoutType()) {
    case lvltImage:
      // Only slot 0 and the streams count here; pictures in slots 1 and 2 alone load nothing.
      // Audio alone is enough to hand the values over, though Update_Image's draw test does not
      // count it.
      something = l->GetImage(0) != nullptr || l->GetTextureFromAnotherObject_Address(0) != 0 ||
                  l->GetRenderTarget(0) || l->HasVideoStream() || l->HasAudioStream();
      break;
    case lvlt3DModel: something = !l->ThreeDeeModelFile().isEmpty(); break;
    case lvltText: something = !l->SurfaceFont_Text().isEmpty() || !l->SurfaceFont_TextSourceFileNameURL().isEmpty(); break;
  }
  if (!something) return unload();
  FillImageValues(result, *l);
  {
    const auto statistics = TQMT_Object_Keeper::Statistics_Scope(FLumaVISODrawer.get());
    // Must follow FillImageValues, which starts from a fresh record and would wipe the pointer.
    FActual_ImageValues.Statistics_Pointer = l->LoadStatistics();
  }
  if (image != nullptr) {
    image->LoadTimeStamp = result->StartZeit();
    image->SetNext_Values(FActual_ImageValues);
  }
}

// Builds the value record the image object loads from. The FActual_ arrays are filled along with
// it and keep the slots' sources for the device itself.
void TLumaVISO_ObjectDevice::FillImageValues(const TCustomCommand* Command, const ILumaVISOObjectLoadObject& L) {
  TQMT_D3D_ImageValues& v = FActual_ImageValues;
  // Starting from defaults keeps anything of the previous command out of the record, its list of
  // shader masks included.
  v = TQMT_D3D_ImageValues{};
  // Slot 0's aspect ratio, which the masks may take over.
  float r0 = 0;
  // Slot 0 has to come first: slots 1 and 2 and the shader masks may take over its ratio through
  // r0.
  for (int32_t slot = 0; slot < 3; ++slot) {
    const size_t i = size_t(slot);
    FActual_Image[i] = L.GetImage(slot);
    FActual_VideoPlayback[i] = L.GetVideoPlayback(slot);
    FActual_RenderTarget[i] = L.GetRenderTarget(slot);
    FActual_RenderTarget_AntialiasingMainType[i] = L.GetRenderTarget_AntialiasingType(slot);
    const int32_t kind = L.GetImageAspectRatioType(slot);
    float r = 0;
    if (slot == 0) {
      // Slot 0 numbers its kinds differently from MaskAspectRatio: here 1 is the world ratio and 2
      // is square, while for a mask 1 is slot 0's ratio, 2 the world ratio and 3 square.
      switch (kind) {
        case 0:
          if (FActual_VideoPlayback[0]) r = L.VideoAspectRatio();
          else if (FActual_RenderTarget[0] && FRenderer != nullptr) {
            // An object drawn into takes the shape of the back buffer: 1920 by 1080 gives about
            // 1.78. A height of 0 gives 0 rather than a division by zero.
            const QSize bb = FRenderer->GetCurrent_BackbufferSize();
            r = bb.height() > 0 ? float(bb.width()) / float(bb.height()) : 0;
          } else if (FActual_Image[0] != nullptr) r = float(FActual_Image[0]->AspectRatio());
          break;
        case 1: r = L.ImageWorldAspectRatio(); break;
        case 2: r = 1; break;
        default: r = L.GetImageAspectRatio(slot); break;
      }
      r0 = r;
    } else {
      r = MaskAspectRatio(kind, FActual_VideoPlayback[i], L.VideoAspectRatio(),
                          FActual_Image[i] != nullptr ? FActual_Image[i]->OriginalAspectRatio() : 0, r0,
                          L.ImageWorldAspectRatio(), L.GetImageAspectRatio(slot));
    }
    v.Image[i] = FActual_Image[i];
    v.VideoPlayback[i] = FActual_VideoPlayback[i];
    // Set only when a slot plays video; otherwise the record keeps its default.
    if (FActual_VideoPlayback[i]) v.StreamingMediaDataObject_PTR = L.StreamingMediaDataObject();
    v.RenderTarget[i] = FActual_RenderTarget[i];
    v.RenderTarget_AntiAliasingType[i] = FActual_RenderTarget_AntialiasingMainType[i];
    v.ImageAspectRatio[i] = r;
    // The command stores an index, the record a side length: index 11 becomes 2048, and an index
    // outside 1 to 14 becomes 1.
    v.ImageTextureSize_Square[i] = TextureSizeOfIndex(L.GetImageTextureSize_Index(slot));
    // A picture's tiles are made in the format its cache entry was prepared for; without one
    // the image object makes no texture and draws the object as a plain colour. A level drawn
    // into (video, render target) takes the command's format below instead.
    if (FActual_Image[i] != nullptr) v.TextureFormat[i] = DXGI_FORMAT(FActual_Image[i]->Properties().Format);
    v.TextureFromAnotherObject_Address[i] = L.GetTextureFromAnotherObject_Address(slot);
  }
  v.LayoutType = L.LayoutType();
  v.ThreeDeeModelFile = L.ThreeDeeModelFile();
  v.SurfaceFont_Text = L.SurfaceFont_Text();
  v.SurfaceFont_TextSourceFileNameURL = L.SurfaceFont_TextSourceFileNameURL();
  L.GetTextAndModelValues(v);
  L.GetPictureValues(v);
  v.MultiheadVisibility = L.MultiheadVisibility();
  v.ImageWorldAspectRatio = L.ImageWorldAspectRatio();
  v.ShaderFile = L.ShaderFile();
  v.ShaderTechniqueToUse = L.ShaderTechniqueToUse();
  // At least one sub-quad per direction: 0 or a negative count becomes 1. This has to stay behind
  // the two calls above that fill the record, or their values would escape the limit.
  v.NumSubQuadersPerTextureX = std::max(v.NumSubQuadersPerTextureX, 1);
  v.NumSubQuadersPerTextureY = std::max(v.NumSubQuadersPerTextureY, 1);
  v.ZImage = FActual_ZImage;
  // Each mask decides by its own video flag (the three slot flags say nothing of masks 3..7).
  for (const TLumaVISOShaderMaskSource& m : L.ShaderMasks()) {
    TQMT_ShaderMaskData d;
    d.Image = m.Image;
    // A mask of kind 1 takes slot 0's ratio, so with r0 at 1.5 it gets 1.5 whatever its own
    // picture measures.
    d.ImageAspectRatio = MaskAspectRatio(m.AspectRatioType, m.VideoPlayback, L.VideoAspectRatio(),
                                         m.Image != nullptr ? m.Image->AspectRatio() : 0, r0,
                                         L.ImageWorldAspectRatio(), m.AspectRatio);
    d.ImageTextureSize_Square = TextureSizeOfIndex(m.TextureSize_Index);
    d.ImageTextureSizeX = m.SizeX;
    d.ImageTextureSizeY = m.SizeY;
    d.ImageMipmapCount = m.MipmapCount;
    d.VideoPlayback = m.VideoPlayback;
    d.RenderTarget = m.RenderTarget;
    d.Cubemap = m.Cubemap;
    d.Format = m.Format;
    v.ShaderMasks.push_back(d);
  }
  (void)Command;
}

// Keeps the object's web-server entry in step with what is loaded, and reports a change only when
// the entry's content really differs.
void TLumaVISO_ObjectDevice::UpdateWebServerEntry(int64_t APosition) {
  const TCustomCommand* loaded = FActual_LoadObjectCommand_Loaded;
  const bool within = loaded != nullptr && APosition >= loaded->StartZeit() && APosition <= loaded->MaxPosition();
  TQMT_D3D_Object* image = FLumaVISODrawer->FScreenImage;
  // -1 stands for no image object, so the appearance or loss of the image also counts as a change.
  const int32_t objectID = image != nullptr ? image->FActualObjectID.load() : -1;
  // The usual case ends here: the strings are built and the lock is taken only when the range, the
  // command or the object id has changed.
  if (within == FHTTPServer_MerkerForObjectLoadedAndWithinDrawArea && loaded == FHTTPServer_MerkerTheCommand &&
      objectID == FHTTPServer_MerkerObjectID)
    return;
  FHTTPServer_MerkerForObjectLoadedAndWithinDrawArea = within;
  FHTTPServer_MerkerTheCommand = loaded;
  FHTTPServer_MerkerObjectID = objectID;
  // The device with address 7 is listed as D[7].
  const QString id = QStringLiteral("D[") + QString::number(GetAddress()) + QLatin1Char(']');
  bool changed = false;
  if (within) {
    QString media;
    const auto* l = dynamic_cast<const ILumaVISOObjectLoadObject*>(loaded);
    const TQMT_D3D_ImageValues& v = FActual_ImageValues;
    // Model and text layouts take precedence over pictures, and the streams are appended after
    // that. A picture with both streams gives [Image][Audio][Video].
    if (v.LayoutType == lvlt3DModel) media = QStringLiteral("[3DModel]");
    else if (v.LayoutType == lvltText) media = QStringLiteral("[Text]");
    else if (v.Image[0] != nullptr || v.Image[1] != nullptr || v.Image[2] != nullptr) media = QStringLiteral("[Image]");
    if (l != nullptr && l->HasAudioStream()) media += QStringLiteral("[Audio]");
    if (l != nullptr && l->HasVideoStream()) media += QStringLiteral("[Video]");
    const QString comment = loaded->GetComment();
    // Comparison and writing share one lock, so a reader that takes it too sees the four fields
    // together.
    std::lock_guard lock(FORV_WEB_Server_CS);
    if (!FORV_WEB_Server_CommandInList || FORV_WEB_Server_Command_ID != id ||
        FORV_WEB_Server_Command_MediaType != media || FORV_WEB_Server_Command_Comment != comment) {
      FORV_WEB_Server_CommandInList = true;
      FORV_WEB_Server_Command_ID = id;
      FORV_WEB_Server_Command_MediaType = media;
      FORV_WEB_Server_Command_Comment = comment;
      changed = true;
    }
  } else {
    std::lock_guard lock(FORV_WEB_Server_CS);
    // Outside the command's range the entry keeps its id but loses its media type and comment.
    if (FORV_WEB_Server_CommandInList || FORV_WEB_Server_Command_ID != id ||
        !FORV_WEB_Server_Command_MediaType.isEmpty() || !FORV_WEB_Server_Command_Comment.isEmpty()) {
      FORV_WEB_Server_CommandInList = false;
      FORV_WEB_Server_Command_ID = id;
      FORV_WEB_Server_Command_MediaType.clear();
      FORV_WEB_Server_Command_Comment.clear();
      changed = true;
    }
  }
  // Called after the lock's scope has ended, so the notification does not run with the entry
  // locked.
  if (changed) VisualWebCommandsChanged();
}

// Rereads the shader variable descriptions if a re-evaluation asked for it. True means the
// descriptions were renewed, which includes emptying them when there is no command.
bool TLumaVISO_ObjectDevice::Info_ShaderVarDescriptions_Update() {
  // Test and clear are one atomic step, so a request that arrives while the file is being read is
  // kept for the next call.
  if (!FNeedsUpdate_Info_ShaderVarDescriptions.exchange(false)) return false;
  FInfo_ShaderVarDescriptions.Reset();
  const auto* l = dynamic_cast<const ILumaVISOObjectLoadObject*>(FActual_LoadObjectCommand);
  if (l == nullptr) return true;
  QString file, technique;
  VisualEngineGraphicsBaseTechnique(file, technique);
  // File and technique are replaced as a pair; a command without its own shader file is described
  // by the engine's base technique.
  if (!l->ShaderFile().isEmpty()) file = l->ShaderFile(), technique = l->ShaderTechniqueToUse();
  TQMT_ShaderVarDescriptionsOfTechnique parsed;
  if (!ReadShaderTechniqueVariablesOfFile(file, technique, parsed)) {
    // The request is raised again so that the next call retries; until then the descriptions stay
    // empty.
    FNeedsUpdate_Info_ShaderVarDescriptions = true;
    return false;
  }
  FInfo_ShaderVarDescriptions.ShaderFile = parsed.ShaderFile;
  FInfo_ShaderVarDescriptions.ShaderFileName = parsed.ShaderFileName;
  FInfo_ShaderVarDescriptions.ShaderTechnique = parsed.ShaderTechnique;
  for (int32_t n = 0; n < kShaderVarCount; ++n) {
    const auto id = static_cast<TQMT_ShaderVarID>(n);
    // A variable the technique lacks keeps no name of the technique before.
    TQMT_ShaderVarDescr v;
    FInfo_ShaderVarDescriptions.SVDescr(id) =
        FindShaderVariable(ShaderVariableName(id), parsed, v) ? v : TQMT_ShaderVarDescr{};
  }
  return true;
}

// Reloads the object's pictures whose files have changed. False also comes back when the playback
// section could not be entered, so it does not prove that the files are unchanged.
bool TLumaVISO_ObjectDevice::Update_Changed_ImageFiles() {
  if (!TGlobalMediaManager::EnterCriticalSection_Playback(false, 10000)) return false;
  // Leaves the section on each return below and also when a reload throws.
  TScopeExit leave([] { TGlobalMediaManager::LeaveCriticalSection_Playback(false); });
  if (!FActual_LoadObjectCommand) return false;
  bool any = false;
  // The loop does not stop at the first hit, because each slot's picture needs its own reload.
  for (TQMT_Bitmap* b : FActual_Image)
    if (b && b->Reload()) any = true;
  if (FActual_ZImage && FActual_ZImage->Reload()) any = true;
  if (any) {
    // The command is still the same one, so without this flag Update_Image would see no reason to
    // evaluate it again after the image has been emptied.
    NeedsUpdate_Object = true;
    if (TQMT_D3D_Image* i = ScreenImage()) i->Assign_Nil();
  }
  return any;
}
