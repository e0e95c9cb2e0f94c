// The value record's comparison, the hand-over of next values and the load decision.

#include "render/objects/QMT_D3D_Image.h"

#include "core/Globale_Definitionen_Clock.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "render/core/QMT_Object_Keeper.h"
#include "render/objects/QMT_Bitmap.h"

#include <cstring>
#include <exception>

namespace {

// Paths and names compare without ASCII letter case.
bool SameText(const QString& A, const QString& B) {
  // Strings of different length never match, and equal lengths keep B[i] in range in the loop
  // below.
  if (A.size() != B.size()) return false;
  for (qsizetype i = 0; i < A.size(); ++i) {
    char16_t a = A[i].unicode(), b = B[i].unicode();
    // Only a to z are folded, on local copies: "Font.TTF" equals "font.ttf", while "Ä.png" and
    // "ä.png" stay different.
    if (a >= 'a' && a <= 'z') a = char16_t(a - 32);
    if (b >= 'a' && b <= 'z') b = char16_t(b - 32);
    if (a != b) return false;
  }
  return true;
}

// Compares raw memory, so 0.0f and -0.0f count as different. It suits flat records only: a pointer
// or string member would be compared by its address, not by its content.
template <typename T> bool SameBytes(const T& A, const T& B) { return std::memcmp(&A, &B, sizeof(T)) == 0; }

bool SameRendertargetData(const TQMT_RendertargettextureData& A, const TQMT_RendertargettextureData& B) {
  return A.SizeType == B.SizeType && A.SizeX == B.SizeX && A.SizeY == B.SizeY && A.Scale == B.Scale &&
         A.Format == B.Format;
}

bool LevelHasContent(const TQMT_D3D_ImageValues& V, int32_t L) {
  return V.Image[L] != nullptr || V.VideoPlayback[L] || V.RenderTarget[L];
}

}  // namespace

// Compares one texture level and looks at a setting only where it matters, so a leftover size on
// an empty level does not cause a reload.
bool ImageValues_SameTexLevelAs(const TQMT_D3D_ImageValues& A, const TQMT_D3D_ImageValues& B, int32_t L) {
  if (A.Image[L] != B.Image[L] || A.RenderTarget[L] != B.RenderTarget[L] || A.VideoPlayback[L] != B.VideoPlayback[L])
    return false;
  // The three sources were found equal above, so from here on testing A alone speaks for both
  // records.
  if (A.RenderTarget[L] && (A.RenderTarget_MotionBlurTextureFormat[L] != B.RenderTarget_MotionBlurTextureFormat[L] ||
                            A.RenderTarget_DepthBufferFormat[L] != B.RenderTarget_DepthBufferFormat[L]))
    return false;
  if (LevelHasContent(A, L)) {
    if (A.TextureFormat[L] != B.TextureFormat[L] || A.ImageAspectRatio[L] != B.ImageAspectRatio[L] ||
        A.ImageTextureSize_Square[L] != B.ImageTextureSize_Square[L] || A.ImageTextureSizeX[L] != B.ImageTextureSizeX[L] ||
        A.ImageTextureSizeY[L] != B.ImageTextureSizeY[L] || A.ImageMipmapCount[L] != B.ImageMipmapCount[L])
      return false;
    // Level 0 carries the image's own render target size. The mask flags have no entry for it, so
    // level 1 reads index 0 and level 2 reads index 1.
    if (L == 0) {
      if (A.ImageRendertargetNonSquare_Width != B.ImageRendertargetNonSquare_Width ||
          A.ImageRendertargetNonSquare_Height != B.ImageRendertargetNonSquare_Height ||
          A.ImageRenderTarget_DefaultSize != B.ImageRenderTarget_DefaultSize ||
          A.ImageRenderTarget_BackbufferSize != B.ImageRenderTarget_BackbufferSize)
        return false;
    } else if (A.MaskRenderTargetHasImageTexSize[L - 1] != B.MaskRenderTargetHasImageTexSize[L - 1]) {
      return false;
    }
  }
  // Compared for empty levels too, so a changed eye swap alone makes the records differ.
  return A.Stereo3DSwappedEyes[L] == B.Stereo3DSwappedEyes[L];
}

bool ShaderMasks_SameAs(const std::vector<TQMT_ShaderMaskData>& A, const std::vector<TQMT_ShaderMaskData>& B) {
  if (A.size() != B.size()) return false;
  // The unsigned index is tested before it is decremented: three masks are visited as 2, 1, 0, and
  // an empty list never enters the body. Masks are paired by position, so the same masks in
  // another order count as different.
  for (size_t i = A.size(); i-- > 0;) {
    const TQMT_ShaderMaskData &a = A[i], &b = B[i];
    if (a.Image != b.Image || a.ImageAspectRatio != b.ImageAspectRatio ||
        a.ImageTextureSize_Square != b.ImageTextureSize_Square || a.ImageTextureSizeX != b.ImageTextureSizeX ||
        a.ImageTextureSizeY != b.ImageTextureSizeY || a.ImageMipmapCount != b.ImageMipmapCount ||
        a.VideoPlayback != b.VideoPlayback || a.RenderTarget != b.RenderTarget || a.Cubemap != b.Cubemap ||
        a.Format != b.Format)
      return false;
  }
  return true;
}

// Decides whether two records would load the same object. A field that is not compared here does
// not trigger a load by its change, so a new field that affects loading has to be added. The media
// source is left to ImageValues_SameMediaAs, and callers that care about it need both tests.
bool ImageValues_SameAs(const TQMT_D3D_ImageValues& A, const TQMT_D3D_ImageValues& B) {
  if (A.LayoutType != B.LayoutType) return false;
  if (A.LayoutType == lvlt3DModel || A.LayoutType == lvltText) {
    if (!SameBytes(A.Mesh_PostProcessingData, B.Mesh_PostProcessingData)) return false;
    if (A.LayoutType == lvlt3DModel) {
      if (A.ThreeDeeModelLoadOwnTextures != B.ThreeDeeModelLoadOwnTextures ||
          A.ThreeDeeModelAutoScale != B.ThreeDeeModelAutoScale ||
          A.ThreeDeeModelTexCalcOp[0] != B.ThreeDeeModelTexCalcOp[0] || !SameText(A.ThreeDeeModelFile, B.ThreeDeeModelFile))
        return false;
    } else {
      if (A.SurfaceFontType != B.SurfaceFontType) return false;
      if (A.SurfaceFontType == sft3DMesh &&
          (A.SurfaceFont3DDepth != B.SurfaceFont3DDepth || A.SurfaceFontDeviation != B.SurfaceFontDeviation))
        return false;
      // The shown text is compared exactly, since "Abc" and "ABC" need different letters, while
      // font name and source path ignore case. The source file counts by its path alone: new
      // content under the same path leaves the records equal.
      if (A.SurfaceFontCharactersOnly != B.SurfaceFontCharactersOnly || A.SurfaceFontHeight != B.SurfaceFontHeight ||
          A.SurfaceFontPitch != B.SurfaceFontPitch || A.SurfaceFontStyle != B.SurfaceFontStyle ||
          !SameText(A.SurfaceFontName, B.SurfaceFontName) ||
          !SameText(A.SurfaceFont_TextSourceFileNameURL, B.SurfaceFont_TextSourceFileNameURL) ||
          A.SurfaceFont_Text != B.SurfaceFont_Text || A.SurfaceFontScalingType != B.SurfaceFontScalingType ||
          A.SurfaceFontTextAlignment_X != B.SurfaceFontTextAlignment_X ||
          A.SurfaceFontTextAlignment_Y != B.SurfaceFontTextAlignment_Y ||
          A.SurfaceFont_MaxLineWidth != B.SurfaceFont_MaxLineWidth ||
          A.SurfaceFont_LineSpacing != B.SurfaceFont_LineSpacing ||
          A.SurfaceFont_CharacterSpacing != B.SurfaceFont_CharacterSpacing ||
          A.SurfaceFont_BlankSpacing != B.SurfaceFont_BlankSpacing ||
          A.SurfaceFont_ParserEnabled != B.SurfaceFont_ParserEnabled ||
          A.SurfaceFont_XMLParserEnabled != B.SurfaceFont_XMLParserEnabled ||
          !SameText(A.SurfaceFont_XMLTagList, B.SurfaceFont_XMLTagList))
        return false;
    }
  }
  if (A.CurvilinearProjection != B.CurvilinearProjection || !SameText(A.ShaderFile, B.ShaderFile) ||
      !SameText(A.ShaderTechniqueToUse, B.ShaderTechniqueToUse) ||
      !SameRendertargetData(A.ShaderRendertargetData, B.ShaderRendertargetData) ||
      !ShaderMasks_SameAs(A.ShaderMasks, B.ShaderMasks) ||
      A.ShaderDuzevShadowMap_Load2DMap != B.ShaderDuzevShadowMap_Load2DMap ||
      A.ShaderDuzevShadowMap_LoadCubeMap != B.ShaderDuzevShadowMap_LoadCubeMap ||
      !SameRendertargetData(A.ShaderDuzevShadowMap_Data, B.ShaderDuzevShadowMap_Data))
    return false;
  if (A.LoadThumbnail != B.LoadThumbnail || A.ImageBordered != B.ImageBordered || A.Appearance != B.Appearance)
    return false;
  // The levels have not been compared yet, so both records are asked for content. If neither has
  // any on level 0, differing subdivision or aspect ratio is ignored.
  if ((LevelHasContent(A, 0) || LevelHasContent(B, 0)) &&
      (A.NumSubQuadersPerTextureX != B.NumSubQuadersPerTextureX ||
       A.NumSubQuadersPerTextureY != B.NumSubQuadersPerTextureY || A.ImageWorldAspectRatio != B.ImageWorldAspectRatio ||
       A.ImageTouchFromOutside != B.ImageTouchFromOutside))
    return false;
  // Bitmaps are compared by pointer, here and per level. New content inside the same bitmap does
  // not show up as a difference; AnyImageReloaded asks the bitmaps for that.
  if (A.ZImage != B.ZImage) return false;
  for (int32_t L = 0; L < kImageTexLevels; ++L)
    if (!ImageValues_SameTexLevelAs(A, B, L)) return false;
  return A.MultiheadVisibility == B.MultiheadVisibility;
}

bool ImageValues_SameMediaAs(const TQMT_D3D_ImageValues& A, const TQMT_D3D_ImageValues& B) {
  if (A.VideoPlayback != B.VideoPlayback) return false;
  TQMT_StreamingMediaDataObject *a = A.StreamingMediaDataObject_PTR, *b = B.StreamingMediaDataObject_PTR;
  if (!a && !b) return true;
  // The flags are equal at this point, so A's stand for both. Without a video level, two different
  // media objects, or one and none, still count as the same; SetNext_Values therefore also weighs
  // FHas_AssignedData against FObjectLoaded.
  if (!A.VideoPlayback[0] && !A.VideoPlayback[1] && !A.VideoPlayback[2]) return true;
  if (a == b) return true;
  if (!a || !b) return false;
  if (a->SourceNameIdentStr_IsUpToDate() != b->SourceNameIdentStr_IsUpToDate()) return false;
  // Two separate media objects with matching data count as the same source, so handing over a
  // fresh object for the same video does not force a load.
  return b->SameDataAs(a, false, true, false, true);
}

// Starts from the difference to the nil values and then corrects it twice. The audio rule comes
// last and wins: a video with an empty source name first turns the result to false, but if its
// media also streams audio on the live clock, the result is true again.
bool TQMT_D3D_Image::Calc_Has_AssignedData(const TQMT_D3D_ImageValues& V) const {
  bool has = !ImageValues_SameAs(V, Image_Nil_Values());
  TQMT_StreamingMediaDataObject* media = V.StreamingMediaDataObject_PTR;
  const bool anyVideo = V.VideoPlayback[0] || V.VideoPlayback[1] || V.VideoPlayback[2];
  const bool anyRT = V.RenderTarget[0] || V.RenderTarget[1] || V.RenderTarget[2];
  const bool anyImage = V.Image[0] || V.Image[1] || V.Image[2];
  // A video without source shows nothing.
  if (has && V.LayoutType == lvltImage && anyVideo && media && media->StreamVideo() && media->SourceName().isEmpty() &&
      !anyRT && !anyImage)
    has = false;
  // A live audio stream plays through the object even when it shows nothing.
  if (!has && media && media->StreamAudio() && media->UseLiveClock) has = true;
  return has;
}

// Stores the values and then takes one of three ways: a load already running with them is left
// alone, a loaded object with equal values only has its player updated, and anything else gets a
// new ID and an update request.
void TQMT_D3D_Image::SetNext_Values(const TQMT_D3D_ImageValues& Value) {
  IQMT_ImageObjectEngine& engine = ImageObjectEngine();
  if (engine.ProgramIsShuttingDown()) return;
  std::lock_guard lock(FValues_CS);
  // The load under way took these very values (the device hands them again while it runs): a
  // new ID would unload the object right after it and start its players anew.
  const bool taken = FLoadingTakenValues && FActualObjectID == FForcedObjectID &&
                     ImageValues_SameAs(FNext_Values, Value) && ImageValues_SameMediaAs(FNext_Values, Value);
  // Overwrites the values that the check above compared with, so that check has to come first. The
  // record is stored even if it compares equal, because its media pointer may be a different
  // object.
  FNext_Values = Value;
  // Has to be up to date before the comparison below, which tests FHas_AssignedData against
  // FObjectLoaded.
  SetHas_AssignedData(Calc_Has_AssignedData(FNext_Values));
  if (taken) {
    // The source may have changed inside: the load tells its live player at its end.
    FLoadingValuesHandedAgain = true;
    // FForcedObjectID stays as it is, so the running load still matches its ID when it ends.
    return;
  }
  // Equal values need no load, unless data appeared or went (a live audio source alone compares
  // equal to the nil values).
  if (ImageValues_SameAs(FNext_Values, FAssigned_Values) && ImageValues_SameMediaAs(FNext_Values, FAssigned_Values) &&
      FHas_AssignedData == FObjectLoaded) {
    // Equal values can still bring another media object, so the running player is given the new
    // one instead of being restarted by a load.
    if (FHas_AssignedData && FObjectLoaded && FNext_Values.StreamingMediaDataObject_PTR && FAV_LoopAndPlaylist_Player)
      FAV_LoopAndPlaylist_Player->ForcePlayerDataUpdate(FNext_Values.StreamingMediaDataObject_PTR);
    return;
  }
  // The new ID differs from FActualObjectID, which Can_UpdateObject reports as a pending update
  // whatever the values say. It is set before the request below so that the request already finds
  // it.
  FForcedObjectID = QMT_D3D_Object_NextID();
  Force_UpdateObject(LoadTimeStamp, false, false);
}

// Returns a copy made under the lock, so a later SetNext_Values does not change it. Its pointer
// members still refer to the shared bitmaps and media.
TQMT_D3D_ImageValues TQMT_D3D_Image::Next_Values() {
  std::lock_guard lock(FValues_CS);
  return FNext_Values;
}

TQMT_D3D_ImageValues TQMT_D3D_Image::Assigned_Values() {
  std::lock_guard lock(FValues_CS);
  return FAssigned_Values;
}

void TQMT_D3D_Image::SetAssigned_Values(const TQMT_D3D_ImageValues& Value) {
  try {
    // Runs before the lock is taken, so nobody waits on FValues_CS for it. If it throws, the
    // assignment is skipped, the old values stay and the caller learns of it only through the log.
    if (Value.StreamingMediaDataObject_PTR) Value.StreamingMediaDataObject_PTR->CheckForUpdate();
    std::lock_guard lock(FValues_CS);
    FAssigned_Values = Value;
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("TQMT_D3D_Image.SetAssigned_Values() Exception: ") + QString::fromUtf8(e.what()));
  }
}

void TQMT_D3D_Image::Assign_Nil() {
  {
    // The inner block releases the lock before the base class and Force_UpdateObject run.
    std::lock_guard lock(FValues_CS);
    FNext_Values = Image_Nil_Values();
  }
  TQMT_D3D_Object::Assign_Nil();
  // A loaded object that lost its content is unloaded now, not at the loader's next round.
  if (FObjectLoaded) Force_UpdateObject(0, false, false);
}

void TQMT_D3D_Image::ResetStatisticPointers() {
  // Entered before FValues_CS and, as locals are destroyed in reverse order, left after it. Code
  // that needs both should keep this order.
  const auto statistics = TQMT_Object_Keeper::Statistics_Scope(FAssigned_Keeper);
  std::lock_guard lock(FValues_CS);
  // Both records are cleared, because a pointer left in the next values could return with a later
  // assignment of them.
  FAssigned_Values.Statistics_Pointer = nullptr;
  FNext_Values.Statistics_Pointer = nullptr;
}

bool TQMT_D3D_Image::Check_NeedsToReCreateRTsOfBackbufferSize() {
  // Nothing to do without a renderer or while the screen size equals the one last used. Going from
  // 1920x1080 to 2560x1440 passes this test, and the values then decide whether a target depends
  // on that size.
  if (!FAssigned_Renderer || FUsedRendertargetSize_OfBackbuffer == FAssigned_Renderer->FResultingScreen_Size) return false;
  const TQMT_D3D_ImageValues& V = FAssigned_Values;
  if (V.RenderTarget[0] &&
      (V.ImageRenderTarget_BackbufferSize ||
       (V.ImageRenderTarget_DefaultSize && ImageObjectEngine().DefaultRendertargetSizeOfBackbuffer()) ||
       (V.RenderTarget[1] && V.MaskRenderTargetHasImageTexSize[0]) ||
       (V.RenderTarget[2] && V.MaskRenderTargetHasImageTexSize[1])))
    return true;
  // Shader targets follow the back buffer independently of level 0, but count only if some were
  // created.
  return V.ShaderRendertargetData.SizeType == rttstOfBackBuffer && FShaderRendertargetCount > 0;
}

bool TQMT_D3D_Image::Can_UpdateObject(bool CheckWithinLoader) {
  std::lock_guard lock(FValues_CS);
  // Within the loader the object counts as loaded already. With data assigned and nothing loaded
  // yet, the test is true != true, so the load under way is no reason for another; without data it
  // is true != false, and the object still has to be unloaded.
  bool r = FActualObjectID != FForcedObjectID || (FObjectLoaded || CheckWithinLoader) != FHas_AssignedData;
  if (!r && FHas_AssignedData)
    r = !ImageValues_SameAs(FNext_Values, FAssigned_Values) || !ImageValues_SameMediaAs(FNext_Values, FAssigned_Values) ||
        Check_NeedsToReCreateRTsOfBackbufferSize();
  // The engine is told only if the IDs match, that is, when the need was found by comparison and
  // no new ID is outstanding.
  if (r && FActualObjectID == FForcedObjectID) ImageObjectEngine().SetObjectDeviceNeedsUpdate(FAddress);
  return r;
}

bool TQMT_D3D_Image::NeedsToLoadObject() {
  bool r = FHas_AssignedData != FObjectLoaded || Can_UpdateObject(false);
  // Can_UpdateObject checks the size only for an object with data; this also covers one without.
  if (!r) r = Check_NeedsToReCreateRTsOfBackbufferSize();
  // Marks the need in the IDs, so later calls keep reporting it until they match again. An ID that
  // is already outstanding, such as one from SetNext_Values, is not replaced.
  if (r && FActualObjectID == FForcedObjectID) FForcedObjectID = QMT_D3D_Object_NextID();
  return r;
}

bool TQMT_D3D_Image::Force_UpdateObject(int64_t aLoadTimeStamp, bool BruteForceUpdate, bool ForceObjectDeviceUpdate) {
  const bool r = TQMT_D3D_Object::Force_UpdateObject(aLoadTimeStamp, BruteForceUpdate, ForceObjectDeviceUpdate);
  // Stamped only if the base class accepted the request. timeGetTime counts milliseconds and wraps
  // to zero after about 49.7 days.
  if (r) LoadTickCountStamp = timeGetTime();
  return r;
}

bool TQMT_D3D_Image::AnyImageReloaded(const TQMT_D3D_ImageValues& aValues, bool ResetReloadedState) {
  bool any = false;
  for (TQMT_Bitmap* b : {aValues.Image[0], aValues.Image[1], aValues.Image[2], aValues.ZImage}) {
    if (!b || !b->Reloaded()) continue;
    any = true;
    // Without a reset the first hit settles the answer. With one the loop has to go on: if
    // Image[0] and ZImage were both reloaded, stopping early would leave ZImage's flag set and the
    // next call would report it again.
    if (!ResetReloadedState) break;
    b->ResetReloaded();
  }
  return any;
}

bool TQMT_D3D_Image::ForceNeedsToCalcTextureCoords(int32_t TexLevel) {
  if (TexLevel < 0 || TexLevel > 2) return false;
  FNeedsToCalcTextureCoords[TexLevel] = true;
  return true;
}

// Maps one running level number to three stores: 0 is the image, 1 and 2 are the masks, and 3
// onwards are the shader masks. With two shader mask textures, levels 3 and 4 are there, and 5 is
// not, since 5 - 3 = 2 is not below 2.
bool TQMT_D3D_Image::IsTextureThereForTexLevel(int32_t TexLevel) const {
  if (TexLevel < 0) return false;
  if (TexLevel == 0) return !FImage_Textures[0].empty();
  if (TexLevel <= 2) return FMaskTexture[0][TexLevel].IsNotNil();
  return TexLevel - 3 < FShaderMaskTexturesCount;
}

// Returns a copy. DrawObjectText holds the same lock for its whole draw, so a call from another
// thread waits until that ends.
QString TQMT_D3D_Image::SurfaceFont_TextData() {
  std::lock_guard lock(FSurfaceFont_TextData_CS);
  return FSurfaceFont_TextData;
}

// The measured scale needs no reset here: SurfaceFontTextScale compares the text with the one it
// last measured and measures again if they differ.
void TQMT_D3D_Image::SetSurfaceFont_TextData(const QString& Value) {
  std::lock_guard lock(FSurfaceFont_TextData_CS);
  FSurfaceFont_TextData = Value;
}
