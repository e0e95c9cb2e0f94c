/*
 * Connects an export run to the running program: the engine forwards its calls to the global media
 * manager, the visual manager with its renderer, and the wave mixer. The global objects are looked
 * up anew at each call, and where one is missing the call does nothing or gives a neutral value,
 * so callers ask HasRenderer, HasMixer or ProjectOpen first. The state the engine holds itself is
 * the read-back object, which copies the rendered picture into packed rows. For a frame the order
 * is wait, RenderedFrame, ReadFrame, then ReleaseRenderer.
 */
#include "export/Export_RunEngine.h"

#include "export/Export_SinkWriter.h"

#include "audio/WaveMixer.h"
#include "core/Globale_Definitionen_Log.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/GlobalSettingsDLG.h"
#include "main_window/ProjektSettingsDialog.h"
#include "platform/PlatformThreads.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Settings.h"
#include "playback/GlobalMedia_Manager_TimelineAdapter.h"
#include "playback/MainWindowLog.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_D3D_Renderer_Textures.h"
#include "timeline/MehrSpur_Component.h"
#include "visual/LumaVISO_Manager.h"

#include <QLineEdit>

#include <cstring>

namespace {

// Bytes of one row of plane 0 and the plane count of a read-back format.
int32_t RowBytes(int32_t Format, int32_t Width) {
  // An odd YUY2 width of 1921 counts as 1922 pixels, 3844 bytes. The result serves plane 1 as
  // well: its interleaved chroma has half as many samples across, but two values for each.
  switch (Format) {
    case 103: return Width;          // NV12 luma
    case 105: return Width * 2;      // P016 luma
    case 107: return ((Width + 1) & ~1) * 2;  // YUY2: pixel pairs, an odd width rounds up
    default: return Width * 4;       // BGRA, BGRX, RGB10A2
  }
}
bool TwoPlanes(int32_t Format) { return Format == 103 || Format == 105; }

class TProgramExportRunEngine final : public IExportRunEngine {
 public:

  bool ProjectOpen() override {
    TGlobalMediaManager* t = GlobalMediaManager.load();
    return t && t->CommandListManager();
  }
  // Without a timeline both ends are 0, an empty area.
  void TimelineArea(int64_t& Start, int64_t& Stop) override {
    Start = Stop = 0;
    if (TMehrSpurControl* c = Timeline()) Start = c->AreaStart(), Stop = c->AreaStop();
  }
  void SetTimelineAreaStart(int64_t Position) override {
    if (TMehrSpurControl* c = Timeline()) c->SetAreaStart(Position);
  }
  void SetTimelineAreaStop(int64_t Position) override {
    if (TMehrSpurControl* c = Timeline()) c->SetAreaStop(Position);
  }
  int64_t ProjectLength() override {
    TGlobalMediaManager* t = GlobalMediaManager.load();
    IGMM_MehrSpurProjekt* p = t && t->MehrSpurControl() ? t->MehrSpurControl()->MehrSpurProjekt() : nullptr;
    return p ? p->ProjektLength() : 0;
  }
  void SetTransportStatus(TMediaStatus Status) override {
    if (TGlobalMediaManager* t = GlobalMediaManager.load()) t->SetStatus(Status);
  }
  int64_t TransportPosition() override {
    TGlobalMediaManager* t = GlobalMediaManager.load();
    return t ? t->GetPlayPosition() : 0;
  }
  void SetTransportPosition(int64_t Position) override {
    if (TGlobalMediaManager* t = GlobalMediaManager.load()) t->SetPlayPosition(Position);
  }
  void SetVisualStatus(TMediaStatus Status) override {
    if (TLumaVISOManager* m = GlobalLumaVISOManager.load()) m->SetStatus(Status);
  }
  void SetVisualPosition(int64_t Position) override {
    if (TLumaVISOManager* m = GlobalLumaVISOManager.load()) m->SetPlayPosition(Position);
  }
  void SetVisualEnabled(bool Enabled) override {
    if (TLumaVISOManager* m = GlobalLumaVISOManager.load()) m->SetEnabled(Enabled);
  }
  bool VisualEnabled() override {
    TLumaVISOManager* m = GlobalLumaVISOManager.load();
    return m && m->Enabled();
  }
  void SetSoundOnline(bool Online) override {
    if (TGlobalMediaManager* t = GlobalMediaManager.load()) t->SetIsOnline_SoundSystem(Online);
  }
  void SetVisualOnline(bool Online) override {
    if (TGlobalMediaManager* t = GlobalMediaManager.load()) t->SetIsOnline_LumaVISOManager(Online);
  }

  bool HasRenderer() override { return Renderer() != nullptr; }
  // Empty means ready, but it is also the answer without a renderer, so it says nothing unless
  // HasRenderer is true. Initialisation is tested first, before the renderer is asked about its
  // objects.
  QString ScreenBusy() override {
    TQMT_D3D_Renderer* r = Renderer();
    if (!r) return QString();
    if (r->FNeedsTo_Initialize.load() || !r->FRenderer_Initialized.load()) return QStringLiteral("init");
    if (r->AnyObjectLoadingOrBusy(0, true, nullptr, nullptr) || r->FNeedsAdjustGlobalViewPort) return QStringLiteral("load");
    return QString();
  }
  void InitializeScreen() override {
    TQMT_D3D_Renderer* r = Renderer();
    // Does nothing on other threads: the renderer is initialised from the main thread only, and a
    // caller elsewhere finds ScreenBusy still at "init".
    if (r && r->FNeedsTo_Initialize.load() && IsMainThread()) r->Renderer_Initialize();
  }
  void SetFrameStepping(bool On) override {
    if (TQMT_D3D_Renderer* r = Renderer()) r->SetWaitFor_UpdatedAndWaiting_Event(On);
  }
  void SetPresentRenderedFrames(bool On) override {
    if (TQMT_D3D_Renderer* r = Renderer()) r->SetPresentRenderedFrames(On);
  }
  // Without a renderer this gives false at once instead of after the timeout.
  bool WaitForRendererUpdated(uint32_t TimeOutMS) override {
    TQMT_D3D_Renderer* r = Renderer();
    return r && r->WaitForRendererUpdated(TimeOutMS, false);
  }
  // The defaults stand without a renderer. The three values are read one after another, so they
  // belong to one frame only while the renderer is held between its update and ReleaseRenderer.
  TExportRenderedFrame RenderedFrame() override {
    TExportRenderedFrame f;
    if (TQMT_D3D_Renderer* r = Renderer()) {
      f.RenderFrameNr = int64_t(r->RenderFrameNr.load());
      f.ActualPlayPosition = r->FActualPlayPosition;
      f.FrameWillBeComplete = r->FrameWillBeComplete.load();
    }
    return f;
  }
  // Copies the current render target, so it has to come before ReleaseRenderer lets the next frame
  // be drawn over it.
  bool ReadFrame(int32_t Width, int32_t Height, int32_t Format, bool Flip, std::vector<uint8_t>& Data) override {
    return FReadBack.Read(Renderer(), Width, Height, Format, Flip, Data);
  }
  void ReleaseFrame() override { FReadBack.Release(); }
  void ReleaseRenderer() override {
    if (TQMT_D3D_Renderer* r = Renderer()) {
      // The reset comes before the renderer is let go: the other way round it could wipe out the
      // signal of a next frame that was finished quickly, and the run would wait for it in vain.
      r->WaitForRendererUpdated_Reset();
      r->RendererUpdated();
    }
  }

  bool HasMixer() override { return GlobalWaveMixer() != nullptr; }
  void SetMixerStatus(TMediaStatus Status) override {
    if (TWaveMixer* m = GlobalWaveMixer()) m->SetStatus(Status);
  }
  // An explicit value in S wins, then the active project's, then what the mixer has now. A
  // SampleRate of 0 with a project at 48000 gives 48000. A negative ChannelMode leaves the mode of
  // player 0 alone.
  void ConfigureMixer(const TExportMixerSetup& S) override {
    TWaveMixer* m = GlobalWaveMixer();
    if (!m) return;
    m->SetBlockSizeMS(S.BlockSizeMS);
    TGlobalMediaManager* t = GlobalMediaManager.load();
    TProjektSettingsClass* p = t ? t->GetProjectSettingsOfActiveProject() : nullptr;
    m->SetBitsPerSampleFormat(S.Int16 ? abps16bitInt
                                      : TQMT_AudioBitsPerSampleFormat(p ? p->WaveMixerSettings.BitsPerSampleFormat
                                                                        : m->Settings().BitsPerSampleFormat));
    m->SetSampleRate(S.SampleRate > 0 ? S.SampleRate : p ? p->WaveMixerSettings.SampleRate : m->Settings().SampleRate);
    if (S.ChannelMode >= 0) m->SetAudioChannelModeForWavePlayerNr(0, S.ChannelMode);
  }
  TWAVEFORMATEXTENSIBLE MixerFormat() override {
    TWaveMixer* m = GlobalWaveMixer();
    return m ? m->WaveFormatEx() : TWAVEFORMATEXTENSIBLE{};
  }
  TWAVEFORMATEXTENSIBLE MixerFormatForChannels(int32_t Channels) override {
    TWaveMixer* m = GlobalWaveMixer();
    return m ? m->ChannelDownMixWaveFormatEx(Channels) : TWAVEFORMATEXTENSIBLE{};
  }
  int32_t MixerBlockSizeMS() override {
    TWaveMixer* m = GlobalWaveMixer();
    return m ? m->Settings().BlockSizeMS : 0;
  }
  // Sends the addresses 0 to 7 to player 0, the one FillBlock asks about, and switches off peak
  // data until RestoreMixer switches it on again.
  void PrepareMixerForRun() override {
    TWaveMixer* m = GlobalWaveMixer();
    if (!m) return;
    for (int32_t a = 0; a < 8; ++a) m->SetWavePlayerNrForAddress(a, 0);
    m->SetEnablePeakData(false);
  }
  bool FillBlock(void* Data, int32_t Bytes, bool Restart, int32_t& Frames, int32_t& BytesOut) override {
    Frames = BytesOut = 0;
    TWaveMixer* m = GlobalWaveMixer();
    if (!m) return false;
    // Cleared before the fill, so that the flag returned below speaks of this block and not of an
    // earlier one. False does not mean empty: Frames and BytesOut may still hold a partial block,
    // which AudioStep delivers once it stops retrying.
    m->ResetFillWaveDataSuccessfull(0);
    bool loop = false;
    m->FillWaveDataBlock(nullptr, Data, Bytes, 0.0f, 0.0f, Frames, BytesOut, loop, Restart, true, false);
    return m->FillWaveDataSuccessfull(0);
  }
  int32_t ChannelDownMix(int32_t Channels, int32_t Frames, const void* Source, void* Dest) override {
    TWaveMixer* m = GlobalWaveMixer();
    return m ? m->ChannelDownMix(Channels, Frames, Source, Dest) : 0;
  }
  int64_t MixPosition() override {
    TWaveMixer* m = GlobalWaveMixer();
    return m ? m->MixPosition() : 0;
  }
  int32_t ChannelModeOfPlayer0() override {
    TWaveMixer* m = GlobalWaveMixer();
    return m ? int32_t(m->AudioChannelModeForWavePlayerNr(0)) : 0;
  }
  // Counterpart of ConfigureMixer and PrepareMixerForRun; ChannelMode is the value
  // ChannelModeOfPlayer0 gave before the export changed it. The project's settings go in last.
  // Without an active project the block size, format and rate of the export stay.
  void RestoreMixer(int32_t ChannelMode) override {
    TWaveMixer* m = GlobalWaveMixer();
    if (!m) return;
    m->SetEnablePeakData(true);
    m->SetAudioChannelModeForWavePlayerNr(0, ChannelMode);
    TGlobalMediaManager* t = GlobalMediaManager.load();
    if (TProjektSettingsClass* p = t ? t->GetProjectSettingsOfActiveProject() : nullptr) m->SetSettings(p->WaveMixerSettings);
  }

  bool StretchOutput() override {
    TQMT_D3D_Renderer* r = Renderer();
    return r && r->FStretchOutput;
  }
  void SetStretchOutput(bool On) override {
    if (TQMT_D3D_Renderer* r = Renderer()) r->SetStretchOutput(On);
  }
  // Frames are drawn at the export's size, whatever the window's: another aspect ratio keeps its shape.
  void SetIndependentBackbuffer(bool On, int32_t Width, int32_t Height) override {
    TQMT_D3D_Renderer* r = Renderer();
    if (!r) return;
    // The size first, so switching the mode on re-initialises once, at the export's size; the
    // run's wait for the screen covers that re-initialisation.
    if (On) r->SetIndependantBackbufferWidth(Width), r->SetIndependantBackbufferHeight(Height);
    // Switching off leaves the stored size as it is; Width and Height are ignored then.
    r->SetUseIndependantBackbufferSize(On);
  }
  bool VSync() override {
    TQMT_D3D_Renderer* r = Renderer();
    // Without a renderer VSync counts as on, unlike the other switches read here, which count as
    // off.
    return !r || r->FVSync;
  }
  void SetVSync(bool On) override {
    if (TQMT_D3D_Renderer* r = Renderer()) r->SetVSync(On);
  }
  void ActivateProjectSettings() override {
    TGlobalMediaManager* t = GlobalMediaManager.load();
    if (TProjektSettingsClass* p = t ? t->GetProjectSettingsOfActiveProject() : nullptr) p->Activate(false);
  }
  bool KeepAspectRatio() override {
    TLumaVISOManager* m = GlobalLumaVISOManager.load();
    return m && m->FKeepAspectRatioInWindowMode;
  }
  void SetKeepAspectRatio(bool On) override {
    if (TLumaVISOManager* m = GlobalLumaVISOManager.load()) m->FKeepAspectRatioInWindowMode = On;
  }
  QString MixerOutputFormatDescription() override {
    TWaveMixer* m = GlobalWaveMixer();
    return m ? m->GetCurrentOutputFormatDescription() : QString();
  }
  void EditUserMatrix() override {
    // The mode is set before the dialog opens, and it stays set when the dialog closes.
    if (TWaveMixer* m = GlobalWaveMixer()) m->SetAudioChannelModeForWavePlayerNr(0, 1);
    GlobalSettingsDLG()->Execute(QStringLiteral("TabSheet_Sound"));
  }
  void EditProjectSoundSettings() override {
    if (TProjektSettingsClass* s = ActiveTimelineProjektSettings()) ProjektSettingsDialog()->Execute(s, QStringLiteral("Sound"));
  }
  // The run pumps with processEvents, which skips the pump's own hint step: the hint goes at once.
  void SetMainWindowHint(const QString& Text) override {
    SetTempHint(Text);
    UpdateStatusBarTempHint();
  }
  void ShowFileInExplorer(const QString& FileName) override {
    if (TFormMehrspurEditor* main = FormMehrspurEditor()) main->ShowFileInExplorer(FileName);
  }
  // Writes the position into the time display as text and does not call SetPlayPosition, so a run
  // with mixer audio can show where it is without seeking the wave players.
  void ShowMainWindowLocator(int64_t Position) override {
    TFormMehrspurEditor* main = FormMehrspurEditor();
    TGlobalMediaManager* t = GlobalMediaManager.load();
    if (main && t && main->MouseUpDownEdit_ZeitAnzeige) main->MouseUpDownEdit_ZeitAnzeige->setText(t->PositionToTimeStr(Position, false));
  }

 private:
  // Looked up at each call instead of being kept, since the renderer belongs to the visual manager
  // and not to the engine.
  static TQMT_D3D_Renderer* Renderer() {
    TLumaVISOManager* m = GlobalLumaVISOManager.load();
    return m ? m->Renderer() : nullptr;
  }
  static TMehrSpurControl* Timeline() {
    TGlobalMediaManager* t = GlobalMediaManager.load();
    // The cast gives null when the manager's timeline is of another class than the adapter, and
    // the timeline methods then behave as without one.
    auto* a = t ? dynamic_cast<TGMMMehrSpurControlAdapter*>(t->MehrSpurControl()) : nullptr;
    return a ? a->Control() : nullptr;
  }
  // Lives as long as the engine, so the texture is reused from frame to frame and a missing YUY2
  // read-back is found out only once.
  TExportRendererReadBack FReadBack;
};

}  // namespace

std::unique_ptr<IExportRunEngine> MakeProgramExportRunEngine() { return std::make_unique<TProgramExportRunEngine>(); }

TExportRendererReadBack::TExportRendererReadBack() : FTexture(std::make_unique<TQMT_Renderer_Texture>()) {}
TExportRendererReadBack::~TExportRendererReadBack() { Release(); }
// Empties the texture but keeps the object, so a later Read can fill it again.
void TExportRendererReadBack::Release() { FTexture->SetToNil(true); }

// Fetches the render target into the texture and copies it plane by plane into Data, without row
// padding. After false, Data may hold old or half-copied content and must not be used.
bool TExportRendererReadBack::Read(TQMT_D3D_Renderer* R, int32_t Width, int32_t Height, int32_t Format, bool Flip,
                                   std::vector<uint8_t>& Data) {
  // A device without YUY2 textures (lavapipe has none) reads BGRA, turned into YUY2 here.
  if (Format == 107 && FNoYUY2) {
    // The BGRA picture goes into a buffer of its own, because the conversion reads it while
    // writing Data. Format 87 does not enter this branch again, so the recursion is one level
    // deep.
    if (!Read(R, Width, Height, 87, Flip, FConverted)) return false;
    Data.resize(ExportYUY2FrameBytes(Width, Height));
    ExportBGRAToYUY2(FConverted.data(), Width, Height, Data.data());
    return true;
  }
  if (Format == 107 && R && !FNoYUY2 &&
      !R->GetCurrentRenderTargetData(*FTexture, Width, Height, DXGI_FORMAT(Format), nullptr, nullptr, true, Flip)) {
    // Stays set for the life of this object, so later frames go straight to the conversion. It
    // must be set before the call below, which would otherwise try YUY2 again without end.
    FNoYUY2 = true;
    LogEntry(QStringLiteral("Export: the renderer reads back no YUY2 frames here; they are converted from BGRA"));
    return Read(R, Width, Height, Format, Flip, Data);
  }
  // YUY2 is left out because reaching this point with a renderer means the call above has already
  // filled the texture; asking again would copy the frame twice.
  if (!R || (Format != 107 &&
             !R->GetCurrentRenderTargetData(*FTexture, Width, Height, DXGI_FORMAT(Format), nullptr, nullptr, true, Flip))) {
    if (FTexture->IsNil()) Data.clear();
    return false;
  }
  // The readback heap's rows are padded to its pitch; the writer takes them packed.
  const int32_t row = RowBytes(Format, Width);
  const int32_t planes = TwoPlanes(Format) ? 2 : 1;
  // One factor covers both layouts: two planes take 3/2 of the luma, 1920 * 1080 * 3 / 2 = 3110400
  // bytes for NV12, and a single plane takes 2/2, 7680 * 1080 = 8294400 bytes for BGRA.
  Data.resize(size_t(row) * Height * (planes == 2 ? 3 : 2) / 2);
  uint8_t* out = Data.data();
  for (int32_t p = 0; p < planes; ++p) {
    _D3DLOCKED_RECT l;
    if (FAILED(FTexture->LockRect(&l, p)) || !l.pBits) return false;
    // The chroma plane has half the rows. As out runs on across the planes, it follows the luma
    // without a gap, at byte 2073600 for NV12 in 1920 x 1080.
    const int32_t rows = p == 0 ? Height : Height / 2;
    // The source advances by the pitch and the target by the row: with a pitch of 2048 and a row
    // of 1920, 128 bytes are skipped each time.
    for (int32_t y = 0; y < rows; ++y, out += row)
      std::memcpy(out, static_cast<const uint8_t*>(l.pBits) + size_t(y) * size_t(l.Pitch), size_t(row));
    FTexture->UnlockRect(p);
  }
  return true;
}
