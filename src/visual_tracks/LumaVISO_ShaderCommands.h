#pragma once
// The shader commands of the object track: "Shader: Fade parameters" fades all 50 shader
// variables (200 values, value 4n + k is component k of SV[n]); "Shader: Fade value" fades the
// four values of one shader track (its channel, 0..19), which the object's load-object command
// assigns to a variable, added or multiplied.
//
// Also the shared description table of the shader editors, filled from the technique of the
// load-object command a fade command refers to.

#include "render/foundation/QMT_Renderer_Types_Value4.h"
#include "visual_tracks/LumaVISO_CustomFadeValuesCommand.h"

#include <QStringList>

#include <QColor>

#include <functional>
#include <vector>

struct TQMT_ShaderTechniqueParameterPresetList;

class QColorDialog;
class QPainter;
class TQMT_InTreeEditorLink_TColorDialog;
class TLumaVISOObjectLoadObjectCommand;

constexpr int32_t LumaVISONumShaderVariables = 50;

class TLumaVISOShaderFadeAllValuesCommand : public TLumaVISOCustomFadeScaleCommand {
 public:
  static TCustomCommandClass StaticClass();
  int32_t Num_Values() const override { return 4 * LumaVISONumShaderVariables; }
  QString Value_Names(int32_t Index) const override;
  float DefaultValue(int32_t) const override { return 0.0f; }
  TAnfasserMode AnfasserMode() const override { return amNone; }
  void LoadData(TSectionItemDatei& Datei, const QString& Section) override;
  QString GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) override;
  bool InTreeEditor_GetCellText(TInTreeEditorCellText& E) override;
  // In column 0 a colour variable's nodes draw their content the cell height + 4 px further
  // right: the node's own space holds its swatch, the colour child is covered by one. The tree
  // calls the two around its own cell painting.
  void InTreeEditor_BeforeCellPaint(QPainter* Canvas, TVirtualNode* Node, int32_t Column, TRect& CellRect) override;
  void InTreeEditor_AfterCellPaint(QPainter* Canvas, TVirtualNode* Node, int32_t Column, const TRect& CellRect) override;
  // The four values of a variable are edited by dragging; a colour's swatch opens the colour dialog.
  bool InTreeEditor_InitEditorLink(TInTreeEditorEditLink* EditorLink, TVirtualTreeNodeData_Command_InTreeEditor* NodeData,
                                   TMouseUpDownEdit*& Edit) override;
  void InTreeEditor_MouseUpDownEdit_OnChange(TMouseUpDownEdit* Edit,
                                             TVirtualTreeNodeData_Command_InTreeEditor* NodeData) override;
  void InTreeEditor_ColorDialog_OnChange(QColorDialog* ColorDialog,
                                         TVirtualTreeNodeData_Command_InTreeEditor* NodeData) override;
  // The swatch colour of variable N (R, G, B clamped to 0..1).
  QColor SwatchColor(int32_t N) const;
  // Runs the colour dialog of a swatch (modal); tests answer it themselves.
  static std::function<void(TQMT_InTreeEditorLink_TColorDialog*)>& ExecuteColorDialog();

  TQMT_Value4 GetShaderVariable(int32_t N) const;
  void SetShaderVariable(int32_t N, const TQMT_Value4& Value);
  // The tree's text of variable N's level-0 node ("! " first when it differs from zero).
  QString VariableNodeText(int32_t N) const;

 protected:
  TLumaVISOShaderFadeAllValuesCommand() = default;
  template <class, class>
  friend class TFadeValuesCommandClassInfoOf;
};

class TLumaVISOCustomShaderFadeValueCommand : public TLumaVISOCustomFadePositionCommand {
 public:
  static TCustomCommandClass StaticClass();
  int32_t Num_Values() const override { return 4; }
  int32_t Used_Num_Values() const override { return 4; }
  QString Value_Names(int32_t Index) const override;
  QString Used_Value_Names(int32_t Index) const override;
  // Indexes from Used_Num_Values on get the default, so only 0..3 change anything.
  void SetValue(int32_t Index, float Value) override;
  QString GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) override;
  // The load-object command of the own address, its technique's variables and the variable this
  // channel is assigned to; cached until the store changes. False without a description.
  bool FindShaderTechniqueDescriptionData();
  const TQMT_ShaderTrackToShaderVar_Assigner& Assigner() const { return FSVAssigner; }
  const TQMT_ShaderVarDescr& Descr() const { return FSVDescr; }
  // Painted in the colour it produces when its variable is a colour.
  bool Simulated();

 protected:
  TLumaVISOCustomShaderFadeValueCommand() = default;
  template <class, class>
  friend class TFadeValuesCommandClassInfoOf;

 private:
  const TLumaVISOObjectLoadObjectCommand* FSVLoadObjectCommand = nullptr;
  int32_t FSVLoadObjectCommand_ParentCommandListManager_LastChangeTag = -1;
  bool FSVFound = false;
  TQMT_ShaderTrackToShaderVar_Assigner FSVAssigner;
  TQMT_ShaderVarDescriptionsOfTechnique FSVDescriptions;
  TQMT_ShaderVarDescr FSVDescr;
};

class TLumaVISOShaderFadeValueCommand : public TLumaVISOCustomShaderFadeValueCommand {
 public:
  static TCustomCommandClass StaticClass();

 protected:
  TLumaVISOShaderFadeValueCommand() = default;
  template <class, class>
  friend class TFadeValuesCommandClassInfoOf;
};

// A technique's variable declarations (through the shader manager, or from the file without one).
bool ReadShaderTechniqueVariables(const QString& File, const QString& Technique,
                                  TQMT_ShaderVarDescriptionsOfTechnique& Dest);

// The shared table: shader file, technique and the 50 descriptions of "SV[n]".
TQMT_ShaderVarDescriptions& LumaVISOShaderVarDescriptions();
// Fills it for a fade command of an object (cleared first); PresetNames gets the technique's
// preset names and Presets the presets themselves, each when given (both cleared first).
void LoadShaderVarDescriptionsOfReferencedObject(TCustomCommand* Command, QStringList* PresetNames,
                                                 TQMT_ShaderTechniqueParameterPresetList* Presets = nullptr);
