// A transfer pass of the load-object editor that changes nothing over 1,000 selected load-object
// commands, every "all selected" box ticked, next to the floor in the same run: a plain loop over
// the same commands that compares the fields the groups read with the edit copy and locks each
// media object once; and its idle step with an unchanged shader counter next to the base form's.
// Its program is the command editors' bench.

#include "BenchFloor.h"

#include "core/Globale_Definitionen_Text.h"
#include "editors/LumaVISO_LoadObjectCommandEditor.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "render/shaders/QMT_D3D12_Shader_Manager.h"

#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

// Measures the load-object editor when there is nothing to do: a transfer pass over many commands,
// an idle step and a refresh. Each benchmark fills its own command store, opens the editor on a
// command with Execute and works on the form it returns. In every iteration t0 to t1 covers the
// editor's work and t1 to t2 the floor's, so both see the same machine conditions, but only the
// first is reported as iteration time. CountAgainstFloor turns the totals into a ratio, and
// CheckWork fails a run whose work was not what the figures assume.
constexpr int32_t kCommands = 1000;
// Start times count in 100 ns units, so this is one second.
constexpr int64_t kSec = 10'000'000;

// The floor: every field the groups read, compared with the edit copy, the media object locked
// once.
bool SameSlot(const TLumaVISOObjectLoadObject_ImageSlot& S, const TLumaVISOObjectLoadObject_ImageSlot& E) {
  // The chain stops at the first difference, so only a slot that matches in full costs the whole
  // comparison.
  return SameTextCI(S.ImageInfos.RGBFileName, E.ImageInfos.RGBFileName) &&
         SameTextCI(S.ImageInfos.AlphaFileName, E.ImageInfos.AlphaFileName) && S.ImageMipmapCount == E.ImageMipmapCount &&
         S.TextureFromAnotherObject_Address == E.TextureFromAnotherObject_Address &&
         S.TextureFromAnotherObject_TextureLevel == E.TextureFromAnotherObject_TextureLevel &&
         S.ImageAspectRatioType == E.ImageAspectRatioType && S.ImageAspectRatio == E.ImageAspectRatio &&
         S.ImageInfos.ImageAlphaCalcMethod == E.ImageInfos.ImageAlphaCalcMethod &&
         S.ImageInfos.ImageAlphaZeroIfNeighborPixelZero == E.ImageInfos.ImageAlphaZeroIfNeighborPixelZero &&
         S.ImageInfos.ModulateAlphaImageWithRGB == E.ImageInfos.ModulateAlphaImageWithRGB &&
         S.ImageTextureSize_Index == E.ImageTextureSize_Index && S.ImageTextureSizeX == E.ImageTextureSizeX &&
         S.ImageTextureSizeY == E.ImageTextureSizeY && S.VideoPlayback == E.VideoPlayback && S.RenderTarget == E.RenderTarget &&
         S.RenderTarget_AntialiasingType == E.RenderTarget_AntialiasingType &&
         S.RenderTarget_TextureFormat == E.RenderTarget_TextureFormat && S.UseTextureCompression == E.UseTextureCompression &&
         S.ImageBordered == E.ImageBordered && S.ImageInfos.MirrorBordersRGB == E.ImageInfos.MirrorBordersRGB &&
         S.ImageInfos.MirrorBordersAlpha == E.ImageInfos.MirrorBordersAlpha;
}

// Compares one command with the form's edit copy and controls. As the tests are chained with &&, a
// command that differs early makes the floor cheaper than it should be; the benchmark therefore
// insists that every command comes out the same.
bool SameAsCopy(TForm_LumaVISOObjectLoadObjectCommandEditor* F, TLumaVISOObjectLoadObjectCommand* C) {
  TQMT_StreamingMediaDataObject* m = C->StreamingMediaDataObject();
  TQMT_StreamingMediaDataObject* n = F->New_StreamingMediaData.get();
  // Only the command's media object is locked; the other one is the form's own copy. There must be
  // no return before the matching UnLock, or the object would stay locked, so the result is
  // gathered in same instead.
  m->Lock();
  bool same = m->StreamVideo() == n->StreamVideo() && m->StreamAudio() == n->StreamAudio() &&
              SameTextCI(m->SourceName(), n->SourceName()) && m->SourceIndex() == n->SourceIndex() &&
              m->AudioSourceIndex() == n->AudioSourceIndex() && m->VideoSourceIndex() == n->VideoSourceIndex() &&
              m->VideoMultibufferEngine_UseProjectSettings == n->VideoMultibufferEngine_UseProjectSettings &&
              m->VideoMultibufferEnginge_ON == n->VideoMultibufferEnginge_ON &&
              m->VideoMultibufferEnginge_BufferLengthTotal == n->VideoMultibufferEnginge_BufferLengthTotal &&
              m->Video_3DStereoTechnique == n->Video_3DStereoTechnique &&
              m->Video_FrameBlendingTechnique == n->Video_FrameBlendingTechnique && m->UseLiveClock == n->UseLiveClock &&
              m->Loop_NumLoops == n->Loop_NumLoops && m->Loop_DurationOffset == n->Loop_DurationOffset &&
              m->Loop_CrossfadeTime == n->Loop_CrossfadeTime && m->Start_TriggeredByCommand == n->Start_TriggeredByCommand &&
              m->LiveStreamFadeInTime == n->LiveStreamFadeInTime && m->LiveStreamFadeOutTime == n->LiveStreamFadeOutTime &&
              m->LiveStreamDelayTime == n->LiveStreamDelayTime && m->LiveStreamShowInDUDEVO == n->LiveStreamShowInDUDEVO &&
              m->StartOffsetTimeMS() == n->StartOffsetTimeMS() && m->PlayFromPosMS() == n->PlayFromPosMS() &&
              m->PlayToPosMS() == n->PlayToPosMS() && m->PlaybackRate() == n->PlaybackRate() &&
              m->AudioMasterVolumeFactor() == n->AudioMasterVolumeFactor() &&
              m->VideoUseMediaFoundationEngine() == n->VideoUseMediaFoundationEngine() &&
              m->SourceType() == n->SourceType() &&
              n->MediaInformator()->SamePreferredDataAs(m->MediaInformator(), true, true);
  for (int32_t i = 0; i < 4; ++i)
    same = same && m->AudioMasterVolumeForWavePlayerNr(i) == n->AudioMasterVolumeForWavePlayerNr(i);
  // This compares raw bytes, so both tables must be at least as long as the size given.
  same = same && std::memcmp(m->AudioChannelMixer_FactorsPointer(), n->AudioChannelMixer_FactorsPointer(),
                             size_t(TQMT_StreamingMediaDataObject::AudioChannelMixer_FactorsSize())) == 0;
  m->UnLock();
  // Besides the main image, only the mask stage shown in the form is compared, not every mask. The
  // colour box holds a leading sign and hex digits, so "#0000FF" is read from its second character
  // and gives 255. Where the form has no maximum image size to pass on, value_or puts in the
  // command's own value, and that test is true by itself.
  same = same && SameSlot(C->FImageData[0], F->New_ImageData[0]) &&
         SameSlot(C->FImageData[size_t(F->MaskStage)], F->New_ImageData[size_t(F->MaskStage)]) &&
         C->CommentColor() == F->Edit_CommentColor->text().mid(1).toUInt(nullptr, 16) &&
         C->GetPreloadTime() == F->New_PreloadTime && C->FMultiheadVisibility == F->New_MultiheadVisibility &&
         C->GetLoadOnHeadsString() == F->New_HeadsToLoadList && C->FImageTouchFromOutside == F->CheckBox_lumaVISO_ScaleNewObjects_BIG->isChecked() &&
         C->FMaxImageWidth == F->PassMaxImageWidth.value_or(C->FMaxImageWidth) &&
         C->FMaxImageHeight == F->PassMaxImageHeight.value_or(C->FMaxImageHeight) &&
         C->FNumSubQuadratsPerTextureX == F->SpinEdit_QuadersPerTexturefieldX->value() &&
         C->FNumSubQuadratsPerTextureY == F->SpinEdit_QuadersPerTexturefieldY->value() &&
         int32_t(C->ImageForm()) == F->ComboBox_BasicForm->currentData().toInt() &&
         C->ZImageFile() == F->New_ZImageFileName && C->FLayoutType == F->New_LayoutType &&
         C->FThreeDeeModelFile == F->New_ThreeDeeModelFile && C->FSurfaceFontType == F->New_SurfaceFontType &&
         C->FSurfaceFontName == F->New_SurfaceFontName && C->FSurfaceFontHeight == F->New_SurfaceFontHeight &&
         C->FSurfaceFontPitch == F->New_SurfaceFontPitch && C->FSurfaceFontStyle == F->New_SurfaceFontStyle &&
         C->FSurfaceFontScalingType == F->New_SurfaceFontScalingType &&
         C->FSurfaceFontTextAlignment_X == F->New_SurfaceFontTextAlignment_X &&
         C->FSurfaceFontTextAlignment_Y == F->New_SurfaceFontTextAlignment_Y &&
         C->FSurfaceFont_MaxLineWidth == F->New_SurfaceFont_MaxLineWidth &&
         C->FSurfaceFont_LineSpacing == F->New_SurfaceFont_LineSpacing &&
         C->FSurfaceFont_CharacterSpacing == F->New_SurfaceFont_CharacterSpacing &&
         C->FSurfaceFont_BlankSpacing == F->New_SurfaceFont_BlankSpacing &&
         C->FSurfaceFont3DDepth == F->New_SurfaceFont3DDepth && C->FSurfaceFontDeviation == F->New_SurfaceFontDeviation &&
         C->FSurfaceFontCharactersOnly == F->New_SurfaceFontCharactersOnly && C->FSurfaceFont_Text == F->New_SurfaceFont_Text &&
         SameTextCI(C->FSurfaceFont_TextSourceFileNameURL, F->New_SurfaceFont_TextSourceFileNameURL) &&
         SameTextCI(C->FSurfaceFont_XMLTagList, F->New_SurfaceFont_XMLTagList) &&
         C->FSurfaceFont_ParserEnabled == F->New_SurfaceFont_ParserEnabled &&
         C->FSurfaceFont_XMLParserEnabled == F->New_SurfaceFont_XMLParserEnabled &&
         C->FMesh_PostProcessing_Enable_Tangents_BiTangents == F->New_Mesh_PostProcessing_Enable_Tangents_BiTangents &&
         C->FMesh_PostProcessing_Compute == F->New_Mesh_PostProcessing_Compute &&
         C->FMesh_PostProcessing_Optimize == F->New_Mesh_PostProcessing_Optimize &&
         C->FMesh_PostProcessing_PartialEdgeThreshold == F->New_Mesh_PostProcessing_PartialEdgeThreshold &&
         C->FMesh_PostProcessing_SingularPointThreshold == F->New_Mesh_PostProcessing_SingularPointThreshold &&
         C->FMesh_PostProcessing_NormalEdgeThreshold == F->New_Mesh_PostProcessing_NormalEdgeThreshold &&
         C->FMesh_PostProcessing_LengthFactor == F->New_Mesh_PostProcessing_LengthFactor &&
         C->FMesh_PostProcessing_AdjacencyEpsilon == F->New_Mesh_PostProcessing_AdjacencyEpsilon &&
         C->FThreeDeeModelLoadOwnTextures == F->New_ThreeDeeModelLoadOwnTextures &&
         C->FThreeDeeModelAutoScale == F->New_ThreeDeeModelAutoScale &&
         C->FThreeDeeModelTexCalcOp == F->New_ThreeDeeModelTexCalcOp &&
         C->FThreeDeeModelAutoCorrectTexCoords == F->New_ThreeDeeModelAutoCorrectTexCoords &&
         SameTextCI(C->FShaderFile, F->New_ShaderFile) && C->FShaderTechniqueToUse == F->New_ShaderTechnique &&
         TQMT_RendertargettextureData::Compare(C->FShaderRendertargetData, F->New_ShaderRendertargetData) &&
         TQMT_RendertargettextureData::Compare(C->FShaderDuzevShadowMap_Data, F->New_ShaderDuzevShadowMap_Data) &&
         C->FShaderDuzevShadowMap_Load2DMap == F->New_ShaderDuzevShadowMap_Load2DMap &&
         C->FShaderDuzevShadowMap_LoadCubeMap == F->New_ShaderDuzevShadowMap_LoadCubeMap &&
         C->GetShaderMaskCount() == F->New_ShaderMaskCount;
  // The assignments are compared field by field, entry by entry; once same is false the remaining
  // entries are no longer compared.
  for (int32_t j = 0; j < 20; ++j) {
    const auto& a = C->FShaderSetParametersStatus.ShaderTrackAssignedToShaderVar[j];
    const auto& b = F->New_ShaderSetParametersStatus.ShaderTrackAssignedToShaderVar[j];
    same = same && a.DestVarID == b.DestVarID && a.DestVarCalcType == b.DestVarCalcType;
  }
  // Index 0 is the image, 1 the first mask and 2 the second, each with a check box of its own.
  for (int32_t i = 0; i < 3; ++i) same = same && C->GetStereo3DSwappedEyes(i) == (i == 0 ? F->CheckBox_Stereo3D_SwapEye_Image : i == 1 ? F->CheckBox_Stereo3D_SwapEye_Mask1 : F->CheckBox_Stereo3D_SwapEye_Mask2)->isChecked();
  return same;
}

// The subject's and the floor's totals of a run as per-iteration figures and their ratio.
void CountAgainstFloor(benchmark::State& State, double SubjectTotal, double FloorTotal) {
  // Both totals are in seconds. With 200 iterations, a floor total of 0.4 gives 0.4 / 200 * 1000 =
  // 2 ms, and a subject total of 0.6 gives a ratio of 1.5. The tests keep a run without iterations
  // or floor time from dividing by zero.
  const double n = double(State.iterations());
  if (n > 0) State.counters["floor_ms"] = benchmark::Counter(FloorTotal / n * 1e3);
  if (FloorTotal > 0) State.counters["ratio"] = benchmark::Counter(SubjectTotal / FloorTotal);
}

void BM_LoadObjectPassNoChange1000(benchmark::State& State) {
  TCommandListmanager store(nullptr, nullptr);
  std::vector<TLumaVISOObjectLoadObjectCommand*> commands;
  {
    // The access lasts for this block only, so it is given back before the editor opens.
    TStoreAccess access(&store, true);
    store.MultiSelect = true;
    for (int32_t i = 0; i < kCommands; ++i) {
      auto* c = TCustomCommand::CreateCommand<TLumaVISOObjectLoadObjectCommand>(&store);
      // Addresses run from 1 to 299, and each full round starts 10 s later, so no two commands
      // share both address and start. Command 298 gets address 299 at 1 s, command 299 address 1
      // at 11 s, and the last, 999, address 103 at 31 s.
      c->SetAddress(1 + i % 299);
      c->SetStartZeit(kSec + (i / 299) * 10 * kSec);
      c->SetSelected(true);
      commands.push_back(c);
    }
    store.MultiSelect = false;
  }
  TLumaVISOObjectLoadObjectCommandEditor editor;
  using TClock = std::chrono::steady_clock;
  double subjectTotal = 0, floorTotal = 0;
  int32_t changed = 0, same = 0;
  // The edit copy comes from the first command. The others were made the same way apart from
  // address and start time, which is why a pass can leave them all unchanged.
  editor.Execute(commands.front());
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = editor.Form();
  f->CheckBox_AutoUpdate->setChecked(false);
  // The commands start at different times: the base's position and duration boxes would move them.
  for (QCheckBox* b : f->findChildren<QCheckBox*>())
    if (b->objectName().startsWith(QStringLiteral("CheckBox_Selected_")) && !b->objectName().endsWith(QStringLiteral("_Absolute")) &&
        b != f->CheckBox_Selected_StartZeit && b != f->CheckBox_Selected_Duration)
      b->setChecked(true);
  for (auto _ : State) {
    const TClock::time_point t0 = TClock::now();
    // A pass that reports a change is counted rather than stopping the run; the check after the
    // loop fails on it.
    changed += editor.TransferToCommands() ? 1 : 0;
    const TClock::time_point t1 = TClock::now();
    {
      // Taking the store access is part of the floor's time.
      TStoreAccess access(&store, true);
      for (TLumaVISOObjectLoadObjectCommand* c : commands) same += SameAsCopy(f, c) ? 1 : 0;
    }
    const TClock::time_point t2 = TClock::now();
    const double subject = std::chrono::duration<double>(t1 - t0).count();
    subjectTotal += subject;
    floorTotal += std::chrono::duration<double>(t2 - t1).count();
    // Under UseManualTime this is the only time the benchmark reports, so the floor loop does not
    // inflate it.
    State.SetIterationTime(subject);
  }
  editor.CloseEditor();
  const double n = double(State.iterations());
  State.counters["commands"] = benchmark::Counter(double(kCommands));
  State.counters["changed_passes"] = benchmark::Counter(double(changed));
  // This is the mean number of matching commands per pass, 1000 when all is well; the max avoids
  // dividing by zero.
  State.counters["floor_same"] = benchmark::Counter(double(same) / std::max(1.0, n));
  CheckWork(State, changed == 0, "a pass with nothing changed changed a command");
  // With 200 iterations this expects 200,000 matches. The product is formed in 64 bits, while same
  // itself is a 32-bit count.
  CheckWork(State, same == int64_t(kCommands) * int64_t(State.iterations()), "a command differs from the form after the pass");
  CountAgainstFloor(State, subjectTotal, floorTotal);
}
BENCHMARK(BM_LoadObjectPassNoChange1000)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The idle step of an open load-object editor whose shader counter has not changed, next to the
// base form's idle step on the same form in the same run: the counter check must stay cheap.
void BM_LoadObjectIdleStepUnchangedShader(benchmark::State& State) {
  TCommandListmanager store(nullptr, nullptr);
  TLumaVISOObjectLoadObjectCommand* c = nullptr;
  {
    TStoreAccess access(&store, true);
    c = TCustomCommand::CreateCommand<TLumaVISOObjectLoadObjectCommand>(&store);
    c->SetAddress(1);
    c->SetStartZeit(kSec);
  }
  // Declared before the editor and therefore destroyed after it, like the store.
  TQMT_D3D12_Shader_Manager manager(nullptr);
  TLumaVISOObjectLoadObjectCommandEditor editor;
  editor.Execute(c);
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = editor.Form();
  f->CheckBox_AutoUpdate->setChecked(false);
  f->IdleAction(nullptr, 1);  // the first check shows the shader once
  using TClock = std::chrono::steady_clock;
  constexpr int32_t kSteps = 1000;
  double subjectTotal = 0, floorTotal = 0;
  // The clock is made up and passed in, so the steps need no real waiting. It starts above the 1
  // used for the first check and only ever rises, through the floor loop as well.
  int64_t clock = 1000;
  int32_t checks = 0;
  for (auto _ : State) {
    const TClock::time_point t0 = TClock::now();
    for (int32_t i = 0; i < kSteps; ++i) {
      clock += 600;  // every step is due for a check
      f->IdleAction(nullptr, clock);
      // A check leaves the present clock plus 500 in FLastIdleTime. At clock 1600 that is 2100,
      // and the next step at 2200 is past it. As the clock rises on every step, an older value can
      // never equal clock + 500, so a match proves that this very step made its check.
      checks += f->FLastIdleTime == clock + 500 ? 1 : 0;
    }
    const TClock::time_point t1 = TClock::now();
    for (int32_t i = 0; i < kSteps; ++i) {
      clock += 600;
      // Naming the base class bypasses the override, so the same form runs the base step alone.
      f->TForm_CustomSubTrackCommandEditor::IdleAction(nullptr, clock);
    }
    const TClock::time_point t2 = TClock::now();
    const double subject = std::chrono::duration<double>(t1 - t0).count();
    subjectTotal += subject;
    floorTotal += std::chrono::duration<double>(t2 - t1).count();
    State.SetIterationTime(subject);
  }
  editor.CloseEditor();
  const double n = double(State.iterations());
  State.counters["steps"] = benchmark::Counter(double(kSteps));
  State.counters["counter_checks"] = benchmark::Counter(double(checks) / std::max(1.0, n));
  // Had some steps skipped their check, the subject would look cheaper than the work it is meant
  // to measure. 20 iterations must give 20,000 checks.
  CheckWork(State, checks == kSteps * int64_t(State.iterations()), "an idle step due for its check made none");
  CountAgainstFloor(State, subjectTotal, floorTotal);
}
BENCHMARK(BM_LoadObjectIdleStepUnchangedShader)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A refresh that finds nothing new on a video object with 8 masks and 20 shader channels, next
// to writing every control's current value once with its signals blocked (same run).
void BM_LoadObjectRefreshNothingChanged(benchmark::State& State) {
  TCommandListmanager store(nullptr, nullptr);
  TLumaVISOObjectLoadObjectCommand* c = nullptr;
  {
    TStoreAccess access(&store, true);
    c = TCustomCommand::CreateCommand<TLumaVISOObjectLoadObjectCommand>(&store);
    c->SetAddress(1);
    c->SetStartZeit(kSec);
    // The source name, the video flag, playback in slot 0 and the mask count are set before the
    // editor opens, so the form shows them from its first refresh.
    c->StreamingMediaDataObject()->SetSourceName(QStringLiteral("clip.mp4"));
    c->StreamingMediaDataObject()->SetStreamVideo(true);
    c->SetVideoPlayback(0, true);
    c->SetShaderMaskCount(8);
  }
  TLumaVISOObjectLoadObjectCommandEditor editor;
  editor.Execute(c);
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = editor.Form();
  f->CheckBox_AutoUpdate->setChecked(false);
  f->Alles_Anzeigen(nullptr);  // the first refresh builds the tag-guarded pages
  // Gathered after the first refresh, so that controls built by it are included. These are plain
  // pointers and stay valid only while no control is deleted, so a refresh that rebuilt a page
  // could upset the floor as well as the timing.
  const QList<QWidget*> controls = f->findChildren<QWidget*>();
  using TClock = std::chrono::steady_clock;
  constexpr int32_t kRefreshes = 20;
  double subjectTotal = 0, floorTotal = 0;
  int32_t written = 0;
  // The first refresh has already raised this count, so only the increase from here on matters.
  const int32_t rebuildsBefore = f->TagGuardedRebuilds;
  for (auto _ : State) {
    const TClock::time_point t0 = TClock::now();
    for (int32_t i = 0; i < kRefreshes; ++i) f->Alles_Anzeigen(nullptr);
    const TClock::time_point t1 = TClock::now();
    for (int32_t i = 0; i < kRefreshes; ++i)
      for (QWidget* w : controls) {
        // The blocker holds until the end of this pass of the loop, also when it leaves by
        // continue. Without it, a write that changes a value could set off the form's handlers and
        // add their cost to the floor.
        const QSignalBlocker block(w);
        // The first matching type wins. Widgets of other kinds, such as plain containers, fall
        // through to continue and are not counted.
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(e->text());
        else if (auto* b = qobject_cast<QCheckBox*>(w)) b->setChecked(b->isChecked());
        else if (auto* s = qobject_cast<QSpinBox*>(w)) s->setValue(s->value());
        else if (auto* k = qobject_cast<QComboBox*>(w)) k->setCurrentIndex(k->currentIndex());
        else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(l->text());
        else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->setPlainText(m->toPlainText());
        else continue;
        // Counts controls written over all rounds: 300 controls in 20 rounds and 20 iterations
        // would give 120,000, which the counter below divides by 400 to get 300 again.
        ++written;
      }
    const TClock::time_point t2 = TClock::now();
    const double subject = std::chrono::duration<double>(t1 - t0).count();
    subjectTotal += subject;
    floorTotal += std::chrono::duration<double>(t2 - t1).count();
    State.SetIterationTime(subject);
  }
  // Read before the editor closes, while the form is still there.
  const int32_t rebuilds = f->TagGuardedRebuilds - rebuildsBefore;
  editor.CloseEditor();
  const double n = double(State.iterations());
  State.counters["refreshes"] = benchmark::Counter(double(kRefreshes));
  State.counters["controls_written"] = benchmark::Counter(double(written) / std::max(1.0, n * kRefreshes));
  State.counters["rebuilds"] = benchmark::Counter(double(rebuilds));
  CheckWork(State, rebuilds == 0, "a refresh with nothing changed rebuilt a page");
  // With no control written, the floor would have timed an empty walk and the ratio would mean
  // nothing.
  CheckWork(State, written > 0, "the floor wrote no control");
  CountAgainstFloor(State, subjectTotal, floorTotal);
}
BENCHMARK(BM_LoadObjectRefreshNothingChanged)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
