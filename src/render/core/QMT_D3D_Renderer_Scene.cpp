// One head of one frame: its target, the clears, the scene hook, the fades, the overlays and the
// composition of the head's picture into the back buffer (render thread, Rendering lock held).
#include "render/core/QMT_D3D_Renderer.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Text.h"
#include "playback/GlobalMedia_Manager.h"
#include "render/core/QMT_D3D_Renderer_MultiheadViews.h"
#include "render/foundation/QMT_Renderer_Types_DeviceStatus.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace QMT_D3D12;

namespace {

// The same value as the Windows error of that name. Its top bit makes it negative as an int32_t,
// so FAILED sees it. DrawQuadBlurPass returns it when its technique was begun but its pass could
// not be activated, which sets that case apart from its E_FAIL.
constexpr HRESULT E_ABORT = int32_t(0x80004004);

// A surface object can exist before its GPU resource is made and after it is released, so the
// object, its resource and the GPU object behind that are tested in turn. Code that records with a
// target asks this first; a null S simply counts as not ready.
bool Ready(const TQMT_Renderer_Surface* S) { return S && S->Resource() && S->Resource()->GPUResource; }
bool Ready(const TQMT_Renderer_Texture& T) { return T.Resource() && T.Resource()->GPUResource; }

// Turns position and size into edges, with right and bottom exclusive: X 1920, Y 0, 1280 by 720
// becomes {1920, 0, 3200, 720}.
D3D12_RECT RectOf(const TQMT_Renderer_Viewport& V) {
  return {V.GetX(), V.GetY(), V.GetX() + V.GetWidth(), V.GetY() + V.GetHeight()};
}

// Exact float comparison is wanted here: UpdateRenderTargetVertexBuffer compares a stored copy of
// a viewport with the present one, and an unchanged viewport has the same values. A difference of
// any size rebuilds the quad.
bool SameViewport(const D3D12_VIEWPORT& A, const D3D12_VIEWPORT& B) {
  return A.TopLeftX == B.TopLeftX && A.TopLeftY == B.TopLeftY && A.Width == B.Width && A.Height == B.Height &&
         A.MinDepth == B.MinDepth && A.MaxDepth == B.MaxDepth;
}

// "059.94" style: the absolute value with Decimals decimals, Width digits before the point.
QString Padded(double Value, int32_t Width, int32_t Decimals) {
  QString t = QString::number(std::fabs(Value), 'f', Decimals);
  qsizetype digits = t.indexOf(QLatin1Char('.'));
  // With no decimals there is no point in the text, so the whole length counts as digits before
  // it.
  if (digits < 0) digits = t.size();
  // Pads the part before the point and leaves longer numbers whole: 7.5 with Width 3 and Decimals
  // 2 gives "7.50", one digit, so two zeros make "007.50"; 1234.5 stays "1234.50". The minus sign
  // is added afterwards and does not count towards Width.
  if (Width > digits) t.prepend(QString(Width - digits, QLatin1Char('0')));
  return Value < 0 ? QLatin1Char('-') + t : t;
}

// The head composition's vertex: position in pixels, colour, three equal texture pairs.
struct TQuadVertex52 {
  float x, y, z, r, g, b, a, u0, v0, u1, v1, u2, v2;
};
// The quad's vertex buffer is created with a stride of 52 written as a number. Thirteen floats of
// 4 bytes give that size; a changed or added member stops the build here instead of shifting what
// the shader reads.
static_assert(sizeof(TQuadVertex52) == 52);

}  // namespace

// ---------------------------------------------------------------- texts other threads set

void TQMT_D3D_Renderer::SetStatusStr(const QString& Value) {
  // The three overlay texts share this one lock. The getters return by value while holding it, so
  // the render thread works on its own copy and a text set during a frame shows up at the next
  // read.
  std::scoped_lock lock(FOverlayTexts_CS);
  StatusStr = Value;
}
void TQMT_D3D_Renderer::SetBusyLoadingStr(const QString& Value) {
  std::scoped_lock lock(FOverlayTexts_CS);
  BusyLoadingStr = Value;
}
QString TQMT_D3D_Renderer::GetStatusStr() {
  std::scoped_lock lock(FOverlayTexts_CS);
  return StatusStr;
}
QString TQMT_D3D_Renderer::GetBusyLoadingStr() {
  std::scoped_lock lock(FOverlayTexts_CS);
  return BusyLoadingStr;
}
void TQMT_D3D_Renderer::SetPrepareFrameTimeStr(const QString& Value) {
  std::scoped_lock lock(FOverlayTexts_CS);
  PrepareFrameTimeStr = Value;
}
QString TQMT_D3D_Renderer::GetPrepareFrameTimeStr() {
  std::scoped_lock lock(FOverlayTexts_CS);
  return PrepareFrameTimeStr;
}

// ---------------------------------------------------------------- head pass

void TQMT_D3D_Renderer::ChooseActualBackbuffer(bool PreferMultisampling) {
  // Picks the surface the head is drawn into and leaves it in Actual_Backbuffer. With render
  // textures on and a valid viewport number that is a surface of the head's own record; otherwise
  // the head goes straight to the swap chain's back buffer. RenderScene still has to test the
  // choice with Ready.
  const int32_t h = FCurrentViewportNr;
  if (FBackbuffer_RenderTargetTexture_Enabled && h >= 0 && size_t(h) < FBackbuffer_RenderTargetData.size()) {
    TBackbuffer_RenderTargetData& r = *FBackbuffer_RenderTargetData[size_t(h)];
    // The multisampled surface wins when it is asked for and exists.
    // DrawBackbuffer_RenderTargetTexture later resolves it into RenderTargetSurface, so readers of
    // the picture use the resolved one.
    if (PreferMultisampling && Ready(&r.RenderTargetMultiSampleSurface))
      Actual_Backbuffer = &r.RenderTargetMultiSampleSurface;
    else if (r.DLSS_Enabled)
      Actual_Backbuffer = &r.DLSS_InputSurface;
    else
      Actual_Backbuffer = &r.RenderTargetSurface;
    return;
  }
  Actual_Backbuffer = CurrentBackbuffer();
}

void TQMT_D3D_Renderer::BeginHeadCommandList(bool NewPass) {
  TQMT_D3D12_Renderer_CommandManager* g = FD3D12_CommandManager_Graphics;
  (void)NewPass;  // one list per pass here: nothing pending to count
  // The scene's objects may have begun the list: the pass goes on on it.
  if (g->Renderer_CommandList().ActiveCommandListState != clsRecord)
    DXCheckResult(g->CommandList_BeginRecording(), false, false,
                  QStringLiteral("D3D12_RenderScene_Begin.FD3D12_CommandManager_Graphics.CommandList_BeginRecording"));
  // A newly begun list has no scissor state of its own, and a list continued from the scene may
  // carry another one, so it is set in both cases.
  if (g->CommandList()) g->CommandList()->RSSetScissorRect(FD3D12_ScissorRect);
}

// Pairs with BeginHeadCommandList. The recorded work is handed over for execution here; bindings,
// viewport and scissor must be set again in the list that follows.
void TQMT_D3D_Renderer::EndHeadCommandList() {
  FD3D12_CommandManager_Graphics->CommandList_EndRecordingAndExecute(true, false, nullptr);
}

// Draws one head, the one FCurrentViewportNr names. Order matters: target and clears, the scene,
// the fades, the texts and borders on the info layer, and last the composition that reads them
// all. It returns true on every path, also when the head was skipped or an exception was logged,
// so the result does not tell whether a picture was made.
bool TQMT_D3D_Renderer::RenderScene() {
  if (!FRenderer_Initialized || FNeedsTo_Initialize || !FD3D12_Device) return true;
  const bool multihead = ActuallyUsingMultiheadMode();
  TQMT_MultiAdapterPresentationConfiguration_PresetView* preset = multihead ? CurrentPreset_Rendered() : nullptr;
  // The clamp keeps the head within the used viewports. With FUsed_Viewports 0 the upper bound
  // becomes max(-1, 0) = 0, so head 0 is used and std::clamp still gets a valid range. Without
  // multihead the head is 0 whatever the viewport number.
  FCurrentHead_Index = multihead ? std::clamp(FCurrentViewportNr, 0, std::max(FUsed_Viewports - 1, 0)) : 0;
  FCurrentViewport_Index = FCurrentHead_Index;
  const int32_t head = FCurrentHead_Index;
  TQMT_SingleAdapterPresentationConfiguration* config =
      preset && head < preset->GetAdaptersCount() ? preset->GetAdapterConfig(head) : nullptr;
  // The ID shown to the user comes from the preset and can differ from the index; without a
  // configuration for this head the index stands in.
  FCurrentHead_ID = config ? config->HeadID : head;
  FStereo3D_EyeBoolIndex = config && config->EyeType == etStereo3DRightEye;
  // No stereo driver here: the status text stays empty and the eye is mono.
  NvAPI_InfoString.clear();
  NvAPI_StereoEye = 3;

  // The cast turns a negative viewport number into a huge one, so this single comparison rejects
  // negative and too large numbers alike, and the head is then drawn straight to the screen.
  const bool useTexture =
      FBackbuffer_RenderTargetTexture_Enabled && size_t(FCurrentViewportNr) < FBackbuffer_RenderTargetData.size();
  {
    // These lists are gathered while a head is drawn and printed by BuildInfoOverlayText. They are
    // emptied per head, under the lock that text also takes, so the overlay shows this head's
    // passes and not those of the head before.
    std::scoped_lock lock(FAddTextToInfoString_CS);
    STR_DrawOrderList.clear();
    STR_Rendertargets_Set.clear();
    STR_Rendertargets_Blurred.clear();
    STR_Rendertargets_UnCleared.clear();
    STR_Rendertargets_Unfilled.clear();
  }
  ChooseActualBackbuffer(true);
  TBackbuffer_RenderTargetData* rec = useTexture ? FBackbuffer_RenderTargetData[size_t(FCurrentViewportNr)].get() : nullptr;
  const QString passText = !rec ? QStringLiteral("Screen")
                           : Actual_Backbuffer == &rec->RenderTargetMultiSampleSurface ? QStringLiteral("BT(MS)")
                           : rec->DLSS_Enabled                                         ? QStringLiteral("BT[DLSS]")
                                                                                       : QStringLiteral("BT");
  // Without a GPU resource nothing can be recorded for this head. A new initialisation is
  // requested and the head is skipped; Actual_Backbuffer is set back to null, as on the other ways
  // out from here on.
  if (!Ready(Actual_Backbuffer)) {
    ForceReInitialize(QStringLiteral("RenderScene.GetActualBackbuffer failed"), false, false, false, 0);
    Actual_Backbuffer = nullptr;
    return true;
  }
  TQMT_D3D12_Renderer_CommandManager* g = FD3D12_CommandManager_Graphics;
  // Held from here to the Unlock at the end. The catch below falls through to that Unlock, so an
  // exception derived from std::exception does not leave the command manager locked.
  if (!g->Lock(INFINITE)) {
    Actual_Backbuffer = nullptr;
    return true;
  }
  try {
    BeginHeadCommandList(true);
    TQMT_Renderer_DepthStencilSurface* depth = rec ? &rec->RenderTargetDepthBuffer : nullptr;
    if (depth && depth->IsNil()) depth = nullptr;
    // Binds whatever Actual_Backbuffer points to at the time of the call, with the head's depth
    // buffer if it has one. It is called again after the scene, which may have bound other
    // targets.
    const auto bind = [&] {
      return SUCCEEDED(SetRendertargetAndDepthStencilBuffer(Actual_Backbuffer, depth, passText, g, false, 0));
    };
    // The viewport lists can be shorter than the number of heads, so a missing entry gives null
    // and the callers either skip the step or use a fallback area.
    const auto viewportOf = [&](std::vector<TQMT_Renderer_Viewport>& V) -> TQMT_Renderer_Viewport* {
      return size_t(head) < V.size() ? &V[size_t(head)] : nullptr;
    };
    if (bind()) {
      // Clears: the head's area black, the picture area in the background colour.
      TQMT_Renderer_Viewport* dev = viewportOf(FViewPortDev);
      TQMT_Renderer_Viewport* pic = viewportOf(FViewPortBackBufferTexture);
      // Without a device viewport the whole largest texture area is taken, so the clear still
      // reaches every pixel of the target.
      const D3D12_RECT devRect = dev ? RectOf(*dev) : D3D12_RECT{0, 0, FMaxTextureSize, FMaxTextureSize};
      // Every head pass clears: a binding kept from an earlier pass would make the target look
      // cleared already, and heads sharing a target clear only their own areas.
      const TD3DColorValue bg = FGlobal_Status
                                    ? static_cast<TLumaVISO_CompleteGlobalDeviceStatus*>(FGlobal_Status)->S.Background_Color
                                    : FColorBackground;
      // Black with alpha 0 is what the first clear leaves behind, so a second clear is needed only
      // if one of the four components differs from 0. Alpha counts too: black with alpha 1 is a
      // background of its own.
      const bool background = bg.r != 0 || bg.g != 0 || bg.b != 0 || bg.a != 0;
      const D3D12_RECT picRect = pic ? RectOf(*pic) : devRect;
      const bool samePlace = picRect.left == devRect.left && picRect.top == devRect.top &&
                             picRect.right == devRect.right && picRect.bottom == devRect.bottom;
      // Read once and kept, so the clears, the depth clear and the call of the scene hook agree
      // for this head even if another thread changes the flag meanwhile.
      const bool sceneDraws = EvRenderScene && !FSceneDrawsNothing.load(std::memory_order_relaxed);
      // A picture that holds nothing but the same clear needs no clear again: without a scene
      // nothing else draws into it (texts go to the info layer).
      const auto sameRect = [](const D3D12_RECT& A, const D3D12_RECT& B) {
        return A.left == B.left && A.top == B.top && A.right == B.right && A.bottom == B.bottom;
      };
      TQMT_Renderer_D3D12_Resource* target = Actual_Backbuffer->Resource();
      TBackbuffer_RenderTargetData::TCleanPicture* clean = rec ? &rec->CleanPicture : nullptr;
      // The record matches only if the same resource still carries the clear noted for it, with
      // the same colour and the same two rectangles. A FrameNr of 0 marks an empty record. A later
      // clear with another number, a recreated resource, a moved viewport or a new background
      // colour each lead to a fresh clear.
      const bool stillClean = clean && clean->FrameNr != 0 && clean->Resource == target &&
                              target->RenderFrameNr_Cleared == clean->FrameNr && clean->Color.r == bg.r &&
                              clean->Color.g == bg.g && clean->Color.b == bg.b && clean->Color.a == bg.a &&
                              sameRect(clean->Head, devRect) && sameRect(clean->Picture, picRect);
      if (!stillClean) {
        // Where the picture fills the head's area the background clear alone gives the result.
        if (!(background && samePlace)) D3D12_ClearRendertargetRect(Actual_Backbuffer, FColorZero, &devRect, g, true);
        // Comes after the black clear because the picture area lies over the head's area. For a
        // head of 1920 by 1080 with a picture of 1440 by 1080 in the middle, black stays in the
        // strips of 240 pixels left and right of the background colour.
        if (background) D3D12_ClearRendertargetRect(Actual_Backbuffer, bg, &picRect, g, true);
        // RenderFrameNr_Cleared is read after the clears, so the record holds the number they left
        // on the target. Taken before them it would describe an older clear.
        if (clean) *clean = {target, target->RenderFrameNr_Cleared, bg, devRect, picRect};
      }
      if (clean && sceneDraws) *clean = {};  // the scene draws into it
      // A depth buffer nothing will draw into keeps its content: each clear is a pass of its own.
      if (depth && sceneDraws) D3D12_ClearRendertargetAndDepthBuffer(nullptr, g, nullptr, depth, 1.0f, nullptr);
      if (pic) pic->SetViewport12(g->Renderer_CommandList());
      // Starts each head with no info layer content; the texts, the logo and the borders below
      // turn it on as they draw.
      FDraw_RenderTargetTextureLayer2 = false;

      // The scene records lists of its own; without a scene the head goes on in this list.
      if (sceneDraws) {
        // The head's list is closed before the hook runs, so the clears are submitted ahead of the
        // scene's own lists. Left open, they could execute after the scene and wipe it out.
        EndHeadCommandList();
        EvRenderScene(this);
        BeginHeadCommandList(false);
      }
      // The scene may have changed the target, the depth buffer and the viewport, and a new list
      // has none of them, so binding and viewport are restored before anything else is drawn.
      bind();
      if (TQMT_Renderer_Viewport* v = viewportOf(FViewPortDev)) v->SetViewport12(g->Renderer_CommandList());

      // The fades move on with head 0 and the frame's start time, so the heads drawn after it in
      // the same frame use one common fade value instead of drifting apart.
      if (head == 0) {
        AdvanceFreezeScreenFade(RenderTime_FrameBegin_MS);
        AdvanceBlendOutFade(RenderTime_FrameBegin_MS);
      }
      DrawnSoftedgeMasksThisFrame = false;
      const bool blackHead = multihead && config && config->BlackHead;
      const int64_t now = RenderTime_FrameBegin_MS;

      if (!rec) {
        // Straight onto the screen: the fades as quads over the head.
        bind();
        // SetRendertargetAndDepthStencilBuffer was just called again, so the picture's viewport is
        // set after it; the fade quads are drawn with it.
        if (TQMT_Renderer_Viewport* v = viewportOf(FViewPortBackBufferTexture)) v->SetViewport12(g->Renderer_CommandList());
        const QString name = Actual_Backbuffer->DebugName;
        // A black head is covered completely and takes precedence over a running fade. Heads with
        // a render texture get the same effect in the composition, through its visibility value.
        if (blackHead)
          D3D12_DrawQuadOnSurface(Actual_Backbuffer, 1.0f, false, true,
                                  QStringLiteral("BlackHead[%1].RenderTo[").arg(head) + name + QLatin1Char(']'));
        else if (FBlendOutAlpha > 0)
          D3D12_DrawQuadOnSurface(Actual_Backbuffer, FBlendOutAlpha, false, true,
                                  QStringLiteral("BlackScreen.RenderTo[") + name + QLatin1Char(']'));
        // TimeForInfosToFadeOut doubles as the state of the logo display: 0 means not started, -1
        // means finished, other values are the end time. Setting it back to 0 shows the logo
        // again.
        if (TimeForInfosToFadeOut == 0) {
          TimeForInfosToFadeIn = now + 1000;
          TimeForInfosToFadeOut = now + 10000;
        }
        if (TimeForInfosToFadeOut != 0 && TimeForInfosToFadeOut != -1) {
          if (now < TimeForInfosToFadeOut) {
            // Fades in and out over 2 seconds each. Started at time 0 the limits are 1000 and
            // 10000: at 500 the value is -0.25 and clamps to 0, at 2000 it is 0.5, at 3000 it is
            // 1. Past that the time left counts: at 5000 it is 2.5, clamped to 1, at 9000 it is
            // 0.5, and at 10000 the display ends.
            double a = double(now - TimeForInfosToFadeIn) / 2000;
            if (a > 1) a = double(TimeForInfosToFadeOut - now) / 2000;
            const float c = float(std::clamp(a, 0.0, 1.0));
            // All four components get the factor, so colour and alpha fade together.
            // UpdateLogoVertexes builds the vertexes with 1 in these fields and one entry per
            // viewport; a head beyond them is left alone.
            if (head >= 0 && size_t(head) < Logo_Vertexes.size())
              for (TViewPortRectVertex& x : Logo_Vertexes[size_t(head)]) x.r = x.g = x.b = x.a = c;
            DrawLogoInfos();
            FDraw_RenderTargetTextureLayer2 = true;
          } else {
            TimeForInfosToFadeOut = -1;
          }
        }
      }

      // The info layer: bound and cleared for this head when the first text or border goes on it.
      // A head without any leaves it unbound, and the composition does not read it.
      const bool layer = FBackbuffer_RenderTargetTexture_Enabled && Ready(&FBackbuffer_RenderTargetSurfaceLayer2);
      if (!layer && rec) rec->CleanPicture = {};  // texts would go onto the picture itself
      bool layerPrepared = false;
      const auto useLayer = [&] {
        // Without a layer this does nothing and the texts land on the target that is bound, the
        // picture itself. With one, the first caller pays for binding and clearing and the later
        // ones return here.
        if (!layer || layerPrepared) return;
        // Set before the binding is tried, so the attempt is made once per head, and a second text
        // cannot clear away the first.
        layerPrepared = true;
        if (SUCCEEDED(SetRendertargetAndDepthStencilBuffer(&FBackbuffer_RenderTargetSurfaceLayer2, nullptr,
                                                           QStringLiteral("Infos"), g, false, 0))) {
          D3D12_ClearRendertargetRect(&FBackbuffer_RenderTargetSurfaceLayer2, FColorZero, nullptr, g, true);
          FBackbuffer_RenderTargetViewport_Layer2.SetViewport12(g->Renderer_CommandList());
        }
      };
      // Text positions are relative to the head's viewport, so its size is enough to find the
      // middle and the bottom line. Without a viewport both are 0 and the texts move to the top
      // left corner.
      const TQMT_Renderer_Viewport* vp = viewportOf(FViewPort);
      const int32_t vw = vp ? vp->GetWidth() : 0, vh = vp ? vp->GetHeight() : 0;
      const uint32_t white = 0xFFFFFFFF;
      auto text = [&](const QString& T, int32_t X, int32_t Y) {
        useLayer();
        // The layer flag is raised only for text that was really drawn. Without a usable font
        // ASCII_TextOut fails and the flag stays as it was.
        if (SUCCEEDED(ASCII_TextOut(T, false, X, Y, white, 0))) FDraw_RenderTargetTextureLayer2 = true;
      };
      const QString busy = GetBusyLoadingStr();
      if (InfoMode && !busy.isEmpty()) text(busy, vw / 2, vh / 2);
      // The status line goes 20 pixels above the lower edge. It is left out on a LAN slave and
      // while the renderer waits for an update, so those outputs show the picture without it.
      if (!GetStatusStr().isEmpty() && !RendererEnvironment()->IsLANGroupSlave() && !GetWaitFor_UpdatedAndWaiting_Event())
        text(BuildStatusLineText(AnyObjectLoadingOrBusy(0, true, nullptr, nullptr)), 2, vh - 20);
      const QString command = GetCommandParameterString();
      if (!command.isEmpty()) text(QStringLiteral("ID: ") + command, vw / 2, vh / 2);
      if (InfoMode) {
        useLayer();  // before the text is built: the draw order names the layer
        InfoStr_TextOutPos = QPoint(2, 0);
        FLastInfoOverlayText = BuildInfoOverlayText();
        text(FLastInfoOverlayText, 2, 0);
      } else if (!GetWaitFor_UpdatedAndWaiting_Event() && multihead && FWindowedMultihead && !FFullscreen &&
                 FUsed_SwapChains <= 1 && FShowMultiheadBordersInWindowedMode && RenderedPresetAdaptersCount() > 1 &&
                 head < RenderedPresetAdaptersCount()) {
        // Outside info mode, the heads of a multihead window that shares one swap chain are told
        // apart by their ID in the corner. Info mode prints that ID in its own text.
        text(QStringLiteral("[%1]").arg(FCurrentHead_ID), 2, 0);
      }

      // Head marks and borders, then the composition.
      if (config && config->ShowHeadDescription) {
        useLayer();
        const double ms = double(GetGlobalMSecClock());
        // Makes the frame pulse while a head is being identified. With the clock in milliseconds
        // sin(ms / 400) takes about 2.5 seconds for a full turn; brightness runs from 0 to 1 and
        // back once in that time, while the alpha, an absolute value, peaks twice.
        DrawViewPortRect(float((std::sin(ms / 400.0) + 1.0) / 2.0), float(std::fabs(std::sin(ms / 400.0))));
        if (SUCCEEDED(ASCII_TextOut(QStringLiteral("[ID: %1]\r\n").arg(FCurrentHead_ID) + config->HeadDescription, true, 0,
                                    0, white, 3)))
          FDraw_RenderTargetTextureLayer2 = true;
      }
      // Borders between heads help only where several of them share a window. Full screen hides
      // them, and so does a maximised window if that option is set; with a single head there is
      // nothing to separate.
      const bool windowedBorders = multihead && !FFullscreen && FWindowedMultihead && FShowMultiheadBordersInWindowedMode &&
                                   !(FNoMultiheadBordersIfMaximized && FRenderWindow && FRenderWindow.IsMaximized()) &&
                                   RenderedPresetAdaptersCount() > 1;
      if (InfoMode || windowedBorders) {
        useLayer();
        DrawViewPortRect(1.0f, 1.0f);
      }
      // The composition reads the layer only when it was prepared for this head.
      if (rec) FDraw_RenderTargetTextureLayer2 = layerPrepared;
      // Comes last because it moves from the head's surfaces to the screen: it points
      // Actual_Backbuffer at the back buffer and samples the picture and the info layer, so later
      // drawing would land on the finished output.
      if (rec) DrawBackbuffer_RenderTargetTexture();
    }
    EndHeadCommandList();
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("RendererScene exception: ") + QString::fromUtf8(e.what()));
    // A list left recording would be taken up by the next BeginHeadCommandList, which continues an
    // open list, and this head's half-finished commands would mix with the next pass. It is
    // therefore closed and executed here.
    if (g->CommandList() && g->CommandList()->Recording()) g->CommandList_EndRecordingAndExecute(true, false, nullptr);
  }
  g->Unlock();
  Actual_Backbuffer = nullptr;
  return true;
}

// ---------------------------------------------------------------- texts

QString TQMT_D3D_Renderer::BuildStatusLineText(bool Busy) {
  // The pointer is loaded once, so the test and the use below see the same value even if another
  // thread replaces it. Without a media manager the position is printed as a plain number.
  TGlobalMediaManager* t = GlobalMediaManager.load();
  QString s = GetStatusStr() + QStringLiteral(" (") +
              (t ? t->PositionToTimeStr(FActualPlayPosition, false) : QString::number(FActualPlayPosition)) +
              QLatin1Char(')') + BlackFreezeScreenToStr();
  if (Busy) s += QStringLiteral(" Busy...");
  return s;
}

// Builds the info text of the current head, so FCurrentHead_Index and FCurrentHead_ID must be set,
// as RenderScene does before calling. Its parts stay behind in InfoStr, InfoStrLoading and
// FInfos_StringHelper, each rewritten on every call; the returned text puts the head line and the
// time in front of them.
QString TQMT_D3D_Renderer::BuildInfoOverlayText() {
  const bool multihead = ActuallyUsingMultiheadMode();
  TQMT_MultiAdapterPresentationConfiguration_PresetView* preset = multihead ? CurrentPreset_Rendered() : nullptr;
  const int32_t head = FCurrentHead_Index;
  TQMT_SingleAdapterPresentationConfiguration* config =
      preset && head < preset->GetAdaptersCount() ? preset->GetAdapterConfig(head) : nullptr;
  TGlobalMediaManager* t = GlobalMediaManager.load();
  const QString timeText = t ? t->PositionToTimeStr(FActualPlayPosition, false) : QString::number(FActualPlayPosition);
  const double rate = t ? t->GetPlaybackRate() : 1.0;
  const bool warp = config && config->WarpEnabled;
  const QString W = warp ? QStringLiteral(" @Warp: ") + config->WarpName : QString();
  // For head 1 with ID 7, described as "Left" and without a warp, this gives "Head[1]  [ID: 7]
  // (Left)" and a line break. It is a lambda because two places below need it, under conditions
  // that exclude each other.
  const auto headLine = [&] {
    return QStringLiteral("Head[%1] ").arg(head) + QStringLiteral(" [ID: %1]").arg(FCurrentHead_ID) +
           (config && !config->HeadDescription.isEmpty() ? QStringLiteral(" (") + config->HeadDescription + QLatin1Char(')')
                                                          : QString()) +
           W + QLatin1Char('\n');
  };
  QString out;
  // True when several heads share a window. Heads other than 0 then begin with their head line
  // here, while head 0 gets it further down, joined with the time.
  const bool windowedHeads = multihead && FWindowedMultihead && !FFullscreen && RenderedPresetAdaptersCount() > 1 &&
                             head < RenderedPresetAdaptersCount();
  if (windowedHeads) {
    if (config && config->BlackHead) out += QStringLiteral("BLACK-Head!\n");
    if (head != 0) out += headLine();
  }
  UpdateTexMemInfos();
  // Line by line: the renderer, the output, the frame rates.
  InfoStr = FRendererBaseInformationsString + QLatin1Char('\n');
  if (FFullscreen) {
    InfoStr += QStringLiteral("Fullscreen: ") + GetFullscreenModesDescription(-1);
  } else {
    const int32_t w = FBackBufferViewportRect.right - FBackBufferViewportRect.left,
               h = FBackBufferViewportRect.bottom - FBackBufferViewportRect.top;
    InfoStr += QStringLiteral("Windowed: %1x%2").arg(w).arg(h);
    // The head's own size is added only if it differs from the window's, so a window with a single
    // head of full size does not name the same numbers twice.
    if (size_t(head) < FViewPort.size() && (FViewPort[size_t(head)].GetWidth() != w || FViewPort[size_t(head)].GetHeight() != h))
      InfoStr += QStringLiteral(" (Head: %1x%2)").arg(FViewPort[size_t(head)].GetWidth()).arg(FViewPort[size_t(head)].GetHeight());
  }
  InfoStr += QStringLiteral(" AR: ") + FAspectRatio_InfoStr +
             (head < FViewPortAspectInfoStr.size() ? FViewPortAspectInfoStr[head] : QString());
  if (!NvAPI_InfoString.isEmpty()) InfoStr += QLatin1Char(' ') + NvAPI_InfoString;
  // The fixed width keeps the line from jumping as the numbers change: 59.94 prints as "059.94"
  // and 120 as "120.00", both six characters.
  InfoStr += QStringLiteral("\nFPS: ") + Padded(RenderAverageFPS, 3, 2) + QStringLiteral(" (Min: ") +
             Padded(RenderMinFPS, 3, 2) + QStringLiteral("  Max: ") + Padded(RenderMaxFPS, 3, 2) + QStringLiteral(") ");
  InfoStr += QLatin1Char(' ') + InfoStr_TimeForNextFrame;
  if (!TexMemInfoDescr.isEmpty()) InfoStr += QLatin1Char(' ') + TexMemInfoDescr;
  // 255 is the value at which no line is shown; any other brightness is printed so that a darkened
  // output can be explained from the overlay.
  if (FBrightness_FullScreen != 255) InfoStr += QStringLiteral("\nBrightness: %1").arg(FBrightness_FullScreen);
  if (preset) {
    if (preset->FSoftedgeCorrectionOffset != 0)
      InfoStr += QStringLiteral("\nSoftedge mask-brightness: 00") + FloatToStrFixed(preset->FSoftedgeCorrectionOffset, false, 7, false);
    if (preset->FSoftedgeCorrectionOffsetCenterBrightness > 0)
      InfoStr += QStringLiteral("\nSoftedge center-brightness: %1").arg(preset->FSoftedgeCorrectionOffsetCenterBrightness);
  }
  // What loads, and the black and freeze screens.
  InfoStrLoading.clear();
  const QString loadingTexture = GetLoadingTextureInfoStr();
  if (!loadingTexture.isEmpty()) InfoStrLoading += QLatin1Char('\n') + loadingTexture;
  if (FBlendOutAlpha > 0)
    InfoStrLoading += QStringLiteral("\nBLACK SCREEN mode (") + QString::number(FBlendOutAlpha, 'f', 3) +
                      QStringLiteral("  in %1ms)").arg(FBlendOutDurationActual);
  if (FFreezeScreenInProgress) {
    // Manual mode is tested first because it has no time to print. Otherwise a factor below 1
    // means the frozen picture is still fading, and 1 means it stands; just the standing text
    // mentions the wait for loading objects.
    if (FFreezeScreenMode == frmFreezeUntilManualOFF)
      InfoStrLoading += QStringLiteral("\nFREEZE SCREEN @Manual mode");
    else if (FFreezeScreenFactor < 1.0f)
      InfoStrLoading += QStringLiteral("\nFREEZE SCREEN @Fade mode (%1ms fade time)").arg(FFreezeScreenFadeDurationMS) +
                        QStringLiteral(" (fading: ") + QString::number(FFreezeScreenFactor, 'f', 3) + QLatin1Char(')');
    else
      InfoStrLoading += QStringLiteral("\nFREEZE SCREEN @Stand mode (%1ms stand time)").arg(FFreezeScreenTimeOutMS) +
                        (FFreezeScreenMode == rfmWaitUntilLoaded ? QStringLiteral(" (Wait for objects loaded)") : QString());
  }
  QString cameras;
  {
    // The string is copied under the lock and used after it, so other threads that add camera
    // texts wait for the copy and not for the building of the overlay.
    std::scoped_lock lock(FAddTextToInfoString_CS);
    cameras = InfoStr_FreeCameras;
  }
  if (!cameras.isEmpty()) InfoStrLoading += QStringLiteral("\n\nFree cameras: ") + cameras;
  // The cast gives null for a missing manager and for one without this interface; both simply
  // leave the video lines out.
  if (auto* video = dynamic_cast<IQMT_RendererVideoObjectsManager*>(FVideoObjectsManager)) {
    const QString videos = video->ActiveVideosInfoStr();
    if (!videos.isEmpty()) InfoStrLoading += QStringLiteral("\n") + videos;
  }
  // The scene's counts.
  const auto n = [](int64_t V, int32_t Width) { return IntToStrThousandsPadded(V, Width); };
  FInfos_StringHelper = QStringLiteral("Objects: ") + n(TotalObjectsDrawn, 3) + QStringLiteral("  Triangles: ") +
                        n(TotalTrianglesCount, 7) + QStringLiteral("  Textures: ") + n(TotalTextureCount, 3) +
                        QStringLiteral("  Vertexbuffers: ") + n(TotalVertexbuffersUpdated, 3) +
                        QStringLiteral("  Stateblocks: ") + n(TotalStatebuffersUpdated, 3) +
                        QStringLiteral("  Cameras/Views: ") + n(TotalCamerasOrViewsUpdated, 3) +
                        QStringLiteral("\nLights: ") + n(TotalLights, 2) + QStringLiteral(" on ") +
                        n(TotalLitTriangles, 7) + QStringLiteral(" triangles") + QStringLiteral("  Masks: ") +
                        n(TotalMaskCalculationsCount, 3) + QStringLiteral("  Modifiers: ") +
                        n(TotalModificationsCount, 3) + QStringLiteral("  Normals: ") +
                        n(TotalNormalCalculationsCount, 3) + QStringLiteral("  Sorted: ") + n(TotalSortedTriangles, 3);
  {
    std::scoped_lock lock(FAddTextToInfoString_CS);
    // With no draw order recorded for this head the target lists are left out as well. Of the
    // optional lists, an empty one prints nothing.
    if (!STR_DrawOrderList.isEmpty()) {
      FInfos_StringHelper += QStringLiteral("\nDraworder [") + STR_DrawOrderList + QStringLiteral("]\nRT\u00B4s [") +
                             STR_Rendertargets_Set + QLatin1Char(']');
      if (!STR_Rendertargets_Unfilled.isEmpty())
        FInfos_StringHelper += QStringLiteral("  Empty-RT\u00B4s [") + STR_Rendertargets_Unfilled + QLatin1Char(']');
      if (!STR_Rendertargets_UnCleared.isEmpty())
        FInfos_StringHelper += QStringLiteral("  Uncleared-RT\u00B4s [") + STR_Rendertargets_UnCleared + QLatin1Char(']');
      if (!STR_Rendertargets_Blurred.isEmpty())
        FInfos_StringHelper += QStringLiteral("  Blurred-RT\u00B4s [") + STR_Rendertargets_Blurred + QLatin1Char(']');
    }
  }
  // The times are divided by 1000 and labelled ms, so the counters run in microseconds: 16683
  // gives 16.683 and prints as "016.7ms".
  FInfos_StringHelper += GetPrepareFrameTimeStr() + QStringLiteral(" RT: ") + Padded(RenderTime_DrawingScene / 1000.0, 3, 1) +
                         QStringLiteral("ms  FT: ") + Padded(RenderTime_DrawingSceneTotal / 1000.0, 3, 1) +
                         QStringLiteral("ms");
  const QString speed = QStringLiteral("  Speed: ") + QString::number(rate, 'f', 4) +
                        QStringLiteral("  #%1").arg(RenderFrameNr.load());
  const QString body = QLatin1Char('\n') + InfoStr + QLatin1Char('\n') + FInfos_StringHelper + QLatin1Char('\n') +
                       InfoStrLoading + QLatin1Char('\n');
  // Decides whether the head line still has to be written. In a shared window a head other than 0
  // already has it at the start of the text, so the last condition keeps it from appearing twice;
  // without multihead there is no head line at all.
  const bool headJoined = multihead && (FWindowedMultihead || FFullscreen) && head < RenderedPresetAdaptersCount() &&
                          !(windowedHeads && head != 0);
  if (headJoined)
    out += headLine() + timeText + speed + body;
  else
    out += timeText + speed + W + body;
  return out;
}

bool TQMT_D3D_Renderer::UpdateTexMemInfos() {
  // No texture-memory query on this path: the overlay shows no memory text.
  AvailableTextureMemory = 0;
  // BuildInfoOverlayText calls this first and then appends the description only if it is not
  // empty, so clearing it also removes a text from an earlier call.
  TexMemInfoDescr.clear();
  return false;
}

// Draws at a cursor kept in InfoStr_TextOutPos. An X or Y of -1 leaves that coordinate where it
// is, so a call with both at -1 continues below the text before it. Without an initialised font it
// returns E_NOINTERFACE and the cursor does not move.
HRESULT TQMT_D3D_Renderer::ASCII_TextOut(const QString& AText, bool AbsolutePositions, int32_t X, int32_t Y,
                                         uint32_t Color, uint32_t dwFlags) {
  auto* font = dynamic_cast<IQMT_RendererInfoFont*>(InfoStr_QMTFont);
  if (!font || !font->Initialized()) return E_NOINTERFACE;
  if (X != -1) InfoStr_TextOutPos.setX(X);
  if (Y != -1) InfoStr_TextOutPos.setY(Y);
  float ox = 0, oy = 0;
  // Relative positions are shifted by the origin of the viewport set in the list: X 2 in a head
  // that starts at 1920 is drawn at 1922. The cursor itself keeps the 2, so the shift is not added
  // again by the next call.
  if (!AbsolutePositions && FD3D12_CommandManager_Graphics) {
    D3D12_VIEWPORT v{};
    FD3D12_CommandManager_Graphics->Renderer_CommandList().GetViewport12(v);
    ox = v.TopLeftX;
    oy = v.TopLeftY;
  }
  const HRESULT hr = font->DrawText(ox + float(InfoStr_TextOutPos.x()), oy + float(InfoStr_TextOutPos.y()), Color, AText, dwFlags);
  // Moves the cursor down by the height of the drawn text, cut to whole pixels: after a text 17.6
  // high from Y 0 the next line starts at 17. X stays, so following lines keep the same left edge.
  InfoStr_TextOutPos.ry() += int32_t(std::trunc(font->LastTextHeight()));
  return hr;
}

void TQMT_D3D_Renderer::DrawViewPortRect(float WhiteFactor, float AlphaFactor) {
  const int32_t head = FCurrentViewport_Index;
  // The vertexes are built per viewport. A head without an entry has no range in the buffer, and
  // drawing it would read vertexes that belong to no head.
  if (head < 0 || size_t(head) >= FViewPortRectVertexes.size()) return;
  TQMT_D3D12_Renderer_CommandManager* m = FD3D12_CommandManager_Graphics;
  TQMT_Renderer_D3D12_Resource* lines = FD3D12_VertexData_ViewPortRectVertexes.Resource();
  IQMT_D3D12_ShaderTechnique_UserObject* t = FD3D12_ShaderTechnique_2D;
  if (!m || !m->CommandList() || !t || !lines || !lines->GPUResource) return;
  TQMT_D3D12_Renderer_CommandList& list = m->Renderer_CommandList();
  // From here on BeginUsage has succeeded and EndUsage must follow on every path, which is why it
  // stands after the block for the pass and not inside it.
  if (!t->BeginUsage_IfValid(list.ActiveRenderTargets[0], list.ActiveDepthStencilSurface, nullptr, 0, true)) return;
  if (t->Activate_Pass(m, 0, 0)) {
    TQMT_Renderer_ConstantBuffer_Basics& cb = FD3D12_ConstantBuffer_Basics;
    // The constant buffer structure is shared by the 2D passes and sent whole, so viewport and all
    // four colour values are written before sending; a field left out would still hold what the
    // previous draw put there.
    list.GetViewport12(cb.sViewport);
    cb.cColor[0] = cb.cColor[1] = cb.cColor[2] = WhiteFactor;
    cb.cColor[3] = AlphaFactor;
    D3D12_SetGraphicsRoot32BitConstants(m, 0, sizeof(cb) / 4, &cb);
    m->CommandList()->IASetPrimitiveTopology(3);
    m->CommandList()->IASetVertexBuffer(lines->GPUResource->Buffer);
    // Each head owns five successive vertexes of the one buffer, so head 2 is drawn from vertex 10
    // to 14.
    m->CommandList()->DrawInstanced(5, 1, uint32_t(head * 5), 0);
  }
  t->EndUsage();
}

// ---------------------------------------------------------------- composition

IQMT_RendererWarp* TQMT_D3D_Renderer::HeadWarp(int32_t Head) {
  auto* warps = dynamic_cast<IQMT_RendererWarpManager*>(FWarpManager);
  if (!warps) return nullptr;
  // Outside multihead mode the global warp is the one that counts, and the head configurations are
  // not consulted.
  if (!ActuallyUsingMultiheadMode())
    return warps->GlobalWarpEnabled() ? warps->GetWarpByName(warps->GlobalWarpName()) : nullptr;
  TQMT_MultiAdapterPresentationConfiguration_PresetView* preset = CurrentPreset_Rendered();
  TQMT_SingleAdapterPresentationConfiguration* config = preset ? preset->GetAdapterConfig(Head) : nullptr;
  if (!config) return nullptr;
  // A warp named in the configuration but not found does not end the search: a head with soft
  // edges still gets the base warp below. Null means the head is composed plainly.
  if (config->WarpEnabled)
    if (IQMT_RendererWarp* w = warps->GetWarpByName(config->WarpName)) return w;
  return config->ActuallyUsingSoftedge() ? warps->BaseWarp() : nullptr;
}

// Keeps the head's quad in step with its place in the back buffer. RenderTargetViewport is the
// copy of the viewport the buffer was built for, so nothing is uploaded while it still matches.
// The composition also reads that copy and must call this first.
HRESULT TQMT_D3D_Renderer::UpdateRenderTargetVertexBuffer() {
  const int32_t h = FCurrentHead_Index;
  if (FViewPortHeadToBackbuffer.empty() || h < 0 || size_t(h) >= FBackbuffer_RenderTargetData.size() ||
      size_t(h) >= FViewPortHeadToBackbuffer.size())
    return E_UNEXPECTED;
  TBackbuffer_RenderTargetData& r = *FBackbuffer_RenderTargetData[size_t(h)];
  const TQMT_Renderer_Viewport& v = FViewPortHeadToBackbuffer[size_t(h)];
  if (r.RenderTargetVertexBuffer.Resource() && r.RenderTargetVertexBuffer.Resource()->GPUResource &&
      SameViewport(r.RenderTargetViewport.Viewport12, v.Viewport12))
    return S_OK;
  // The old buffer goes before the new place is noted. If the creation below fails, the buffer is
  // released again, and the missing resource makes the next call try anew although the viewport
  // now matches.
  ReleaseVertexbuffer(r.RenderTargetVertexBuffer, 1000);
  r.RenderTargetViewport = v;
  const float X = v.Viewport12.TopLeftX, Y = v.Viewport12.TopLeftY, W = v.Viewport12.Width, H = v.Viewport12.Height;
  // The corners run top left, bottom left, top right, bottom right, so four vertexes make two
  // triangles as a strip. For a head at X 1920 with 1280 by 720 they are (1920, 0), (1920, 720),
  // (3200, 0) and (3200, 720), with texture coordinates from 0 to 1. The colour is white, which
  // leaves the picture unchanged when multiplied.
  const TQuadVertex52 q[4] = {{X, Y, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0},
                              {X, Y + H, 0, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1},
                              {X + W, Y, 0, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0},
                              {X + W, Y + H, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
  const HRESULT hr = D3D12_CreateOrUpdate_VertexBuffer(r.DebugName + QStringLiteral(".RenderTargetVertexBuffer"),
                                                       r.RenderTargetVertexBuffer, int32_t(sizeof(q)), 52, q,
                                                       D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER,
                                                       FD3D12_CommandManager_Copy, false, nullptr, false, true);
  if (FAILED(hr)) ReleaseVertexbuffer(r.RenderTargetVertexBuffer, 1000);
  return hr;
}

// Draws Source over the whole of Dest through the blur technique. It leaves Dest bound, so the
// caller has to bind its next target itself, and it returns a failure code if the source has no
// view or the technique is not usable.
HRESULT TQMT_D3D_Renderer::DrawQuadBlurPass(TQMT_Renderer_Surface* Dest, float Factor, TQMT_Renderer_Texture& Source,
                                            bool ClearFirst, const QString& InfoText) {
  HRESULT result = E_FAIL;
  TQMT_D3D12_Renderer_CommandManager* m = FD3D12_CommandManager_Graphics;
  if (!FD3D12_Device || !m || !m->CommandList()) return result;
  if (ClearFirst) D3D12_ClearRendertargetAndDepthBuffer(Dest, m, nullptr, nullptr, 1.0f, nullptr);
  const HRESULT bound = SetRendertargetAndDepthStencilBuffer(Dest, nullptr, InfoText, m, false, 0);
  if (FAILED(bound)) return bound;
  TQMT_D3D12_Renderer_CommandList& list = m->Renderer_CommandList();
  IQMT_D3D12_ShaderTechnique_UserObject* t = FD3D12_ShaderTechnique_Quad_Blur;
  TQMT_Renderer_D3D12_Resource* src = Source.Resource();
  if (!t || !src || !src->GPUResource || !Source.SRVData.IsSet ||
      !t->BeginUsage_IfValid(list.ActiveRenderTargets[0], list.ActiveDepthStencilSurface, nullptr, 0, true))
    return result;
  if (!t->Activate_Pass(m, 0, 0)) {
    t->EndUsage();
    return E_ABORT;
  }
  D3D12_ResourceBarrier(&list, src, src->GPUResource_State, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
  // Next to last: the quad layout's open-ended range reaches only this and the text alphabet.
  TQMT_Renderer_D3D12_DescriptorHeapSlave* slave = FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV;
  // With 1000 descriptors this is slot 998; the text alphabet uses 999.
  // DrawBackbuffer_RenderTargetTexture wraps its running index early enough to stay below both.
  const int32_t slot = int32_t(slave->NumDescriptors()) - 2;
  slave->CopyDescriptorHandle(uint32_t(slot), &Source.SRVData.SRVDescriptorHandle12, true);
  D3D12_SetGraphicsRootDescriptorTable(m, 1, slave->DescriptorHandleGPU(slot));
  TQMT_Renderer_D3D12_Resource* d = Dest->Resource();
  D3D12_VIEWPORT full{0, 0, float(d->GPUResource_Desc.Width), float(d->GPUResource_Desc.Height), 0, 1};
  // The quad receives the complement of the factor: a Factor of 0.8 passes 0.2. The viewport spans
  // the whole destination, independent of where the head lies in the back buffer.
  D3D12_DrawUnitQuad(m, 1.0f - Factor, full);
  t->EndUsage();
  return S_OK;
}

// Composes the head's finished picture into the back buffer. The picture is resolved and blurred
// if needed, then mixed with the frozen picture, darkened by the fade and covered by the info
// layer, either by the head's warp or by a single quad. It needs the graphics list open and
// Actual_Backbuffer set, and leaves the latter on the screen.
HRESULT TQMT_D3D_Renderer::DrawBackbuffer_RenderTargetTexture() {
  HRESULT result = E_UNEXPECTED;
  const int32_t h = FCurrentHead_Index;
  if (h < 0 || size_t(h) >= FBackbuffer_RenderTargetData.size()) return result;
  TBackbuffer_RenderTargetData& R = *FBackbuffer_RenderTargetData[size_t(h)];
  result = UpdateRenderTargetVertexBuffer();
  if (FAILED(result)) return result;
  if (!Actual_Backbuffer || !Ready(&R.RenderTargetSurface)) return E_UNEXPECTED;
  TQMT_D3D12_Renderer_CommandManager* m = FD3D12_CommandManager_Graphics;
  TQMT_D3D12_Renderer_CommandList& list = m->Renderer_CommandList();
  // No upscaler here (DLSS_Enabled stays false).
  if (Ready(&R.RenderTargetMultiSampleSurface)) {
    // A multisampled picture cannot be sampled like a plain texture, so it is resolved into
    // RenderTargetSurface before the blur, the freeze copy and the composition read it.
    result = D3D12_ResolveMSAASurface(&list, &R.RenderTargetSurface, &R.RenderTargetMultiSampleSurface);
    Actual_Backbuffer = &R.RenderTargetSurface;
  }
  const float blur =
      FGlobal_Status
          ? static_cast<TLumaVISO_CompleteGlobalDeviceStatus*>(FGlobal_Status)->S.DrawBackBufferTextureToBackBuffer_BlurFactor
          : 0.0f;
  if (Ready(&R.MotionBlurSurface) && blur != 0) {
    // The blur texture keeps earlier frames, so each frame blends into them.
    DrawQuadBlurPass(&R.MotionBlurSurface, blur, R.RenderTargetTexture, false, QStringLiteral("MotionBlur: ") + R.DebugName);
    R.UsedRenderTargetTexturePtr = &R.MotionBlurTexture;
    R.UsedRenderTargetSurfacePtr = &R.MotionBlurSurface;
  } else {
    // The two pointers are set on both branches and always as a pair, so the texture sampled below
    // belongs to the surface tested next, also in the frame after the blur was switched off.
    R.UsedRenderTargetTexturePtr = &R.RenderTargetTexture;
    R.UsedRenderTargetSurfacePtr = &R.RenderTargetSurface;
  }
  if (!Ready(R.UsedRenderTargetSurfacePtr)) return result;
  TQMT_Renderer_Texture& used = *R.UsedRenderTargetTexturePtr;

  // F is the share of the frozen picture, from 0 for live to 1 for frozen. B further down is the
  // share of black.
  float F = 0;
  // A LAN server previewing the show keeps its own picture; its clients still fade.
  const bool preview = RendererLANGroup().LocalScreen_PreviewMode();
  const bool hasFreeze = size_t(h) < FFreezeScreenSurface.size() && Ready(&FFreezeScreenSurface[size_t(h)]);
  if (hasFreeze) {
    if (FFreezeScreenRequested) {
      TQMT_Renderer_D3D12_Resource* dst = FFreezeScreenTexture[size_t(h)].Resource();
      TQMT_Renderer_D3D12_Resource* src = used.Resource();
      // Both images are brought into their copy states first, because the copy names the transfer
      // layouts and Vulkan requires the images to be in them. The composition's own barriers later
      // make them readable for the shader again.
      D3D12_ResourceBarrier(&list, dst, dst->GPUResource_State, D3D12_RESOURCE_STATE_COPY_DEST);
      D3D12_ResourceBarrier(&list, src, src->GPUResource_State, D3D12_RESOURCE_STATE_COPY_SOURCE);
      VkImageCopy c{};
      c.srcSubresource = c.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
      // The smaller size of the two counts in each direction, so the copied area lies inside both
      // images even if one was created for another size.
      c.extent = {uint32_t(std::min(src->GPUResource_Desc.Width, dst->GPUResource_Desc.Width)),
                  std::min(src->GPUResource_Desc.Height, dst->GPUResource_Desc.Height), 1};
      vkCmdCopyImage(list.CommandList->TransferBuffer(), src->GPUResource->Image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                     dst->GPUResource->Image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &c);
      if (FAILED(result))
        FFreezeScreenInProgress = false;
      else
        F = preview ? 0 : 1;
    } else if (FFreezeScreenInProgress && FFreezeScreenFactor > 0 && !preview) {
      // At 0.3 the output shows three tenths of the frozen picture and the rest live. At 0 this
      // branch is not taken and the composition does without the frozen texture.
      F = FFreezeScreenFactor;
    }
  }
  float B = 0;
  TQMT_MultiAdapterPresentationConfiguration_PresetView* preset = ActuallyUsingMultiheadMode() ? CurrentPreset_Rendered() : nullptr;
  TQMT_SingleAdapterPresentationConfiguration* config = preset ? preset->GetAdapterConfig(h) : nullptr;
  // A head marked black stays black in preview mode too; that mode holds back only the fade.
  if (config && config->BlackHead)
    B = 1;
  else if (FBlendOutAlpha > 0 && !preview)
    B = FBlendOutAlpha;

  TQMT_Renderer_Surface* screen = CurrentBackbuffer();
  // The composition's target is the screen from here on, also for a warp that is called below.
  Actual_Backbuffer = screen;
  if (!Ready(screen)) return result;
  const HRESULT bound = SetRendertargetAndDepthStencilBuffer(screen, nullptr, QStringLiteral(">Screen<"), m, false, 0);
  if (FAILED(bound)) {
    result = bound;
  } else {
    // A warped head: the warp draws the picture, the frozen picture, the fade and the info
    // layer, and blacks what its mesh leaves of the head's area. A warp that could not draw yet
    // (its technique still compiling) leaves the head to the plain composition below.
    if (IQMT_RendererWarp* warp = HeadWarp(h)) {
      m->CommandList()->RSSetScissorRect(FD3D12_ScissorRect);
      R.RenderTargetViewport.SetViewport12(list);
      result = warp->Render(m, h, false, F, B);
      // A warp that drew has already included the frozen picture, the fade and the info layer, so
      // continuing would draw the plain picture over it. Its failure code is replaced if the plain
      // composition succeeds.
      if (SUCCEEDED(result)) return result;
    }
    IQMT_D3D12_ShaderTechnique_UserObject* t = FD3D12_ShaderTechnique_BackbufferRendertarget;
    TQMT_Renderer_D3D12_Resource* vb = R.RenderTargetVertexBuffer.Resource();
    // Without frozen amount the live picture stands in for the frozen one, and a head that put
    // nothing on the info layer reads the empty view: fewer full-size textures to sample.
    TQMT_Renderer_Texture* freeze = hasFreeze && F > 0 ? &FFreezeScreenTexture[size_t(h)] : &used;
    TQMT_Renderer_Texture* layer = FDraw_RenderTargetTextureLayer2 && Ready(FBackbuffer_RenderTargetTextureLayer2)
                                       ? &FBackbuffer_RenderTargetTextureLayer2
                                       : nullptr;
    // A layer without a shader view cannot be read, so it is treated as absent before the pass is
    // chosen; otherwise a pass that reads the layer would be given the empty view.
    if (layer && !layer->SRVData.IsSet) layer = nullptr;
    // The technique's passes: the picture alone, with the frozen one, with the info layer, with both.
    const int32_t pass = (F > 0 ? 1 : 0) + (layer ? 2 : 0);
    if (t && vb && vb->GPUResource &&
        t->BeginUsage_IfValid(list.ActiveRenderTargets[0], list.ActiveDepthStencilSurface,
                              &FD3D12_RootSignature_Backbuffer_RenderTarget_Rendering, 0, true)) {
      // The pass number adds 1 for a frozen share and 2 for the layer: F 0.5 without texts is pass
      // 1, texts on a live picture are pass 2, both together are pass 3. It has to fit the views
      // copied into the table below.
      if (t->Activate_Pass(m, pass, 0)) {
        m->CommandList()->RSSetScissorRect(FD3D12_ScissorRect);
        R.RenderTargetViewport.SetViewport12(list);
        TQMT_Renderer_ConstantBuffer_Basics& cb = FD3D12_ConstantBuffer_Basics;
        cb.sViewport = R.RenderTargetViewport.Viewport12;
        cb.cColor[0] = F;  // the amount of frozen picture
        cb.cColor[1] = 0;  // set below: whether the info layer is read (pass 2 and 3)
        cb.cColor[2] = 0;
        // The fade becomes a brightness: B 0.25 leaves 0.75 of the picture, and a black head with
        // B 1 leaves nothing.
        cb.cColor[3] = 1.0f - B;  // visibility
        // Head 0 clears the back buffer for the heads after it, unless its quad covers it all.
        TQMT_Renderer_D3D12_Resource* sr = screen->Resource();
        const D3D12_VIEWPORT& hv = R.RenderTargetViewport.Viewport12;
        // The quad covers the buffer only if it starts at or before the origin and reaches both
        // far edges. A head of 1920 by 1080 in a buffer of 3840 by 1080 does not, so the buffer is
        // cleared. Later heads must not clear, since that would erase the heads already drawn.
        const bool covers = hv.TopLeftX <= 0 && hv.TopLeftY <= 0 && hv.TopLeftX + hv.Width >= float(sr->GPUResource_Desc.Width) &&
                            hv.TopLeftY + hv.Height >= float(sr->GPUResource_Desc.Height);
        if (h == 0 && !covers) D3D12_ClearRendertargetRect(screen, FColorZero, nullptr, m, true);
        cb.cColor[1] = layer ? 1.0f : 0.0f;
        // The same texture can appear twice here, since the live one stands in for a missing
        // frozen one. Each barrier starts from the state the resource holds at that moment, so the
        // second one finds the picture already in the shader's state.
        for (TQMT_Renderer_Texture* x : {&used, layer, freeze})
          if (x && x->Resource())
            D3D12_ResourceBarrier(&list, x->Resource(), x->Resource()->GPUResource_State,
                                  D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
        TQMT_Renderer_D3D12_DescriptorHeapSlave* slave = FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV;
        // Three slots are taken below and the last two belong to the blur source and the text
        // alphabet, which makes five. With 1000 descriptors index 995 still fits, using 995 to
        // 997; 996 wraps to 0.
        if (uint32_t(FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Index) + 5 > slave->NumDescriptors())
          FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Index = 0;
        const int32_t first = FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Index;
        const D3D12_CPU_DESCRIPTOR_HANDLE* views[3] = {
            &used.SRVData.SRVDescriptorHandle12,
            layer ? &layer->SRVData.SRVDescriptorHandle12 : &FD3D12_NULL_SRVDescriptorHandle12_Tex2D,
            freeze->SRVData.IsSet ? &freeze->SRVData.SRVDescriptorHandle12 : &FD3D12_NULL_SRVDescriptorHandle12_Tex2D};
        // The order is fixed by the shader's table: picture, info layer, frozen picture. All three
        // slots are filled, with the empty view where there is nothing to read, so no slot keeps a
        // descriptor from an earlier draw.
        for (int32_t i = 0; i < 3; ++i) slave->CopyDescriptorHandle(uint32_t(first + i), views[i], true);
        D3D12_SetGraphicsRoot32BitConstants(m, 0, sizeof(cb) / 4, &cb);
        D3D12_SetGraphicsRootDescriptorTable(m, 1, slave->DescriptorHandleGPU(first));
        // Moves on so that the next head writes to other slots; the descriptors of this draw must
        // stay unchanged until the GPU has executed it.
        FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Index += 3;
        m->CommandList()->IASetPrimitiveTopology(5);
        m->CommandList()->IASetVertexBuffer(vb->GPUResource->Buffer);
        m->CommandList()->DrawInstanced(4, 1, 0, 0);
        result = S_OK;
      }
      t->EndUsage();
    }
  }
  return result;
}

// ---------------------------------------------------------------- overlay texts

QString TQMT_D3D_Renderer::InfoFontLetters() {
  // The characters the info font is made for, as Check_and_Initialize_Helper_Surfaces passes them
  // on. '0', '_' and the blank occur more than once, so whoever reads the string must accept
  // repeats.
  QString s = QStringLiteral("\u00B0<>|^\\`@01234567890.,:=_+-*/%?~!\"\u00A7$&()[]{ }_");
  for (char c = 'a'; c <= 'z'; ++c) s += QLatin1Char(c);
  s += QStringLiteral("\u00E4\u00F6\u00FC");
  for (char c = 'A'; c <= 'Z'; ++c) s += QLatin1Char(c);
  s += QStringLiteral("\u00C4\u00D6\u00DC#' ");
  return s;
}

// Can be called again at any time: the logo is made only if its texture has no GPU resource. Logo
// and font have a try block each, so a missing picture is logged and the font is still set up.
void TQMT_D3D_Renderer::Check_and_Initialize_Helper_Surfaces() {
  ClearSurfaceTransferQuaderSize = std::min(FTransferTexture_BlockSize, 1024);
  if (FD3D12_Device) {
    try {
      LogoBitmapProperties = {QStringLiteral("BM_LUMAVISO_LOGO"), QStringLiteral("BM_LUMAVISO_LOGO_ALPHAMAP"),
                              kLogoTextureSize, kLogoTextureSize};
      // The image object exists before the loading is tried. If LoadLogoBitmap throws, it stays a
      // null image, which UpdateLogoVertexes recognises and answers with a placeholder size.
      if (!LogoBitmap) LogoBitmap = std::make_unique<QImage>();
      if (!Logo_Texture.Resource() || !Logo_Texture.Resource()->GPUResource) {
        const DXGI_FORMAT format = FTextureFormat_ARGB;
        *LogoBitmap = LoadLogoBitmap(LogoBitmapProperties, format);
        Logo_TexDescr.Desc12 = D3D12_Texture2DResourceDesc(uint32_t(kLogoTextureSize), uint32_t(kLogoTextureSize),
                                                           format, 1, 0, FDXGI_SampleDesc_NoMSAA);
        Logo_TexDescr.HeapType12 = D3D12_HEAP_TYPE_DEFAULT;
        D3D12_SHADER_RESOURCE_VIEW_DESC srv;
        srv.Format = format;
        srv.ViewDimension = 4;  // a 2D texture
        srv.Shader4ComponentMapping = 0x1688;
        srv.MipLevels = 1;
        const QImage& b = *LogoBitmap;
        // The texture takes the picture's rows as they are: the picture is the texture's size.
        const HRESULT hr = D3D12_CreateOrUpdate_Texture_WaitFor(
            QStringLiteral("Logo"), Logo_Texture, Logo_TexDescr.Desc12, srv, D3D12_HEAP_TYPE_DEFAULT,
            FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr, D3D12_RESOURCE_STATE_COMMON, nullptr, b.constBits(),
            uint32_t(b.sizeInBytes()), uint32_t(b.bytesPerLine()));
        DXCheckResult(hr, false, false,
                      QStringLiteral("CreateTexture failed for ") + DXGI_FormatToName(format, false) + QLatin1Char(' '));
      }
      // UpdateLogoVertexes divides these edges by the texture size to get its texture coordinates,
      // so a picture as large as the texture gives 1 for both.
      Logo_SourceRect = {0, 0, LogoBitmap->width(), LogoBitmap->height()};
    } catch (const std::exception& e) {
      RendererLog(QStringLiteral("BuildLogo() Exception: ") + QString::fromUtf8(e.what()));
    }
  }
  try {
    if (auto* font = dynamic_cast<IQMT_RendererInfoFont*>(InfoStr_QMTFont))
      DXCheckResult(font->InitDeviceObjects(this, InfoFontLetters()), false, false, QStringLiteral("2DFont.InitDeviceObjects"));
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("Check_and_Initialize_Helper_Surfaces() Exception: ") + QString::fromUtf8(e.what()));
  }
}

// Puts the logo together from a colour picture and a separate alpha picture, in the byte order
// Format needs. A missing colour picture throws, which the caller catches and logs.
QImage TQMT_D3D_Renderer::LoadLogoBitmap(const TLogoBitmapProperties& P, DXGI_FORMAT Format) {
  const QString rgbName = QStringLiteral(":/") + P.RGBResourceName;
  QImage rgb(rgbName);
  if (rgb.isNull()) throw std::runtime_error(("picture resource not found: " + P.RGBResourceName).toStdString());
  const QSize size(P.Width, P.Height);
  if (rgb.size() != size) rgb = rgb.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QImage result = rgb.convertToFormat(QImage::Format_ARGB32);
  // Without its alpha map the picture keeps its own alpha.
  QImage alpha(QStringLiteral(":/") + P.AlphaResourceName);
  if (!alpha.isNull()) {
    if (alpha.size() != size) alpha = alpha.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // One byte per pixel, so the loop below can use a[x] directly as the alpha of pixel x. Both
    // pictures have been scaled to the same size before, which keeps the row and column indexes
    // valid in each.
    alpha = alpha.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < result.height(); ++y) {
      auto* px = reinterpret_cast<QRgb*>(result.scanLine(y));
      const uchar* a = alpha.constScanLine(y);
      for (int x = 0; x < result.width(); ++x) px[x] = qRgba(qRed(px[x]), qGreen(px[x]), qBlue(px[x]), a[x]);
    }
  }
  // ARGB32 lies in memory as B, G, R, A: the B8G8R8A8 order; the R8G8B8A8 formats swap red and blue.
  if (Format == 28 || Format == 29) result = result.convertToFormat(QImage::Format_RGBA8888);
  return result;
}

// Places the logo near the bottom of every viewport and rebuilds all its vertexes, so it has to
// run again after the viewports or the logo change. Logo_DestRect is overwritten for each viewport
// and ends up holding the last one's rectangle.
void TQMT_D3D_Renderer::UpdateLogoVertexes() {
  const bool bitmap = LogoBitmap && !LogoBitmap->isNull();
  const int32_t w = bitmap ? LogoBitmap->width() : 100, h = bitmap ? LogoBitmap->height() : 100;
  const float u = float(Logo_SourceRect.right) / kLogoTextureSize, v = float(Logo_SourceRect.bottom) / kLogoTextureSize;
  Logo_Vertexes.assign(FViewPort.size(), {});
  for (size_t i = 0; i < FViewPort.size(); ++i) {
    const TQMT_Renderer_Viewport& V = FViewPort[i];
    const double x = V.Viewport12.TopLeftX, y = V.Viewport12.TopLeftY, vw = V.Viewport12.Width, vh = V.Viewport12.Height;
    // In a viewport of 1920 by 1080 at the origin, a logo of 256 by 256 starts at 960 - 128 = 832
    // and at 1080 - 256 - 5 = 819, five pixels above the lower edge. Without a picture the size is
    // 100, and the left edge is 955.
    const int32_t left = bitmap ? int32_t(std::trunc(x + vw / 2 - w / 2.0)) : int32_t(std::trunc(x + vw / 2 - 5));
    const int32_t top = int32_t(std::trunc(y + vh - h - 5));
    Logo_DestRect = {left, top, left + w, top + h};
    const float l = float(left), t = float(top), r = float(left + w), b = float(top + h);
    // The corners run top left, top right, bottom left, bottom right, unlike the head quad, which
    // goes down first. Only the first texture pair is used; the colours start at 1 and are
    // replaced by the fade in RenderScene.
    Logo_Vertexes[i] = {{{l, t, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0},
                         {r, t, 0, 1, 1, 1, 1, u, 0, 0, 0, 0, 0},
                         {l, b, 0, 1, 1, 1, 1, 0, v, 0, 0, 0, 0},
                         {r, b, 0, 1, 1, 1, 1, u, v, 0, 0, 0, 0}}};
  }
}

// Draws prepared text triangles with the alphabet texture into the target bound at the moment.
// Vertices must point to VertexCount vertexes of 36 bytes each, so 6 of them take 216 bytes.
// Buffers belongs to the caller and is passed on for the vertex data.
HRESULT TQMT_D3D_Renderer::D3D12_DrawSurfaceFontTriangles(TQMT_Renderer_Texture& Alphabet, const void* Vertices,
                                                          uint32_t VertexCount, TQMT_Renderer_VertexBufferArrayArray& Buffers) {
  TQMT_D3D12_Renderer_CommandManager* m = FD3D12_CommandManager_Graphics;
  IQMT_D3D12_ShaderTechnique_UserObject* t = FD3D12_ShaderTechnique_SurfaceFont_2D;
  if (!FD3D12_Device || !m || !m->CommandList() || !t || !Alphabet.SRVData.IsSet) return E_NOINTERFACE;
  TQMT_D3D12_Renderer_CommandList& list = m->Renderer_CommandList();
  if (!t->BeginUsage_IfValid(list.ActiveRenderTargets[0], list.ActiveDepthStencilSurface, nullptr, 0, true))
    return E_NOINTERFACE;
  HRESULT hr = S_OK;
  if (t->Activate_Pass(m, 0, 0)) {
    TQMT_Renderer_ConstantBuffer_Basics& cb = FD3D12_ConstantBuffer_Basics;
    // The viewport of the list goes into the constants, so the shader gets the area that text
    // positions refer to. It has to be set before the text is drawn, as useLayer in RenderScene
    // does for the info layer.
    list.GetViewport12(cb.sViewport);
    D3D12_SetGraphicsRoot32BitConstants(m, 0, sizeof(cb) / 4, &cb);
    TQMT_Renderer_D3D12_Resource* a = Alphabet.Resource();
    D3D12_ResourceBarrier(&list, a, a->GPUResource_State, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    // The last slot of the heap: the quad layout's open-ended range then covers the alphabet
    // alone, not the targets later slots held in earlier frames.
    TQMT_Renderer_D3D12_DescriptorHeapSlave* slave = FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV;
    const int32_t slot = int32_t(slave->NumDescriptors()) - 1;
    slave->CopyDescriptorHandle(uint32_t(slot), &Alphabet.SRVData.SRVDescriptorHandle12, true);
    D3D12_SetGraphicsRootDescriptorTable(m, 1, slave->DescriptorHandleGPU(slot));
    m->CommandList()->RSSetScissorRect(FD3D12_ScissorRect);
    hr = D3D12_DrawInstancedUP(m, Buffers, 4, VertexCount, 36, Vertices, m, nullptr,
                               D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, false);
  }
  t->EndUsage();
  return hr;
}
