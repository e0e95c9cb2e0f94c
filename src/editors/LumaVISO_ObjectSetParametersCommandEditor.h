/*
 * Declares the dialog for an object's set-parameters command and the editor that moves data
 * between that command and the dialog. The form owns the controls, a working record and the index
 * of the texture stage being edited. The editor creates the form, loads it from the command and
 * writes it back one command at a time. State kept on the form belongs to one dialog, while the
 * editor's stage number outlives it. The control pointers start as null, so the pages have to be
 * built before anything reads a control or connects to it.
 */
#pragma once
// The editor of an object's whole drawing state (the set-parameters command): links to other
// objects, draw order, fill mode, culling, depth, rotation order, the ten texture stages,
// blending, modifiers and lights. The form edits a working copy of the command's record; each
// transfer pass carries it field group by field group into the edited command and, where the
// group's "all selected" box is ticked, into the other selected set-parameters commands.

#include "editors/CustomSubTrack_CommandEditor.h"
#include "render/foundation/QMT_Renderer_Types_DeviceStatus.h"

#include <cstdint>

// The header only holds pointers to these widgets, so forward declarations are enough here. Code
// that calls their members must include the matching Qt header itself.
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QButtonGroup;
class QSpinBox;
class TLumaVISOObjectSetParametersCommand;

// The record every "Default" button restores: the object device's default set-parameters state.
const TQMT_SetParametersStatus& DefaultSetParametersStatus();

// Each page follows one pattern: value controls, a button that restores defaults, and one or more
// "all selected" boxes per field group. A new field group needs all three, plus its own step in
// the transfer pass.
class TForm_LumaVISOObjectSetParametersCommandEditor : public TForm_CustomSubTrackCommandEditor {
  Q_OBJECT
 public:
  // AOwner may be left out, in which case the form has no parent and whoever created it must
  // delete it.
  explicit TForm_LumaVISOObjectSetParametersCommandEditor(QWidget* AOwner = nullptr);
  void Alles_Anzeigen(QObject* Sender) override;
  void ResetEditState() override;

  // Selects which of the ten texture stages the page's controls stand for, so it has to stay
  // within 0 to 9. The same controls serve all stages; change it only together with a refill of
  // the page, or one stage's values would be taken for another's.
  int32_t TexLevel = 0;
  // Held by value, so an edit here does not reach the command until a transfer pass writes it.
  TQMT_SetParametersStatus NewSetParametersStatus;
  // The relative draw-order change since the last pass.
  int32_t DrawOrderDelta = 0;

  // Connections
  QWidget* TabSheet_Connection = nullptr;
  QGroupBox* GroupBox_ConnectToObject = nullptr;
  QGroupBox* GroupBox_ConnectToScene = nullptr;
  // A spin box always holds some number, so the unlinked state needs a box of its own.
  QCheckBox* CheckBox_ConnectToObject_Used = nullptr;
  QSpinBox* SpinEdit_ConnectToObject = nullptr;
  QLabel* Label_ConnectToObjectInfo = nullptr;
  QSpinBox* SpinEdit_ConnectToScene = nullptr;
  QLabel* Label_ConnectToSceneInfo = nullptr;
  QSpinBox* SpinEdit_Rendertarget_Object = nullptr;
  QSpinBox* SpinEdit_Rendertarget_TexLevel = nullptr;
  QLabel* Label_ConnectToRendertargetInfo = nullptr;
  QCheckBox* CheckBox_Rendertarget_FitBaseAspectRatio = nullptr;
  QSpinBox* SpinEdit_ConnectedShaderUsesScene = nullptr;
  QLabel* Label_ConnectedShaderUsesSceneInfo = nullptr;
  // Links get two "all selected" boxes because an offset can be carried over in two ways. In the
  // light editor, for comparison, absolute keeps the target object and relative keeps the distance
  // to it.
  QCheckBox *CheckBox_Selected_ConnectedToTrack_Absolute = nullptr, *CheckBox_Selected_ConnectedToTrack_Relative = nullptr;
  QCheckBox *CheckBox_Selected_ConnectedToScene_Absolute = nullptr, *CheckBox_Selected_ConnectedToScene_Relative = nullptr;
  QCheckBox *CheckBox_Selected_Rendertarget_Object_Absolute = nullptr,
            *CheckBox_Selected_Rendertarget_Object_Relative = nullptr;
  QCheckBox *CheckBox_Selected_ConnectedShaderUsesScene_Absolute = nullptr,
            *CheckBox_Selected_ConnectedShaderUsesScene_Relative = nullptr;
  QPushButton *Button_ConnectToTrackDefaultValues = nullptr, *Button_Default_ConnectToScene = nullptr,
              *Button_Default_RendertargetObject = nullptr, *Button_Default_ConnectedShaderUsesScene = nullptr;
  // Drawing
  QWidget* TabSheet_DrawOrder = nullptr;
  QSpinBox* SpinEdit_DrawOrder = nullptr;
  QPushButton* Button_DrawOrderDefaultValue = nullptr;
  QCheckBox *CheckBox_Selected_DrawOrder_Absolute = nullptr, *CheckBox_Selected_DrawOrder_Relative = nullptr;
  // A list despite its name: the choice is the current row, which Qt reports as -1 when nothing is
  // selected. Code that turns the row into an enum value has to rule out -1 first.
  QListWidget* RadioGroup_DrawingFillMode = nullptr;
  QCheckBox* CheckBox_Selected_DrawingFillMode = nullptr;
  QCheckBox* CheckBox_FrontCounterClockwise = nullptr;
  QCheckBox* CheckBox_Selected_Culling = nullptr;
  QCheckBox* CheckBox_ClearRendertargetEnabled = nullptr;
  QCheckBox* CheckBox_Selected_ClearRendertargetEnabled = nullptr;
  QListWidget* RadioGroup_DrawingMethod = nullptr;
  QCheckBox* CheckBox_Selected_DrawMethod = nullptr;
  // Rotation order
  QWidget* TabSheet_RotationOrder = nullptr;
  QListWidget* ListBox_RotationOrder = nullptr;
  QPushButton* Button_RotationOrderDefaultValues = nullptr;
  QCheckBox* CheckBox_Selected_RotationOrder = nullptr;
  // Depth
  QWidget* TabSheet_DepthTesting = nullptr;
  QCheckBox* CheckBox_DepthTesting = nullptr;
  QPushButton* Button_DepthTestingDefaultValues = nullptr;
  QCheckBox* CheckBox_Selected_Depth = nullptr;
  QListWidget* ListBox_DepthFunction = nullptr;
  QCheckBox* CheckBox_ZBufferReadOnly = nullptr;
  QCheckBox* CheckBox_ZBufferClearBefore = nullptr;
  // A text field, not a spin box: its content must be converted to a number, and it has no numeric
  // range of its own.
  QLineEdit* MouseUpDownEdit_ZBufferClearValue = nullptr;
  // Textures
  QWidget* TabSheet_MaskTextureSettings = nullptr;
  QComboBox* ComboBox_TexLevel = nullptr;
  QPushButton *Button_Default_Textures_Stage = nullptr, *Button_Default_Textures_AllStages = nullptr;
  QCheckBox* CheckBox_MaskCoordinateDevice = nullptr;
  QSpinBox* SpinEdit_Textures_CoordinateDeviceToUse = nullptr;
  QLabel* Label_MaskCoordinateDeviceInfo = nullptr;
  QCheckBox *CheckBox_Selected_Textures_CoordinateDeviceToUse_Absolute = nullptr,
            *CheckBox_Selected_Textures_CoordinateDeviceToUse_Relative = nullptr;
  QComboBox* ComboBox_Textures_ColorOp = nullptr;
  QCheckBox* CheckBox_Selected_Textures_Operation = nullptr;
  QComboBox *ComboBox_Textures_Filter = nullptr, *ComboBox_Textures_MaxAnisotropy = nullptr,
            *ComboBox_Textures_ComarisonFunc = nullptr;
  QCheckBox* CheckBox_Selected_Textures_Filter = nullptr;
  QComboBox *ComboBox_Textures_AddressingU = nullptr, *ComboBox_Textures_AddressingV = nullptr;
  QCheckBox* CheckBox_Selected_Textures_Addressing = nullptr;
  QComboBox* ComboBox_Textures_AutoTexCoordGen = nullptr;
  QCheckBox* CheckBox_Selected_Textures_CoordGen = nullptr;
  QPushButton *Button_Default_Textures_Coordinates = nullptr, *Button_Default_Textures_Filter = nullptr,
              *Button_Default_Textures_Addressing = nullptr, *Button_Default_Textures_Operation = nullptr,
              *Button_Default_Textures_TexCoordsManipulation = nullptr;
  // Blending
  QWidget* TabSheet_Blending = nullptr;
  QCheckBox *CheckBox_Blending_AlphaToCoverage = nullptr, *CheckBox_Blending_IndependantBlend = nullptr,
            *CheckBox_Blending_BlendingEnabled = nullptr, *CheckBox_Blending_LogicOp = nullptr;
  QComboBox* ComboBox_Blending_WriteMask = nullptr;
  QComboBox *ComboBox_Blending_SrcBlend = nullptr, *ComboBox_Blending_DestBlend = nullptr,
            *ComboBox_Blending_BlendOp = nullptr;
  QComboBox *ComboBox_Blending_SrcBlend_Alpha = nullptr, *ComboBox_Blending_DestBlend_Alpha = nullptr,
            *ComboBox_Blending_BlendOp_Alpha = nullptr;
  // Blending is split into four groups, matching the four default buttons below, so colour and
  // alpha factors can be carried to other commands independently.
  QCheckBox *CheckBox_Selected_Blending_State = nullptr, *CheckBox_Selected_Blending_Rendertarget = nullptr,
            *CheckBox_Selected_Blending_RGB = nullptr, *CheckBox_Selected_Blending_Alpha = nullptr;
  QPushButton *Button_Default_Blending_State = nullptr, *Button_Default_Blending_Rendertarget = nullptr,
              *Button_Default_Blending_RGB = nullptr, *Button_Default_Blending_Alpha = nullptr;
  // Modifiers
  QWidget* TabSheet_Modifiers = nullptr;
  QListWidget *ListBox_AvailableModifiers = nullptr, *ListBox_UsedModifiers = nullptr;
  QLabel* Label_UsedModifiersInfo = nullptr;
  QPushButton *Button_AddModifier = nullptr, *Button_RemoveModifier = nullptr, *Button_ModifierUp = nullptr,
              *Button_ModifierDown = nullptr;
  QCheckBox *CheckBox_Selected_Modifiers_Absolute = nullptr, *CheckBox_Selected_Modifiers_Relative = nullptr;
  // Lights
  QWidget* TabSheet_Lights = nullptr;
  QCheckBox *CheckBox_CalcNormalVectorType = nullptr, *CheckBox_FlatLights = nullptr;
  QCheckBox *CheckBox_Selected_CalcNormalVectorsType = nullptr, *CheckBox_Selected_FlatLights = nullptr;
  QListWidget *ListBox_AvailableLights = nullptr, *ListBox_UsedLights = nullptr;
  QLabel* Label_UsedLightsInfo = nullptr;
  QPushButton *Button_AddLight = nullptr, *Button_RemoveLight = nullptr, *Button_LightUp = nullptr,
              *Button_LightDown = nullptr, *Button_LightCS = nullptr, *Button_LightRS = nullptr;
  QCheckBox *CheckBox_Selected_Lights_Absolute = nullptr, *CheckBox_Selected_Lights_Relative = nullptr;

  // Stage TexLevel from the page's controls.
  void Update_Section_Textures(QObject* Sender);
  void Update_Section_Blending(QObject* Sender);
  void ComboBox_TexLevelChange();
  // Applies the defaults of stage TexLevel (all eight per-stage fields).
  void DefaultStage();

 protected:
  // Qt calls this only for objects on which the form was installed as event filter. Returning true
  // swallows the event, so unhandled events must go on to the base class.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // There is one builder for each of the eight TabSheet pointers above.
  QWidget* BuildConnections();
  QWidget* BuildDrawing();
  QWidget* BuildRotation();
  QWidget* BuildDepth();
  QWidget* BuildTextures();
  QWidget* BuildBlending();
  QWidget* BuildModifiers();
  QWidget* BuildLights();
  // Has to run after the builders, because QObject::connect makes no connection when the sender is
  // null.
  void ConnectHandlers();
};

// Links one command type to its form. It holds no copy of the record itself; the values being
// edited live in the form.
class TLumaVISOObjectSetParametersCommandEditor : public TCustomSubTrackCommandEditor {
 public:
  TForm_CustomCommandEditor* EditorFormClass(QWidget* AOwner) override;
  void LoadFromCommand() override;
  // ACommand is the command to be written, which may be another selected command and not the one
  // loaded into the form.
  void SaveToCommand(TCustomCommand* ACommand) override;
  // The cast is unchecked, so EditorForm must be null or point to this form type. Null stays null,
  // which callers have to test for. The cast compiles here because the form class is complete at
  // this point.
  TForm_LumaVISOObjectSetParametersCommandEditor* Form() const {
    return static_cast<TForm_LumaVISOObjectSetParametersCommandEditor*>(EditorForm);
  }
  // The texture stage last shown; survives closing the dialog.
  int32_t mMaskTextureStage = 0;

 private:
  // Decides for one command and one group's box, so a single pass can write some groups into a
  // command and leave its others alone.
  bool Affected(TCustomCommand* ACommand, QCheckBox* Box);
};
