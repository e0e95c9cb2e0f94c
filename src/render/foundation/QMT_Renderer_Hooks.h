#pragma once
// Services of higher subsystems that the renderer foundation reads: the renderer's state, the
// UI foundation's time-out message box, its colour conversion and the end of the process. The
// higher subsystems install them at start-up; tests install fakes.

#include "platform/Win32_Types.h"

#include <QString>

#include <cstdint>

// The renderer singleton as the foundation sees it (subsystem 8 implements it).
struct IRendererStateHook {
  virtual ~IRendererStateHook() = default;
  virtual bool RendererInitialized() const = 0;   // FRenderer_Initialized
  virtual bool RendererInitializing() const = 0;  // GetRenderer_Initializing
  virtual int64_t ActualPlayPositionMS() const = 0;  // FActualPlayPositionMS
  virtual int64_t RenderFrameNr() const = 0;
  virtual bool D3D_DeviceIfAny() const = 0;
  virtual bool FullScreen() const = 0;
  // The renderer's full-screen output covers the screen (index into QGuiApplication::screens()).
  virtual bool MonitorIsRendered(int32_t ScreenIndex) const = 0;
  // The texture format (DXGI number) of an alpha-calculation method and compressed flag.
  virtual uint32_t AlphaCalcMethodToD3DFormat(int32_t Method, bool Compressed) const = 0;
};
// nullptr (the default): no renderer exists.
void SetRendererStateHook(IRendererStateHook* Hook);
IRendererStateHook* RendererStateHook();

// TORVDialogWithTimeOut.MessageBox: text, caption, message-box flags, time-out in ms -> answer.
using TRendererMessageBoxHook = int32_t (*)(const QString& Text, const QString& Caption, int32_t Flags,
                                            int32_t TimeOutMS);
// nullptr (the default): the text is only logged.
void SetRendererMessageBoxHook(TRendererMessageBoxHook Hook);
TRendererMessageBoxHook RendererMessageBoxHook();

// ColorToRGBValue of the UI foundation (system colour constants become their colour);
// nullptr (the default) leaves the colour as it is.
using TColorToRGBValueHook = uint32_t (*)(uint32_t Color);
void SetColorToRGBValueHook(TColorToRGBValueHook Hook);
uint32_t ColorToRGBValue(uint32_t Color);

// Ends the process after a fatal start-up failure; nullptr (the default): std::_Exit.
using TRendererHaltHook = void (*)(int32_t ExitCode);
void SetRendererHaltHook(TRendererHaltHook Hook);
void RendererHalt(int32_t ExitCode);

