// The default look of scene objects: lit by a light from the viewer, premultiplied alpha.
struct TObjectVertex {
  float3 Pos : POSITION;
  float3 Normal : NORMAL;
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
  o.Pos = float4(V.Pos, 1);
  o.Normal = V.Normal;
  o.UV = V.T0;
  return o;
}

float4 PS_Object(TObjectOut I) : SV_Target {
  const float light = 0.25 + 0.75 * saturate(abs(normalize(I.Normal + float3(0, 0, 1e-6)).z));
  return float4(light.xxx, 1);
}
