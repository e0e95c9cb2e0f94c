#pragma once
// What the export run steps offline: the transport, the visual engine with its renderer (one
// frame at a time) and the audio mixer (one block at a time). The program's engine talks to the
// running program's objects; the run's tests hand in one that makes frames and blocks itself.

#include "playback/GlobalMedia_Manager_Types.h"
#include "render/foundation/QMT_Renderer_Types_MediaTypes.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The renderer's record of the frame it finished last.
struct TExportRenderedFrame {
  int64_t RenderFrameNr = -1;
  int64_t ActualPlayPosition = -1;  // 100 ns
  bool FrameWillBeComplete = false;
};

// The mixer set up for the run; Format is what FillBlock delivers.
struct TExportMixerSetup {
  int32_t BlockSizeMS = 96;
  bool Int16 = false;        // else the project's sample format
  int32_t SampleRate = 0;    // 0: the project's
  int32_t ChannelMode = -1;  // wave player 0's channel mode; -1 keeps it
};

class IExportRunEngine {
 public:
  virtual ~IExportRunEngine() = default;

  // ---- transport and visual engine (main thread)
  virtual bool ProjectOpen() = 0;
  // The timeline's area; Start not below Stop: none set.
  virtual void TimelineArea(int64_t& Start, int64_t& Stop) = 0;
  virtual int64_t ProjectLength() = 0;
  virtual void SetTimelineAreaStart(int64_t Position) = 0;
  virtual void SetTimelineAreaStop(int64_t Position) = 0;
  virtual void SetTransportStatus(TMediaStatus Status) = 0;
  virtual int64_t TransportPosition() { return 0; }
  virtual void SetTransportPosition(int64_t Position) = 0;
  virtual void SetVisualStatus(TMediaStatus Status) = 0;
  virtual void SetVisualPosition(int64_t Position) = 0;
  virtual void SetVisualEnabled(bool Enabled) = 0;
  virtual void SetSoundOnline(bool Online) = 0;
  virtual void SetVisualOnline(bool Online) = 0;

  // ---- renderer
  virtual bool HasRenderer() = 0;
  // What the screen still waits for before a frame shows the position: "" when ready, else
  // "init" (the renderer initialises) or "load" (objects load, the viewport is adjusted).
  virtual QString ScreenBusy() { return QString(); }
  // Runs the renderer's pending initialisation now (main thread only), as the idle step would.
  virtual void InitializeScreen() {}
  virtual void SetFrameStepping(bool On) = 0;
  virtual void SetPresentRenderedFrames(bool On) = 0;
  // True when a stepped frame is finished and waits for its release.
  virtual bool WaitForRendererUpdated(uint32_t TimeOutMS) = 0;
  virtual TExportRenderedFrame RenderedFrame() = 0;
  // The finished frame in Format (DXGI number), packed rows, planes one after the other. False:
  // the read-back failed; Data empty: nothing could be read at all.
  virtual bool ReadFrame(int32_t Width, int32_t Height, int32_t Format, bool Flip, std::vector<uint8_t>& Data) = 0;
  // Lets the renderer draw the next frame.
  virtual void ReleaseRenderer() = 0;
  // Frees what ReadFrame kept on the graphics card (at the end of every run: the device may go
  // before the dialog does).
  virtual void ReleaseFrame() {}

  // ---- mixer
  virtual bool HasMixer() = 0;
  virtual void SetMixerStatus(TMediaStatus Status) = 0;
  virtual void ConfigureMixer(const TExportMixerSetup& Setup) = 0;
  virtual TWAVEFORMATEXTENSIBLE MixerFormat() = 0;
  virtual TWAVEFORMATEXTENSIBLE MixerFormatForChannels(int32_t Channels) = 0;
  virtual int32_t MixerBlockSizeMS() = 0;
  // Every address to wave player 0, no level meters.
  virtual void PrepareMixerForRun() = 0;
  // One offline block of wave player 0. True when the mixer had all its data.
  virtual bool FillBlock(void* Data, int32_t Bytes, bool Restart, int32_t& Frames, int32_t& BytesOut) = 0;
  virtual int32_t ChannelDownMix(int32_t Channels, int32_t Frames, const void* Source, void* Dest) = 0;
  virtual int64_t MixPosition() = 0;
  virtual int32_t ChannelModeOfPlayer0() = 0;
  // The project's mixer settings and wave player 0's mode again, level meters on.
  virtual void RestoreMixer(int32_t ChannelMode) = 0;

  // ---- the dialog's take-over (open to close)
  virtual bool StretchOutput() = 0;
  virtual void SetStretchOutput(bool On) = 0;
  virtual void SetIndependentBackbuffer(bool On, int32_t Width, int32_t Height) = 0;
  virtual bool KeepAspectRatio() = 0;
  virtual void SetKeepAspectRatio(bool On) = 0;
  virtual bool VisualEnabled() = 0;
  virtual bool VSync() { return true; }
  virtual void SetVSync(bool /*On*/) {}
  // The timeline's project settings applied again, not forced: what a run changed goes back.
  virtual void ActivateProjectSettings() {}

  // ---- the audio settings the dialog points to (main thread)
  // The mixer's current output format, as the operator reads it.
  virtual QString MixerOutputFormatDescription() { return QString(); }
  // Wave player 0 switches to the user matrix and the global settings open on their sound page,
  // where the matrix is edited.
  virtual void EditUserMatrix() {}
  // The active project's settings open on their sound page.
  virtual void EditProjectSoundSettings() {}

  // ---- the main window while a run goes (main thread)
  // The run's status text as the main window's temporary hint.
  virtual void SetMainWindowHint(const QString& /*Text*/) {}
  // The main window's time display shows Position (100 ns), as the transport moved there.
  virtual void ShowMainWindowLocator(int64_t /*Position*/) {}
  // The main window's explorer shows the file.
  virtual void ShowFileInExplorer(const QString& /*FileName*/) {}
};

class TQMT_D3D_Renderer;
class TQMT_Renderer_Texture;

// The renderer's finished frame read back into memory as ReadFrame gives it; the texture is kept
// for the next frame. A device without YUY2 textures gives BGRA, turned into YUY2 here.
class TExportRendererReadBack final {
 public:
  TExportRendererReadBack();
  ~TExportRendererReadBack();
  bool Read(TQMT_D3D_Renderer* Renderer, int32_t Width, int32_t Height, int32_t Format, bool Flip, std::vector<uint8_t>& Data);
  void Release();

 private:
  std::unique_ptr<TQMT_Renderer_Texture> FTexture;
  bool FNoYUY2 = false;  // the device made no YUY2 read-back
  std::vector<uint8_t> FConverted;
};

// The running program's engine; every call is neutral while its object is missing.
std::unique_ptr<IExportRunEngine> MakeProgramExportRunEngine();
