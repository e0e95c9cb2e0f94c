// The two stored forms of the load-object command: its project-file section and its undo
// snapshot record.

#include "visual_tracks/LumaVISO_LoadObjectCommand.h"

#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_Text.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "render/foundation/QMT_Renderer_Types_Formats.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Builds a key with an underscore before the number: Idx("MaskSize", 2) gives "MaskSize_2". Num
// below adds no separator, so swapping the two helpers changes the key, and values already saved
// under the old spelling would load as defaults.
QString Idx(const char* Key, int32_t I) { return QString::fromLatin1(Key) + QStringLiteral("_") + QString::number(I); }
// Appends the number directly. Num("MaskRenderTargetHasImageTexSize", 1) gives
// "MaskRenderTargetHasImageTexSize1", and where an underscore is wanted it is part of the literal,
// as in "Stereo3DSwappedEyes_".
QString Num(const char* Key, int32_t I) { return QString::fromLatin1(Key) + QString::number(I); }
// Prefixes a key with the zero-based mask number, so Mask(0, "Format") gives "SM[0]_Format". This
// keeps the masks' "RenderTarget" or "MaxWidth" apart from similarly named keys of the same
// section.
QString Mask(int32_t N, const char* Key) {
  return QStringLiteral("SM[") + QString::number(N) + QStringLiteral("]_") + QString::fromLatin1(Key);
}
QString K(const char* Key) { return QString::fromLatin1(Key); }

// Older files stored times as mixer samples.
int64_t MixerSamplesToPosition(int64_t Samples) { return Samples * 10'000'000 / 44100; }

// Halvings that bring a size in pixels to 1 or below.
int32_t PixelSizeToStep(int64_t Pixels) {
  // Because the division truncates, sizes between powers of two round down: 256 gives 8, and 300
  // runs through 150, 75, 37, 18, 9, 4, 2, 1 and also gives 8. Sizes of 1, 0 or below skip the
  // loop and give 0.
  int32_t n = 0;
  while (Pixels > 1 && n < 62) {
    Pixels /= 2;
    ++n;
  }
  return n;
}

// Translates a stored visibility number by the version that wrote it, since the numbering differed
// between versions. The same number can mean different things: 8 is mvDirectBothEyes up to 4.5 but
// mvDirectLeftEye up to 4.94. In those two older ranges a number with no match returns Current, so
// the caller's value stays.
TQMT_MultiheadVisibility ConvertVisibility(int64_t V, double Version, TQMT_MultiheadVisibility Current) {
  // The older range has to be tested first, because a version such as 4.2 would also satisfy the
  // 4.94 test below and be decoded with the wrong table.
  if (Version <= 4.5) {
    if (V == 0 || (V >= 3 && V <= 5)) return mvBothEyes;
    if (V == 1) return mvLeftEye;
    if (V == 2) return mvRightEye;
    if (V >= 6 && V <= 8) return mvDirectBothEyes;
    return Current;
  }
  if (Version <= 4.94) {
    if (V == 0 || (V >= 3 && V <= 6)) return mvBothEyes;
    if (V == 1) return mvLeftEye;
    if (V == 2) return mvRightEye;
    if (V == 7 || (V >= 10 && V <= 13)) return mvDirectBothEyes;
    if (V == 8 || V == 9) return mvDirectLeftEye;
    return Current;
  }
  // Above 4.94 the stored number is the enum value itself. BinaryReadData passes 9.0 as the
  // version to reach this line and then applies its own range test to the result.
  return static_cast<TQMT_MultiheadVisibility>(V);
}

// Copies N bytes exactly as they lie in memory. The memory layout of whatever is passed here
// therefore becomes part of the snapshot record, and BinaryReadData has to ask for the same number
// of bytes.
void WriteRaw(TQMTFileStream& S, const void* P, uint32_t N) { S.WriteBuffer(P, N); }

}  // namespace

// ---- project file ---------------------------------------------------------------------------

void TLumaVISOObjectLoadObjectCommand::WriteData(TSectionItemDatei& F, const QString& S) {
  // Each value is stored under a named key, so the order of the writes has no meaning for
  // LoadData; what has to match is the spelling of the key and the kind of value. A new field
  // needs its key here and the same key in LoadData, where a default covers files that lack it.
  TCustomSubTrackFadeValuesCommand::WriteData(F, S);
  const bool video = GetStreamVideo(), audio = GetStreamAudio();
  F.WriteBoolean(S, K("StreamVideo"), video);
  F.WriteBoolean(S, K("StreamAudio"), audio);
  F.WriteInteger(S, K("PreloadTime"), GetPreloadTime());
  // The media object adds its own keys to the same section, and does so when at least one stream
  // is on. LoadData tests the same two flags before it reads them, so both conditions have to
  // change together.
  if (video || audio) FStreamingMediaDataObject->WriteData(F, S);
  F.WriteInteger(S, K("CommentColor"), FCommentColor);
  // The two ASCTime keys take the FPossible members, whereas LoadData hands the numbers to the
  // SetASCTime setters. The snapshot writes the same pair, so both stored forms agree on which
  // value is kept.
  F.WriteInteger(S, K("ASCTime_MoveStartZeit"), FPossibleASCTime_MoveStartZeit);
  F.WriteInteger(S, K("ASCTime_MoveDauer"), FPossibleASCTime_MoveDauer);
  F.WriteString(S, K("ShaderFile"), FShaderFile);
  F.WriteString(S, K("ShaderTechniqueToUse"), FShaderTechniqueToUse);
  F.WriteInteger(S, K("ShaderRenderTarget_Format"), FShaderRendertargetData.Format);
  F.WriteInteger(S, K("ShaderRenderTarget_SizeType"), FShaderRendertargetData.SizeType);
  F.WriteInteger(S, K("ShaderRenderTarget_SizeX"), FShaderRendertargetData.SizeX);
  F.WriteInteger(S, K("ShaderRenderTarget_SizeY"), FShaderRendertargetData.SizeY);
  F.WriteFloat(S, K("ShaderRenderTarget_Scale"), FShaderRendertargetData.Scale);
  F.WriteBoolean(S, K("ShaderDuzevShadowMap_Load2DMap"), FShaderDuzevShadowMap_Load2DMap);
  F.WriteBoolean(S, K("ShaderDuzevShadowMap_LoadCubeMap"), FShaderDuzevShadowMap_LoadCubeMap);
  F.WriteInteger(S, K("ShaderDuzevShadowMap_Format"), FShaderDuzevShadowMap_Data.Format);
  F.WriteInteger(S, K("ShaderDuzevShadowMap_SizeType"), FShaderDuzevShadowMap_Data.SizeType);
  // The key names end in Width and Height although the members are SizeX and SizeY. LoadData uses
  // the same names, so they are fixed by the file format and not by the struct.
  F.WriteInteger(S, K("ShaderDuzevShadowMap_Width"), FShaderDuzevShadowMap_Data.SizeX);
  F.WriteInteger(S, K("ShaderDuzevShadowMap_Height"), FShaderDuzevShadowMap_Data.SizeY);
  // The count tells LoadData how many "SM[n]_" groups to look for. Groups beyond it would stay
  // unread.
  F.WriteInteger(S, K("ShaderMaskCount"), GetShaderMaskCount());
  for (int32_t n = 0; n < GetShaderMaskCount(); ++n) {
    // StretchToExtends is the one setting of a mask that LoadData fills in without a key: it is
    // set to true there, so nothing is written for it here.
    const auto& m = FShaderMasks[n];
    F.WriteString(S, Mask(n, "RGBFileName"), m.ImageInfos.RGBFileName);
    F.WriteString(S, Mask(n, "AlphaFileName"), m.ImageInfos.AlphaFileName);
    F.WriteInteger(S, Mask(n, "MaxWidth"), m.ImageInfos.MaxWidth);
    F.WriteInteger(S, Mask(n, "MaxHeight"), m.ImageInfos.MaxHeight);
    F.WriteBoolean(S, Mask(n, "MirrorBordersRGB"), m.ImageInfos.MirrorBordersRGB);
    F.WriteBoolean(S, Mask(n, "MirrorBordersAlpha"), m.ImageInfos.MirrorBordersAlpha);
    F.WriteBoolean(S, Mask(n, "ModulateAlphaImageWithRGB"), m.ImageInfos.ModulateAlphaImageWithRGB);
    F.WriteBoolean(S, Mask(n, "ImageAlphaZeroIfNeighborPixelZero"), m.ImageInfos.ImageAlphaZeroIfNeighborPixelZero);
    F.WriteInteger(S, Mask(n, "ImageAlphaCalcMethod"), m.ImageInfos.ImageAlphaCalcMethod);
    F.WriteInteger(S, Mask(n, "Format"), m.ImageInfos.Format);
    F.WriteInteger(S, Mask(n, "ImageTextureSizeX"), m.ImageTextureSizeX);
    F.WriteInteger(S, Mask(n, "ImageTextureSizeY"), m.ImageTextureSizeY);
    F.WriteInteger(S, Mask(n, "ImageTextureSize_Index"), m.ImageTextureSize_Index);
    F.WriteInteger(S, Mask(n, "ImageMipmapCount"), m.ImageMipmapCount);
    F.WriteInteger(S, Mask(n, "ImageAspectRatioType"), m.ImageAspectRatioType);
    F.WriteFloat(S, Mask(n, "ImageAspectRatio"), m.ImageAspectRatio);
    F.WriteBoolean(S, Mask(n, "UseTextureCompression"), m.UseTextureCompression);
    F.WriteBoolean(S, Mask(n, "RenderTarget"), m.RenderTarget);
    F.WriteBoolean(S, Mask(n, "VideoPlayback"), m.VideoPlayback);
    F.WriteBoolean(S, Mask(n, "Cubemap"), m.Cubemap);
  }
  // Slot 0 of FImageData is the main picture and uses plain keys. Slots 1 and 2 are the masks,
  // written further down with Mask keys, and the settings common to all three slots follow in a
  // loop of their own.
  const auto& s0 = FImageData[0];
  F.WriteInteger(S, K("CurvilinearProjection"), FCurvilinearProjection);
  F.WriteInteger(S, K("ImageForm"), FImageForm);
  F.WriteInteger(S, K("NumSubQuadratsPerTextureX"), FNumSubQuadratsPerTextureX);
  F.WriteInteger(S, K("NumSubQuadratsPerTextureY"), FNumSubQuadratsPerTextureY);
  F.WriteBoolean(S, K("ImageBordered"), s0.ImageBordered);
  F.WriteBoolean(S, K("MirrorBordersRGB"), s0.ImageInfos.MirrorBordersRGB);
  F.WriteBoolean(S, K("MirrorBordersAlpha"), s0.ImageInfos.MirrorBordersAlpha);
  F.WriteInteger(S, K("MaxImageWidth"), FMaxImageWidth);
  F.WriteInteger(S, K("MaxImageHeight"), FMaxImageHeight);
  F.WriteString(S, K("ImageFile"), s0.ImageInfos.RGBFileName);
  F.WriteInteger(S, K("ImageTextureSize_Index"), s0.ImageTextureSize_Index);
  F.WriteInteger(S, K("ImageMipmapCount"), s0.ImageMipmapCount);
  F.WriteString(S, K("ImageAlphaFile"), s0.ImageInfos.AlphaFileName);
  F.WriteBoolean(S, K("ModulateAlphaImageWithRGB"), s0.ImageInfos.ModulateAlphaImageWithRGB);
  F.WriteBoolean(S, K("ImageAlphaZeroIfNeighborPixelZero"), s0.ImageInfos.ImageAlphaZeroIfNeighborPixelZero);
  F.WriteInteger(S, K("ImageAlphaCalcMethod"), s0.ImageInfos.ImageAlphaCalcMethod);
  F.WriteInteger(S, K("ImageAspectRatioType"), s0.ImageAspectRatioType);
  F.WriteFloat(S, K("ImageAspectRatio"), s0.ImageAspectRatio);
  F.WriteFloat(S, K("ImageWorldAspectRatio"), FImageWorldAspectRatio);
  F.WriteBoolean(S, K("ImageTouchFromOutside"), FImageTouchFromOutside);
  // These keys count from 1 while the array counts from 0, so "MaskRenderTargetHasImageTexSize1"
  // holds element 0 and the key ending in 2 holds element 1.
  for (int32_t i = 1; i <= 2; ++i)
    F.WriteBoolean(S, Num("MaskRenderTargetHasImageTexSize", i), FMaskRenderTargetHasImageTexSize[i - 1]);
  for (int32_t i = 1; i <= 2; ++i) {
    const auto& m = FImageData[i];
    // The first mask uses the bare key and the second one a suffix: "MaskSize" for slot 1,
    // "MaskSize_2" for slot 2. There is no "MaskSize_1", and LoadData builds its keys with the
    // same rule.
    auto key = [i](const char* Key) { return i == 1 ? K(Key) : Idx(Key, i); };
    F.WriteString(S, key("MaskImageFile"), m.ImageInfos.RGBFileName);
    F.WriteString(S, key("MaskAlphaFile"), m.ImageInfos.AlphaFileName);
    F.WriteBoolean(S, key("MaskAlphaModulateWithRGB"), m.ImageInfos.ModulateAlphaImageWithRGB);
    F.WriteBoolean(S, key("MaskAlphaZeroIfNeighborPixelZero"), m.ImageInfos.ImageAlphaZeroIfNeighborPixelZero);
    F.WriteInteger(S, key("MaskSize"), m.ImageTextureSize_Index);
    F.WriteInteger(S, key("MaskMipmapCount"), m.ImageMipmapCount);
    F.WriteInteger(S, key("MaskAspectRatioType"), m.ImageAspectRatioType);
    F.WriteFloat(S, key("MaskAspectRatio"), m.ImageAspectRatio);
    F.WriteInteger(S, key("MaskAlphaCalcMethod"), m.ImageInfos.ImageAlphaCalcMethod);
  }
  // Here all three slots are numbered from 0, picture included, so "Rendertarget_0" belongs to the
  // picture and "Rendertarget_1" to the first mask. This differs from the mask keys above, where
  // slot 1 has no number.
  for (int32_t i = 0; i < 3; ++i) {
    const auto& s = FImageData[i];
    F.WriteBoolean(S, Idx("Rendertarget", i), s.RenderTarget);
    F.WriteBoolean(S, Idx("VideoPlayback", i), s.VideoPlayback);
    F.WriteBoolean(S, Idx("UseTextureCompression", i), s.UseTextureCompression);
    F.WriteInteger(S, Idx("ImageTextureSizeX", i), s.ImageTextureSizeX);
    F.WriteInteger(S, Idx("ImageTextureSizeY", i), s.ImageTextureSizeY);
    F.WriteInteger(S, Idx("AntialiasingType", i), s.RenderTarget_AntialiasingType);
    F.WriteInteger(S, Idx("RenderTarget_TextureFormat", i), s.RenderTarget_TextureFormat);
    F.WriteInteger(S, Idx("RenderTarget_MotionBlurTextureFormat", i), s.RenderTarget_MotionBlurTextureFormat);
    F.WriteInteger(S, Idx("RenderTarget_DepthBufferFormat", i), s.RenderTarget_DepthBufferFormat);
    F.WriteBoolean(S, Idx("RenderTarget_DefaultSize", i), s.RenderTarget_DefaultSize);
    F.WriteBoolean(S, Idx("RenderTarget_BackbufferSize", i), s.RenderTarget_BackbufferSize);
    F.WriteInteger(S, Idx("TextureFromAnotherObject_Address", i), s.TextureFromAnotherObject_Address);
    F.WriteInteger(S, Idx("TextureFromAnotherObject_TextureLevel", i), s.TextureFromAnotherObject_TextureLevel);
  }
  F.WriteString(S, K("ZImageFile"), FZImageFile);
  F.WriteInteger(S, K("LayoutType"), FLayoutType);
  F.WriteString(S, K("ThreeDeeModelFile"), FThreeDeeModelFile);
  F.WriteInteger(S, K("ThreeDeeModelFile_Blend_Count"), GetThreeDeeModelFile_Blend_Count());
  // The underscore sits in the literal, so Num yields "ThreeDeeModelFile_Blend_0",
  // "ThreeDeeModelFile_Blend_1" and so on. Idx would double it and LoadData would not find the
  // names.
  for (int32_t i = 0; i < GetThreeDeeModelFile_Blend_Count(); ++i)
    F.WriteString(S, Num("ThreeDeeModelFile_Blend_", i), FThreeDeeModelFile_Blend[i]);
  F.WriteBoolean(S, K("ThreeDeeModelAutoScale"), FThreeDeeModelAutoScale);
  F.WriteBoolean(S, K("ThreeDeeModelLoadOwnTextures"), FThreeDeeModelLoadOwnTextures);
  for (int32_t i = 0; i < 3; ++i) {
    F.WriteInteger(S, Idx("ThreeDeeModelTexCalcOp", i), FThreeDeeModelTexCalcOp[i]);
    F.WriteBoolean(S, Idx("ThreeDeeModelAutoCorrectTexCoords", i), FThreeDeeModelAutoCorrectTexCoords[i]);
  }
  F.WriteBoolean(S, K("Mesh_PostProcessing_Enable_Tangents_BiTangents"), FMesh_PostProcessing_Enable_Tangents_BiTangents);
  F.WriteInteger(S, K("Mesh_PostProcessing_Optimize"), FMesh_PostProcessing_Optimize);
  F.WriteInteger(S, K("Mesh_PostProcessing_Compute"), FMesh_PostProcessing_Compute);
  F.WriteFloat(S, K("Mesh_PostProcessing_NormalEdgeThreshold"), FMesh_PostProcessing_NormalEdgeThreshold);
  F.WriteFloat(S, K("Mesh_PostProcessing_SingularPointThreshold"), FMesh_PostProcessing_SingularPointThreshold);
  F.WriteFloat(S, K("Mesh_PostProcessing_PartialEdgeThreshold"), FMesh_PostProcessing_PartialEdgeThreshold);
  F.WriteFloat(S, K("Mesh_PostProcessing_LengthFactor"), FMesh_PostProcessing_LengthFactor);
  F.WriteFloat(S, K("Mesh_PostProcessing_AdjacencyEpsilon"), FMesh_PostProcessing_AdjacencyEpsilon);
  // Only the low four bits are kept. LoadData and both snapshot methods apply the same mask, so a
  // higher bit in the member does not survive either stored form.
  F.WriteInteger(S, K("SurfaceFontStyle"), FSurfaceFontStyle & 0x0F);
  F.WriteInteger(S, K("SurfaceFontHeight"), FSurfaceFontHeight);
  F.WriteInteger(S, K("SurfaceFontPitch"), FSurfaceFontPitch);
  F.WriteString(S, K("SurfaceFontName"), FSurfaceFontName);
  F.WriteInteger(S, K("SurfaceFontType"), FSurfaceFontType);
  F.WriteInteger(S, K("SurfaceFontScalingType"), FSurfaceFontScalingType);
  F.WriteInteger(S, K("SurfaceFontTextAlignment_X"), FSurfaceFontTextAlignment_X);
  F.WriteInteger(S, K("SurfaceFontTextAlignment_Y"), FSurfaceFontTextAlignment_Y);
  F.WriteFloat(S, K("SurfaceFont3DDepth"), FSurfaceFont3DDepth);
  F.WriteFloat(S, K("SurfaceFontDeviation"), FSurfaceFontDeviation);
  F.WriteBoolean(S, K("SurfaceFontCharactersOnly"), FSurfaceFontCharactersOnly);
  // The text can span several lines, so its line breaks are encoded before it goes into a keyed
  // string value, and LoadData reverses this with DecodeLineBreaks. The tag list below gets the
  // same treatment. The snapshot stores both texts unencoded.
  F.WriteString(S, K("SurfaceFont_Text"), EncodeLineBreaks(FSurfaceFont_Text));
  F.WriteString(S, K("SurfaceFont_TextSourceFileNameURL"), FSurfaceFont_TextSourceFileNameURL);
  F.WriteBoolean(S, K("SurfaceFont_ParserEnabled"), FSurfaceFont_ParserEnabled);
  F.WriteBoolean(S, K("SurfaceFont_XMLParserEnabled"), FSurfaceFont_XMLParserEnabled);
  F.WriteString(S, K("SurfaceFont_XMLTagList"), EncodeLineBreaks(FSurfaceFont_XMLTagList));
  F.WriteFloat(S, K("SurfaceFont_MaxLineWidth"), FSurfaceFont_MaxLineWidth);
  F.WriteFloat(S, K("SurfaceFont_LineSpacing"), FSurfaceFont_LineSpacing);
  F.WriteFloat(S, K("SurfaceFont_CharacterSpacing"), FSurfaceFont_CharacterSpacing);
  F.WriteFloat(S, K("SurfaceFont_BlankSpacing"), FSurfaceFont_BlankSpacing);
  F.WriteInteger(S, K("MultiheadVisibility"), FMultiheadVisibility);
  F.WriteString(S, K("LoadOnHeadsString"), GetLoadOnHeadsString());
  // All 20 assignment entries are written, whether or not they are in use, so the reader needs no
  // count.
  for (int32_t i = 0; i < 20; ++i) {
    const auto& e = FShaderSetParametersStatus.ShaderTrackAssignedToShaderVar[i];
    F.WriteInteger(S, Num("ShaderSetParameter_DestVarID", i), e.DestVarID);
    F.WriteInteger(S, Num("ShaderSetParameter_DestVarCalcType", i), e.DestVarCalcType);
  }
  for (int32_t i = 0; i < 3; ++i)
    F.WriteBoolean(S, Num("Stereo3DSwappedEyes_", i), FStereo3DSwappedEyes[size_t(i)]);
}

// Restores the command from its section in three stages: read the values, converting those whose
// meaning depends on the file version, then adjust older formats and sizes through
// ConvertOlderFormats, and finally resolve files and reload once. Most reads give the current
// member as default, so an absent key leaves that member as it was; reads with a fixed default
// reset the member instead.
void TLumaVISOObjectLoadObjectCommand::LoadData(TSectionItemDatei& F, const QString& S) {
  TCustomSubTrackFadeValuesCommand::LoadData(F, S);
  // The version the file was written with. Every conversion below, and ConvertOlderFormats, is
  // chosen by this number.
  const double V = F.Version_Merker;
  auto rb = [&](const QString& Key, bool Def) { return F.ReadBoolean(S, Key, Def); };
  auto ri = [&](const QString& Key, int64_t Def) { return F.ReadInteger(S, Key, Def); };
  // The section delivers double while the members are float, so the narrowing is done in this one
  // place.
  auto rf = [&](const QString& Key, double Def) { return static_cast<float>(F.ReadFloat(S, Key, Def)); };
  auto rs = [&](const QString& Key, const QString& Def) { return F.ReadString(S, Key, Def); };
  // Tells an absent key from a stored value by offering the smallest int64 as default: if that
  // comes back, nothing was stored. It reads the key as an integer, so it suits integer keys only,
  // and a key that really held that smallest number would count as absent.
  auto exists = [&](const QString& Key) {
    constexpr int64_t kMissing = std::numeric_limits<int64_t>::min();
    return F.ReadInteger(S, Key, kMissing) != kMissing;
  };

  // The stream flags have to be restored before the media block further down, which asks the
  // getters whether there is any media data to read.
  SetStreamVideo(rb(K("StreamVideo"), GetStreamVideo()));
  SetStreamAudio(rb(K("StreamAudio"), GetStreamAudio()));
  SetCommentColor(static_cast<uint32_t>(ri(K("CommentColor"), FCommentColor)));
  // Files up to 4.53 hold these three times in samples. At 44100 samples to 10,000,000 position
  // units, a stored 22050 becomes 5,000,000. The integer division drops any fraction of a unit.
  if (V <= 4.53) {
    // Before 4.2 the two move times had other key names, so the name is picked first and the
    // conversion below is shared by both generations.
    const bool oldest = V < 4.2;
    const QString inKey = oldest ? K("CommandsInProgressTime_MoveStartZeit") : K("ASCTime_MoveStartZeit");
    const QString outKey = oldest ? K("CommandsInProgressTime_MoveDauer") : K("ASCTime_MoveDauer");
    // The conversion runs only for keys that exist. Using the current member as default would send
    // a value already in position units through the conversion: 10,000,000 would turn into
    // 2,267,573,696.
    if (exists(K("PreloadTime"))) SetPreloadTime(MixerSamplesToPosition(ri(K("PreloadTime"), 0)));
    if (exists(inKey)) SetASCTime_MoveStartZeit(MixerSamplesToPosition(ri(inKey, 0)));
    if (exists(outKey)) SetASCTime_MoveDauer(MixerSamplesToPosition(ri(outKey, 0)));
  } else {
    // From here on the file already holds position units, so the current members can serve
    // directly as defaults.
    SetPreloadTime(ri(K("PreloadTime"), FPreloadTime));
    SetASCTime_MoveStartZeit(ri(K("ASCTime_MoveStartZeit"), FASCTime_MoveStartZeit));
    SetASCTime_MoveDauer(ri(K("ASCTime_MoveDauer"), FASCTime_MoveDauer));
  }
  // Without this key the setter receives an empty string, so the earlier heads setting is not
  // carried over.
  SetLoadOnHeadsString(rs(K("LoadOnHeadsString"), QString()));
  if (GetStreamVideo() || GetStreamAudio()) {
    // Mirrors the condition in WriteData. PushPositionsToMedia follows the media load, and by then
    // the preload and move times have been set above; moved further up it would run with the
    // values from before this load.
    FStreamingMediaDataObject->LoadData(F, S, true);
    PushPositionsToMedia();
  }
  SetShaderFile(rs(K("ShaderFile"), FShaderFile));
  FShaderTechniqueToUse = rs(K("ShaderTechniqueToUse"), FShaderTechniqueToUse);
  // Applies when neither the file nor the command had a shader file. It stands after the technique
  // read, so that read cannot replace what this call leaves in the member.
  if (FShaderFile.isEmpty()) LoadObjectBaseTechnique(FShaderFile, FShaderTechniqueToUse);
  auto& rt = FShaderRendertargetData;
  // The format number is taken over as stored. For files up to 5.3 it is still a D3D9 number at
  // this point and is translated later by ConvertOlderFormats; the shadow map, mask and slot
  // formats are handled alike.
  rt.Format = static_cast<uint32_t>(ri(K("ShaderRenderTarget_Format"), rt.Format));
  rt.SizeType = static_cast<TQMT_RendertargettextureSizeType>(ri(K("ShaderRenderTarget_SizeType"), rt.SizeType));
  rt.SizeX = static_cast<int32_t>(ri(K("ShaderRenderTarget_SizeX"), rt.SizeX));
  rt.SizeY = static_cast<int32_t>(ri(K("ShaderRenderTarget_SizeY"), rt.SizeY));
  rt.Scale = rf(K("ShaderRenderTarget_Scale"), rt.Scale);
  auto& sm = FShaderDuzevShadowMap_Data;
  FShaderDuzevShadowMap_Load2DMap = rb(K("ShaderDuzevShadowMap_Load2DMap"), FShaderDuzevShadowMap_Load2DMap);
  FShaderDuzevShadowMap_LoadCubeMap = rb(K("ShaderDuzevShadowMap_LoadCubeMap"), FShaderDuzevShadowMap_LoadCubeMap);
  sm.Format = static_cast<uint32_t>(ri(K("ShaderDuzevShadowMap_Format"), sm.Format));
  sm.SizeType = static_cast<TQMT_RendertargettextureSizeType>(ri(K("ShaderDuzevShadowMap_SizeType"), sm.SizeType));
  sm.SizeX = static_cast<int32_t>(ri(K("ShaderDuzevShadowMap_Width"), sm.SizeX));
  sm.SizeY = static_cast<int32_t>(ri(K("ShaderDuzevShadowMap_Height"), sm.SizeY));

  // The clamp works on the 64-bit value before it is narrowed, so an oversized count ends at
  // ShaderMaskMAX instead of wrapping to some other number, and a stored -3 becomes 0. The loop
  // then follows the count the command reports, not the stored one.
  SetShaderMaskCount(static_cast<int32_t>(std::clamp<int64_t>(ri(K("ShaderMaskCount"), 0), 0, ShaderMaskMAX)));
  for (int32_t n = 0; n < GetShaderMaskCount(); ++n) {
    auto& m = FShaderMasks[n];
    // Unlike most of this method, the mask reads have fixed defaults. An entry therefore keeps
    // nothing it held before when a key is absent: names become empty, flags false, and the
    // texture size 1920 by 1080.
    m.ImageInfos.RGBFileName = rs(Mask(n, "RGBFileName"), QString());
    m.ImageInfos.AlphaFileName = rs(Mask(n, "AlphaFileName"), QString());
    m.ImageInfos.MaxWidth = static_cast<uint32_t>(ri(Mask(n, "MaxWidth"), 0));
    m.ImageInfos.MaxHeight = static_cast<uint32_t>(ri(Mask(n, "MaxHeight"), 0));
    m.ImageInfos.StretchToExtends = true;
    m.ImageInfos.MirrorBordersRGB = rb(Mask(n, "MirrorBordersRGB"), false);
    m.ImageInfos.MirrorBordersAlpha = rb(Mask(n, "MirrorBordersAlpha"), false);
    m.ImageInfos.ModulateAlphaImageWithRGB = rb(Mask(n, "ModulateAlphaImageWithRGB"), false);
    m.ImageInfos.ImageAlphaZeroIfNeighborPixelZero = rb(Mask(n, "ImageAlphaZeroIfNeighborPixelZero"), false);
    // The number is limited to 0..10 before the cast to the enum, so 37 is taken as 10 and -1 as
    // 0.
    m.ImageInfos.ImageAlphaCalcMethod =
        static_cast<TAlphaCalcMethod>(std::clamp<int64_t>(ri(Mask(n, "ImageAlphaCalcMethod"), 0), 0, 10));
    m.ImageInfos.Format = static_cast<uint32_t>(ri(Mask(n, "Format"), 0));
    m.ImageTextureSizeX = static_cast<int32_t>(ri(Mask(n, "ImageTextureSizeX"), 1920));
    m.ImageTextureSizeY = static_cast<int32_t>(ri(Mask(n, "ImageTextureSizeY"), 1080));
    m.ImageTextureSize_Index = static_cast<int32_t>(ri(Mask(n, "ImageTextureSize_Index"), 0));
    m.ImageMipmapCount = static_cast<int32_t>(ri(Mask(n, "ImageMipmapCount"), 0));
    m.ImageAspectRatioType = static_cast<int32_t>(ri(Mask(n, "ImageAspectRatioType"), 0));
    m.ImageAspectRatio = rf(Mask(n, "ImageAspectRatio"), 0.0);
    m.UseTextureCompression = rb(Mask(n, "UseTextureCompression"), false);
    m.RenderTarget = rb(Mask(n, "RenderTarget"), false);
    m.VideoPlayback = rb(Mask(n, "VideoPlayback"), false);
    m.Cubemap = rb(Mask(n, "Cubemap"), false);
  }

  auto& s0 = FImageData[0];
  // Reduces the number to one byte before the cast, so 259 would be taken as 3.
  FCurvilinearProjection = static_cast<uint8_t>(ri(K("CurvilinearProjection"), FCurvilinearProjection) & 0xFF);
  SetImageForm(static_cast<int32_t>(ri(K("ImageForm"), FImageForm)));
  SetNumSubQuadratsPerTextureX(static_cast<int32_t>(ri(K("NumSubQuadratsPerTextureX"), FNumSubQuadratsPerTextureX)));
  SetNumSubQuadratsPerTextureY(static_cast<int32_t>(ri(K("NumSubQuadratsPerTextureY"), FNumSubQuadratsPerTextureY)));
  // An absent key means true here, whatever the member held before.
  s0.ImageBordered = rb(K("ImageBordered"), true);
  s0.ImageInfos.MirrorBordersRGB = rb(K("MirrorBordersRGB"), s0.ImageInfos.MirrorBordersRGB);
  s0.ImageInfos.MirrorBordersAlpha = rb(K("MirrorBordersAlpha"), s0.ImageInfos.MirrorBordersAlpha);
  // These limits are needed twice more in this load: ConvertOlderFormats uses them to replace
  // older texture sizes, and the step for files up to 4.4 uses them to decide on a larger texture
  // index.
  FMaxImageWidth = static_cast<int32_t>(ri(K("MaxImageWidth"), FMaxImageWidth));
  FMaxImageHeight = static_cast<int32_t>(ri(K("MaxImageHeight"), FMaxImageHeight));
  s0.ImageAspectRatioType = static_cast<int32_t>(ri(K("ImageAspectRatioType"), s0.ImageAspectRatioType));
  s0.ImageAspectRatio = rf(K("ImageAspectRatio"), s0.ImageAspectRatio);
  SetImageAlphaCalcMethod(0, static_cast<int32_t>(ri(K("ImageAlphaCalcMethod"), s0.ImageInfos.ImageAlphaCalcMethod)));
  s0.ImageInfos.ModulateAlphaImageWithRGB = rb(K("ModulateAlphaImageWithRGB"), s0.ImageInfos.ModulateAlphaImageWithRGB);
  s0.ImageInfos.ImageAlphaZeroIfNeighborPixelZero =
      rb(K("ImageAlphaZeroIfNeighborPixelZero"), s0.ImageInfos.ImageAlphaZeroIfNeighborPixelZero);
  SetImageTextureSize_Index(0, static_cast<int32_t>(ri(K("ImageTextureSize_Index"), s0.ImageTextureSize_Index)));
  s0.ImageMipmapCount = static_cast<int32_t>(ri(K("ImageMipmapCount"), s0.ImageMipmapCount));
  // The default is an empty name and not the current one, so a section without a picture clears
  // the picture that was set before. The alpha and mask files follow the same rule.
  SetImageFile(0, rs(K("ImageFile"), QString()));
  SetImageAlphaFile(0, rs(K("ImageAlphaFile"), QString()));
  // If the key is absent, the world aspect ratio comes from the settings for new objects instead
  // of from this command.
  SetImageWorldAspectRatio(rf(K("ImageWorldAspectRatio"), LumaVISONewObjectSettings().AspectRatio_World));
  FImageTouchFromOutside = rb(K("ImageTouchFromOutside"), FImageTouchFromOutside);
  for (int32_t i = 1; i <= 2; ++i)
    SetMaskRenderTargetHasImageTexSize(
        i, rb(Num("MaskRenderTargetHasImageTexSize", i), FMaskRenderTargetHasImageTexSize[i - 1]));
  for (int32_t i = 1; i <= 2; ++i) {
    auto& m = FImageData[i];
    // Has to match the lambda of the same name in WriteData: bare key for slot 1, "_2" for slot 2.
    auto key = [i](const char* Key) { return i == 1 ? K(Key) : Idx(Key, i); };
    m.ImageAspectRatioType = static_cast<int32_t>(ri(key("MaskAspectRatioType"), m.ImageAspectRatioType));
    m.ImageAspectRatio = rf(key("MaskAspectRatio"), m.ImageAspectRatio);
    int64_t size = ri(key("MaskSize"), m.ImageTextureSize_Index);
    // Before 2.06 the first mask stored its size in pixels, so 256 has to become index 8. The key
    // must exist, because the default is already an index, and treating an index of 8 as pixels
    // would turn it into 3.
    if (i == 1 && V < 2.06 && exists(key("MaskSize"))) size = PixelSizeToStep(size);
    // Limits the index to 0..14 after the conversion, so an old size of 65536 pixels, which gives
    // 16, ends as 14.
    m.ImageTextureSize_Index = static_cast<int32_t>(std::clamp<int64_t>(size, 0, 14));
    m.ImageMipmapCount = static_cast<int32_t>(ri(key("MaskMipmapCount"), m.ImageMipmapCount));
    SetImageAlphaCalcMethod(i, static_cast<int32_t>(ri(key("MaskAlphaCalcMethod"), m.ImageInfos.ImageAlphaCalcMethod)));
    m.ImageInfos.ModulateAlphaImageWithRGB = rb(key("MaskAlphaModulateWithRGB"), m.ImageInfos.ModulateAlphaImageWithRGB);
    m.ImageInfos.ImageAlphaZeroIfNeighborPixelZero =
        rb(key("MaskAlphaZeroIfNeighborPixelZero"), m.ImageInfos.ImageAlphaZeroIfNeighborPixelZero);
    SetImageFile(i, rs(key("MaskImageFile"), QString()));
    SetImageAlphaFile(i, rs(key("MaskAlphaFile"), QString()));
  }
  for (int32_t i = 0; i < 3; ++i) {
    auto& s = FImageData[i];
    // The render target and playback flags, the compression flag and the render target formats
    // fall back to false or 0, whereas the texture sizes and the link to another object keep their
    // current values when the key is absent.
    SetRenderTarget(i, rb(Idx("Rendertarget", i), false));
    SetVideoPlayback(i, rb(Idx("VideoPlayback", i), false));
    s.UseTextureCompression = rb(Idx("UseTextureCompression", i), false);
    s.ImageTextureSizeX = static_cast<int32_t>(ri(Idx("ImageTextureSizeX", i), s.ImageTextureSizeX));
    s.ImageTextureSizeY = static_cast<int32_t>(ri(Idx("ImageTextureSizeY", i), s.ImageTextureSizeY));
    s.RenderTarget_AntialiasingType = static_cast<int32_t>(ri(Idx("AntialiasingType", i), 0));
    s.RenderTarget_TextureFormat = static_cast<uint32_t>(ri(Idx("RenderTarget_TextureFormat", i), 0));
    s.RenderTarget_MotionBlurTextureFormat = static_cast<uint32_t>(ri(Idx("RenderTarget_MotionBlurTextureFormat", i), 0));
    s.RenderTarget_DepthBufferFormat = static_cast<uint32_t>(ri(Idx("RenderTarget_DepthBufferFormat", i), 0));
    s.RenderTarget_DefaultSize = rb(Idx("RenderTarget_DefaultSize", i), false);
    s.RenderTarget_BackbufferSize = rb(Idx("RenderTarget_BackbufferSize", i), false);
    s.TextureFromAnotherObject_Address =
        static_cast<int32_t>(ri(Idx("TextureFromAnotherObject_Address", i), s.TextureFromAnotherObject_Address));
    s.TextureFromAnotherObject_TextureLevel = static_cast<int32_t>(
        ri(Idx("TextureFromAnotherObject_TextureLevel", i), s.TextureFromAnotherObject_TextureLevel));
  }
  // Has to follow the reads of all formats, texture sizes, render target flags and the maximum
  // image size, since it rewrites the first two on the basis of the others. It also has to precede
  // Reload, which should work with the converted values.
  ConvertOlderFormats(V);
  // Guarded by exists because the 0 given as default is itself a valid number: in a file up to
  // 4.94 an absent key would otherwise be decoded as mvBothEyes and replace the current setting.
  if (exists(K("MultiheadVisibility")))
    FMultiheadVisibility = ConvertVisibility(ri(K("MultiheadVisibility"), 0), V, FMultiheadVisibility);
  SetZImageFile(rs(K("ZImageFile"), QString()));
  SetLayoutType(static_cast<int32_t>(ri(K("LayoutType"), 0)));
  // The blend names are put back (up to four), so they survive saving and loading.
  const int64_t blendCount = std::clamp<int64_t>(ri(K("ThreeDeeModelFile_Blend_Count"), 0), 0, BlendFileMAX);
  // Emptying the list first removes names left from an earlier state; otherwise a file with one
  // name could leave old names behind it. The names then go in from index 0 upwards, before the
  // main model file is set.
  SetThreeDeeModelFile_Blend_Count(0);
  for (int32_t i = 0; i < blendCount; ++i) SetThreeDeeModelFile_Blend(i, rs(Num("ThreeDeeModelFile_Blend_", i), QString()));
  SetThreeDeeModelFile(rs(K("ThreeDeeModelFile"), QString()));
  FThreeDeeModelAutoScale = rb(K("ThreeDeeModelAutoScale"), FThreeDeeModelAutoScale);
  FThreeDeeModelLoadOwnTextures = rb(K("ThreeDeeModelLoadOwnTextures"), FThreeDeeModelLoadOwnTextures);
  for (int32_t i = 0; i < 3; ++i) {
    FThreeDeeModelTexCalcOp[i] = static_cast<int32_t>(ri(Idx("ThreeDeeModelTexCalcOp", i), FThreeDeeModelTexCalcOp[i]));
    FThreeDeeModelAutoCorrectTexCoords[i] =
        rb(Idx("ThreeDeeModelAutoCorrectTexCoords", i), FThreeDeeModelAutoCorrectTexCoords[i]);
  }
  FMesh_PostProcessing_Enable_Tangents_BiTangents =
      rb(K("Mesh_PostProcessing_Enable_Tangents_BiTangents"), FMesh_PostProcessing_Enable_Tangents_BiTangents);
  FMesh_PostProcessing_Optimize = static_cast<uint32_t>(ri(K("Mesh_PostProcessing_Optimize"), FMesh_PostProcessing_Optimize));
  FMesh_PostProcessing_Compute = static_cast<uint32_t>(ri(K("Mesh_PostProcessing_Compute"), FMesh_PostProcessing_Compute));
  FMesh_PostProcessing_PartialEdgeThreshold =
      rf(K("Mesh_PostProcessing_PartialEdgeThreshold"), FMesh_PostProcessing_PartialEdgeThreshold);
  FMesh_PostProcessing_SingularPointThreshold =
      rf(K("Mesh_PostProcessing_SingularPointThreshold"), FMesh_PostProcessing_SingularPointThreshold);
  FMesh_PostProcessing_NormalEdgeThreshold =
      rf(K("Mesh_PostProcessing_NormalEdgeThreshold"), FMesh_PostProcessing_NormalEdgeThreshold);
  FMesh_PostProcessing_LengthFactor = rf(K("Mesh_PostProcessing_LengthFactor"), FMesh_PostProcessing_LengthFactor);
  FMesh_PostProcessing_AdjacencyEpsilon = rf(K("Mesh_PostProcessing_AdjacencyEpsilon"), FMesh_PostProcessing_AdjacencyEpsilon);
  // An absent key clears all style bits instead of keeping the present ones.
  FSurfaceFontStyle = static_cast<uint8_t>(ri(K("SurfaceFontStyle"), 0) & 0x0F);
  FSurfaceFontHeight = static_cast<int32_t>(ri(K("SurfaceFontHeight"), FSurfaceFontHeight));
  FSurfaceFontPitch = static_cast<uint8_t>(ri(K("SurfaceFontPitch"), FSurfaceFontPitch) & 0xFF);
  FSurfaceFontName = rs(K("SurfaceFontName"), FSurfaceFontName);
  FSurfaceFontType = static_cast<int32_t>(ri(K("SurfaceFontType"), FSurfaceFontType));
  FSurfaceFontScalingType = static_cast<int32_t>(ri(K("SurfaceFontScalingType"), FSurfaceFontScalingType));
  FSurfaceFontTextAlignment_X = static_cast<int32_t>(ri(K("SurfaceFontTextAlignment_X"), FSurfaceFontTextAlignment_X));
  FSurfaceFontTextAlignment_Y = static_cast<int32_t>(ri(K("SurfaceFontTextAlignment_Y"), FSurfaceFontTextAlignment_Y));
  FSurfaceFont3DDepth = rf(K("SurfaceFont3DDepth"), FSurfaceFont3DDepth);
  FSurfaceFontDeviation = rf(K("SurfaceFontDeviation"), FSurfaceFontDeviation);
  FSurfaceFontCharactersOnly = rb(K("SurfaceFontCharactersOnly"), FSurfaceFontCharactersOnly);
  // Reverses EncodeLineBreaks from WriteData. An absent key gives an empty text.
  FSurfaceFont_Text = DecodeLineBreaks(rs(K("SurfaceFont_Text"), QString()));
  FSurfaceFont_TextSourceFileNameURL = rs(K("SurfaceFont_TextSourceFileNameURL"), FSurfaceFont_TextSourceFileNameURL);
  FSurfaceFont_ParserEnabled = rb(K("SurfaceFont_ParserEnabled"), FSurfaceFont_ParserEnabled);
  FSurfaceFont_XMLParserEnabled = rb(K("SurfaceFont_XMLParserEnabled"), FSurfaceFont_XMLParserEnabled);
  // The current list is encoded to serve as default, because whatever comes back passes through
  // DecodeLineBreaks. A raw default would be decoded without ever having been encoded.
  FSurfaceFont_XMLTagList = DecodeLineBreaks(rs(K("SurfaceFont_XMLTagList"), EncodeLineBreaks(FSurfaceFont_XMLTagList)));
  // The four layout values have fixed defaults, 0.0 for the line width and 1.0 for the three
  // spacings, so older sections without these keys do not inherit what the command held before.
  FSurfaceFont_MaxLineWidth = rf(K("SurfaceFont_MaxLineWidth"), 0.0);
  FSurfaceFont_LineSpacing = rf(K("SurfaceFont_LineSpacing"), 1.0);
  FSurfaceFont_CharacterSpacing = rf(K("SurfaceFont_CharacterSpacing"), 1.0);
  FSurfaceFont_BlankSpacing = rf(K("SurfaceFont_BlankSpacing"), 1.0);
  for (int32_t i = 0; i < 20; ++i) {
    auto& e = FShaderSetParametersStatus.ShaderTrackAssignedToShaderVar[i];
    // Without a key, each entry gets its own position as variable ID: entry 5 gets ID 5, with
    // calculation type 0. The mask keeps the stored number within one byte before the cast.
    e.DestVarID = static_cast<TQMT_ShaderVarID>(ri(Num("ShaderSetParameter_DestVarID", i), i) & 0xFF);
    e.DestVarCalcType = static_cast<TQMT_ShaderVarCalcType>(ri(Num("ShaderSetParameter_DestVarCalcType", i), 0));
  }
  for (int32_t i = 0; i < 3; ++i) SetStereo3DSwappedEyes(i, rb(Num("Stereo3DSwappedEyes_", i), GetStereo3DSwappedEyes(i)));
  // Stands after all file names have been read and before Reload, so the names are resolved by the
  // time the files are loaded.
  ResolveFilesForLANClient();
  NeedsRecalcCalulatedPositions();
  // One reload for the whole section, placed after the conversions, so that it works from a
  // complete set of values.
  Reload(false, false);
  if (V <= 4.4) {
    // Files up to 4.4 may carry the visibility under this older key. If it is present, its number
    // is used directly and replaces whatever the MultiheadVisibility key gave above.
    if (exists(K("StereoVisibility")))
      FMultiheadVisibility = static_cast<TQMT_MultiheadVisibility>(ri(K("StereoVisibility"), FMultiheadVisibility));
    int32_t w = 0, h = 0;
    // Raises the picture's texture index from 6 to 8 for large images in files up to 4.4. Counted
    // as in PixelSizeToStep, 6 stands for 64 pixels and 8 for 256. The stored limits are tested
    // first, so CalcImageSize is asked only when one of them reaches 254. The actual width or
    // height then has to reach 254 too; if the call fails, the index stays at 6.
    if (s0.ImageTextureSize_Index == 6 && (FMaxImageWidth >= 254 || FMaxImageHeight >= 254) && CalcImageSize(w, h) &&
        (w >= 254 || h >= 254)) {
      // Taken before the index changes, so AdjustNumVertexes below receives the count that belongs
      // to the old index.
      const int32_t n = CalcNumVertexes();
      s0.ImageTextureSize_Index = 8;
      // A second reload happens only if there was a vertex count to restore and AdjustNumVertexes
      // returned true.
      if (n > 0 && AdjustNumVertexes(n)) Reload(false, false);
    }
  }
}

// Brings values just read by LoadData to their present meaning. The version tests are independent
// and add up, so a 4.9 file can pass through all three blocks. Their order counts: with a size of
// -1, limits of 800 by 600 and the render target flag set, the second block resets the size to 0
// and the third then fills in 800 by 600. BinaryReadData does not call this, as a snapshot holds
// values in their present form.
void TLumaVISOObjectLoadObjectCommand::ConvertOlderFormats(double V) {
  auto& s0 = FImageData[0];
  // Up to 5.3 the format numbers were D3D9 ones, while the rest of the program works with DXGI
  // numbers. This may run only once per load, since a second pass would take DXGI numbers for D3D9
  // ones.
  if (V <= 5.3) {
    FShaderRendertargetData.Format = D3D9FormatToDXGI(FShaderRendertargetData.Format);
    FShaderDuzevShadowMap_Data.Format = D3D9FormatToDXGI(FShaderDuzevShadowMap_Data.Format);
    for (auto& m : FShaderMasks) m.ImageInfos.Format = D3D9FormatToDXGI(m.ImageInfos.Format);
    for (auto& s : FImageData) {
      s.RenderTarget_TextureFormat = D3D9FormatToDXGI(s.RenderTarget_TextureFormat);
      s.RenderTarget_MotionBlurTextureFormat = D3D9FormatToDXGI(s.RenderTarget_MotionBlurTextureFormat);
      s.RenderTarget_DepthBufferFormat = D3D9FormatToDXGI(s.RenderTarget_DepthBufferFormat);
    }
  }
  // A negative width was stored by versions up to 5.2 as a marker and not as a size. When real
  // limits are known, meaning both are above 1, index and size of the picture are reset to 0;
  // without them the stored values stay.
  if (V <= 5.2 && s0.ImageTextureSizeX < 0 && FMaxImageWidth > 1 && FMaxImageHeight > 1) {
    s0.ImageTextureSize_Index = 0;
    s0.ImageTextureSizeX = 0;
    s0.ImageTextureSizeY = 0;
  }
  // For a picture that is a render target and has no size of its own, the maximum image size takes
  // over, so 0 by 0 with limits of 1024 by 768 becomes 1024 by 768. Both sizes have to be 0; a
  // single one that is set blocks the change.
  if (V <= 5.0 && s0.RenderTarget && s0.ImageTextureSizeX == 0 && s0.ImageTextureSizeY == 0 && FMaxImageWidth > 1 &&
      FMaxImageHeight > 1) {
    s0.ImageTextureSizeX = FMaxImageWidth;
    s0.ImageTextureSizeY = FMaxImageHeight;
  }
}

// ---- undo snapshot --------------------------------------------------------------------------

void TLumaVISOObjectLoadObjectCommand::BinaryWriteData(TQMTFileStream& D) {
  // The snapshot has no keys and no version number: BinaryReadData finds each value by its
  // position alone. A value added, removed, moved or written in another width has to be changed in
  // the same place there, or everything after it is read from the wrong bytes.
  TCustomSubTrackFadeValuesCommand::BinaryWriteData(D);
  D.WriteBoolean(GetStreamVideo());
  D.WriteBoolean(GetStreamAudio());
  D.WriteInt64(FPreloadTime);
  // Both preload values go into the record, in this order, because the reader limits the second by
  // the first. The project file keeps just the one from GetPreloadTime.
  D.WriteInt64(FPossiblePreloadTime);
  // Written even when both stream flags are off, unlike in the project file. The reader consumes
  // this block unconditionally, so skipping it here would shift the rest of the record.
  FStreamingMediaDataObject->BinaryWriteData(D);
  // Unsigned members are cast to int32_t for WriteInteger and cast back on reading, so values with
  // the top bit set come through unchanged.
  D.WriteInteger(static_cast<int32_t>(FCommentColor));
  D.WriteInt64(FPossibleASCTime_MoveStartZeit);
  D.WriteInt64(FPossibleASCTime_MoveDauer);
  D.WriteString(FShaderFile);
  D.WriteString(FShaderTechniqueToUse);
  // Stores 20 bytes of the struct as a block. The reader asks for the same 20, so both numbers and
  // the layout of the struct belong together; the shadow map data below works the same way.
  WriteRaw(D, &FShaderRendertargetData, 20);
  D.WriteBoolean(FShaderDuzevShadowMap_Load2DMap);
  D.WriteBoolean(FShaderDuzevShadowMap_LoadCubeMap);
  WriteRaw(D, &FShaderDuzevShadowMap_Data, 20);
  // The reader takes as many mask records as this number says, so it has to agree with the number
  // of entries the loop below writes.
  D.WriteInteger(GetShaderMaskCount());
  for (const auto& m : FShaderMasks) {
    D.WriteString(m.ImageInfos.RGBFileName);
    D.WriteString(m.ImageInfos.AlphaFileName);
    D.WriteInteger(static_cast<int32_t>(m.ImageInfos.MaxWidth));
    D.WriteInteger(static_cast<int32_t>(m.ImageInfos.MaxHeight));
    D.WriteBoolean(m.ImageInfos.MirrorBordersRGB);
    D.WriteBoolean(m.ImageInfos.MirrorBordersAlpha);
    D.WriteBoolean(m.ImageInfos.ModulateAlphaImageWithRGB);
    D.WriteBoolean(m.ImageInfos.ImageAlphaZeroIfNeighborPixelZero);
    D.WriteInteger(m.ImageInfos.ImageAlphaCalcMethod);
    D.WriteInteger(static_cast<int32_t>(m.ImageInfos.Format));
    D.WriteInteger(m.ImageTextureSizeX);
    D.WriteInteger(m.ImageTextureSizeY);
    D.WriteInteger(m.ImageTextureSize_Index);
    D.WriteInteger(m.ImageMipmapCount);
    D.WriteInteger(m.ImageAspectRatioType);
    D.WriteFloat(m.ImageAspectRatio);
    D.WriteBoolean(m.UseTextureCompression);
    // VideoPlayback comes before RenderTarget here, while the three slots further down store them
    // the other way round. BinaryReadData follows both orders. Two booleans of the same width
    // would swap without any visible error if only one side were changed.
    D.WriteBoolean(m.VideoPlayback);
    D.WriteBoolean(m.RenderTarget);
    D.WriteBoolean(m.Cubemap);
  }
  const auto& s0 = FImageData[0];
  D.WriteByte(FCurvilinearProjection);
  D.WriteInteger(FImageForm);
  D.WriteInteger(FNumSubQuadratsPerTextureX);
  D.WriteInteger(FNumSubQuadratsPerTextureY);
  D.WriteBoolean(s0.ImageBordered);
  D.WriteBoolean(s0.ImageInfos.MirrorBordersRGB);
  D.WriteBoolean(s0.ImageInfos.MirrorBordersAlpha);
  D.WriteInteger(FMaxImageWidth);
  D.WriteInteger(FMaxImageHeight);
  D.WriteFloat(FImageWorldAspectRatio);
  // All three slots share one record layout here, so the picture and the masks need no separate
  // handling as they do with the keys of the project file.
  for (const auto& s : FImageData) {
    D.WriteInteger(s.ImageAspectRatioType);
    D.WriteFloat(s.ImageAspectRatio);
    D.WriteInteger(s.ImageInfos.ImageAlphaCalcMethod);
    D.WriteBoolean(s.ImageInfos.ModulateAlphaImageWithRGB);
    D.WriteBoolean(s.ImageInfos.ImageAlphaZeroIfNeighborPixelZero);
    D.WriteInteger(s.ImageTextureSize_Index);
    D.WriteInteger(s.ImageTextureSizeX);
    D.WriteInteger(s.ImageTextureSizeY);
    D.WriteInteger(s.ImageMipmapCount);
    D.WriteString(s.ImageInfos.RGBFileName);
    D.WriteString(s.ImageInfos.AlphaFileName);
    D.WriteBoolean(s.RenderTarget);
    D.WriteBoolean(s.VideoPlayback);
    D.WriteBoolean(s.UseTextureCompression);
    D.WriteInteger(s.RenderTarget_AntialiasingType);
    D.WriteInteger(static_cast<int32_t>(s.RenderTarget_TextureFormat));
    D.WriteInteger(static_cast<int32_t>(s.RenderTarget_MotionBlurTextureFormat));
    D.WriteInteger(static_cast<int32_t>(s.RenderTarget_DepthBufferFormat));
    D.WriteBoolean(s.RenderTarget_DefaultSize);
    D.WriteBoolean(s.RenderTarget_BackbufferSize);
    D.WriteInteger(s.TextureFromAnotherObject_Address);
    D.WriteInteger(s.TextureFromAnotherObject_TextureLevel);
  }
  D.WriteBoolean(FImageTouchFromOutside);
  D.WriteBoolean(FMaskRenderTargetHasImageTexSize[0]);
  D.WriteBoolean(FMaskRenderTargetHasImageTexSize[1]);
  D.WriteInteger(FMultiheadVisibility);
  D.WriteString(GetLoadOnHeadsString());
  D.WriteString(FZImageFile);
  D.WriteInteger(FLayoutType);
  // The number of names to follow. The reader consumes that many strings before it takes the next
  // one as the main model file.
  D.WriteInteger(GetThreeDeeModelFile_Blend_Count());
  for (const QString& b : FThreeDeeModelFile_Blend) D.WriteString(b);
  D.WriteString(FThreeDeeModelFile);
  D.WriteBoolean(FThreeDeeModelAutoScale);
  D.WriteBoolean(FThreeDeeModelLoadOwnTextures);
  for (int32_t i = 0; i < 3; ++i) {
    D.WriteInteger(FThreeDeeModelTexCalcOp[i]);
    D.WriteBoolean(FThreeDeeModelAutoCorrectTexCoords[i]);
  }
  D.WriteBoolean(FMesh_PostProcessing_Enable_Tangents_BiTangents);
  D.WriteInteger(static_cast<int32_t>(FMesh_PostProcessing_Optimize));
  D.WriteInteger(static_cast<int32_t>(FMesh_PostProcessing_Compute));
  D.WriteFloat(FMesh_PostProcessing_PartialEdgeThreshold);
  D.WriteFloat(FMesh_PostProcessing_SingularPointThreshold);
  D.WriteFloat(FMesh_PostProcessing_NormalEdgeThreshold);
  D.WriteFloat(FMesh_PostProcessing_LengthFactor);
  D.WriteFloat(FMesh_PostProcessing_AdjacencyEpsilon);
  D.WriteInteger(FSurfaceFontStyle & 0x0F);
  D.WriteInteger(FSurfaceFontHeight);
  D.WriteInteger(FSurfaceFontPitch);
  D.WriteString(FSurfaceFontName);
  D.WriteInteger(FSurfaceFontType);
  D.WriteInteger(FSurfaceFontScalingType);
  D.WriteInteger(FSurfaceFontTextAlignment_X);
  D.WriteInteger(FSurfaceFontTextAlignment_Y);
  D.WriteFloat(FSurfaceFont3DDepth);
  D.WriteFloat(FSurfaceFontDeviation);
  D.WriteBoolean(FSurfaceFontCharactersOnly);
  // Stored as it is, with real line breaks, since a string in the stream needs no encoding to stay
  // in one piece. BinaryReadData accordingly does not decode it.
  D.WriteString(FSurfaceFont_Text);
  D.WriteString(FSurfaceFont_TextSourceFileNameURL);
  D.WriteBoolean(FSurfaceFont_ParserEnabled);
  D.WriteBoolean(FSurfaceFont_XMLParserEnabled);
  D.WriteString(FSurfaceFont_XMLTagList);
  D.WriteFloat(FSurfaceFont_MaxLineWidth);
  D.WriteFloat(FSurfaceFont_LineSpacing);
  D.WriteFloat(FSurfaceFont_CharacterSpacing);
  D.WriteFloat(FSurfaceFont_BlankSpacing);
  for (int32_t i = 0; i < 3; ++i) D.WriteBoolean(FStereo3DSwappedEyes[size_t(i)]);
  // The last block of the record, written in the full size of the struct. The reader checks that
  // this many bytes remain before it takes them.
  WriteRaw(D, &FShaderSetParametersStatus, sizeof(FShaderSetParametersStatus));
}

// Reads the record of BinaryWriteData in the same order. Values go through setters where these
// exist for the field, numbers that steer loops or enums are limited, and the files are resolved
// and reloaded once at the end. The statements cannot be reordered freely, as each read moves the
// stream position.
void TLumaVISOObjectLoadObjectCommand::BinaryReadData(TQMTFileStream& D) {
  // Has to be taken before the base class reads its part, which may change the address. The last
  // line of this method compares the two.
  const int32_t oldAddress = Address();
  TCustomSubTrackFadeValuesCommand::BinaryReadData(D);
  // The flags stand before the media block in the record but are applied after it, so they wait in
  // locals. The declarators are evaluated from left to right, which matches the order of writing.
  const bool video = D.ReadBoolean(), audio = D.ReadBoolean();
  FPreloadTime = std::max<int64_t>(D.ReadInt64(), 0);
  // Depends on the line before it: the second value is held between 0 and the preload time just
  // read. With a preload time of 5000, a stored 8000 becomes 5000.
  FPossiblePreloadTime = std::clamp<int64_t>(D.ReadInt64(), 0, FPreloadTime);
  TQMT_StreamingMediaDataObject* media = FStreamingMediaDataObject.get();
  // Opened before the media object is read and ended further down, after the files have been
  // resolved, so the media data, stream flags, move times and file names all change within one
  // update.
  TDataObjectUpdate update(media);
  media->BinaryReadData(D, false);
  SetStreamVideo(video);
  SetStreamAudio(audio);
  FCommentColor = static_cast<uint32_t>(D.ReadInteger());
  SetASCTime_MoveStartZeit(D.ReadInt64());
  SetASCTime_MoveDauer(D.ReadInt64());
  SetShaderFile(D.ReadString());
  FShaderTechniqueToUse = D.ReadString();
  TQMT_RendertargettextureData rt{};
  // The block is read into a local first and taken over only if all 20 bytes arrived. A record
  // that ends early leaves the member as it was instead of half overwritten.
  if (BinaryReadRemains(D, 20) && D.ReadBuffer(&rt, 20) == 20) FShaderRendertargetData = rt;
  FShaderDuzevShadowMap_Load2DMap = D.ReadBoolean();
  FShaderDuzevShadowMap_LoadCubeMap = D.ReadBoolean();
  if (BinaryReadRemains(D, 20) && D.ReadBuffer(&rt, 20) == 20) FShaderDuzevShadowMap_Data = rt;
  // Counts are not trusted: surplus entries are read into nothing so the stream stays aligned.
  const int32_t storedMasks = std::max(D.ReadInteger(), 0);
  // The count actually set may be lower than the stored one, which is why the loop runs over
  // storedMasks but picks its target by GetShaderMaskCount.
  SetShaderMaskCount(storedMasks);
  // Stops at the end of the stream as well, so an absurdly large count does not keep the loop
  // running once nothing is left to read.
  for (int32_t n = 0; n < storedMasks && BinaryReadRemains(D, 1); ++n) {
    TLumaVISOObjectLoadObject_ShaderMask_ImageData spare;
    // If 12 masks were stored and the command accepted 8, records 8 to 11 land in spare and are
    // dropped, and the next read still starts at the right byte.
    auto& m = n < GetShaderMaskCount() ? FShaderMasks[n] : spare;
    m.ImageInfos.RGBFileName = D.ReadString();
    m.ImageInfos.AlphaFileName = D.ReadString();
    m.ImageInfos.MaxWidth = static_cast<uint32_t>(D.ReadInteger());
    m.ImageInfos.MaxHeight = static_cast<uint32_t>(D.ReadInteger());
    m.ImageInfos.StretchToExtends = true;
    m.ImageInfos.MirrorBordersRGB = D.ReadBoolean();
    m.ImageInfos.MirrorBordersAlpha = D.ReadBoolean();
    m.ImageInfos.ModulateAlphaImageWithRGB = D.ReadBoolean();
    m.ImageInfos.ImageAlphaZeroIfNeighborPixelZero = D.ReadBoolean();
    // Same limits as in LoadData, so both stored forms accept the same range of methods.
    m.ImageInfos.ImageAlphaCalcMethod = static_cast<TAlphaCalcMethod>(std::clamp(D.ReadInteger(), 0, 10));
    m.ImageInfos.Format = static_cast<uint32_t>(D.ReadInteger());
    m.ImageTextureSizeX = D.ReadInteger();
    m.ImageTextureSizeY = D.ReadInteger();
    m.ImageTextureSize_Index = D.ReadInteger();
    m.ImageMipmapCount = D.ReadInteger();
    m.ImageAspectRatioType = D.ReadInteger();
    m.ImageAspectRatio = static_cast<float>(D.ReadFloat());
    m.UseTextureCompression = D.ReadBoolean();
    m.VideoPlayback = D.ReadBoolean();
    m.RenderTarget = D.ReadBoolean();
    m.Cubemap = D.ReadBoolean();
  }
  auto& s0 = FImageData[0];
  FCurvilinearProjection = D.ReadByte();
  SetImageForm(D.ReadInteger());
  SetNumSubQuadratsPerTextureX(D.ReadInteger());
  SetNumSubQuadratsPerTextureY(D.ReadInteger());
  s0.ImageBordered = D.ReadBoolean();
  s0.ImageInfos.MirrorBordersRGB = D.ReadBoolean();
  s0.ImageInfos.MirrorBordersAlpha = D.ReadBoolean();
  FMaxImageWidth = D.ReadInteger();
  FMaxImageHeight = D.ReadInteger();
  SetImageWorldAspectRatio(static_cast<float>(D.ReadFloat()));
  for (int32_t i = 0; i < 3; ++i) {
    auto& s = FImageData[i];
    s.ImageAspectRatioType = D.ReadInteger();
    s.ImageAspectRatio = static_cast<float>(D.ReadFloat());
    SetImageAlphaCalcMethod(i, D.ReadInteger());
    s.ImageInfos.ModulateAlphaImageWithRGB = D.ReadBoolean();
    s.ImageInfos.ImageAlphaZeroIfNeighborPixelZero = D.ReadBoolean();
    SetImageTextureSize_Index(i, D.ReadInteger());
    s.ImageTextureSizeX = D.ReadInteger();
    s.ImageTextureSizeY = D.ReadInteger();
    s.ImageMipmapCount = D.ReadInteger();
    // The two names precede the flags in the record, but the flags are to be set first, so the
    // names are held in locals. LoadReferenceDataFromCommand sets flags and files in the same
    // order.
    const QString file = D.ReadString(), alpha = D.ReadString();
    SetRenderTarget(i, D.ReadBoolean());
    SetVideoPlayback(i, D.ReadBoolean());
    SetImageFile(i, file);
    SetImageAlphaFile(i, alpha);
    s.UseTextureCompression = D.ReadBoolean();
    s.RenderTarget_AntialiasingType = D.ReadInteger();
    s.RenderTarget_TextureFormat = static_cast<uint32_t>(D.ReadInteger());
    s.RenderTarget_MotionBlurTextureFormat = static_cast<uint32_t>(D.ReadInteger());
    s.RenderTarget_DepthBufferFormat = static_cast<uint32_t>(D.ReadInteger());
    s.RenderTarget_DefaultSize = D.ReadBoolean();
    s.RenderTarget_BackbufferSize = D.ReadBoolean();
    s.TextureFromAnotherObject_Address = D.ReadInteger();
    s.TextureFromAnotherObject_TextureLevel = D.ReadInteger();
  }
  FImageTouchFromOutside = D.ReadBoolean();
  FMaskRenderTargetHasImageTexSize[0] = D.ReadBoolean();
  FMaskRenderTargetHasImageTexSize[1] = D.ReadBoolean();
  // A snapshot holds the present enum number, so a version above 4.94 is passed to have it taken
  // over unchanged.
  FMultiheadVisibility = ConvertVisibility(D.ReadInteger(), 9.0, FMultiheadVisibility);
  // Any number outside the enum's range from mvBothEyes to mvDirectRightEye falls back to
  // mvBothEyes.
  if (FMultiheadVisibility < mvBothEyes || FMultiheadVisibility > mvDirectRightEye) FMultiheadVisibility = mvBothEyes;
  SetLoadOnHeadsString(D.ReadString());
  SetZImageFile(D.ReadString());
  SetLayoutType(D.ReadInteger());
  const int32_t storedBlends = std::max(D.ReadInteger(), 0);
  SetThreeDeeModelFile_Blend_Count(0);
  // Needs at least four bytes left before it reads another name, so a count that is too high ends
  // the loop with the stream.
  for (int32_t i = 0; i < storedBlends && BinaryReadRemains(D, 4); ++i) {
    const QString name = D.ReadString();
    // Names beyond the maximum are still read, to move the stream on, but not kept. With a maximum
    // of four and six stored, the names at index 4 and 5 are dropped and the main model file is
    // read correctly after them.
    if (i < BlendFileMAX) SetThreeDeeModelFile_Blend(i, name);
  }
  SetThreeDeeModelFile(D.ReadString());
  FThreeDeeModelAutoScale = D.ReadBoolean();
  FThreeDeeModelLoadOwnTextures = D.ReadBoolean();
  for (int32_t i = 0; i < 3; ++i) {
    FThreeDeeModelTexCalcOp[i] = D.ReadInteger();
    FThreeDeeModelAutoCorrectTexCoords[i] = D.ReadBoolean();
  }
  FMesh_PostProcessing_Enable_Tangents_BiTangents = D.ReadBoolean();
  FMesh_PostProcessing_Optimize = static_cast<uint32_t>(D.ReadInteger());
  FMesh_PostProcessing_Compute = static_cast<uint32_t>(D.ReadInteger());
  FMesh_PostProcessing_PartialEdgeThreshold = static_cast<float>(D.ReadFloat());
  FMesh_PostProcessing_SingularPointThreshold = static_cast<float>(D.ReadFloat());
  FMesh_PostProcessing_NormalEdgeThreshold = static_cast<float>(D.ReadFloat());
  FMesh_PostProcessing_LengthFactor = static_cast<float>(D.ReadFloat());
  FMesh_PostProcessing_AdjacencyEpsilon = static_cast<float>(D.ReadFloat());
  FSurfaceFontStyle = static_cast<uint8_t>(D.ReadInteger() & 0x0F);
  FSurfaceFontHeight = D.ReadInteger();
  FSurfaceFontPitch = static_cast<uint8_t>(D.ReadInteger() & 0xFF);
  FSurfaceFontName = D.ReadString();
  FSurfaceFontType = D.ReadInteger();
  FSurfaceFontScalingType = D.ReadInteger();
  FSurfaceFontTextAlignment_X = D.ReadInteger();
  FSurfaceFontTextAlignment_Y = D.ReadInteger();
  FSurfaceFont3DDepth = static_cast<float>(D.ReadFloat());
  FSurfaceFontDeviation = static_cast<float>(D.ReadFloat());
  FSurfaceFontCharactersOnly = D.ReadBoolean();
  FSurfaceFont_Text = D.ReadString();
  FSurfaceFont_TextSourceFileNameURL = D.ReadString();
  FSurfaceFont_ParserEnabled = D.ReadBoolean();
  FSurfaceFont_XMLParserEnabled = D.ReadBoolean();
  FSurfaceFont_XMLTagList = D.ReadString();
  FSurfaceFont_MaxLineWidth = static_cast<float>(D.ReadFloat());
  FSurfaceFont_LineSpacing = static_cast<float>(D.ReadFloat());
  FSurfaceFont_CharacterSpacing = static_cast<float>(D.ReadFloat());
  FSurfaceFont_BlankSpacing = static_cast<float>(D.ReadFloat());
  for (int32_t i = 0; i < 3; ++i) SetStereo3DSwappedEyes(i, D.ReadBoolean());
  // Resolving comes before the update ends, so the media object finishes its update with resolved
  // files.
  ResolveFilesForLANClient();
  update.End(false);
  TQMT_ShaderSetParametersStatus status{};
  // The size is tested first, so a record without this block is not read at all. The member is
  // replaced only by a complete block; otherwise the present assignments stay.
  if (BinaryReadRemains(D, sizeof(status)) && D.ReadBuffer(&status, sizeof(status)) == sizeof(status))
    FShaderSetParametersStatus = status;
  NeedsRecalcCalulatedPositions();
  // As in LoadData, the reload waits until every field has its new value.
  Reload(false, false);
  // Needed only when the snapshot moved the command to another address. The old address is passed
  // along, since after the read the command itself knows only the new one.
  if (Address() != oldAddress) ForceUpdateToDevice(true, oldAddress);
}

// ---- copy from a reference command ------------------------------------------------------------

void TLumaVISOObjectLoadObjectCommand::LoadReferenceDataFromCommand(TCustomCommand* ACommand, bool Also_Dauer) {
  // The base class copies its part first, and does so even if the other command turns out to be of
  // a different type; the checks below concern only the fields of this class.
  TLumaVISOCustomLoadObjectCommand::LoadReferenceDataFromCommand(ACommand, Also_Dauer);
  // The cast gives null for a null pointer and for any command that is not of this type or derived
  // from it. Copying from the command itself is skipped as well, since it would change nothing and
  // still cost a reload.
  auto* r = dynamic_cast<TLumaVISOObjectLoadObjectCommand*>(ACommand);
  if (r == nullptr || r == this) return;
  FStreamingMediaDataObject->CopyDataFrom(r->FStreamingMediaDataObject.get(), true, true, true);
  // The other command is live and holds its values in their present form, so no version conversion
  // or format translation is needed here, unlike in LoadData. Setters are used for many of the
  // fields the two readers also set that way.
  SetPreloadTime(r->GetPreloadTime());
  SetCommentColor(r->FCommentColor);
  SetASCTime_MoveStartZeit(r->ASCTime_MoveStartZeit());
  SetASCTime_MoveDauer(r->ASCTime_MoveDauer());
  SetShaderFile(r->FShaderFile);
  FShaderTechniqueToUse = r->FShaderTechniqueToUse;
  FCurvilinearProjection = r->FCurvilinearProjection;
  SetImageForm(r->FImageForm);
  SetNumSubQuadratsPerTextureX(r->FNumSubQuadratsPerTextureX);
  SetNumSubQuadratsPerTextureY(r->FNumSubQuadratsPerTextureY);
  FImageData[0].ImageBordered = r->FImageData[0].ImageBordered;
  FImageData[0].ImageInfos.MirrorBordersRGB = r->FImageData[0].ImageInfos.MirrorBordersRGB;
  FImageData[0].ImageInfos.MirrorBordersAlpha = r->FImageData[0].ImageInfos.MirrorBordersAlpha;
  FMaxImageWidth = r->FMaxImageWidth;
  FMaxImageHeight = r->FMaxImageHeight;
  for (int32_t i = 0; i < 3; ++i) {
    auto& s = FImageData[i];
    const auto& o = r->FImageData[i];
    s.ImageAspectRatioType = o.ImageAspectRatioType;
    s.ImageAspectRatio = o.ImageAspectRatio;
    SetImageAlphaCalcMethod(i, o.ImageInfos.ImageAlphaCalcMethod);
    s.ImageInfos.ModulateAlphaImageWithRGB = o.ImageInfos.ModulateAlphaImageWithRGB;
    s.ImageInfos.ImageAlphaZeroIfNeighborPixelZero = o.ImageInfos.ImageAlphaZeroIfNeighborPixelZero;
    SetImageTextureSize_Index(i, o.ImageTextureSize_Index);
    s.ImageTextureSizeX = o.ImageTextureSizeX;
    s.ImageTextureSizeY = o.ImageTextureSizeY;
    s.ImageMipmapCount = o.ImageMipmapCount;
    // Flags before files, the same order as in BinaryReadData.
    SetRenderTarget(i, o.RenderTarget);
    SetVideoPlayback(i, o.VideoPlayback);
    SetImageFile(i, o.ImageInfos.RGBFileName);
    SetImageAlphaFile(i, o.ImageInfos.AlphaFileName);
    s.RenderTarget_TextureFormat = o.RenderTarget_TextureFormat;
    s.RenderTarget_MotionBlurTextureFormat = o.RenderTarget_MotionBlurTextureFormat;
    s.RenderTarget_DepthBufferFormat = o.RenderTarget_DepthBufferFormat;
    s.RenderTarget_BackbufferSize = o.RenderTarget_BackbufferSize;
    s.RenderTarget_DefaultSize = o.RenderTarget_DefaultSize;
    s.TextureFromAnotherObject_Address = o.TextureFromAnotherObject_Address;
    s.TextureFromAnotherObject_TextureLevel = o.TextureFromAnotherObject_TextureLevel;
  }
  // Copies the whole container in one assignment, both flags together; the two per-texture model
  // settings further down are copied the same way.
  FMaskRenderTargetHasImageTexSize = r->FMaskRenderTargetHasImageTexSize;
  FMultiheadVisibility = r->FMultiheadVisibility;
  SetZImageFile(r->FZImageFile);
  SetLayoutType(r->FLayoutType);
  SetThreeDeeModelFile(r->FThreeDeeModelFile);
  FThreeDeeModelAutoScale = r->FThreeDeeModelAutoScale;
  FThreeDeeModelLoadOwnTextures = r->FThreeDeeModelLoadOwnTextures;
  FThreeDeeModelTexCalcOp = r->FThreeDeeModelTexCalcOp;
  FThreeDeeModelAutoCorrectTexCoords = r->FThreeDeeModelAutoCorrectTexCoords;
  FMesh_PostProcessing_Enable_Tangents_BiTangents = r->FMesh_PostProcessing_Enable_Tangents_BiTangents;
  FMesh_PostProcessing_Compute = r->FMesh_PostProcessing_Compute;
  FMesh_PostProcessing_PartialEdgeThreshold = r->FMesh_PostProcessing_PartialEdgeThreshold;
  FMesh_PostProcessing_SingularPointThreshold = r->FMesh_PostProcessing_SingularPointThreshold;
  FMesh_PostProcessing_NormalEdgeThreshold = r->FMesh_PostProcessing_NormalEdgeThreshold;
  FMesh_PostProcessing_LengthFactor = r->FMesh_PostProcessing_LengthFactor;
  FMesh_PostProcessing_AdjacencyEpsilon = r->FMesh_PostProcessing_AdjacencyEpsilon;
  FMesh_PostProcessing_Optimize = r->FMesh_PostProcessing_Optimize;
  FSurfaceFontStyle = r->FSurfaceFontStyle;
  FSurfaceFontHeight = r->FSurfaceFontHeight;
  FSurfaceFontPitch = r->FSurfaceFontPitch;
  FSurfaceFontName = r->FSurfaceFontName;
  FSurfaceFontType = r->FSurfaceFontType;
  FSurfaceFontScalingType = r->FSurfaceFontScalingType;
  FSurfaceFontTextAlignment_X = r->FSurfaceFontTextAlignment_X;
  FSurfaceFontTextAlignment_Y = r->FSurfaceFontTextAlignment_Y;
  FSurfaceFont3DDepth = r->FSurfaceFont3DDepth;
  FSurfaceFontCharactersOnly = r->FSurfaceFontCharactersOnly;
  FSurfaceFont_Text = r->FSurfaceFont_Text;
  FSurfaceFontDeviation = r->FSurfaceFontDeviation;
  FSurfaceFont_TextSourceFileNameURL = r->FSurfaceFont_TextSourceFileNameURL;
  FSurfaceFont_ParserEnabled = r->FSurfaceFont_ParserEnabled;
  FSurfaceFont_XMLParserEnabled = r->FSurfaceFont_XMLParserEnabled;
  FSurfaceFont_XMLTagList = r->FSurfaceFont_XMLTagList;
  FSurfaceFont_MaxLineWidth = r->FSurfaceFont_MaxLineWidth;
  FSurfaceFont_LineSpacing = r->FSurfaceFont_LineSpacing;
  FSurfaceFont_CharacterSpacing = r->FSurfaceFont_CharacterSpacing;
  FSurfaceFont_BlankSpacing = r->FSurfaceFont_BlankSpacing;
  FShaderSetParametersStatus = r->FShaderSetParametersStatus;
  // Runs once after the last field, so it loads from the finished copy and not from a mix of old
  // and new settings.
  Reload(false, false);
}
