#pragma once
// The load-object editor: one dialog for the command that puts a picture, video, text, 3D model
// or shader-driven object on an address. The form works on an edit copy (the New_* fields);
// each transfer compares it group by group with a command and writes only what differs, on
// the edited command always and on the other selected load-object commands where the group's
// "all selected" box is ticked.
//
// Main thread only.

#include "editors/CustomSubTrack_CommandEditor.h"
#include "render/foundation/QMT_Renderer_Types_DeviceStatus.h"
#include "render/foundation/QMT_Renderer_Types_ImageValues.h"
#include "render/foundation/QMT_Renderer_Types_Value4.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Informator.h"
#include "render/shaders/QMT_D3D12_Shader_Parser.h"
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QScrollArea;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;
struct TQMT_D3D12_ShaderData;
class QToolButton;
class TMouseUpDownEdit;
class TFrame_QMT_DSFilterConfiguration;
class TFrame_QMT_DSFilterConfiguration_FileSource;
class TQMTFontDialog;
class TQMTOpenDialog;
class TQMT_StreamingMediaDataObject;

// Filling the form (LoadFromCommand, Alles_Anzeigen): every handler of the form returns while
// this is above 0, so a control being filled never writes back into the edit copy.
extern std::atomic<int32_t> WithinAllesAnzeigen_Count;
bool Within_Alles_Anzeigen();
void WithinAllesAnzeigen_Change(bool Raise);

// Every raise of the stay-on-top suspension gets its lower, also when a dialog throws.
class TStayOnTopSuspension {
 public:
  explicit TStayOnTopSuspension(TFormORVDialog* Form) : FForm(Form) { FForm->SetDisableStayOnTopUpdate(true); }
  ~TStayOnTopSuspension() { FForm->SetDisableStayOnTopUpdate(false); }
  TStayOnTopSuspension(const TStayOnTopSuspension&) = delete;
  TStayOnTopSuspension& operator=(const TStayOnTopSuspension&) = delete;

 private:
  TFormORVDialog* FForm;
};

// "Font-characters: <glyphs> total (in <ranges> ranges)".
QString LoadObjectFontCharactersCaption(int32_t Glyphs, int32_t Ranges);

// How long the shader page waits for the shader manager's list (a long compile holds it) before
// it shows no list and goes on.
inline constexpr uint32_t kShaderListLockWaitMS = 10000;

class TForm_LumaVISOObjectLoadObjectCommandEditor;
// The open editor form, set by every LoadFromCommand; the mask frames flag its refresh.
extern TForm_LumaVISOObjectLoadObjectCommandEditor* ActiveLoadObjectEditorForm;

// Render-target and depth-buffer formats the lists offer (DXGI numbers).
extern const int32_t RenderTargetFormatTable[15];
extern const int32_t DepthBufferFormatTable[5];
// The text of a mipmap count: 0 "ALL / Automatic", 1 "OFF / No mipmaps", n "<n-1> mipmap(s)".
QString MipmapCountText(int32_t Count);
// The render-target list's item of a stored format (item 0 is the default, value 0).
int32_t RenderTargetFormatToItem(uint32_t Format);
uint32_t RenderTargetItemToFormat(int32_t Item);
// The size-list row whose size equals both sides, or -1.
int32_t TextureSizeRowOf(int32_t Width, int32_t Height);

// The controls of one additional mask (Mask[3] and on): its own page and its all-selected boxes.
struct TFrame_SingleShaderMaskEditor {
  QWidget* Page = nullptr;
  QCheckBox* CheckBox_MaskIsImage = nullptr;
  QCheckBox* CheckBox_MaskIsVideo = nullptr;
  QCheckBox* CheckBox_MaskIsRendertarget = nullptr;
  QCheckBox* CheckBox_MaskIsCubemap = nullptr;
  QLineEdit* Edit_Maskfile = nullptr;
  QComboBox* ComboBox_MaskSize = nullptr;
  QSpinBox* SpinEdit_MaskMipmapCount = nullptr;
  QComboBox* ComboBox_MaskAlphaCalcMethod = nullptr;
  QComboBox* ComboBox_Mask_Rendertarget_Format = nullptr;
  QCheckBox* CheckBox_Selected_MaskFile = nullptr;
  QCheckBox* CheckBox_Selected_MaskAlphaSourcefile = nullptr;
  QCheckBox* CheckBox_Selected_MaskAspectRatio = nullptr;
  QCheckBox* CheckBox_Selected_MaskTexture = nullptr;
  QCheckBox* CheckBox_Selected_MaskMipmapCount = nullptr;
  QCheckBox* CheckBox_Selected_MaskAlphaChannel = nullptr;
  QCheckBox* CheckBox_Selected_MaskCompressed = nullptr;
  QCheckBox* CheckBox_Selected_Mask_Rendertarget = nullptr;
};

// One shader channel's assignment: which variable it drives and how ("+" or "*").
struct TFrame_ShaderSubtrackAssignmentSingleTrackSettings {
  QGroupBox* GroupBox = nullptr;
  QComboBox* ComboBox_Type = nullptr;
  QComboBox* ComboBox_CalcType = nullptr;
  QCheckBox* CheckBox_Selected_ShaderSubtrack = nullptr;
};

class TForm_LumaVISOObjectLoadObjectCommandEditor : public TForm_CustomSubTrackCommandEditor {
  Q_OBJECT
 public:
  explicit TForm_LumaVISOObjectLoadObjectCommandEditor(QWidget* AOwner = nullptr);
  ~TForm_LumaVISOObjectLoadObjectCommandEditor() override;
  void Alles_Anzeigen(QObject* Sender) override;
  void ResetEditState() override { StreamingMediaFile_UpdateConfig = false; }
  // The nested page controls and the channel list's scroll position are kept across openings.
  void SavePages() override;
  void RestorePages() override;

  // Copies the edited command into the edit copy.
  void CopyCommandToEditValues();
  // Sizes New_ShaderMasks, the mask pages and their frames to New_ShaderMaskCount (0..8).
  void Adjust_ShaderMasks_PagesCount();
  void CreateShaderChannelFrames();
  // The form's record of additional mask Index; nullptr (logged under FrameName) without one.
  TLumaVISOObjectLoadObject_ShaderMask_ImageData* Check_Assigned_ShaderMask_ImageData(int32_t Index,
                                                                                    const QString& FrameName);
  void ConnectMaskFrame(int32_t Index, const QString& FrameName);
  // Fills the fixed lists (cleared first).
  void FillLists();
  // The control handlers: they change the edit copy only, never while the form is filled.
  void ConnectHandlers();

  // ---- edit copy ----
  int64_t New_PreloadTime = 0;  // 100 ns; 64 bits so that a long preload survives a transfer
  std::unique_ptr<TQMT_StreamingMediaDataObject> New_StreamingMediaData;
  std::array<TLumaVISOObjectLoadObject_ImageSlot, 3> New_ImageData{};
  TQMT_MultiheadVisibility New_MultiheadVisibility = mvBothEyes;
  QString New_HeadsToLoadList;
  QString New_ZImageFileName;
  QString New_ShaderFile, New_ShaderTechnique;
  TQMT_ShaderSetParametersStatus New_ShaderSetParametersStatus{};
  TQMT_RendertargettextureData New_ShaderRendertargetData{};
  int32_t New_ShaderMaskCount = 0;
  std::vector<TLumaVISOObjectLoadObject_ShaderMask_ImageData> New_ShaderMasks;
  bool New_ShaderDuzevShadowMap_Load2DMap = false, New_ShaderDuzevShadowMap_LoadCubeMap = false;
  TQMT_RendertargettextureData New_ShaderDuzevShadowMap_Data{};
  std::array<bool, 2> New_MaskRenderTargetHasImageTexSize{};
  TLumaVISOObjectLayoutType New_LayoutType = lvltImage;
  QString New_ThreeDeeModelFile;
  bool New_ThreeDeeModelLoadOwnTextures = true, New_ThreeDeeModelAutoScale = true;
  std::array<int32_t, 3> New_ThreeDeeModelTexCalcOp{};
  std::array<bool, 3> New_ThreeDeeModelAutoCorrectTexCoords{};
  bool New_Mesh_PostProcessing_Enable_Tangents_BiTangents = false;
  uint32_t New_Mesh_PostProcessing_Compute = 0, New_Mesh_PostProcessing_Optimize = 0;
  float New_Mesh_PostProcessing_PartialEdgeThreshold = 0, New_Mesh_PostProcessing_SingularPointThreshold = 0,
        New_Mesh_PostProcessing_NormalEdgeThreshold = 0, New_Mesh_PostProcessing_LengthFactor = 0,
        New_Mesh_PostProcessing_AdjacencyEpsilon = 0;
  int32_t New_SurfaceFontType = sft3DMesh;
  int32_t New_SurfaceFontScalingType = 0;
  int32_t New_SurfaceFontTextAlignment_X = 0, New_SurfaceFontTextAlignment_Y = 0;
  float New_SurfaceFontDeviation = 0, New_SurfaceFont3DDepth = 0;
  bool New_SurfaceFontCharactersOnly = false;
  QString New_SurfaceFontName;
  int32_t New_SurfaceFontHeight = 0;
  uint8_t New_SurfaceFontPitch = 0, New_SurfaceFontStyle = 0;
  QString New_SurfaceFont_Text;
  float New_SurfaceFont_MaxLineWidth = 0, New_SurfaceFont_LineSpacing = 0, New_SurfaceFont_CharacterSpacing = 0,
        New_SurfaceFont_BlankSpacing = 0;
  QString New_SurfaceFont_TextSourceFileNameURL;
  bool New_SurfaceFont_ParserEnabled = false, New_SurfaceFont_XMLParserEnabled = false;
  QString New_SurfaceFont_XMLTagList;

  // The edit copy's media values a pass compares, read once when the pass starts (with the
  // edited command) and after each refresh of the copy: every read of the copy takes its lock.
  struct TMediaCopyValues {
    bool Video = false, Audio = false;
    TQMT_StreamingMediaSourceType Type = smstFileNameURL;
    QString Name;
    int32_t SourceIndex = -1, VideoIndex = -1, AudioIndex = -1;
  };
  TMediaCopyValues MediaCopyValues;
  // The two ratio edits, read once per pass (empty: the text is no number).
  std::optional<double> PassWorldAspectRatio, PassUserAspectRatio;
  // The maximum-size edits, read once per pass (empty: focused or no integer).
  std::optional<int32_t> PassMaxImageWidth, PassMaxImageHeight;
  void ReadMediaCopyValues();

  // Set when Adjust_ShaderMasks_PagesCount added pages: the newest stays active over the page
  // remembered from the last opening.
  bool MaskPagesAdded = false;
  int32_t MaskStage = 1;
  bool StreamingMediaFile_UpdateConfig = false;
  std::vector<std::unique_ptr<TFrame_SingleShaderMaskEditor>> ShaderMaskEditorFrames;
  std::vector<std::unique_ptr<TFrame_ShaderSubtrackAssignmentSingleTrackSettings>>
      FShaderSubtrackAssignmentSingleTrackSettings_Frames;

  // ---- pages ----
  QWidget* TabSheet_Basic = nullptr;
  QWidget* TabSheet_ObjectParameters = nullptr;
  QWidget* TabSheet_Textures = nullptr;
  QWidget* TabSheet_ShaderRendering = nullptr;
  QWidget* TabSheet_StreamingMediaSettings = nullptr;
  QWidget* TabSheet_MeshProcessing = nullptr;
  QWidget* TabSheet_Stereo3D = nullptr;
  QTabWidget* PageControl_LayoutType = nullptr;
  QTabWidget* PageControl_Textures = nullptr;
  QWidget* TabSheet_LoadImage_Image = nullptr;
  QWidget* TabSheet_LoadImage_Mask_1 = nullptr;
  QWidget* TabSheet_LoadImage_Mask_2 = nullptr;
  QTabWidget* PageControl_ShaderSettings = nullptr;
  QTabWidget* PageControl_streamingMEDIA_Settings = nullptr;
  QScrollArea* ScrollBox_ShaderSubtrackAssignment = nullptr;
  QWidget* Panel_ShaderSubtrackAssignment = nullptr;

  // ---- "Comment" and "Basics" ----
  QLineEdit* Edit_CommentColor = nullptr;  // #AARRGGBB of the comment colour
  QCheckBox* CheckBox_Selected_Comment_Color = nullptr;
  QLineEdit* Edit_HeadsToLoadList = nullptr;
  QCheckBox* CheckBox_Selected_HeadsToLoadList = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_PreloadTime = nullptr;
  QCheckBox* CheckBox_Selected_PreloadTime = nullptr;
  QComboBox* ComboBox_MultiheadVisibility = nullptr;
  QCheckBox* CheckBox_Selected_MultiheadVisibility = nullptr;
  QCheckBox* CheckBox_lumaVISO_ScaleNewObjects_BIG = nullptr;
  QCheckBox* CheckBox_lumaVISO_ScaleNewObjects_SMALL = nullptr;
  QCheckBox* CheckBox_Selected_ImageScaling = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_ImageWorldAspectRatio = nullptr;
  QCheckBox* CheckBox_Selected_ImageWorldAspectRatio = nullptr;
  QComboBox* ComboBox_BasicForm = nullptr;
  QCheckBox* CheckBox_Selected_Appearance = nullptr;
  QLineEdit* Edit_ZImagefile = nullptr;
  QCheckBox* CheckBox_Selected_ZImage = nullptr;

  // ---- "Type" ----
  QComboBox* ComboBox_LayoutType = nullptr;  // on the hidden panel
  QCheckBox* CheckBox_Selected_LayoutType = nullptr;
  QLineEdit* Edit_3DModel_File = nullptr;
  QCheckBox* CheckBox_Selected_3DModel_File = nullptr;
  QSpinBox* SpinEdit_3DModel_Blend_Count = nullptr;
  QCheckBox* CheckBox_Selected_3DModel_Blend_Count = nullptr;
  QLineEdit* Edit_3DModel_Blend_0 = nullptr;
  QCheckBox* CheckBox_Selected_3DModel_Blend_0 = nullptr;
  QCheckBox* CheckBox_Selected_ThreedeeModel_Options = nullptr;
  QComboBox* ComboBox_Text_Type = nullptr;
  QLineEdit* Edit_Text_FontName = nullptr;
  QSpinBox* SpinEdit_Text_FontHeight = nullptr;
  QCheckBox* CheckBox_Selected_Text_Font = nullptr;
  QComboBox* ComboBox_Text_SurfaceFontTextAlignment_X = nullptr;
  QComboBox* ComboBox_Text_SurfaceFontTextAlignment_Y = nullptr;
  QCheckBox* CheckBox_Selected_Text_Type = nullptr;
  QPlainTextEdit* Memo_Text_Content = nullptr;
  QCheckBox* CheckBox_Selected_Text_Content = nullptr;
  QLineEdit* Edit_Text_FilenameURL = nullptr;
  QCheckBox* CheckBox_Selected_Text_FilenameURLXML = nullptr;
  QCheckBox* CheckBox_Selected_Text_Parsing = nullptr;

  // ---- "Textures": Image[0] ----
  QLineEdit* Edit_Imagefile = nullptr;
  QLabel* Label_ImageActualInfos = nullptr;
  QCheckBox* CheckBox_Selected_ImageFile = nullptr;
  QCheckBox* CheckBox_ImageIsImage = nullptr;
  QCheckBox* CheckBox_ImageIsVideo = nullptr;
  QCheckBox* CheckBox_ImageIsRendertarget = nullptr;
  QCheckBox* CheckBox_Selected_Image_TextureType = nullptr;
  QComboBox* ComboBox_Image_Rendertarget_Format = nullptr;
  QCheckBox* CheckBox_Selected_Image_Rendertarget = nullptr;
  QComboBox* ComboBox_Image_Rendertarget_MotionBlur = nullptr;
  QComboBox* ComboBox_Image_Rendertarget_DepthBuffer = nullptr;
  QCheckBox* CheckBox_Selected_Image_Rendertarget_MotionBlur = nullptr;
  QCheckBox* CheckBox_Selected_Image_Rendertarget_Depth_Buffer = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_MaxImageWidth = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_MaxImageHeight = nullptr;
  QCheckBox* CheckBox_Selected_MaximageSize = nullptr;
  QComboBox* ComboBox_ImageTextureFieldSize = nullptr;
  QCheckBox* CheckBox_Selected_ImageTextures = nullptr;
  QSpinBox* SpinEdit_QuadersPerTexturefieldX = nullptr;
  QSpinBox* SpinEdit_QuadersPerTexturefieldY = nullptr;
  QCheckBox* CheckBox_Selected_ImageNumberOfSubQuaders = nullptr;
  QSpinBox* SpinEdit_ImageTex_FromAnotherObject_Address = nullptr;
  QSpinBox* SpinEdit_ImageTex_FromAnotherObject_TextureLevel = nullptr;
  QCheckBox* CheckBox_Selected_ImageTex_FromAnotherObject_Relative = nullptr;
  QCheckBox* CheckBox_Selected_ImageTex_FromAnotherObject_Absolute = nullptr;
  QSpinBox* SpinEdit_ImageMipmapCount = nullptr;
  QLabel* Label_ImageMipmapInfos = nullptr;
  QCheckBox* CheckBox_Selected_ImageMipmapCount = nullptr;
  std::array<QRadioButton*, 4> RadioGroup_ImageAspectRatio{};
  TMouseUpDownEdit* MouseUpDownEdit_UserImageAspectRatio = nullptr;
  QCheckBox* CheckBox_Selected_ImageAspectRatio = nullptr;
  QComboBox* ComboBox_ImageAlphaCalcMethod = nullptr;
  QCheckBox* CheckBox_ImageMaskAlphaZeroIfNeighborPixelZero = nullptr;
  QCheckBox* CheckBox_Selected_ImageAlphaChannel = nullptr;
  QLineEdit* Edit_ImageAlphafile = nullptr;
  QCheckBox* CheckBox_ImageAlphafileModulateWithRGB = nullptr;
  QCheckBox* CheckBox_Selected_ImageAlphaSourcefile = nullptr;
  QCheckBox* CheckBox_ImageBordered = nullptr;
  QCheckBox* CheckBox_ImageMirrorBorderRGB = nullptr;
  QCheckBox* CheckBox_ImageMirrorBorderAlpha = nullptr;
  QCheckBox* CheckBox_Selected_ImageBorders = nullptr;

  // ---- "Textures": Mask[1] / Mask[2] (one panel for MaskStage) ----
  QLineEdit* Edit_Maskfile = nullptr;
  QCheckBox* CheckBox_Selected_MaskFile = nullptr;
  QCheckBox* CheckBox_Selected_MaskTexture = nullptr;
  QCheckBox* CheckBox_Selected_MaskMipmapCount = nullptr;
  QCheckBox* CheckBox_Selected_MaskAspectRatio = nullptr;
  QCheckBox* CheckBox_Selected_MaskAlphaChannel = nullptr;
  QCheckBox* CheckBox_Selected_MaskCompressed = nullptr;
  QCheckBox* CheckBox_Selected_Mask_Rendertarget = nullptr;
  QCheckBox* CheckBox_Selected_Mask_Rendertarget_MotionBlur = nullptr;
  QCheckBox* CheckBox_Selected_Mask_Rendertarget_Depth_Buffer = nullptr;
  QCheckBox* CheckBox_Selected_MaskAlphaSourcefile = nullptr;
  QCheckBox* CheckBox_MaskTexture_Compressed = nullptr;
  QComboBox* ComboBox_MaskAlphaCalcMethod = nullptr;
  QComboBox* ComboBox_MaskSize = nullptr;
  QComboBox* ComboBox_Mask_Rendertarget_Format = nullptr;
  QComboBox* ComboBox_Mask_Rendertarget_MotionBlur = nullptr;
  QComboBox* ComboBox_Mask_Rendertarget_DepthBuffer = nullptr;
  QSpinBox* SpinEdit_MaskMipmapCount = nullptr;
  QSpinBox* SpinEdit_MaskTex_FromAnotherObject_Address = nullptr;
  QSpinBox* SpinEdit_MaskTex_FromAnotherObject_TextureLevel = nullptr;
  QCheckBox* CheckBox_Selected_MaskTex_FromAnotherObject_Relative = nullptr;
  QCheckBox* CheckBox_Selected_MaskTex_FromAnotherObject_Absolute = nullptr;
  QSpinBox* SpinEdit_ShaderMasksCount = nullptr;
  QCheckBox* CheckBox_Selected_ShaderMasksCount = nullptr;

  // ---- "Shader" ----
  QComboBox* ComboBox_Shaderfile = nullptr;
  QComboBox* ComboBox_ShaderTechniqueToUse = nullptr;
  QLabel* Label_EffectAction = nullptr;
  QCheckBox* CheckBox_Selected_ShaderRendering = nullptr;
  QComboBox* ComboBox_SRT_SizeType = nullptr;
  QComboBox* ComboBox_SRT_Size = nullptr;
  QComboBox* ComboBox_SRT_Format = nullptr;
  QCheckBox* CheckBox_Selected_SRT = nullptr;
  QComboBox* ComboBox_ShaderlightShadowmap_SizeType = nullptr;
  QComboBox* ComboBox_ShaderlightShadowmap_Size = nullptr;
  QComboBox* ComboBox_ShaderlightShadowmap_Format = nullptr;
  QCheckBox* CheckBox_Selected_ShaderlightShadowmap = nullptr;

  // ---- "streamingMEDIA" ----
  QComboBox* ComboBox_streaminMedia_SourceType = nullptr;
  QCheckBox* CheckBox_StreamingMedia_PlayVideo = nullptr;
  QCheckBox* CheckBox_StreamingMedia_PlayAudio = nullptr;
  QCheckBox* CheckBox_Selected_streamingType = nullptr;
  QLineEdit* Edit_StreamingMedia_File = nullptr;
  QCheckBox* CheckBox_Selected_StreamingMedia_Source_File = nullptr;
  QCheckBox* CheckBox_Selected_StreamingMedia_StartOffsetTime = nullptr;
  QCheckBox* CheckBox_Selected_StreamingMedia_PlayfromPosition = nullptr;
  QCheckBox* CheckBox_Selected_StreamingMedia_PlayToPosition = nullptr;
  QCheckBox* CheckBox_Selected_StreamingMedia_PlaybackRate = nullptr;
  QCheckBox* CheckBox_Selected_StreamingMedia_AudioMasterVolume = nullptr;
  QCheckBox* CheckBox_Selected_WaveplayerAssignment = nullptr;
  QCheckBox* CheckBox_Selected_AudioChannelMixer = nullptr;
  QComboBox* ComboBox_VideoStreamID = nullptr;
  QCheckBox* CheckBox_Selected_VideoStreamID = nullptr;
  QComboBox* ComboBox_AudioStreamID = nullptr;
  QCheckBox* CheckBox_Selected_AudioStreamID = nullptr;
  QComboBox* ComboBox_VideoMultibufferEngine_Presets = nullptr;
  QSpinBox* SpinEdit_VideoMultibufferEngine_BufferTotalLength = nullptr;
  QCheckBox* CheckBox_Selected_streamingMEDIA_Video_Multibuffer = nullptr;
  QComboBox* ComboBox_streamingMEDIA_Video_FrameBlending_Technique = nullptr;
  QCheckBox* CheckBox_Selected_streamingMEDIA_Video_FrameBlending = nullptr;
  QComboBox* ComboBox_streamingMEDIA_Video_3DStereo = nullptr;
  QCheckBox* CheckBox_Selected_streamingMEDIA_Video_3DStereo = nullptr;
  QSpinBox* SpinEdit_streaminMEDIA_Loop_NumLoops = nullptr;
  QCheckBox* CheckBox_Selected_streamingMEDIA_Clock = nullptr;
  QWidget* TabSheet_streamingMEDIA_Codecs = nullptr;
  QWidget* TabSheet_streamingMEDIA_Capture = nullptr;  // "Capture device (MF)"
  QWidget* TabSheet_streamingMEDIA_CaptureDevice = nullptr;
  QWidget* TabSheet_streamingMEDIA_Crossbar = nullptr;
  QWidget* TabSheet_streamingMEDIA_AdditionalFilter = nullptr;
  QWidget* TabSheet_streamingMEDIA_GraphSettings = nullptr;
  TFrame_QMT_DSFilterConfiguration_FileSource* Frame_QMT_DSFilterConfiguration_FileSource = nullptr;
  TFrame_QMT_DSFilterConfiguration* Frame_QMT_DSFilterConfiguration_CaptureDevice = nullptr;
  TFrame_QMT_DSFilterConfiguration* Frame_QMT_DSFilterConfiguration_Crossbar = nullptr;
  TFrame_QMT_DSFilterConfiguration* Frame_QMT_DSFilterConfiguration_AdditionalVideoFilter = nullptr;
  // GStreamer elements have no property pages: the "S" buttons stay disabled.
  QPushButton* Button_ConfigDialog_AdditionalVideoFilter = nullptr;
  // The description's filter list (after the decoder, in this order) and the button that adds
  // the filter dialog's choice to it.
  QListWidget* ListBox_FilterConfigurations = nullptr;
  QPushButton* Button_AddFilterConfiguration = nullptr;
  void ShowFilterConfigurations();
  QPushButton* Button_Capture_MediaFoundation_Settings = nullptr;
  QCheckBox* CheckBox_Selected_CaptureDevice_MediaFoundation = nullptr;
  QCheckBox* CheckBox_Selected_UseRefClock = nullptr;
  QCheckBox* CheckBox_Selected_streamingMEDIA_Video_Engine = nullptr;

  // ---- "Mesh Processing" / "3D-Stereo" ----
  QCheckBox* CheckBox_MeshProcessing_Enable = nullptr;
  QCheckBox* CheckBox_Selected_ThreedeeModel_Normals = nullptr;
  QCheckBox* CheckBox_Stereo3D_SwapEye_Image = nullptr;
  QCheckBox* CheckBox_Stereo3D_SwapEye_Mask1 = nullptr;
  QCheckBox* CheckBox_Stereo3D_SwapEye_Mask2 = nullptr;
  QCheckBox* CheckBox_Selected_3DStereo_EyeSwapping = nullptr;

  // ---- picture kinds, maximum size, texture fields, aspect buttons ----
  // The kind of picture slot Slot (0..2; another slot changes none): a video, a render target
  // or a plain picture, one at a time. Nothing happens while the form is filled.
  void SetImageSlotVideoPlayback(int32_t Slot, bool Value, bool Refresh);
  void SetImageSlotRenderTarget(int32_t Slot, bool Value, bool Refresh);
  void SetImageSlotIsImage(int32_t Slot, bool Value, bool Refresh);
  // One spin-button step of a maximum-size edit; a plain picture steps along whole texture
  // fields, one step above its own size meaning no limit (65535).
  void StepMaxImageSize(TMouseUpDownEdit* Edit, bool Up, int32_t PictureSize);
  void ClampMaxImageSizeEdit(TMouseUpDownEdit* Edit);
  void ShowTextureFieldInfos();
  void SetImageWorldAspectRatioText(double Value);
  // The aspect ratio of the render target the object is drawn into, else of the screen.
  double RendertargetAspectRatio() const;
  void TexturesTabChanged();
  void ConnectTextureHandlers();
  void ShowTextureKinds();
  // The picture's own size, from the loaded picture (0: unknown).
  int32_t Image_OriginalWidth = 0, Image_OriginalHeight = 0;
  QLabel* Label_NumTextureFields = nullptr;
  QLabel* Label_ImageVertexes = nullptr;
  QToolButton* SpinButton_MaxImageWidth_Up = nullptr;
  QToolButton* SpinButton_MaxImageWidth_Down = nullptr;
  QToolButton* SpinButton_MaxImageHeight_Up = nullptr;
  QToolButton* SpinButton_MaxImageHeight_Down = nullptr;
  QPushButton* Button_ImageWorldAspectRatio_To_ScreenAR = nullptr;
  QPushButton* Button_ImageWorldAspectRatio_To_ProjectAR = nullptr;
  QPushButton* Button_ImageWorldAspectRatio_To_Rendertarget = nullptr;
  // The render target's size: the default, the screen's or the manual size below, one at a
  // time (only on a render-target slot; neither flag set means manual).
  void SetImageSlotRenderTargetDefaultSize(int32_t Slot, bool Value, bool Refresh);
  void SetImageSlotRenderTargetBackbufferSize(int32_t Slot, bool Value, bool Refresh);
  // "A": a video's own size into the maximum-size edits.
  void SetImageSizeFromVideo();
  QPushButton* SpeedButton_SetImageSize = nullptr;
  QCheckBox* CheckBox_ImageTexture_Compressed = nullptr;
  QCheckBox* CheckBox_Selected_ImageCompressed = nullptr;
  QComboBox* ComboBox_Image_AntiAliasingType = nullptr;
  QCheckBox* CheckBox_ImageRendertarget_DefaultSize = nullptr;
  QCheckBox* CheckBox_ImageRendertarget_SizeOfBackbuffer = nullptr;
  QCheckBox* CheckBox_ImageRendertarget_ManualSize = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_ImageRendertarget_ManualSize_X = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_ImageRendertarget_ManualSize_Y = nullptr;
  QCheckBox* CheckBox_Selected_RendertargetSizeSettings = nullptr;
  // The shared mask page's own values of slot MaskStage.
  void CreateMaskControls();
  void ConnectMaskHandlers();
  void ShowMaskValues();
  TMouseUpDownEdit* MouseUpDownEdit_MaskSize_X = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_MaskSize_Y = nullptr;
  QLabel* Label_MaskMipmapInfos = nullptr;
  QComboBox* ComboBox_Mask_AntiAliasingType = nullptr;
  QCheckBox* CheckBox_MaskAlphaZeroIfNeighborPixelZero = nullptr;
  QLineEdit* Edit_MaskAlphafile = nullptr;
  QPushButton* Button_MaskAlphafileBrowse = nullptr;
  QCheckBox* CheckBox_MaskAlphafileModulateWithRGB = nullptr;
  // A mask render target of the picture's size (per mask 1 and 2).
  QCheckBox* CheckBox_MaskTextureHasImageTexSize = nullptr;
  std::array<QRadioButton*, 5> RadioGroup_MaskAspectRatio{};
  TMouseUpDownEdit* MouseUpDownEdit_MaskAspectRatio = nullptr;
  QCheckBox* CheckBox_MaskfileIsImage = nullptr;
  QCheckBox* CheckBox_MaskfileIsVideo = nullptr;
  QCheckBox* CheckBox_MaskIsRendertarget = nullptr;

  // ---- browse buttons ----
  // Opens a file dialog on Name (stay-on-top suspended around it); true with the choice in Name.
  // Pictures go through the picture-file manager's dialog, the text source through the form's own.
  bool BrowseFile(bool Picture, QString& Name);
  TQMTOpenDialog* OpenTextFileDialog_TextSourceFileURL = nullptr;
  void CreateBrowseButtons();
  QPushButton* Button_BrowseImagefile = nullptr;
  QPushButton* Button_ImageAlphaFileBrowse = nullptr;
  QPushButton* Button_BrowseMaskFile = nullptr;
  QPushButton* Button_Browse_ZImage = nullptr;
  QPushButton* Button_TextSource_FileNameURL_Select = nullptr;
  // The main window's dialogs (through the editors' hook).
  QPushButton* Button_Browse_3DModel_File = nullptr;
  QPushButton* Button_ShaderFile = nullptr;
  QPushButton* Button_StreamingMediaSource_File_Browse = nullptr;

  // ---- "Shader" page ----
  // Fills the 20 channel frames' variable lists from the shader's described variables; with
  // AutoAssign the described variables take the first channels in number order, the rest the
  // variable numbers after them.
  void FillShaderSubtrackAssignment(bool AutoAssign);
  void FillShaderSubtrackAssignmentFrom(bool Parsed, const TQMT_ShaderVarDescriptionsOfTechnique& Descriptions,
                                        bool AutoAssign);
  void ConnectShaderHandlers();
  void ConnectShaderChannelFrames();
  // Set by a technique choice or "Auto assign": the next display reassigns the channels.
  bool ShaderChannelsReassign = false;
  QPushButton* SpeedButton_ShaderSubtrackAssignment_Auto = nullptr;
  QPushButton* Button_SRT_FitSize = nullptr;
  // "Size to target..": the extra render target takes the size of what the object draws into.
  void FitShaderRendertargetSize();
  QPlainTextEdit* Memo_EffectErrorMessage = nullptr;
  QPlainTextEdit* Memo_ShaderTechniqueVariables = nullptr;

  // Shows what the shader manager knows of the edit copy's shader file and technique: the
  // lists, the status line, the page caption and the two memos; corrects the technique name.
  void UpdateShaderData();
  // The idle step checks the shader manager's change counter at most every 500 ms.
  void IdleAction(QObject* Sender, int64_t IdleTime) override;
  // Coming back to the dialog forces that check (a shader may have changed meanwhile).
  void FormActivate(QObject* Sender) override;
  // kShaderStatusStale: the next idle check shows the shader whatever the counter says.
  static constexpr int32_t kShaderStatusStale = -1;
  int32_t FmShaderChangedTAG = kShaderStatusStale;
  int64_t FLastIdleTime = 0;

  // Every handler flags the display through this; the count tells how often.
  void FlagRefresh();
  int32_t RefreshRequests = 0;

  // ---- layout type, text numbers, "Mesh Processing" ----
  void CreateMeshControls();
  void ConnectMeshHandlers();
  // One click on mesh box Row: its bit follows the box, a ticked box unticks its partners
  // (nested runs); only the outermost run flags the display.
  void MeshBitClicked(size_t Row, bool Ticked);
  // "Mesh Processing" is shown for a text or 3D model while "Image[0]" is.
  void ShowMeshPage();
  void ShowMeshAndTextValues();
  int32_t MeshBitNesting = 0;
  std::array<QCheckBox*, 17> MeshBitBoxes{};
  // Partial edge, singular point, normal edge, normal scaling, adjacency epsilon.
  std::array<TMouseUpDownEdit*, 5> MeshNumberEdits{};
  TMouseUpDownEdit* MouseUpDownEdit_Text_3DDepth = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Text_Deviation = nullptr;
  QLabel* Label_Text_3DDepth = nullptr;
  QLabel* Label_Text_Deviation = nullptr;

  // Text layout: line width, line, character and blank spacing; parser; 3D-model options.
  void CreateTextLayoutControls();
  void ConnectTextLayoutHandlers();
  void ShowTextLayoutValues();
  std::array<TMouseUpDownEdit*, 4> TextSpacingEdits{};
  QSpinBox* SpinEdit_Text_ScalingType = nullptr;
  QCheckBox* CheckBox_Text_NOT_CharactersOnly = nullptr;
  QCheckBox* CheckBox_Font_XMLParser_Enabled = nullptr;
  QCheckBox* CheckBox_Font_Parser_Enabled = nullptr;
  QPlainTextEdit* Memo_Font_XMLTaglistEditor = nullptr;
  QCheckBox* CheckBox_ThreedeeModel_Options_Autoscale = nullptr;
  QCheckBox* CheckBox_ThreeDeeModel_Options_LoadTextures = nullptr;
  std::array<QComboBox*, 3> ComboBox_ThreeDeeModel_Options_TexCalctype{};
  std::array<QCheckBox*, 3> CheckBox_ThreeDeeModel_Options_AutoCorrectTexCoords{};

  // ---- "streamingMEDIA": streams, audio matrix, playback times ----
  void CreateMediaControls();
  void ConnectMediaHandlers();
  // Display: the streaming label and its hint, page captions and visibility, the media values.
  void ShowMediaValues();
  void ShowPageCaptions();
  // The selected video stream's frame duration (100 ns; 0 unknown).
  int64_t MediaFrameDuration() const;
  // The audio matrix presets: "1:1" and "Stereo downmix".
  void AudioChannelMixer_OneToOne();
  void AudioChannelMixer_StereoDownmix();
  // The channel grid's size: input rows from the selected audio stream, output columns from
  // the audio mixer (each + 1 header, clamped to 3..11 and 2..11).
  void ShowAudioGrids();
  QTableWidget* StringGrid_AudioChannelMixer = nullptr;
  QTableWidget* StringGrid_WaveplayerAssignment = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_StreamingMedia_AudioMasterVolume = nullptr;
  QCheckBox* CheckBox_streamingMEDIA_Multibuffer_Enable = nullptr;
  QCheckBox* CheckBox_streamingMEDIA_Multibuffer_UseProjectSettings = nullptr;
  QSpinBox* SpinEdit_VideoMultibufferEngine_BufferStepOffset = nullptr;
  // ---- text font ----
  void CreateTextControls();
  void ConnectTextHandlers();
  // The font dialog preset with the copy's font; OK (and Apply) take name, size, pitch, style.
  void SelectTextFont();
  void TakeDialogFont();
  // The memos take the font and the character list is rebuilt, when the font name changed.
  void ShowFontPreview();
  bool FFontPreviewShown = false;
  TMouseUpDownEdit* Edit_Text_Font = nullptr;
  QPushButton* Button_Text_Font = nullptr;
  QGroupBox* GroupBox_Text_Characters = nullptr;
  QPlainTextEdit* Memo_TextCharacters = nullptr;
  TQMTFontDialog* FontDialog_Text = nullptr;
  QPushButton* Button_AudioGraphicData_CreateOrRefresh = nullptr;

  // ---- live capture ----
  void CreateCaptureControls();
  void ConnectCaptureHandlers();
  // The catalogue's capture devices, listed once per form.
  void FillCaptureDevices();
  // Selects the stored device (or shows that it is gone) and lists its configurations when
  // another device is selected.
  void ShowCaptureDevice();
  // The three filter frames of a capture source without Media Foundation: each configuration
  // takes its category (the video input devices, the crossbars, the filters) and is shown.
  void AssignCaptureFilterCategories();
  void ShowCaptureFilterFrames();
  bool CaptureDevicesListed = false;
  // The device whose configurations are listed; -2 refills.
  int32_t CaptureConfigurationTag = -2;
  QComboBox* ComboBox_MediaFoundation_CaptureDevice = nullptr;
  QComboBox* ComboBox_MediaFoundation_CaptureDevice_Configuration = nullptr;
  QPushButton* Button_Capture_MediaFoundation_ClearFilter = nullptr;
  QComboBox* ComboBox_streamingMEDIA_Video_Engine = nullptr;

  // ---- display steps that run once or on change only ----
  // Tags of the display: the source type shown (-1 rebuilds the source pages), the shader
  // lists (1 shown; -1 or 2 rebuild, 2 also reassigns the channels), the picture-size
  // caption's state. Each rebuild is counted.
  void ShowSourcePages();
  void ShowShaderCaptions();
  void ShowImageSizeCaption();
  int32_t SourceTypeTag() const;
  void SetSourceTypeTag(int32_t Tag);
  int32_t ShaderListsTag = -1;
  int32_t ImageSizeCaptionTag = -1;
  int32_t ShaderTechniquePasses = 0;
  int32_t TagGuardedRebuilds = 0;
  QWidget* TabSheet_ShaderRendertargets = nullptr;
  QCheckBox* CheckBox_SRT_Enable = nullptr;

  QLabel* Label_VideoStreamSettings = nullptr;
  QLabel* Label_ImageTex_FromAnotherObject = nullptr;
  QLabel* Label_MaskTex_FromAnotherObject = nullptr;
  QLabel* Label_ImageOriginal_Infos = nullptr;
  QWidget* TabSheet_streamingMEDIA_Audio = nullptr;
  QWidget* TabSheet_streamingMEDIA_Video = nullptr;
  QPushButton* SpeedButton_AudioChannelMixer_OneToOne = nullptr;
  QPushButton* SpeedButton_AudioChannelMixer_DownMix_Stereo_Default = nullptr;
  QCheckBox* CheckBox_streaminMEDIA_Synctype_Live = nullptr;
  QCheckBox* CheckBox_streamingMEDIA_Start_TriggeredByCommand = nullptr;
  QCheckBox* CheckBox_streamingMEDIA_DUDEVOEnabled = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_streamingMEDIA_LiveStream_LoopDurationOffset = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_streamingMEDIA_Loop_CrossfadeTime = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_streamingMEDIA_LiveStream_Fade_IN = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_streamingMEDIA_LiveStream_Fade_OUT = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_streamingMEDIA_LiveStream_Delay = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_StreamingMedia_PlayfromPosition = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_StreamingMedia_PlayToPosition = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_StreamingMedia_PlaybackRate = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_StreamingMedia_StartOffsetTime = nullptr;
  QCheckBox* CheckBox_UseReferenceClock = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_StreamingMedia_PlayFromPosition_MAX = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_StreamingMedia_PlayToPosition_MAX = nullptr;
  QPushButton* SpeedButton_streamingMEDIA_LiveStream_DurationOffset_ToZero = nullptr;
  QPushButton* SpeedButton_streamingMEDIA_LiveStream_DurationOffset_ToMinusOneFrame = nullptr;
  QPushButton* SpeedButton_streamingMEDIA_LiveStream_DurationOffset_ToPlusOneFrame = nullptr;
  QPushButton* SpeedButton_streamingMEDIA_Loop_CrossfadeTime_ToZero = nullptr;
  QPushButton* SpeedButton_streamingMEDIA_Loop_CrossfadeTime_ToMinusOneFrame = nullptr;

  // Selection helpers.
  int32_t ImageAspectRatioIndex() const;
  void SetImageAspectRatioIndex(int32_t Index);
  TLumaVISOObjectLoadObjectCommand* EditedCommand() const;
};

// The shader state as the "Shader" page shows it.
struct TLoadObjectShaderStatus {
  Qt::GlobalColor Colour = Qt::red;
  QString Text, Caption;
};
// The state of a bound technique: its compile result, parser errors, and whether it is the
// renderer's base technique.
TLoadObjectShaderStatus LoadObjectShaderTechniqueStatus(int32_t CompilationResult, int32_t ParserErrors, bool IsDefault);
// One pass of a technique as the status memo lists it: its description and the compiled data
// of each of its functions (nullptr where there is none).
struct TLoadObjectShaderPassView {
  TQMT_D3D12_Shader_Technique_Pass_Data Data;
  std::vector<const TQMT_D3D12_ShaderData*> ShaderData;
};
// "Pass[<nr>]: <name>", then per function its kind, target and name with the compile result
// (and message), or the line telling that data and functions do not match; an empty line.
QStringList LoadObjectShaderPassLines(const std::vector<TLoadObjectShaderPassView>& Passes);

// The variables memo: one line per described variable with its base value, then the
// variables named through a define.
QString LoadObjectShaderVariablesText(const TQMT_ShaderVarDescriptionsOfTechnique& Descriptions,
                                      const std::function<TQMT_Value4(int32_t)>& BaseValue);

class TLumaVISOObjectLoadObjectCommandEditor : public TCustomCommandEditor {
 public:
  TForm_CustomCommandEditor* EditorFormClass(QWidget* AOwner) override;
  void LoadFromCommand() override;
  void SaveToCommand(TCustomCommand* ACommand) override;
  TForm_LumaVISOObjectLoadObjectCommandEditor* Form() const {
    return static_cast<TForm_LumaVISOObjectLoadObjectCommandEditor*>(EditorForm);
  }

  int32_t mPageControl_LoadObject_ObjectDataSettings_PageIndex = 0;
  int32_t mPageControl_ShaderSettings = 0;
  int32_t mPageControl_streamingMEDIA_Settings = 0;
  int32_t mScrollBox_ShaderSubtrackAssignmentVertScrollBarPosition = 0;
};
