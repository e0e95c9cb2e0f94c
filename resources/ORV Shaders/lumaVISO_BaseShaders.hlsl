// The renderer's own drawing: quads, viewport frames, warp and soft-edge masks, colour
// management, video frames, the motion-vector pass of scene objects and the head composition.
// Every vertex shader takes all elements of its layout, in order.
#include "lumaVISO_BaseConstants.hlsl"

SamplerState PointSampler : register(s0);

struct TQuadVertex {
  float3 Pos : POSITION;
  float4 Color : COLOR;
  float2 T0 : TEXCOORD0;
  float2 T1 : TEXCOORD1;
  float2 T2 : TEXCOORD2;
};
struct TQuadOut {
  float4 Pos : SV_Position;
  float4 Color : COLOR;
  float2 UV : TEXCOORD0;
};

TQuadOut VS_Quad(TQuadVertex V) {
  TQuadOut o;
  o.Pos = float4(V.Pos, 1);
  o.Color = V.Color;
  o.UV = V.T0;
  return o;
}

// Quads: the root constants reach both stages.
Texture2D QuadTexture : register(t1);

float4 PS_Quad_UnTextured(TQuadOut I) : SV_Target { return float4(0, 0, 0, CB.cColor.a); }

// The blend weighs the texel by the list's blend factor; weighing it here too would count it twice.
float4 PS_Quad_Textured(TQuadOut I) : SV_Target {
  const float2 uv = CB.bFlipImage != 0 ? float2(I.UV.x, 1 - I.UV.y) : I.UV;
  return QuadTexture.Sample(PointSampler, uv);
}

// Viewport frames and colour management: the constants are the vertex stage's only.
TQuadOut VS_Quad_Colored(TQuadVertex V) {
  TQuadOut o = VS_Quad(V);
  o.Color = V.Color * CB.cColor;
  return o;
}

float4 PS_Color(TQuadOut I) : SV_Target { return I.Color; }

// A head's border: its line strip in pixels of the head's viewport.
TQuadOut VS_ViewportRect(TQuadVertex V) {
  TQuadOut o = VS_Quad_Colored(V);
  o.Pos = float4(V.Pos.x / CB.vpW * 2 - 1, 1 - V.Pos.y / CB.vpH * 2, V.Pos.z, 1);
  return o;
}

// Warps: a head's picture through the warp mesh, and the warp editor's lines and sprites. The
// 38 constants exceed the push-constant room, so they come as a per-draw uniform slice (b0).
struct TWarpConstants {
  int iTexLevel_BaseTexture;  // slots of the record's range, -1 none
  int iTexLevel_Infos;
  int iTexLevel_FreezeScreen;
  int bMode2D;  // -1: positions are pixels of sViewport
  float fFreezeScreenFactor;
  float fBlackScreenFactor;
  float fDummy3, fDummy4;
  int4 iTexLevels_SE;  // left, right, top, bottom
  row_major float4x4 mWorldViewProj;
  float4 cColor;
  float vpX, vpY, vpW, vpH, vpMinDepth, vpMaxDepth;
};
cbuffer WarpCB : register(b0) { TWarpConstants W; };

// The sampler is the root signature's s0 (filtered), whatever its name here.
Texture2D WarpTextures[32] : register(t0);

struct TWarpVertex {
  float3 Pos : POSITION;
  float2 T0 : TEXCOORD0;
  float2 T1 : TEXCOORD1;
  float2 T2 : TEXCOORD2;
  float2 T3 : TEXCOORD3;
  float2 T4 : TEXCOORD4;
  float2 T5 : TEXCOORD5;
};
struct TWarpOut {
  float4 Pos : SV_Position;
  float4 Color : COLOR;
  float2 UV : TEXCOORD0;
  float4 Ramps : TEXCOORD1;  // soft-edge ramps: left, right, top, bottom (0 at the edge)
};

float4 WarpPosition(float3 Pos) {
  if (W.bMode2D != 0)
    return float4((Pos.x - W.vpX) / W.vpW * 2 - 1, 1 - (Pos.y - W.vpY) / W.vpH * 2, Pos.z, 1);
  return mul(float4(Pos, 1), W.mWorldViewProj);
}

TWarpOut VS_Warp(TWarpVertex V) {
  TWarpOut o;
  o.Pos = WarpPosition(V.Pos);
  o.Color = float4(1, 1, 1, 1);
  o.UV = V.T0;
  o.Ramps = float4(V.T1.x, V.T2.x, V.T3.x, V.T4.x);
  return o;
}

TWarpOut VS_WarpSimple(TQuadVertex V) {
  TWarpOut o;
  o.Pos = WarpPosition(V.Pos);
  o.Color = V.Color;
  o.UV = V.T0;
  o.Ramps = float4(1, 1, 1, 1);
  return o;
}

// The picture, mixed toward the frozen one, faded, the info layer over it. The output passes
// take the head's visibility from cColor.a and nothing else from it, as the plain composition
// does: the software rasterizer's fast path takes a picture times one constant. The editor's
// pass fades by the black factor and tints by cColor. Frozen and Info are fixed per pass: the
// software rasterizer runs both sides of a branch, samples and all.
// The output passes find the picture in slot 0, the info layer in 5 and the frozen picture in 6
// (after the four mask slots): constant indices, which the software rasterizer samples right
// and fast; the editor's pass 0 takes the slots the constants name.
float3 WarpSample(int Slot, int Fixed, bool AnySlot, float2 UV) {
  return AnySlot ? WarpTextures[Slot].Sample(PointSampler, UV).rgb : WarpTextures[Fixed].Sample(PointSampler, UV).rgb;
}
float4 WarpInfo(bool AnySlot, float2 UV) {
  return AnySlot ? WarpTextures[W.iTexLevel_Infos].Sample(PointSampler, UV) : WarpTextures[5].Sample(PointSampler, UV);
}
float4 WarpPicture(float2 UV, bool Frozen, bool Info, bool AnySlot = false) {
  float3 c = WarpSample(W.iTexLevel_BaseTexture, 0, AnySlot, UV);
  if (Frozen) c = lerp(c, WarpSample(W.iTexLevel_FreezeScreen, 6, AnySlot, UV), W.fFreezeScreenFactor);
  c *= AnySlot ? 1 - W.fBlackScreenFactor : W.cColor.a;
  if (Info) {
    const float4 info = WarpInfo(AnySlot, UV);
    c = lerp(c, info.rgb, info.a);
  }
  return AnySlot ? float4(c, 1) * W.cColor : float4(c, 1);
}

// Each side with a mask (slots 1 to 4) dims the colour by its curve at the ramp. The mask
// keeps the R curve in float 2 and the B curve in float 0: read as BGRA, the R curve dims red.
float4 WarpSoftedge(float4 C, float4 Ramps) {
  float3 m = float3(1, 1, 1);
  if (W.iTexLevels_SE.x >= 0) m *= WarpTextures[1].Sample(PointSampler, float2(saturate(Ramps.x), 0.5)).bgr;
  if (W.iTexLevels_SE.y >= 0) m *= WarpTextures[2].Sample(PointSampler, float2(saturate(Ramps.y), 0.5)).bgr;
  if (W.iTexLevels_SE.z >= 0) m *= WarpTextures[3].Sample(PointSampler, float2(saturate(Ramps.z), 0.5)).bgr;
  if (W.iTexLevels_SE.w >= 0) m *= WarpTextures[4].Sample(PointSampler, float2(saturate(Ramps.w), 0.5)).bgr;
  float3 c = C.rgb * m;
  // fDummy3: the lift of the area no used side overlaps (every used ramp at 1 or more).
  bool inner = true;
  if (W.iTexLevels_SE.x >= 0 && Ramps.x < 1) inner = false;
  if (W.iTexLevels_SE.y >= 0 && Ramps.y < 1) inner = false;
  if (W.iTexLevels_SE.z >= 0 && Ramps.z < 1) inner = false;
  if (W.iTexLevels_SE.w >= 0 && Ramps.w < 1) inner = false;
  if (W.fDummy3 > 0 && inner) c = W.fDummy3 + c * (1 - W.fDummy3);
  return float4(c, C.a);
}

// Pass 0, any slots (the editor): untextured draws take cColor alone.
float4 PS_Warp(TWarpOut I) : SV_Target {
  if (W.iTexLevel_BaseTexture < 0) return W.cColor * I.Color;
  return WarpPicture(I.UV, W.iTexLevel_FreezeScreen >= 0, W.iTexLevel_Infos >= 0, true) * I.Color;
}
float4 PS_Warp_Picture(TWarpOut I) : SV_Target { return WarpSoftedge(WarpPicture(I.UV, false, false), I.Ramps); }
float4 PS_Warp_Frozen(TWarpOut I) : SV_Target { return WarpSoftedge(WarpPicture(I.UV, true, false), I.Ramps); }
float4 PS_Warp_Info(TWarpOut I) : SV_Target { return WarpSoftedge(WarpPicture(I.UV, false, true), I.Ramps); }
float4 PS_Warp_FrozenInfo(TWarpOut I) : SV_Target { return WarpSoftedge(WarpPicture(I.UV, true, true), I.Ramps); }
// The same without masks or lift: a head that fades no side skips the per-pixel mask work.
float4 PS_Warp_Picture_NoMask(TWarpOut I) : SV_Target { return WarpPicture(I.UV, false, false); }
float4 PS_Warp_Frozen_NoMask(TWarpOut I) : SV_Target { return WarpPicture(I.UV, true, false); }
float4 PS_Warp_Info_NoMask(TWarpOut I) : SV_Target { return WarpPicture(I.UV, false, true); }
float4 PS_Warp_FrozenInfo_NoMask(TWarpOut I) : SV_Target { return WarpPicture(I.UV, true, true); }

// A bent mesh is drawn once into a float map of its head's pixels (RG32F, a technique of its
// own); each frame an unmasked head then reads it, which costs the software rasterizer less than
// shading the mesh's many small cells again. It holds the picture coordinate, the mesh's own
// interpolant bit for bit (the clear value where the mesh leaves the head: the pixel then gets
// the clear colour, 0, as on the mesh path).
static const float kWarpMapNone = 3.0e38;
float4 PS_WarpMap_UV(TWarpOut I) : SV_Target { return float4(I.UV, 0, 1); }

// Sampled with the gradients of the places read, as the mesh's own: an explicit level takes the
// software rasterizer's slow path. (Beside a pixel the mesh leaves the gradient is huge, but the
// pictures have one level.)
float4 WarpFromMap(TWarpOut I, bool Frozen, bool Info) {
  const float2 uv = WarpTextures[7].Load(int3(int2(I.Pos.xy - float2(W.vpX, W.vpY)), 0)).xy;
  const float4 o = WarpPicture(uv, Frozen, Info);
  return uv.x < kWarpMapNone ? o : float4(0, 0, 0, 0);
}
float4 PS_WarpMap_Picture(TWarpOut I) : SV_Target { return WarpFromMap(I, false, false); }
float4 PS_WarpMap_Frozen(TWarpOut I) : SV_Target { return WarpFromMap(I, true, false); }
float4 PS_WarpMap_Info(TWarpOut I) : SV_Target { return WarpFromMap(I, false, true); }
float4 PS_WarpMap_FrozenInfo(TWarpOut I) : SV_Target { return WarpFromMap(I, true, true); }
// A masked head's map read: its positions are pixels, and the matrix gives the ramps of a picture
// coordinate (row vector uv, 1, 0), which every vertex's ramps follow.
float4 WarpFromMapMasked(TWarpOut I, bool Frozen, bool Info) {
  const float2 uv = WarpTextures[7].Load(int3(int2(I.Pos.xy - float2(W.vpX, W.vpY)), 0)).xy;
  const float4 o = WarpSoftedge(WarpPicture(uv, Frozen, Info), mul(float4(uv, 1, 0), W.mWorldViewProj));
  return uv.x < kWarpMapNone ? o : float4(0, 0, 0, 0);
}
float4 PS_WarpMap_Picture_Masked(TWarpOut I) : SV_Target { return WarpFromMapMasked(I, false, false); }
float4 PS_WarpMap_Frozen_Masked(TWarpOut I) : SV_Target { return WarpFromMapMasked(I, true, false); }
float4 PS_WarpMap_Info_Masked(TWarpOut I) : SV_Target { return WarpFromMapMasked(I, false, true); }
float4 PS_WarpMap_FrozenInfo_Masked(TWarpOut I) : SV_Target { return WarpFromMapMasked(I, true, true); }

// Lines and sprites: vertex colour times cColor, times the sprite's texture when one is bound.
float4 PS_WarpSimple(TWarpOut I) : SV_Target {
  const float4 c = I.Color * W.cColor;
  if (W.iTexLevel_BaseTexture < 0) return c;
  return c * WarpTextures[W.iTexLevel_BaseTexture].Sample(PointSampler, I.UV);
}

// Video frames into textures: the frames' texels as the decoder laid them out (A in t0, B in
// t1), converted by iMethod and mixed A x fBlendFactor + B x (1 - fBlendFactor), into the
// destination rectangle the viewport gives.
struct TVideoConstants {
  float fMasterBlendFactor, fBlendFactor, fOnePixelXFactor, fOnePixelYFactor, fUsedSizeXFactor, fUsedSizeYFactor;
  int iWidthTex, iHeightTex, iWidthIn, iHeightIn, iMethod, bFlipVertical;
  int Stereo3D_Method, Stereo3D_IsLeftEye;
  float Stereo3D_TexCoordFactor, Stereo3D_TexCoordOffset;
};
[[vk::push_constant]] ConstantBuffer<TVideoConstants> VC;

struct TVideoOut {
  float4 Pos : SV_Position;
  float2 Texel : TEXCOORD0;  // in the frame's texels
  float4 PlaneUV : TEXCOORD1;  // of an NV12 frame's luma view (xy) and chroma view (zw)
};
// A, B, then their chroma views (t2, t3) where a frame comes as two views.
Texture2D VideoTextures[4] : register(t0);

struct TVideoVertex {
  float3 Pos : POSITION;
  float2 T0 : TEXCOORD0;
};
// The frame's texel place, flipped and inside the eye's half of a stereo frame: all of it linear,
// so worked out at the corners and interpolated instead of for every pixel.
TVideoOut VS_Video(TVideoVertex V) {
  TVideoOut o;
  o.Pos = float4(V.Pos, 1);
  float2 uv = V.T0;
  if (VC.bFlipVertical != 0) uv.y = 1 - uv.y;
  // Side-by-side (1) and top-and-bottom (2) stereo: each eye reads its half.
  if (VC.Stereo3D_Method == 1) uv.x = uv.x * VC.Stereo3D_TexCoordFactor + VC.Stereo3D_TexCoordOffset;
  if (VC.Stereo3D_Method == 2) uv.y = uv.y * VC.Stereo3D_TexCoordFactor + VC.Stereo3D_TexCoordOffset;
  o.Texel = uv * float2(VC.iWidthIn, VC.iHeightIn);
  // A chroma texel spans two luma texels each way; the view has the rows below the luma.
  const float rows = max(VC.iHeightTex - VC.iHeightIn, 1);
  o.PlaneUV = o.Texel.xyxy * float4(VC.fOnePixelXFactor, VC.fOnePixelYFactor, VC.fOnePixelXFactor, 0.5 / rows);
  return o;
}

// Limited range; BT.709 from 720 lines, else BT.601.
float3 VideoYUVToRGB(float3 YUV) {
  const float y = (YUV.x - 16.0 / 255.0) * (255.0 / 219.0);
  const float u = (YUV.y - 128.0 / 255.0) * (255.0 / 224.0);
  const float v = (YUV.z - 128.0 / 255.0) * (255.0 / 224.0);
  const bool hd = VC.iHeightIn >= 720;
  const float rv = hd ? 1.5748 : 1.402, gu = hd ? 0.1873 : 0.344136, gv = hd ? 0.4681 : 0.714136,
              bu = hd ? 1.8556 : 1.772;
  return saturate(float3(y + rv * v, y - gu * u - gv * v, y + bu * u));
}

// Every layout reads three texels whose places it picks; the choice is arithmetic, not a branch
// per layout, since a software rasterizer runs every branch of a switch for each pixel.
float4 VideoPixel(Texture2D VideoTexture, int X, int Y) {
  const int m = VC.iMethod, h = VC.iHeightIn, tw = max(VC.iWidthTex, 1);
  const int pair = (X / 2) * 4;
  int2 p0 = int2(X, Y), p1 = p0, p2 = p0;
  if (m == 1) {  // YUY2: Y0 U Y1 V
    p0.x = X * 2;
    p1.x = pair + 1;
    p2.x = pair + 3;
  } else if (m == 10) {  // UYVY: U Y0 V Y1
    p0.x = X * 2 + 1;
    p1.x = pair;
    p2.x = pair + 2;
  } else if (m == 2) {  // YV12: Y, then V, then U, chroma rows of half the pitch (two to a texture row)
    // Counted in chroma rows from the V plane's start, so no division by the pitch is needed.
    const int r = Y / 2, u = (h + 1) / 2 + r, half = tw / 2;
    p1 = int2((u % 2) * half + X / 2, h + u / 2);
    p2 = int2((r % 2) * half + X / 2, h + r / 2);
  } else if (m == 3 || m == 11) {  // NV12, P010, P016: Y, then interleaved U V rows; P210 at full height
    const int cy = h + (m == 3 ? Y / 2 : Y), cx = (X / 2) * 2;
    p1 = int2(cx, cy);
    p2 = int2(cx + 1, cy);
  } else if (m == 9) {  // 444P: three full planes Y, U, V
    p1.y = Y + h;
    p2.y = Y + 2 * h;
  } else if (m == 12) {  // RGB24: B G R bytes
    p0.x = X * 3 + 2;
    p1.x = X * 3 + 1;
    p2.x = X * 3;
  }
  const float4 t = VideoTexture.Load(int3(p0, 0));
  const float3 bytes = float3(t.r, VideoTexture.Load(int3(p1, 0)).r, VideoTexture.Load(int3(p2, 0)).r);
  // AYUV: bytes V U Y A in a BGRA texture; Y410: U, Y, V in 10 bits each, alpha in 2.
  const float3 yuv = m == 6 ? t.rgb : m == 7 ? t.grb : bytes;
  const bool planes = m == 1 || m == 10 || m == 2 || m == 3 || m == 11 || m == 9;
  if (planes || m == 6 || m == 7) return float4(VideoYUVToRGB(yuv), m == 6 || m == 7 ? t.a : 1);
  if (m == 12) return float4(bytes, 1);
  return float4(t.rgb, m == -1 ? 1 : t.a);  // RGB without alpha (-1) or with it
}

// The frame's texel the pixel shows (never negative: the place is at least 0).
int2 VideoTexel(float2 Texel) { return min(int2(Texel), max(int2(VC.iWidthIn, VC.iHeightIn) - 1, 0)); }

// Pass 0: frame A alone. Pass 1: A and B mixed; a pass of its own, since the software
// rasterizer would read B for every pixel even behind a branch that skips it.
float4 PS_Video(TVideoOut I) : SV_Target {
  const int2 p = VideoTexel(I.Texel);
  const float4 c = VideoPixel(VideoTextures[0], p.x, p.y);
  return float4(c.rgb, c.a * VC.fMasterBlendFactor);
}
float4 PS_Video_Blend(TVideoOut I) : SV_Target {
  const int2 p = VideoTexel(I.Texel);
  const float4 c = VideoPixel(VideoTextures[0], p.x, p.y) * VC.fBlendFactor +
                   VideoPixel(VideoTextures[1], p.x, p.y) * (1 - VC.fBlendFactor);
  return float4(c.rgb, c.a * VC.fMasterBlendFactor);
}

// Passes 2 and 3: an NV12 frame as a luma view and a chroma view (iMethod -2), two reads a
// pixel instead of three; A's chroma in t2, B's in t3. Point-sampled at places worked out at the
// corners, not loaded at places worked out per pixel: the software rasterizer's sampling path
// is the faster one and its per-pixel arithmetic the dear part; the texel is the same.
float4 VideoPixelPlanes(Texture2D Luma, Texture2D Chroma, float4 UV) {
  const float y = Luma.Sample(PointSampler, UV.xy).r;
  return float4(VideoYUVToRGB(float3(y, Chroma.Sample(PointSampler, UV.zw).rg)), 1);
}
float4 PS_Video_Planes(TVideoOut I) : SV_Target {
  const float4 c = VideoPixelPlanes(VideoTextures[0], VideoTextures[2], I.PlaneUV);
  return float4(c.rgb, c.a * VC.fMasterBlendFactor);
}
float4 PS_Video_Planes_Blend(TVideoOut I) : SV_Target {
  const float4 c = VideoPixelPlanes(VideoTextures[0], VideoTextures[2], I.PlaneUV) * VC.fBlendFactor +
                   VideoPixelPlanes(VideoTextures[1], VideoTextures[3], I.PlaneUV) * (1 - VC.fBlendFactor);
  return float4(c.rgb, c.a * VC.fMasterBlendFactor);
}

// Motion vectors of scene objects: this frame's position against the last one's.
struct TMotionVertex {
  float3 Pos : POSITION;
  float3 Normal : NORMAL;
  float3 Tangent : TANGENT;
  float3 Binormal : BINORMAL;
  float2 T0 : TEXCOORD0;
  float2 T1 : TEXCOORD1;
  float2 T2 : TEXCOORD2;
  int Material : MATERIAL_INDEX;
  float3 PrevPos : PREV_POSITION;
  float3 PrevNormal : PREV_NORMAL;
  float3 PrevTangent : PREV_TANGENT;
  float3 PrevBinormal : PREV_BINORMAL;
  float2 PrevT0 : PREV_TEXCOORD0;
  float2 PrevT1 : PREV_TEXCOORD1;
  float2 PrevT2 : PREV_TEXCOORD2;
  int PrevMaterial : PREV_MATERIAL_INDEX;
};
struct TMotionOut {
  float4 Pos : SV_Position;
  float2 Motion : TEXCOORD0;
};

TMotionOut VS_MotionVectors(TMotionVertex V) {
  TMotionOut o;
  o.Pos = float4(V.Pos, 1);
  o.Motion = V.Pos.xy - V.PrevPos.xy;
  return o;
}

float4 PS_MotionVectors(TMotionOut I) : SV_Target { return float4(I.Motion, 0, 1); }

// The head composition: the head's picture into its place on the back buffer. cColor.r is the
// share of the frozen picture, cColor.a the visibility (1 - black screen); the info layer stays
// readable over a black screen, so the operator still sees what the audience does not.
// The three come as one table range: picture, info layer, frozen picture.
Texture2D HeadLayers[3] : register(t0);

// Target pixels to clip space over the viewport in the constants.
float4 PixelToClip(float3 Pos) {
  return float4((Pos.x - CB.vpX) / CB.vpW * 2 - 1, 1 - (Pos.y - CB.vpY) / CB.vpH * 2, Pos.z, 1);
}

// The head's quad comes in back-buffer pixels; the head's viewport is the one set.
TQuadOut VS_Backbuffer(TQuadVertex V) {
  TQuadOut o;
  o.Pos = PixelToClip(V.Pos);
  o.Color = V.Color;
  o.UV = V.T0;
  return o;
}

// One pass for each mix of frozen picture and info layer, so that a head samples only the
// textures it shows: the software rasterizer runs both sides of a branch, samples and all.
float4 ComposeHead(TQuadOut I, bool Frozen, bool Info) {
  float3 c = HeadLayers[0].Sample(PointSampler, I.UV).rgb;
  if (Frozen) c = lerp(c, HeadLayers[2].Sample(PointSampler, I.UV).rgb, CB.cColor.r);
  c *= CB.cColor.a;
  if (Info) {
    const float4 info = HeadLayers[1].Sample(PointSampler, I.UV);
    c = lerp(c, info.rgb, info.a);
  }
  return float4(c, 1);
}

float4 PS_Backbuffer(TQuadOut I) : SV_Target { return ComposeHead(I, false, false); }
float4 PS_Backbuffer_Frozen(TQuadOut I) : SV_Target { return ComposeHead(I, true, false); }
float4 PS_Backbuffer_Info(TQuadOut I) : SV_Target { return ComposeHead(I, false, true); }
float4 PS_Backbuffer_FrozenInfo(TQuadOut I) : SV_Target { return ComposeHead(I, true, true); }

// Overlay texts: the letters of the alphabet texture, positions in target pixels.
struct TFontVertex {
  float3 Pos : POSITION;
  float4 Color : COLOR;
  float2 T0 : TEXCOORD0;
};

TQuadOut VS_SurfaceFont(TFontVertex V) {
  TQuadOut o;
  o.Pos = PixelToClip(V.Pos);
  o.Color = V.Color;
  o.UV = V.T0;
  return o;
}

float4 PS_SurfaceFont(TQuadOut I) : SV_Target { return QuadTexture.Sample(PointSampler, I.UV) * I.Color; }
