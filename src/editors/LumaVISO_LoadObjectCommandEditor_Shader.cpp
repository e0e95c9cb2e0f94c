// The load-object editor's "Shader" page: the channel frames' variable lists and their
// automatic assignment, the technique choice, and the extra render-target and shadow-map sizes.

#include "editors/LumaVISO_LoadObjectCommandEditor.h"

#include "render/foundation/QMT_Renderer_UnitRoutines.h"
#include "render/shaders/QMT_D3D12_Shader_Manager.h"
#include "render/shaders/QMT_D3D12_Shader_Parser.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

void TForm_LumaVISOObjectLoadObjectCommandEditor::FillShaderSubtrackAssignment(bool AutoAssign) {
  TQMT_ShaderVarDescriptionsOfTechnique descriptions;
  const bool parsed = !New_ShaderFile.isEmpty() &&
                      ParseShaderVariables(New_ShaderFile, New_ShaderTechnique, descriptions, true);
  FillShaderSubtrackAssignmentFrom(parsed, descriptions, AutoAssign);
}

void TForm_LumaVISOObjectLoadObjectCommandEditor::FillShaderSubtrackAssignmentFrom(
    bool Parsed, const TQMT_ShaderVarDescriptionsOfTechnique& Descriptions, bool AutoAssign) {
  QStringList items;
  std::array<bool, kShaderVarCount> described{};
  for (int32_t n = 0; n < kShaderVarCount; ++n) {
    QString item = ShaderVariableName(n);
    TQMT_ShaderVarDescr d;
    if (Parsed && FindShaderVariable(item, Descriptions, d)) {
      item += QLatin1Char(' ') + d.Description;
      described[size_t(n)] = !d.Description.isEmpty() && d.Description != QLatin1String("-");
    }
    items << item;
  }
  for (auto& f : FShaderSubtrackAssignmentSingleTrackSettings_Frames) {
    const QSignalBlocker block(f->ComboBox_Type);
    const int32_t current = f->ComboBox_Type->currentIndex();
    f->ComboBox_Type->clear();
    f->ComboBox_Type->addItems(items);
    f->ComboBox_Type->setCurrentIndex(current);
  }
  if (!AutoAssign) return;
  TQMT_ShaderTrackToShaderVar_Assigner* channels = New_ShaderSetParametersStatus.ShaderTrackAssignedToShaderVar;
  int32_t k = 0, j = 0;
  for (int32_t n = 0; n < kShaderVarCount && k < 20; ++n) {
    if (!described[size_t(n)]) continue;
    channels[k++] = {TQMT_ShaderVarID(n), svctAdd};
    j = std::max(j, n);
  }
  for (; k < 20; ++k) {
    if (j < kShaderVarCount - 1) ++j;
    channels[k] = {TQMT_ShaderVarID(j), svctAdd};
  }
  Force_Alles_Anzeigen();
}

void TForm_LumaVISOObjectLoadObjectCommandEditor::ConnectShaderChannelFrames() {
  for (size_t i = 0; i < FShaderSubtrackAssignmentSingleTrackSettings_Frames.size(); ++i) {
    TFrame_ShaderSubtrackAssignmentSingleTrackSettings* f = FShaderSubtrackAssignmentSingleTrackSettings_Frames[i].get();
    TQMT_ShaderTrackToShaderVar_Assigner& channel = New_ShaderSetParametersStatus.ShaderTrackAssignedToShaderVar[i];
    connect(f->ComboBox_Type, &QComboBox::activated, this, [this, &channel](int I) {
      if (!Within_Alles_Anzeigen() && I >= 0 && I < kShaderVarCount) channel.DestVarID = TQMT_ShaderVarID(I);
    });
    connect(f->ComboBox_CalcType, &QComboBox::activated, this, [this, &channel](int I) {
      if (!Within_Alles_Anzeigen() && I >= 0) channel.DestVarCalcType = I == 1 ? svctMultiplicate : svctAdd;
    });
  }
}

void TForm_LumaVISOObjectLoadObjectCommandEditor::ConnectShaderHandlers() {
  connect(ComboBox_ShaderTechniqueToUse, &QComboBox::activated, this, [this](int) {
    if (Within_Alles_Anzeigen()) return;
    New_ShaderTechnique = ComboBox_ShaderTechniqueToUse->currentText().trimmed();
    ShaderChannelsReassign = true;
    Force_Alles_Anzeigen();
  });
  connect(SpeedButton_ShaderSubtrackAssignment_Auto, &QPushButton::clicked, this, [this] {
    ShaderChannelsReassign = true;
    Force_Alles_Anzeigen();
  });
  // The size lists choose square sizes; the type and format lists act for the user's own choice.
  const auto sizes = [this](QComboBox* Type, QComboBox* Size, QComboBox* Format, TQMT_RendertargettextureData& Data) {
    connect(Type, &QComboBox::activated, this, [this, Type, &Data](int I) {
      if (Within_Alles_Anzeigen() || !Type->hasFocus() || I < 0) return;
      Data.SizeType = TQMT_RendertargettextureSizeType(I);
      Force_Alles_Anzeigen();
    });
    connect(Size, &QComboBox::activated, this, [this, Size, &Data](int I) {
      if (Within_Alles_Anzeigen() || !Size->hasFocus() || I < 0 || I > 14) return;
      Data.SizeX = Data.SizeY = TextureSizeTable[I].Value;
      Force_Alles_Anzeigen();
    });
    connect(Format, &QComboBox::activated, this, [this, Format, &Data](int I) {
      if (Within_Alles_Anzeigen() || !Format->hasFocus() || I < 0) return;
      const int32_t row = Format->itemData(I).toInt();
      if (row >= 0 && row < 15) Data.Format = uint32_t(RenderTargetFormatTable[row]);
      Force_Alles_Anzeigen();
    });
  };
  sizes(ComboBox_SRT_SizeType, ComboBox_SRT_Size, ComboBox_SRT_Format, New_ShaderRendertargetData);
  sizes(ComboBox_ShaderlightShadowmap_SizeType, ComboBox_ShaderlightShadowmap_Size, ComboBox_ShaderlightShadowmap_Format,
        New_ShaderDuzevShadowMap_Data);
}
