// The default look of scene objects: the object's picture (its level-0 texture) in the object
// colour, premultiplied for the ONE / INV_SRC_ALPHA blend; untextured objects show the colour.
// The per-draw root constants.
struct TObjectRootConstants {
  int iShaderPassNr;
  int iTexIndex_Image;  // -1: no texture
  int iTexIndex_RenderTarget_PassBefore;
  int iTexIndex_RenderTargetDepth_PassBefore;
  int iTexIndex_RenderTargetDepth_Slot0;
  int iTexIndex_RenderTargetDepth_Slot1;
  int iTexIndex_RenderTargetDepth_Slot2;
  int iTexIndex_RenderTargetDepth_Slot3;
  int iDXR_UAVIndex_Output;
  int iDXR_UAVIndex_Depth;
  int iDXR_UAVIndex_MV;
  uint iRenderFrameNr;
  float4 cObjColor;
  float sViewport_TopLeftX, sViewport_TopLeftY, sViewport_Width, sViewport_Height;
  float sViewport_MinDepth, sViewport_MaxDepth;
};
[[vk::push_constant]] ConstantBuffer<TObjectRootConstants> OC;

// The object's matrices; for row vectors: position * matrix.
cbuffer cbMatrixes : register(b1) {
  row_major float4x4 mWorld, mWorldIT, mView, mViewIT, mProjection, mProjectionIT, mViewProj, mViewProjIT;
  row_major float4x4 mWorldView, mWorldViewIT, mWorldViewProj, mWorldViewProjIT, mVREyeToHead, mVREyeToHeadI;
  float4 fMotionVectorData;
  row_major float4x4 mMotionVectorWorldViewProjPrev, mMotionVectorWorldViewProj;
};

// The object's textures from the start of its texture range.
Texture2D ObjectTextures[16] : register(t1);

struct TObjectVertex {
  float3 Pos : POSITION;
  float3 Normal : NORMAL;
  float3 Tangent : TANGENT;
  float3 BiTangent : BINORMAL;
  float2 T0 : TEXCOORD0;
  float2 T1 : TEXCOORD1;
  float2 T2 : TEXCOORD2;
  int Material : MATERIAL_INDEX;
};
struct TObjectOut {
  float4 Pos : SV_Position;
  float3 Normal : NORMAL;
  float2 UV : TEXCOORD0;
};

TObjectOut VS_Object(TObjectVertex V) {
  TObjectOut o;
  o.Pos = mul(float4(V.Pos, 1), mWorldViewProj);
  o.Normal = V.Normal;
  o.UV = V.T0;
  return o;
}

// Texels are read directly (nearest, clamped): the object samplers are not bound on this backend.
float4 PS_Object(TObjectOut I) : SV_Target {
  float4 t = float4(1, 1, 1, 1);
  const int i = OC.iTexIndex_Image;
  if (i >= 0 && i < 16) {
    uint w, h;
    ObjectTextures[i].GetDimensions(w, h);
    const int2 p = clamp(int2(floor(I.UV * float2(w, h))), int2(0, 0), int2(w, h) - 1);
    t = ObjectTextures[i].Load(int3(p, 0));
  }
  const float a = saturate(t.a * OC.cObjColor.a);
  return float4(saturate(t.rgb * OC.cObjColor.rgb) * a, a);
}
