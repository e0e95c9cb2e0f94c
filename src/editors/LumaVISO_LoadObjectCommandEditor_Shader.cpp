// The load-object editor's "Shader" page: the channel frames' variable lists and their
// automatic assignment, the technique choice, and the extra render-target and shadow-map sizes.

#include "editors/LumaVISO_LoadObjectCommandEditor.h"

#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"
#include "render/objects/QMT_Bitmap.h"
#include "render/shaders/QMT_D3D12_Shader_Manager.h"
#include "render/shaders/QMT_D3D12_Shader_Parser.h"
#include "render/shaders/QMT_D3D12_Shader_UserObject.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

#include <memory>

#include <algorithm>

// Parses the chosen technique's variables and hands the result on. With an empty file name the
// parser is not called at all; the descriptions stay empty and the lists get the bare variable
// names.
void TForm_LumaVISOObjectLoadObjectCommandEditor::FillShaderSubtrackAssignment(bool AutoAssign) {
  TQMT_ShaderVarDescriptionsOfTechnique descriptions;
  const bool parsed = !New_ShaderFile.isEmpty() &&
                      ParseShaderVariables(New_ShaderFile, New_ShaderTechnique, descriptions, true);
  FillShaderSubtrackAssignmentFrom(parsed, descriptions, AutoAssign);
}

// Writes the same item list into each channel frame and, with AutoAssign, refills the 20 channels
// from the described variables. It takes a finished parse result, so a caller that already has one
// need not parse again. Parsed false still rebuilds the lists, just without descriptions.
void TForm_LumaVISOObjectLoadObjectCommandEditor::FillShaderSubtrackAssignmentFrom(
    bool Parsed, const TQMT_ShaderVarDescriptionsOfTechnique& Descriptions, bool AutoAssign) {
  QStringList items;
  std::array<bool, kShaderVarCount> described{};
  for (int32_t n = 0; n < kShaderVarCount; ++n) {
    QString item = ShaderVariableName(n);
    TQMT_ShaderVarDescr d;
    if (Parsed && FindShaderVariable(item, Descriptions, d)) {
      item += QLatin1Char(' ') + d.Description;
      // A description that is empty or "-" marks a variable the shader leaves unused: its text
      // still appears in the list, but the automatic assignment passes it over.
      described[size_t(n)] = !d.Description.isEmpty() && d.Description != QLatin1String("-");
    }
    items << item;
  }
  for (auto& f : FShaderSubtrackAssignmentSingleTrackSettings_Frames) {
    const QSignalBlocker block(f->ComboBox_Type);
    // clear() drops the selection to -1, so the index is read first and put back once the new
    // items are in. The items keep their order, so the same index still means the same variable.
    const int32_t current = f->ComboBox_Type->currentIndex();
    f->ComboBox_Type->clear();
    f->ComboBox_Type->addItems(items);
    f->ComboBox_Type->setCurrentIndex(current);
  }
  // Without AutoAssign just the texts are renewed; the channel assignments chosen so far stay as
  // they are.
  if (!AutoAssign) return;
  TQMT_ShaderTrackToShaderVar_Assigner* channels = New_ShaderSetParametersStatus.ShaderTrackAssignedToShaderVar;
  int32_t k = 0, j = 0;
  // Described variables take the first channels in ascending order, and j keeps the highest one
  // used. If 0, 3 and 5 are described, channels 0 to 2 get 0, 3 and 5, and j ends at 5. More than
  // 20 described variables are cut off at the 20th.
  for (int32_t n = 0; n < kShaderVarCount && k < 20; ++n) {
    if (!described[size_t(n)]) continue;
    channels[k++] = {TQMT_ShaderVarID(n), svctAdd};
    j = std::max(j, n);
  }
  // The remaining channels count on from j, so in the example channel 3 gets variable 6 and
  // channel 4 gets 7. At the last variable j stops rising and the channels left over repeat it,
  // which keeps each ID below kShaderVarCount.
  for (; k < 20; ++k) {
    if (j < kShaderVarCount - 1) ++j;
    channels[k] = {TQMT_ShaderVarID(j), svctAdd};
  }
  Force_Alles_Anzeigen();
}

// Ties frame i to channel i for good. The handlers keep references to the array elements, so those
// must stay in place while the frames can send signals, and there may be no more frames than
// channels.
void TForm_LumaVISOObjectLoadObjectCommandEditor::ConnectShaderChannelFrames() {
  for (size_t i = 0; i < FShaderSubtrackAssignmentSingleTrackSettings_Frames.size(); ++i) {
    TFrame_ShaderSubtrackAssignmentSingleTrackSettings* f = FShaderSubtrackAssignmentSingleTrackSettings_Frames[i].get();
    TQMT_ShaderTrackToShaderVar_Assigner& channel = New_ShaderSetParametersStatus.ShaderTrackAssignedToShaderVar[i];
    connect(f->ComboBox_Type, &QComboBox::activated, this, [this, &channel](int I) {
      // The list index is the variable's ID, because FillShaderSubtrackAssignmentFrom adds the
      // items in ID order. The range test comes before the cast, so no value outside the variables
      // is stored.
      if (!Within_Alles_Anzeigen() && I >= 0 && I < kShaderVarCount) channel.DestVarID = TQMT_ShaderVarID(I);
    });
    connect(f->ComboBox_CalcType, &QComboBox::activated, this, [this, &channel](int I) {
      // Item 1 stands for multiplying; each other item falls back to adding.
      if (!Within_Alles_Anzeigen() && I >= 0) channel.DestVarCalcType = I == 1 ? svctMultiplicate : svctAdd;
    });
  }
}

// Connects the technique list, the two buttons and the size controls. The handlers write into the
// New_ fields and then ask for a fresh display; they do no shader work themselves.
void TForm_LumaVISOObjectLoadObjectCommandEditor::ConnectShaderHandlers() {
  connect(ComboBox_ShaderTechniqueToUse, &QComboBox::activated, this, [this](int) {
    if (Within_Alles_Anzeigen()) return;
    New_ShaderTechnique = ComboBox_ShaderTechniqueToUse->currentText().trimmed();
    ShaderChannelsReassign = true;
    // The stale mark makes the stored tag differ from the shader manager's, so IdleAction calls
    // UpdateShaderData at its next check. The shader is therefore read from the idle loop and not
    // inside this click.
    FmShaderChangedTAG = kShaderStatusStale;
    Force_Alles_Anzeigen();
  });
  connect(Button_SRT_FitSize, &QPushButton::clicked, this, [this] { FitShaderRendertargetSize(); });
  connect(SpeedButton_ShaderSubtrackAssignment_Auto, &QPushButton::clicked, this, [this] {
    ShaderChannelsReassign = true;
    Force_Alles_Anzeigen();
  });
  // The size lists choose square sizes; the type and format lists act for the user's own choice.
  const auto sizes = [this](QComboBox* Type, QComboBox* Size, QComboBox* Format, TQMT_RendertargettextureData& Data) {
    // Data refers to a member of the editor and the combo pointers are copied, so the handler
    // stays valid after the local helper lambda has gone.
    connect(Type, &QComboBox::activated, this, [this, Type, &Data](int I) {
      if (Within_Alles_Anzeigen() || !Type->hasFocus() || I < 0) return;
      Data.SizeType = TQMT_RendertargettextureSizeType(I);
      Force_Alles_Anzeigen();
    });
    connect(Size, &QComboBox::activated, this, [this, Size, &Data](int I) {
      // The size list shows rows 0 to 14 of TextureSizeTable, and the index is used directly as
      // the row; a higher one would read past the rows used here.
      if (Within_Alles_Anzeigen() || !Size->hasFocus() || I < 0 || I > 14) return;
      Data.SizeX = Data.SizeY = TextureSizeTable[I].Value;
      Force_Alles_Anzeigen();
    });
    connect(Format, &QComboBox::activated, this, [this, Format, &Data](int I) {
      if (Within_Alles_Anzeigen() || !Format->hasFocus() || I < 0) return;
      // The format row comes from the item's data and not from its position, so the list may show
      // the formats in another order than the table. A row outside 0 to 14 leaves the format
      // unchanged.
      const int32_t row = Format->itemData(I).toInt();
      if (row >= 0 && row < 15) Data.Format = uint32_t(RenderTargetFormatTable[row]);
      Force_Alles_Anzeigen();
    });
  };
  sizes(ComboBox_SRT_SizeType, ComboBox_SRT_Size, ComboBox_SRT_Format, New_ShaderRendertargetData);
  sizes(ComboBox_ShaderlightShadowmap_SizeType, ComboBox_ShaderlightShadowmap_Size, ComboBox_ShaderlightShadowmap_Format,
        New_ShaderDuzevShadowMap_Data);
}

// Turns the compile result and the parser's error count into colour, label text and tab caption;
// the first matching test wins. E_PENDING is itself a negative HRESULT, so it has to be tested
// before the general check for failure, or a running compilation would show up as an error. Parser
// errors count only once the compilation has succeeded.
TLoadObjectShaderStatus LoadObjectShaderTechniqueStatus(int32_t CompilationResult, int32_t ParserErrors, bool IsDefault) {
  if (CompilationResult == E_PENDING) return {Qt::yellow, QStringLiteral("Pending / Compiling..."), QStringLiteral("Shader (Pending..)")};
  if (CompilationResult < 0) return {Qt::red, QStringLiteral("ERROR: Compilation failed"), QStringLiteral("Shader (ERROR)")};
  if (ParserErrors > 0) return {Qt::red, QStringLiteral("ERROR: Parsing failed"), QStringLiteral("Shader (ERROR)")};
  return {Qt::darkGreen, QStringLiteral("OK"), IsDefault ? QStringLiteral("Shader (default)") : QStringLiteral("Shader (user)")};
}

// Builds one line per variable, such as "Name: Description  [Base: value]", and after an empty
// line the list of defines. BaseValue is asked by position in Items, so that order must be the one
// the base values are numbered in.
QString LoadObjectShaderVariablesText(const TQMT_ShaderVarDescriptionsOfTechnique& Descriptions,
                                      const std::function<TQMT_Value4(int32_t)>& BaseValue) {
  QStringList lines, defines;
  for (size_t i = 0; i < Descriptions.Items.size(); ++i) {
    const TQMT_ShaderVarDescr& d = Descriptions.Items[i];
    QString line = d.Name + QStringLiteral(": ") + d.Description;
    const QString base = Value4ToString(BaseValue(int32_t(i)), true, true, true, d.VarType, false, svctAdd);
    // A variable whose base value gives no text gets no bracket.
    if (!base.isEmpty()) line += QStringLiteral("  [Base: ") + base + QLatin1Char(']');
    lines << line;
    // A define is listed only where its name differs from the variable's own.
    if (!SameTextCI(d.Name, d.NameWithDefine)) defines << d.Name + QStringLiteral(" = ") + d.NameWithDefine;
  }
  if (!defines.isEmpty()) lines << QString() << QStringLiteral("SV defines:") << defines;
  return lines.join(QLatin1Char('\n'));
}

namespace {

// An empty Text leaves the label's wording and colour as they were and changes just the tab
// caption; UpdateShaderData uses this when the shader file cannot be reached. A page that is
// currently not in the tab control has the index -1 and is skipped.
void ShowShaderStatus(QLabel* Label, QTabWidget* Pages, QWidget* Page, const TLoadObjectShaderStatus& S) {
  if (!S.Text.isEmpty()) {
    Label->setText(S.Text);
    QPalette p = Label->palette();
    p.setColor(QPalette::WindowText, S.Colour);
    Label->setPalette(p);
  }
  if (Pages->indexOf(Page) >= 0) Pages->setTabText(Pages->indexOf(Page), S.Caption);
}

}  // namespace

// Lists each pass with its shader functions, their compile results and messages. The names in
// kKinds are picked by the numeric value of ShaderFunctionType, so the order here has to follow
// that enumeration.
QStringList LoadObjectShaderPassLines(const std::vector<TLoadObjectShaderPassView>& Passes) {
  static const char* const kKinds[] = {"sft_NULL",
                                       "sft_VertexShader",
                                       "sft_PixelShader",
                                       "sft_DomainShader",
                                       "sft_HullShader",
                                       "sft_GeometryShader",
                                       "sft_ComputeShader",
                                       "sft_DXR_RayGenShader",
                                       "sft_DXR_MissShader",
                                       "sft_DXR_HitAnyShader",
                                       "sft_DXR_HitClosestShader",
                                       "sft_DXR_HitIntersectionShader"};
  QStringList lines;
  for (const TLoadObjectShaderPassView& p : Passes) {
    lines << QStringLiteral("Pass[%1]: %2").arg(p.Data.PassNr).arg(p.Data.PassName);
    const std::vector<TQMT_D3D12_Shader_Technique_Pass_ShaderFunctionSettings>& functions = p.Data.ShaderPassFunctions;
    // Functions and shader data are paired by index below, which needs equal counts. If they
    // differ, one error line takes the place of the pass's functions.
    if (p.ShaderData.size() != functions.size()) {
      lines << QStringLiteral("  ERROR: PassShaderDataCount(%1) <> ShaderFunctionsCount(%2)")
                   .arg(p.ShaderData.size())
                   .arg(functions.size());
    } else {
      for (size_t j = 0; j < functions.size(); ++j) {
        const TQMT_D3D12_Shader_Technique_Pass_ShaderFunctionSettings& f = functions[j];
        const TQMT_D3D12_ShaderData* d = p.ShaderData[j];
        if (f.ShaderFunctionType == sft_NULL || d == nullptr) continue;
        // A type beyond the table is shown as its nearest end: 12 becomes 11, the last of the
        // twelve names, so the index cannot leave the array.
        const int32_t kind = std::clamp(int32_t(f.ShaderFunctionType), 0, int32_t(std::size(kKinds)) - 1);
        lines << QStringLiteral("  %1 = %2  %3")
                     .arg(QString::fromLatin1(kKinds[kind]), f.ShaderFunctionTarget, f.ShaderFunctionName);
        lines << QStringLiteral("    ") + HResultToText(int32_t(d->ShaderCompilationResult));
        if (!d->ShaderCompilationMessage.isEmpty()) lines << QStringLiteral("    Message: ") + d->ShaderCompilationMessage;
      }
    }
    lines << QString();
  }
  return lines;
}

// Reads the file list, the techniques and the compile state again and writes them into the page.
// It works in steps, and each failure shows its status and returns or falls through to the end.
// The technique is used only between its BeginUsage_WaitFor and EndUsage, and the file stays in
// use around it.
void TForm_LumaVISOObjectLoadObjectCommandEditor::UpdateShaderData() {
  if (!isVisible()) return;
  TQMT_D3D12_Shader_Manager* manager = ProcessShaderManager();
  // The tag is taken before anything is read. A change that arrives during the reading then
  // differs from the stored tag and brings another pass, where a tag taken at the end would hide
  // it.
  FmShaderChangedTAG = manager != nullptr ? manager->ChangedTAG() : 0;
  {
    const QSignalBlocker block(ComboBox_Shaderfile);
    ComboBox_Shaderfile->clear();
    // The file objects are read under the manager's lock, and the wait is limited so that a busy
    // manager cannot hold up the editor for good. If the lock is not gained the list stays empty,
    // but the current file name is still shown below.
    if (manager != nullptr && manager->Lock(kShaderListLockWaitMS)) {
      for (int32_t i = 0; i < manager->ShaderFilesCount(); ++i)
        if (const TQMT_D3D12_Shader_File* file = manager->GetShaderFileNr(i)) ComboBox_Shaderfile->addItem(file->FileName());
      manager->Unlock();
    } else if (manager != nullptr) {
      LogEntry(QStringLiteral("TForm_LumaVISOObjectLoadObjectCommandEditor.UpdateShaderData: the shader manager stayed locked"),
               false, false, QStringLiteral("Global"));
    }
    ComboBox_Shaderfile->setEditText(New_ShaderFile);
  }
  // Lives until the method returns, so clearing, filling and setting the text of the technique
  // list stay silent on each path, early returns included.
  const QSignalBlocker blockTechniques(ComboBox_ShaderTechniqueToUse);
  if (New_ShaderFile.isEmpty() || !FileExistsEx(New_ShaderFile)) {
    ShowShaderStatus(Label_EffectAction, PageControl_Editor, TabSheet_ShaderRendering,
                     {Qt::red, QStringLiteral("ERROR"), QStringLiteral("Shader (Error!)")});
    Memo_EffectErrorMessage->setPlainText(New_ShaderFile + QStringLiteral("\n NOT FOUND!"));
    ComboBox_ShaderTechniqueToUse->clear();
    return;
  }
  if (manager == nullptr) {
    ShowShaderStatus(Label_EffectAction, PageControl_Editor, TabSheet_ShaderRendering,
                     {Qt::red, QString(), QStringLiteral("Shader (NO filename)")});
    return;
  }
  auto file = std::make_unique<TQMT_D3D12_ShaderFile_UserObject>(manager);
  file->Init(New_ShaderFile);
  ComboBox_ShaderTechniqueToUse->clear();
  if (!file->BeginUsage_WaitFor() || file->ShaderFile() == nullptr) {
    ShowShaderStatus(Label_EffectAction, PageControl_Editor, TabSheet_ShaderRendering,
                     {Qt::red, QString(), QStringLiteral("Shader (NO filename)")});
    return;
  }
  const TQMT_D3D12_Shader_File* effect = file->ShaderFile();
  for (const TQMT_D3D12_Shader_TechniqueDescription& t : effect->FShaderFileTechniquesDescription_Array.Items)
    ComboBox_ShaderTechniqueToUse->addItem(t.Name);
  // A technique the file no longer has is dropped and the first one takes its place: with "Glow"
  // and "Blur" in the file, a stored "Fire" becomes "Glow". The search ignores case, so a name
  // that differs only in case is kept.
  if (ComboBox_ShaderTechniqueToUse->findText(New_ShaderTechnique, Qt::MatchFixedString) < 0) New_ShaderTechnique.clear();
  if (New_ShaderTechnique.isEmpty() && ComboBox_ShaderTechniqueToUse->count() > 0)
    New_ShaderTechnique = ComboBox_ShaderTechniqueToUse->itemText(0);
  ComboBox_ShaderTechniqueToUse->setEditText(New_ShaderTechnique);
  auto technique = std::make_unique<TQMT_D3D12_ShaderTechnique_UserObject>(manager, QStringLiteral("ST_LoadObjectEditor"));
  technique->Init(New_ShaderFile, New_ShaderTechnique, nullptr, uint32_t(-1));
  bool techniqueMissing = false;
  if (!technique->BeginUsage_WaitFor()) {
    ShowShaderStatus(Label_EffectAction, PageControl_Editor, TabSheet_ShaderRendering,
                     {Qt::red, QStringLiteral("ERROR: Shader could not be accessed (BeginUsage failed)"),
                      QStringLiteral("Shader (Error: No access)")});
  } else {
    // An exception while reading is logged here, so the EndUsage calls below are still reached.
    try {
      TQMT_D3D12_Shader_Technique* t = technique->ShaderTechnique();
      ShaderTechniquePasses = t != nullptr ? t->GetPassesCount() : 0;
      ShaderListsTag = ShaderListsTag == 2 ? 2 : -1;
      if (t == nullptr) {
        ShowShaderStatus(Label_EffectAction, PageControl_Editor, TabSheet_ShaderRendering,
                         {Qt::red, QStringLiteral("ERROR: ShaderTechnique = nil"), QStringLiteral("Shader (ERROR)")});
        // Keeps the size fitting at the end from running for a technique that does not exist.
        techniqueMissing = true;
      } else {
        QString baseFile, baseTechnique;
        LoadObjectBaseTechnique(baseFile, baseTechnique);
        // The caption says "default" only if both the file and the technique are those of the
        // object's base technique.
        const bool isDefault = SameTextCI(baseFile, New_ShaderFile) && SameTextCI(baseTechnique, New_ShaderTechnique);
        ShowShaderStatus(Label_EffectAction, PageControl_Editor, TabSheet_ShaderRendering,
                         LoadObjectShaderTechniqueStatus(t->FTechnique_CompilationResult.load(),
                                                         t->FTechnique_Settings.Parser_NumErrors, isDefault));
        QStringList status{t->FTechnique_Settings.Parser_ErrorString};
        std::vector<TLoadObjectShaderPassView> passes;
        for (int32_t i = 0; i < t->GetPassesCount(); ++i) {
          TQMT_D3D12_Shader_Technique_Pass* pass = t->GetTechniquePassNr(i);
          // Missing passes are left out. The shader data is collected exactly as counted, null
          // entries included, because LoadObjectShaderPassLines compares the counts and skips the
          // nulls itself.
          if (pass == nullptr) continue;
          TLoadObjectShaderPassView view{pass->PassData(), {}};
          for (int32_t j = 0; j < pass->PassShaderDataCount(); ++j) view.ShaderData.push_back(pass->GetPassShaderData(j));
          passes.push_back(std::move(view));
        }
        status << LoadObjectShaderPassLines(passes);
        TQMT_ShaderVarDescriptionsOfTechnique parsed;
        // This parse is made for its error texts, so its return value is not needed. The variable
        // list further down uses the technique's own descriptions instead.
        ParseShaderVariables(New_ShaderFile, New_ShaderTechnique, parsed, true);
        // The status lines are joined with a bare line feed, so the parser's line ends are brought
        // to the same form.
        status << ShaderVarParsingErrorsText(parsed).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        status << effect->ShaderDefines_Errors() << effect->ShaderDefines_String() << QString()
               << effect->ShaderTechniquePresets_Errors();
        Memo_EffectErrorMessage->setPlainText(status.join(QLatin1Char('\n')));
        // The lambda holds the bare technique pointer. That is enough because it is called inside
        // this statement, before EndUsage gives the technique back.
        Memo_ShaderTechniqueVariables->setPlainText(LoadObjectShaderVariablesText(
            t->FShaderVarDescriptions, [t](int32_t I) { return t->GetSVBaseValue(I); }));
      }
    } catch (const std::exception& e) {
      LogEntry(QStringLiteral("TForm_LumaVISOObjectLoadObjectCommandEditor.UpdateShaderData exception: ") +
                   QString::fromUtf8(e.what()),
               false, false, QStringLiteral("Global"));
    }
    technique->EndUsage();
  }
  // A manual size too small to draw into follows the target as soon as a technique is named.
  const TQMT_RendertargettextureData& rt = New_ShaderRendertargetData;
  // One side below 2 is enough: 1 x 512 is fitted, 2 x 2 is kept. The technique name tested may be
  // the one chosen from the file just above.
  if (!techniqueMissing && !New_ShaderTechnique.isEmpty() && rt.SizeType == rttstManual && (rt.SizeX < 2 || rt.SizeY < 2))
    FitShaderRendertargetSize();
  file->EndUsage();
}

// Takes the size from the first source that has one: the render target in slot 0, then the loaded
// picture, then the renderer's viewport. A render target with one side still 0 is passed over. If
// no source applies, 0 x 0 is stored.
void TForm_LumaVISOObjectLoadObjectCommandEditor::FitShaderRendertargetSize() {
  const TLumaVISOObjectLoadObject_ImageSlot& s0 = New_ImageData[0];
  const TLumaVISOObjectLoadObjectCommand* c = EditedCommand();
  const TQMT_Bitmap* picture = c != nullptr ? c->FImageData[0].Image : nullptr;
  QSize size(0, 0);
  if (s0.RenderTarget && s0.ImageInfos.MaxWidth != 0 && s0.ImageInfos.MaxHeight != 0)
    size = QSize(int32_t(s0.ImageInfos.MaxWidth), int32_t(s0.ImageInfos.MaxHeight));
  else if (picture != nullptr && picture->Width() > 0 && picture->Height() > 0)
    size = QSize(picture->Width(), picture->Height());
  else if (const TQMT_D3D_Renderer* r = GlobalRenderer.load())
    size = r->GetCurrent_ViewportSize();
  New_ShaderRendertargetData.SizeX = size.width();
  New_ShaderRendertargetData.SizeY = size.height();
  Force_Alles_Anzeigen();
}

// Marks the shader state as stale on each activation, so the next idle check reads it again even
// if the manager's tag has not moved meanwhile.
void TForm_LumaVISOObjectLoadObjectCommandEditor::FormActivate(QObject* Sender) {
  TForm_CustomSubTrackCommandEditor::FormActivate(Sender);
  FmShaderChangedTAG = kShaderStatusStale;
}

// Polls the shader manager's change tag and calls UpdateShaderData when it has moved. The base
// class gets each idle call of a visible editor; the tag check below is spaced out.
void TForm_LumaVISOObjectLoadObjectCommandEditor::IdleAction(QObject* Sender, int64_t IdleTime) {
  if (!isVisible()) return;
  TForm_CustomSubTrackCommandEditor::IdleAction(Sender, IdleTime);
  // FLastIdleTime holds the time from which the next check is due. After a check at 1000 it is
  // 1500: a call at 1500 still returns, one at 1501 goes on.
  if (IdleTime - FLastIdleTime <= 0) return;
  const TQMT_D3D12_Shader_Manager* manager = ProcessShaderManager();
  try {
    if (manager != nullptr && FmShaderChangedTAG != manager->ChangedTAG()) UpdateShaderData();
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("TForm_LumaVISOObjectLoadObjectCommandEditor.IdleAction exception: ") + QString::fromUtf8(e.what()),
             false, false, QStringLiteral("Global"));
  }
  // Also after an error: the next check waits its 500 ms. IdleTime is the program clock.
  FLastIdleTime = IdleTime + 500;
}
