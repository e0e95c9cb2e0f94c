#pragma once
// The load-object commands: TLumaVISOCustomLoadObjectCommand (the block both kinds draw on their
// sub-track) and TLumaVISOObjectLoadObjectCommand, what one object address shows while it is
// in force: three picture slots, shader and masks, 3D model or text, the media source, the
// geometry, heads and eyes, and the times it reaches beyond its start (preload) and the
// fade-in and fade-out areas after its start and before its end.
//
// Main thread; devices read the fields under the store's shared access.

#include "render/foundation/QMT_Renderer_Types_Antialiasing.h"
#include "render/foundation/QMT_Renderer_Types_DeviceStatus.h"
#include "render/foundation/QMT_Renderer_Types_ImageValues.h"
#include "render/foundation/QMT_Renderer_Types_Value4.h"
#include "render/objects/QMT_Bitmap.h"
#include "audio/AudibleCommand.h"
#include "visual/LumaVISO_DeviceCommandValues.h"
#include "visual/LumaVISO_PictureFiles.h"
#include "visual/Visual_EngineLinks.h"
#include "project/CommandList_Manager_Containers.h"
#include "visual_tracks/LumaVISO_CustomFadeValuesCommand.h"

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class TQMT_StreamingMediaDataObject;
class TQMT_AudioGraphicDataStreamReader;
class TCustom_Device;
class TLumaVISOCustomSpurControl;

// The shared picture documents (IVisualTracksPictureFiles, provided by the visual engine).
void SetVisualTracksPictureFiles(IVisualTracksPictureFiles* Hook);
IVisualTracksPictureFiles& VisualTracksPictureFiles();

// The object devices (IVisualTracksObjectDevices, provided by the visual engine).
void SetVisualTracksObjectDevices(IVisualTracksObjectDevices* Hook);

// The waveform overview of a command's media (the audio overview reader).
struct IVisualTracksWaveformOverview {
  virtual ~IVisualTracksWaveformOverview() = default;
  // Peaks of Pixels columns between the media positions From and To (at most
  // WaveformChunkPixels per call): Mono[Pixels], Channels[Pixels * ChannelCount].
  virtual bool ReadGraphicDataSamples(const TCustomCommand* /*Command*/, int32_t /*Pixels*/, int64_t /*From*/,
                                      int64_t /*To*/, int32_t /*ChannelCount*/, float* /*Mono*/,
                                      float* /*Channels*/) {
    return false;
  }
};
// The reader fills arrays of this many entries, so wider tracks are read in chunks.
constexpr int32_t WaveformChunkPixels = 4097;
void SetVisualTracksWaveformOverview(IVisualTracksWaveformOverview* Hook);
IVisualTracksWaveformOverview& VisualTracksWaveformOverview();
// The load-object commands' own overviews, read through the audio overview manager.
IVisualTracksWaveformOverview& LoadObjectWaveformOverview();
// The peak set of an object address's sound for wave player 0..3, which the mixer feeds while
// the address has a device (nullptr otherwise, or outside the ranges); the object's meters read it.
class TWavePeakDataSet;
TWavePeakDataSet* ObjectPeakDataSet(int32_t Address, int32_t WavePlayerNr);
IVisualTracksObjectDevices& VisualTracksObjectDevices();

class TLumaVISOCustomLoadObjectCommand : public TLumaVISOCustomFadeValuesCommand {
 public:
  static TCustomCommandClass StaticClass();
  // Only on its own track type; with its sub-track shown, a point strictly between the
  // sub-track's top and its (enhanced) bottom within the command's pixels.
  bool IsPosInCommand(TCustomSpurControl* SpurControl, QPoint APos, TRect* ExtendsRect,
                      bool CheckWithTolerance) override;
  // Layer 0 with the sub-track shown: an outline open at the bottom from start to end in the
  // command colour of its selection state; otherwise the fade base's painting.
  void Paint(TCustomSpurControl* SpurControl, int32_t Ebene, QPainter* SpurGraph) override;

 protected:
  TLumaVISOCustomLoadObjectCommand() = default;
  template <class, class>
  friend class TFadeValuesCommandClassInfoOf;
};

// One picture slot (0 picture, 1 mask 1, 2 mask 2).
struct TLumaVISOObjectLoadObject_ImageSlot {
  TQMT_Bitmap* Image = nullptr;  // one counted reference of the picture files, or none
  TQMT_BitmapProperties ImageInfos;
  int32_t ImageTextureSizeX = 0, ImageTextureSizeY = 0;
  int32_t ImageTextureSize_Index = 0;  // 0: own size, i: 2^i square
  int32_t ImageMipmapCount = 1;
  int32_t ImageAspectRatioType = 0;
  float ImageAspectRatio = 1.0f;
  bool ImageBordered = false;
  bool UseTextureCompression = false;
  bool VideoPlayback = false;
  bool RenderTarget = false;
  int32_t RenderTarget_AntialiasingType = 0;
  uint32_t RenderTarget_TextureFormat = 0, RenderTarget_MotionBlurTextureFormat = 0,
           RenderTarget_DepthBufferFormat = 0;
  bool RenderTarget_DefaultSize = true;
  bool RenderTarget_BackbufferSize = false;
  int32_t TextureFromAnotherObject_Address = 0;
  int32_t TextureFromAnotherObject_TextureLevel = 0;
};

// Slot 0 the picture, 1 and 2 the two masks.
using TLumaVISOObjectLoadObject_ImageData = std::array<TLumaVISOObjectLoadObject_ImageSlot, 3>;

struct TLumaVISOObjectLoadObject_ShaderMask_ImageData {
  TQMT_Bitmap* Image = nullptr;
  TQMT_BitmapProperties ImageInfos;
  int32_t ImageTextureSizeX = 0, ImageTextureSizeY = 0, ImageTextureSize_Index = 0, ImageMipmapCount = 0;
  int32_t ImageAspectRatioType = 0;
  float ImageAspectRatio = 0.0f;
  bool UseTextureCompression = false, RenderTarget = false, VideoPlayback = false, Cubemap = false;
};

// New-picture settings of the project (the global device's settings) a new command starts from.
struct TLumaVISONewObjectSettings {
  int32_t MaxWidth = 2048, MaxHeight = 2048;
  bool Compressed = false;
  bool TouchFromOutside = false;
  int32_t TextureSize_Index = 9;
  float AspectRatio_Project = 0.0f;  // 0: not set
  float AspectRatio_World = 4.0f / 3.0f;
  int32_t MaxTextureSize = 16384;
};
void SetLumaVISONewObjectSettings(const TLumaVISONewObjectSettings& Settings);
// The running program's settings (the wiring installs ProgramNewObjectSettings); false leaves the
// ones set above.
using TNewObjectSettingsSource = bool (*)(TLumaVISONewObjectSettings& Settings);
void SetLumaVISONewObjectSettingsSource(TNewObjectSettingsSource Source);
// The source's answer when it has one, else the settings set above.
TLumaVISONewObjectSettings LumaVISONewObjectSettings();

class TLumaVISOObjectLoadObjectCommandClassInfo;

// The scaling record of an object: where its preload start and fade-area marks were when the
// scaling began.
class TLumaVISOObjectLoadObjectCommandScalerData : public TCommandScalerData {
 public:
  using TCommandScalerData::TCommandScalerData;
  static TCommandScalerData* CreateFor(TCustomCommand* aOwner) {
    return new TLumaVISOObjectLoadObjectCommandScalerData(aOwner);
  }
  int64_t Init_MinPos = 0;
  int64_t Init_ASC_Position_MoveStartZeit = 0;
  int64_t Init_ASC_Position_MoveDauer = 0;
};

// The object device reads the command through ILumaVISOObjectLoadObject, the mixer's scheduler
// through IAudibleCommand.
class TLumaVISOObjectLoadObjectCommand : public TLumaVISOCustomLoadObjectCommand,
                                         public ILumaVISOObjectLoadObject,
                                         public IAudibleCommand {
 public:
  static TCustomCommandClass StaticClass();
  ~TLumaVISOObjectLoadObjectCommand() override;

  static constexpr int64_t MinPreloadTime = 10'000'000;  // 1000 ms
  static constexpr int32_t ShaderMaskMAX = 8;
  static constexpr int32_t BlendFileMAX = 4;

  // ---- overrides ----
  int64_t GetMinPosition() const override { return FMinPosition; }
  bool RecalcCalulatedPositions(bool ForcedUpdate, bool DoCheckDauer) override;
  void SetDauer(int64_t Value) override;
  bool Setze_Dauer(int64_t nD) override;
  // Also 500 ms before the start, the fade-in end, the fade-out start and where the medium of a
  // file source ends (or its play-to position) on the timeline.
  int64_t SnapToCommandEdges(int64_t Source, int64_t Default, int64_t MinPos, int64_t MaxPos,
                             int64_t& BestDistance) override;
  void CheckStartZeitDelta(int64_t& Delta) override;
  void CheckDauerDelta(int64_t& Delta) override;
  void DeleteCommand() override;
  void SetStartZeit(int64_t Value) override;
  // The media source records this command and its GUID as its owner.
  void CommandGUIDAssigned() override;
  void UsedFilesWereUpdated() override;
  // The media source looks at its file again; true when it found other stream data.
  bool StreamingMediaData_Force_CheckForUpdate() override;
  void WriteData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void LoadData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void BinaryWriteData(TQMTFileStream& Datei) override;
  void BinaryReadData(TQMTFileStream& Datei) override;
  bool UsedFileNamesToStringList(QStringList& AStringList) override;
  bool IsFileUsed(const QString& FileName) override;
  // From another load-object command: its content and times, not its masks, shader render
  // target, shadow map, world ratio, heads, blend files or stereo flags; then Reload.
  void LoadReferenceDataFromCommand(TCustomCommand* ACommand, bool Also_Dauer) override;
  virtual bool CheckCommandsInProgressTimes();

  // ---- what the object device reads ----
  int64_t PreloadTime() const override { return GetPreloadTime(); }
  const std::vector<int32_t>& LoadOnHeadsList() const override { return FLoadOnHeadsList; }
  TQMT_MultiheadVisibility MultiheadVisibility() const override { return FMultiheadVisibility; }
  TLumaVISOObjectLayoutType LayoutType() const override { return FLayoutType; }
  QString ThreeDeeModelFile() const override { return FThreeDeeModelFile; }
  QString SurfaceFont_Text() const override { return FSurfaceFont_Text; }
  QString SurfaceFont_TextSourceFileNameURL() const override { return FSurfaceFont_TextSourceFileNameURL; }
  void GetTextAndModelValues(TQMT_D3D_ImageValues& V) const override;
  void GetPictureValues(TQMT_D3D_ImageValues& V) const override;
  TLoadObjectStatistics* LoadStatistics() const override { return &Statistics; }
  bool HasVideoStream() const override { return GetStreamVideo(); }
  bool HasAudioStream() const override { return GetStreamAudio(); }
  TQMT_Bitmap* GetImage(int32_t Slot) const override { return Slot >= 0 && Slot < 3 ? FImageData[size_t(Slot)].Image : nullptr; }
  int32_t GetRenderTarget_AntialiasingType(int32_t Slot) const override {
    return Slot >= 0 && Slot < 3 ? FImageData[size_t(Slot)].RenderTarget_AntialiasingType : 0;
  }
  int32_t GetTextureFromAnotherObject_Address(int32_t Slot) const override {
    return Slot >= 0 && Slot < 3 ? FImageData[size_t(Slot)].TextureFromAnotherObject_Address : 0;
  }
  int32_t GetImageAspectRatioType(int32_t Slot) const override {
    return Slot >= 0 && Slot < 3 ? FImageData[size_t(Slot)].ImageAspectRatioType : 0;
  }
  float GetImageAspectRatio(int32_t Slot) const override {
    return Slot >= 0 && Slot < 3 ? FImageData[size_t(Slot)].ImageAspectRatio : 1.0f;
  }
  float VideoAspectRatio() const override;
  // The sound of its source, while it has one and one of its heads is shown here.
  TQMT_StreamingMediaDataObject* AudibleMediaDataObject() override { return FStreamingMediaDataObject.get(); }
  bool AudibleNow() const override;
  QString ShaderFile() const override { return FShaderFile; }
  QString ShaderTechniqueToUse() const override { return FShaderTechniqueToUse; }
  TQMT_ShaderSetParametersStatus ShaderSetParametersStatus() const override { return FShaderSetParametersStatus; }
  std::vector<TLumaVISOShaderMaskSource> ShaderMasks() const override;

  // ---- times ----
  int64_t GetPreloadTime() const { return FPossiblePreloadTime; }
  int64_t WantedPreloadTime() const { return FPreloadTime; }
  void SetPreloadTime(int64_t T);
  int64_t ASCTime_MoveStartZeit() const { return FPossibleASCTime_MoveStartZeit; }
  int64_t ASCTime_MoveDauer() const { return FPossibleASCTime_MoveDauer; }
  int64_t WantedASCTime_MoveStartZeit() const { return FASCTime_MoveStartZeit; }
  int64_t WantedASCTime_MoveDauer() const { return FASCTime_MoveDauer; }
  void SetASCTime_MoveStartZeit(int64_t T);
  void SetASCTime_MoveDauer(int64_t T);
  void Setze_ASCTime_MoveStartZeit(int64_t T);
  void Setze_ASCTime_MoveDauer(int64_t T);
  int64_t ASC_Position_MoveStartZeit() const { return FASC_Position_MoveStartZeit; }
  int64_t ASC_Position_MoveDauer() const { return FASC_Position_MoveDauer; }
  // 0 start, 1 fade-in end, 2 fade-out start, 3 earliest, 4 latest position: still where
  // time scaling found it (true while the command is not being scaled).
  bool PositionUnchangedSinceScaling(int32_t Which) const;

  // ---- slots ----
  const TLumaVISOObjectLoadObject_ImageSlot* GetImageData(int32_t Index) const;
  QString GetImageFile(int32_t Index) const;
  void SetImageFile(int32_t Index, const QString& Name);
  QString GetImageAlphaFile(int32_t Index) const;
  void SetImageAlphaFile(int32_t Index, const QString& Name);
  int32_t GetImageTextureSize_Index(int32_t Index) const override;
  void SetImageTextureSize_Index(int32_t Index, int32_t Step);
  int32_t GetImageAlphaCalcMethod(int32_t Index) const;
  void SetImageAlphaCalcMethod(int32_t Index, int32_t Method);
  bool GetVideoPlayback(int32_t Index) const override;
  void SetVideoPlayback(int32_t Index, bool B);
  bool GetRenderTarget(int32_t Index) const override;
  void SetRenderTarget(int32_t Index, bool B);
  // Write access for the plain slot fields (editor, readers); nullptr outside 0..2.
  TLumaVISOObjectLoadObject_ImageSlot* Slot(int32_t Index);

  // ---- media ----
  TQMT_StreamingMediaDataObject* StreamingMediaDataObject() const override { return FStreamingMediaDataObject.get(); }
  bool GetStreamVideo() const;
  bool GetStreamAudio() const;
  void SetStreamVideo(bool B);
  void SetStreamAudio(bool B);
  // The waveform overview of the media source's audio: kept from the overview manager while the
  // command streams audio from a file (not on its own live clock), returned otherwise.
  void AudioGraphicData_Update();
  // Queues the held overview for (re)building.
  void AudioGraphicData_ForceCreation(bool ForcedRefresh);
  // Peaks of the held overview (see IVisualTracksWaveformOverview); false without one or while
  // it is being built.
  bool ReadWaveformOverview(int32_t Pixels, int64_t From, int64_t To, int32_t ChannelCount, float* Mono,
                            float* Channels);
  bool HasAudioGraphicData();
  // The 256 x 256 thumbnail of the media source file, made again when the source name changes
  // (not only in case); owned by the command; nullptr for none.
  const QImage* GetStreamingMediaThumbnailBitmap();

  // ---- other setters with rules ----
  float ImageWorldAspectRatio() const override { return FImageWorldAspectRatio; }
  void SetImageWorldAspectRatio(float R);
  TModifierImageSource ImageForm() const { return FImageForm; }
  void SetImageForm(int32_t F);
  void SetNumSubQuadratsPerTextureX(int32_t N);
  void SetNumSubQuadratsPerTextureY(int32_t N);
  QString GetLoadOnHeadsString() const;
  void SetLoadOnHeadsString(const QString& Text);
  void SetZImageFile(const QString& Name);
  TQMT_Bitmap* ZImage() const { return FZImage; }
  const QString& ZImageFile() const { return FZImageFile; }
  int32_t SurfaceFontType() const { return FSurfaceFontType; }
  void SetThreeDeeModelFile(const QString& Name);
  void SetShaderFile(const QString& Name);
  int32_t GetShaderMaskCount() const { return static_cast<int32_t>(FShaderMasks.size()); }
  void SetShaderMaskCount(int32_t N);
  TLumaVISOObjectLoadObject_ShaderMask_ImageData* GetShaderMasksPTR(int32_t Index);
  QString GetThreeDeeModelFile_Blend(int32_t Index);
  void SetThreeDeeModelFile_Blend(int32_t Index, const QString& Name);
  int32_t GetThreeDeeModelFile_Blend_Count() const { return static_cast<int32_t>(FThreeDeeModelFile_Blend.size()); }
  void SetThreeDeeModelFile_Blend_Count(int32_t N);
  bool GetMaskRenderTargetHasImageTexSize(int32_t Index) const;
  void SetMaskRenderTargetHasImageTexSize(int32_t Index, bool Value);
  bool GetStereo3DSwappedEyes(int32_t Index) const;
  void SetStereo3DSwappedEyes(int32_t Index, bool Value);
  uint32_t CommentColor() const { return FCommentColor; }
  void SetCommentColor(uint32_t C);
  void SetLayoutType(int32_t T);
  bool GetHasVisibleDataToDraw() const;

  // ---- auto selection of commands (the commands a drag of this object takes along) ----
  // Rebuilds or clears the store's commands in progress when the editing state changed; true
  // when it rebuilt.
  bool UpdateCommandsInProgressList(TCustomCommand* BaseCommand, int32_t MehrSpurModus);
  void BuildCommandsInProgressList(TCustomCommand* BaseCommand, int32_t MehrSpurModus);
  void IdleAction(int64_t IdleTime) override;

  // Resolves every file again and exchanges the picture documents; tells the device. Without
  // AskForMissingFiles a missing name stays stored and shows nothing (an editor's transfer runs
  // under the store's lock, where a modal question would stall the devices waiting for it).
  void Reload(bool Rebuild, bool ReloadObject, bool AskForMissingFiles = true);
  // Flags the object device of AddressToUse (-1: own) when it shows this command or the play
  // position lies in [earliest position, end].
  void ForceUpdateToDevice(bool ForceReloadObject_InRenderer, int32_t AddressToUse = -1);
  // On a LAN-group client the file names are looked up through the search paths (media and
  // pictures only where this computer renders one of the command's heads).
  void ResolveFilesForLANClient();

  // ---- sizes ----
  bool CalcImageSize(int32_t& RealWidth, int32_t& RealHeight);
  int32_t CalcNumVertexes();
  // The drop-target square at the end of the block on an object track (empty when the block
  // is too short for it); files dropped there choose the slot they replace.
  TRect Rect_DropTarget(TCustomSpurControl* aSpurControl) override;
  // The handles of the fade areas and the media (empty on other track types).
  TRect Rect_Anfasser_FadeInArea_Start(TCustomSpurControl* Track);
  TRect Rect_Anfasser_FadeInArea_End(TCustomSpurControl* Track);
  TRect Rect_Anfasser_FadeOutArea_Start(TCustomSpurControl* Track);
  TRect Rect_Anfasser_FadeOutArea_End(TCustomSpurControl* Track);
  TRect Rect_Anfasser_StreamingMedia_PlayFrom(TCustomSpurControl* Track);
  TRect Rect_Anfasser_StreamingMedia_PlaybackRate(TCustomSpurControl* Track);
  TRect Rect_Anfasser_StreamingMedia_Volume(TCustomSpurControl* Track);
  TRect Rect_Anfasser_StreamingMedia_PlayTo(TCustomSpurControl* Track);
  // Scaling keeps the fade-area marks with the start and the end; the preload start is checked
  // only (the preload time itself does not scale).
  void CommandScalerData_Update() override;
  void CommandScaler_ScaleExecute() override;
  // The zones of a selected object: preload, fade-area handles, media handles, start.
  TMehrSpurmodus CalcCommandMehrSpurModus(TCustomSpurControl* SpurControl, TScanCommandMode Mode) override;
  // Drags of the preload time, the fade areas and the media's play-from, rate and volume.
  bool CommandMehrSpurModusVerarbeitung(TCustomSpurControl* SpurControl) override;
  // The block on an object track: shading, waveform, items with their icons and thumbnails,
  // media marks, comment colour, shader state, preload bracket and loading statistics.
  void Paint(TCustomSpurControl* SpurControl, int32_t Ebene, QPainter* SpurGraph) override;
  QString GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) override;
  // The label items and info texts of the last level-0 paint (icons in drawing order).
  std::vector<int32_t> LastPaint_Icons;
  QString LastPaint_InfoText;
  void SetSurfaceFont_TextSourceFileNameURL(const QString& Name) { FSurfaceFont_TextSourceFileNameURL = Name; }
  void SetShaderTechniqueToUse(const QString& Name) { FShaderTechniqueToUse = Name; }
  // Which variable each of the 20 shader tracks drives, and how.
  void SetShaderTrackAssignment(int32_t Track, const TQMT_ShaderTrackToShaderVar_Assigner& A) {
    if (Track >= 0 && Track < 20) FShaderSetParametersStatus.ShaderTrackAssignedToShaderVar[Track] = A;
  }
  bool AdjustImageTexIndex(int32_t& Step);
  bool AdjustNumVertexes(int32_t Wanted);
  // Video streaming from what the source offers, texture size steps from the picture or the
  // video size, and (NumVertexes > 0) the quads for that vertex count. True when a size step
  // changed.
  bool CheckAndUpdateCommandParameters(bool AdjustVideoStreamingDependingOnSourceAvailable, int32_t NumVertexes);

  // ---- fields ----
  uint8_t FCurvilinearProjection = 0;
  TLumaVISOObjectLoadObject_ImageData FImageData{};
  float FImageWorldAspectRatio = 1.0f;
  std::array<bool, 2> FMaskRenderTargetHasImageTexSize{};
  TQMT_MultiheadVisibility FMultiheadVisibility = mvBothEyes;
  TModifierImageSource FImageForm = misXYZImageXYZ;
  QString FZImageFile;
  TQMT_Bitmap* FZImage = nullptr;
  int32_t FNumSubQuadratsPerTextureX = 1, FNumSubQuadratsPerTextureY = 1;
  int32_t FMaxImageWidth = 2048, FMaxImageHeight = 2048;
  QString FShaderFile, FShaderTechniqueToUse;
  TQMT_RendertargettextureData FShaderRendertargetData{};
  std::vector<TLumaVISOObjectLoadObject_ShaderMask_ImageData> FShaderMasks;
  bool FShaderDuzevShadowMap_Load2DMap = false, FShaderDuzevShadowMap_LoadCubeMap = false;
  TQMT_RendertargettextureData FShaderDuzevShadowMap_Data{};
  bool FImageTouchFromOutside = false;
  TLumaVISOObjectLayoutType FLayoutType = lvltImage;
  QString FThreeDeeModelFile;
  std::vector<QString> FThreeDeeModelFile_Blend;
  bool FThreeDeeModelAutoScale = true, FThreeDeeModelLoadOwnTextures = true;
  std::array<int32_t, 3> FThreeDeeModelTexCalcOp{};
  std::array<bool, 3> FThreeDeeModelAutoCorrectTexCoords{true, false, false};
  uint8_t FSurfaceFontStyle = 0;
  int32_t FSurfaceFontHeight = 12;
  uint8_t FSurfaceFontPitch = 0;
  QString FSurfaceFontName = QStringLiteral("Arial");
  int32_t FSurfaceFontType = sft3DMesh;
  int32_t FSurfaceFontScalingType = 10;
  int32_t FSurfaceFontTextAlignment_X = sfaxCentered, FSurfaceFontTextAlignment_Y = 1;
  float FSurfaceFont3DDepth = 0.1f;
  bool FSurfaceFontCharactersOnly = true;
  QString FSurfaceFont_Text;
  float FSurfaceFontDeviation = 0.001f;
  QString FSurfaceFont_TextSourceFileNameURL;
  bool FSurfaceFont_ParserEnabled = false, FSurfaceFont_XMLParserEnabled = false;
  QString FSurfaceFont_XMLTagList;
  float FSurfaceFont_MaxLineWidth = 0.0f, FSurfaceFont_LineSpacing = 1.0f, FSurfaceFont_CharacterSpacing = 1.0f,
        FSurfaceFont_BlankSpacing = 1.0f;
  uint32_t FCommentColor = 536870911;  // no colour
  bool FMesh_PostProcessing_Enable_Tangents_BiTangents = false;
  uint32_t FMesh_PostProcessing_Compute = 0;
  float FMesh_PostProcessing_PartialEdgeThreshold = -1.01f, FMesh_PostProcessing_SingularPointThreshold = -0.01f,
        FMesh_PostProcessing_NormalEdgeThreshold = -1.01f, FMesh_PostProcessing_LengthFactor = 1.0f,
        FMesh_PostProcessing_AdjacencyEpsilon = 0.0f;
  uint32_t FMesh_PostProcessing_Optimize = 0;
  std::array<bool, 3> FStereo3DSwappedEyes{};
  TQMT_ShaderSetParametersStatus FShaderSetParametersStatus{};
  // Lent to the image object, which writes its load times into it under the drawer's lock.
  mutable TLoadObjectStatistics Statistics{};

 protected:
  TLumaVISOObjectLoadObjectCommand();
  // Part of the reading that the file and the snapshot share: after the slot and mask fields
  // are in, older format numbers and sizes are brought up to date.
  void ConvertOlderFormats(double Version);
  void SetEffectivePreloadTime(int64_t T);
  void ScaleFadeArea(TLumaVISOCustomSpurControl* Track, TMehrSpurmodus Mode);
  void ReleasePictures();
  void PushPositionsToMedia();

  std::unique_ptr<TQMT_StreamingMediaDataObject> FStreamingMediaDataObject;
  // Handed in and out by the overview manager's thread too.
  std::recursive_mutex FAudioGraphicDataStreamReader_CS;
  TQMT_AudioGraphicDataStreamReader* FAudioGraphicDataStreamReader = nullptr;
  void ReleaseAudioGraphicData();
  std::unique_ptr<QImage> FStreamingMediaThumbnailBitmap;
  QString FStreamingMediaThumbnailBitmap_CachedSourceName;
  // A video thumbnail being decoded: false once the command goes or takes another source, and
  // the frame is dropped. Main thread only.
  std::shared_ptr<bool> FVideoThumbnailWanted;
  void StartVideoThumbnail(const QString& Source);
  void DropVideoThumbnailRequest();
  int64_t FPreloadTime = 30'000'000, FPossiblePreloadTime = 30'000'000;
  int64_t FASCTime_MoveStartZeit = 30'000'000, FPossibleASCTime_MoveStartZeit = 30'000'000;
  int64_t FASCTime_MoveDauer = 30'000'000, FPossibleASCTime_MoveDauer = 30'000'000;
  int64_t FASC_Position_MoveDauer = 0, FASC_Position_MoveStartZeit = 0;
  int64_t FMinPosition = 0;
  std::vector<int32_t> FLoadOnHeadsList;

  friend class TLumaVISOObjectLoadObjectCommandClassInfo;
  template <class, class>
  friend class TFadeValuesCommandClassInfoOf;
};

// What the auto selection needs of the timeline and the transport. Neutral: no mode of its
// own, only the base command's track allowed, no macro loading.
struct IVisualTracksASCEnvironment {
  virtual ~IVisualTracksASCEnvironment() = default;
  // The next mouse mode of Store's timeline (or its current one when that is 0).
  virtual int32_t TimelineMode(TCommandListmanager* /*Store*/) { return 0; }
  // Adds the tracks (class, address) of Store's timeline whose selection state equals that of
  // the object track under the mouse.
  virtual void AddTracksLikeTheOneUnderTheMouse(TCommandListmanager* /*Store*/,
                                                std::vector<std::pair<TSpurControlClass, int32_t>>& /*Tracks*/) {}
  virtual bool MacroLoading() { return false; }
};
void SetVisualTracksASCEnvironment(IVisualTracksASCEnvironment* Hook);
// The program's environment: the project's timeline and the transport.
IVisualTracksASCEnvironment& ProgramVisualTracksASCEnvironment();
// Key state (negative while down) and the program clock in ms, for the auto selection;
// nullptr: GetAsyncKeyStateIfActive and GetGlobalMSecClock. Tests drive them.
using TASCKeyStateFunc = int16_t (*)(int VirtualKey);
using TASCClockFunc = int64_t (*)();
void SetASCKeyState(TASCKeyStateFunc Func);
// The key state through that seam (the visual tracks read Shift the same way).
int16_t LumaVISOKeyState(int VirtualKey);
void SetASCClock(TASCClockFunc Func);
// Rebuild the commands in progress at the next update (the track base inserted commands).
void SetASCNeedsRebuild();

// The renderer's base technique for graphics a new command and an empty shader file take.
using TBaseTechniqueFunc = void (*)(QString& FileName, QString& Technique);
void SetLoadObjectBaseTechnique(TBaseTechniqueFunc Func);
void LoadObjectBaseTechnique(QString& FileName, QString& Technique);

// Texture size of step i (0 -> 1, i -> 2^i, clamped to 0..14).
int32_t LoadObjectTextureSizeOfStep(int32_t Step);
