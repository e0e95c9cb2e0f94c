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
// The samplers of the object's texture stages 0..9 (stage 0 reads the picture).
SamplerState ObjectSamplers[10] : register(s0);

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

// Texture I of the object's range through sampler S. The CPU driver loses the sampler of a
// texture picked by a run-time index, so each texture is named by a constant one.
float4 SampleObjectTexture(int I, SamplerState S, float2 UV) {
  switch (I) {
    case 0: return ObjectTextures[0].Sample(S, UV);
    case 1: return ObjectTextures[1].Sample(S, UV);
    case 2: return ObjectTextures[2].Sample(S, UV);
    case 3: return ObjectTextures[3].Sample(S, UV);
    case 4: return ObjectTextures[4].Sample(S, UV);
    case 5: return ObjectTextures[5].Sample(S, UV);
    case 6: return ObjectTextures[6].Sample(S, UV);
    case 7: return ObjectTextures[7].Sample(S, UV);
    case 8: return ObjectTextures[8].Sample(S, UV);
    case 9: return ObjectTextures[9].Sample(S, UV);
    case 10: return ObjectTextures[10].Sample(S, UV);
    case 11: return ObjectTextures[11].Sample(S, UV);
    case 12: return ObjectTextures[12].Sample(S, UV);
    case 13: return ObjectTextures[13].Sample(S, UV);
    case 14: return ObjectTextures[14].Sample(S, UV);
    case 15: return ObjectTextures[15].Sample(S, UV);
    default: return float4(1, 1, 1, 1);
  }
}

float4 PS_Object(TObjectOut I) : SV_Target {
  const float4 t = SampleObjectTexture(OC.iTexIndex_Image, ObjectSamplers[0], I.UV);
  const float a = saturate(t.a * OC.cObjColor.a);
  return float4(saturate(t.rgb * OC.cObjColor.rgb) * a, a);
}
