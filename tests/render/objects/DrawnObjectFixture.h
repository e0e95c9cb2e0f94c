#pragma once
// An image object of address 3 drawn in the head pass of an idle 64 x 64 renderer on lavapipe
// (validation on): the camera shows one unit across the head, the object status starts with
// neutral values, and the test runs each frame itself.

#include "render/core/QMT_D3D_Renderer.h"
#include "render/objects/QMT_D3D_Image.h"
#include "render/objects/QMT_Object_Drawer.h"

#include "RendererFixture.h"
#include "Techniques.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <thread>
#include <vector>

namespace lvtest {

class DrawnObjectFixture : public IdleRendererFixture {
 protected:
  using TTechnique = IQMT_D3D12_ShaderTechnique_UserObject* TQMT_D3D_Renderer::*;

  // The renderer made with Factory installed (kept installed with KeepFactory), the head started,
  // and the base techniques of Valid ready.
  void StartRenderer(IQMT_RendererSubsystemFactory& Factory, std::initializer_list<TTechnique> Valid,
                     bool KeepFactory = false) {
    SetRendererSubsystemFactory(&Factory);
    InitRendererFixture::SetUp();
    if (!KeepFactory) SetRendererSubsystemFactory(nullptr);
    StartIdle(64, 64);
    if (HasFatalFailure()) return;
    Base = std::make_unique<BaseShaderTechniques>(*R, R->FD3D12_Device.get());
    for (const TQMT_D3D_Renderer::TGlobalTechnique& t : TQMT_D3D_Renderer::GlobalTechniques())
      for (TTechnique v : Valid)
        if (t.Handle == v) ASSERT_TRUE(BaseShaderTechniques::BecomesValid(t, *R)) << t.Technique;
  }
  // The renderer with what an object draw needs: the head composition, the default object look
  // and the quad blur.
  void StartObjectRenderer(IQMT_RendererSubsystemFactory& Factory) {
    StartRenderer(Factory, {&TQMT_D3D_Renderer::FD3D12_ShaderTechnique_BackbufferRendertarget,
                            &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_ObjectDraw_Default,
                            &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_Quad_Blur});
  }
  // The scene, the neutral object status (white, unit scales, no mask-coordinates devices) and
  // the drawer, whose image the head pass draws from now on.
  void MakeDrawnObject() {
    Scene.S.FadeParametersStatus = {28.0f, 0.1f, 100.0f};
    Scene.S.Camera.Camera.Pos = {0, 0, float(-0.5 / std::tan(14.0 * 3.14159265358979 / 180.0))};
    Scene.S.Camera.Camera_Matrix = Matrix_Identity();
    Object.S.ObjectColor = {1, 1, 1, 1};
    Object.S.Scale = {1, 1, 1};
    for (TLumaVISO_MaskConfiguration& mask : Object.S.FadeParametersStatus.MaskConfig) mask.Scaling = {1, 1};
    for (int32_t& nr : Object.S.SetParametersStatus.UsedMaskCoords_Nr) nr = -1;
    // The blend and depth comparison an object device starts with: premultiplied colour over
    // what is there, any depth passes.
    TQMT_SetParametersStatus& sp = Object.S.SetParametersStatus;
    sp.BS_RT_BlendEnable = true;
    sp.BS_RT_BlendSourceFunc_RGB = sp.BS_RT_BlendSourceFunc_Alpha = 1;
    sp.BS_RT_BlendDestFunc_RGB = sp.BS_RT_BlendDestFunc_Alpha = 5;
    sp.DepthFunc = 1;
    Drawer = std::make_unique<TQMT_Object_Drawer>(R.get(), 3, &Object, &Scene);
    Image = static_cast<TQMT_D3D_Image*>(Drawer->FScreenImage);
    DrawnFirst() = Drawer.get();
    R->EvRenderScene = &DrawTheObjects;
    R->FColorBackground = {0, 0, 0, 1};
    R->FDontLoadObjectsTime = 0;  // no start-up pause: the test loads at once
  }
  // Unloads the object and lets the drawer and the base techniques go; the renderer stays.
  void UnmakeDrawnObject() {
    if (R) R->EvRenderScene = nullptr;
    DrawnFirst() = DrawnSecond() = nullptr;
    if (Image && Image->FObjectLoaded) {
      Image->Assign_Nil();
      WaitFor([&] { return !Image->FObjectLoaded; });
    }
    Drawer.reset();
    Base.reset();
  }
  // A second object B at address 4 with status Dest, for the first to draw into.
  void MakeDestination() {
    DestDrawer = std::make_unique<TQMT_Object_Drawer>(R.get(), 4, &Dest, &Scene);
    DestImage = static_cast<TQMT_D3D_Image*>(DestDrawer->FScreenImage);
  }
  // Picture on level 0 as one Square x Square tile (87: BGRA) of SubQuads x SubQuads.
  static TQMT_D3D_ImageValues PictureValues(TQMT_Bitmap* Picture, int32_t Square = 64, int32_t SubQuads = 1) {
    TQMT_D3D_ImageValues v;
    v.Image[0] = Picture;
    v.ImageTextureSize_Square[0] = Square;
    v.TextureFormat[0] = 87;
    v.ImageMipmapCount[0] = 1;
    v.NumSubQuadersPerTextureX = v.NumSubQuadersPerTextureY = SubQuads;
    v.ImageWorldAspectRatio = 1;
    return v;
  }
  // Level 0 as a Size x Size render target of Format, one sub-quad.
  static TQMT_D3D_ImageValues TargetValues(int32_t Size = 64, DXGI_FORMAT Format = 87) {
    TQMT_D3D_ImageValues v;
    v.RenderTarget[0] = true;
    v.ImageRendertargetNonSquare_Width = v.ImageRendertargetNonSquare_Height = Size;
    v.TextureFormat[0] = Format;
    v.ImageWorldAspectRatio = 1;
    v.NumSubQuadersPerTextureX = v.NumSubQuadersPerTextureY = 1;
    return v;
  }
  void UnmakeDestination() {
    DrawnSecond() = nullptr;
    if (DestImage && DestImage->FObjectLoaded) {
      DestImage->Assign_Nil();
      WaitFor([&] { return !DestImage->FObjectLoaded; });
    }
    DestDrawer.reset();
    DestImage = nullptr;
  }
  // B's part of the frame, then the frame of both.
  std::vector<uint8_t> BothFrame() {
    DestDrawer->PreparePerFrameData();
    DestDrawer->DrawObject = true;
    EXPECT_TRUE(DestDrawer->PrepareDrawing());
    return Frame();
  }
  // Loaded, and let go by the loader: it still holds the object's area for a moment after the
  // loaded flag is set, and a preparation that cannot enter it skips the frame.
  static bool Loaded(TQMT_D3D_Image* I) {
    if (!I->FObjectLoaded || !I->Enter_ObjectAccessArea(0)) return false;
    I->Leave_ObjectAccessArea();
    return true;
  }
  static bool WaitFor(const std::function<bool()>& Done) {
    for (int i = 0; i < 1000 && !Done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Done();
  }
  // The engine's part of a frame (the per-frame flags and the preparation), then the frame; a
  // clock given sets the frame's live-clock position.
  std::vector<uint8_t> Frame(double ClockS = NAN) {
    if (!std::isnan(ClockS)) R->FLiveClockPositionS_ForCurrentFrame = ClockS;
    Drawer->PreparePerFrameData();
    Drawer->DrawObject = true;
    EXPECT_TRUE(Drawer->PrepareDrawing());
    return RunFrame(*R, Now += 40);
  }
  // A frame once the object's technique has its pipeline for the head's target (the shader
  // thread builds it after the first use asks for it).
  std::vector<uint8_t> DrawnFrame(double ClockS = NAN) {
    std::vector<uint8_t> px = Frame(ClockS);
    for (int i = 0; i < 500 && Image->FDrawCallsLastDraw == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      px = Frame(ClockS);
    }
    EXPECT_GT(Image->FDrawCallsLastDraw, 0);
    return px;
  }
  // The head pass draws these, the second after the first when set.
  static TQMT_Object_Drawer*& DrawnFirst() {
    static TQMT_Object_Drawer* d = nullptr;
    return d;
  }
  static TQMT_Object_Drawer*& DrawnSecond() {
    static TQMT_Object_Drawer* d = nullptr;
    return d;
  }

  std::unique_ptr<BaseShaderTechniques> Base;
  TLumaVISO_CompleteObjectDeviceStatus Object;
  TLumaVISO_CompleteSceneDeviceStatus Scene;
  std::unique_ptr<TQMT_Object_Drawer> Drawer;
  TQMT_D3D_Image* Image = nullptr;
  TLumaVISO_CompleteObjectDeviceStatus Dest;
  std::unique_ptr<TQMT_Object_Drawer> DestDrawer;
  TQMT_D3D_Image* DestImage = nullptr;
  int64_t Now = 50000;

 private:
  static void DrawTheObjects(void*) {
    if (DrawnFirst()) DrawnFirst()->Draw();
    if (DrawnSecond()) DrawnSecond()->Draw();
  }
};

}  // namespace lvtest
