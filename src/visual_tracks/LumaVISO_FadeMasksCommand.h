#pragma once
// The fade-masks command's ten mask configurations of twelve values, as the command viewer's
// tree shows and edits them: one node per configuration with a summary of what differs from
// the defaults, five group nodes below it (Position, Scaling, Rotation, MipBias, BorderColor).

#include "visual_tracks/LumaVISO_CustomFadeValuesCommand.h"

constexpr int32_t LumaVISOMaskConfigCount = 10;
constexpr int32_t LumaVISOMaskConfigNumValues = 12;

// The fade-masks command's value array (120 values, configuration after configuration).
struct ILumaVISOFadeMasks {
  virtual ~ILumaVISOFadeMasks() = default;
  virtual float* MaskConfigValues() = 0;
};

// Configuration 0..9 -> its first value index (x 12); -1 otherwise.
int32_t GetMaskConfigValueIndex(int32_t Index);
// The configuration's twelve values inside the command's values; nullptr outside 0..9.
float* GetMaskConfig(TCustomSubTrackFadeValuesCommand* Command, int32_t Index);

// The tree of one fade-masks command (the class and the command answer through these).
int32_t FadeMasksTreeNodeCount(int32_t Level);
bool FadeMasksTreeNodeData(int32_t Level, int32_t NodeNr, TVirtualTreeNodeData_Command_InTreeEditor& NodeData,
                           TVirtualNode* ParentNode);
QString FadeMasksCellText(const TCustomSubTrackFadeValuesCommand& Command,
                          const TVirtualTreeNodeData_Command_InTreeEditor& NodeData, int32_t Column);
bool FadeMasksInitEditorLink(TCustomSubTrackFadeValuesCommand& Command, TInTreeEditorEditLink* EditorLink,
                             TVirtualTreeNodeData_Command_InTreeEditor* NodeData, TMouseUpDownEdit*& Edit);
// Stores the typed number unclamped; a text that is no number keeps the value (logged).
void FadeMasksEditChanged(TCustomSubTrackFadeValuesCommand& Command, TMouseUpDownEdit* Edit,
                          TVirtualTreeNodeData_Command_InTreeEditor* NodeData);
