// The renderer's own compute passes. Root constants arrive as push constants, each table range
// at its register; storage images that are read carry their format.
#include "lumaVISO_BaseConstants.hlsl"

// Mips[iMipLevel] is read, Mips[iMipLevel + 1] written; the viewport holds the written size.
[[spv::format_rgba8]] RWTexture2D<float4> Mips[16] : register(u0);

[numthreads(32, 32, 1)]
void CS_MipmapGenerator(uint3 Id : SV_DispatchThreadID) {
  const int2 size = int2(CB.vpW, CB.vpH);
  const int2 id = int2(Id.xy);
  if (id.x >= size.x || id.y >= size.y) return;
  const int src = CB.iMipLevel;
  uint w, h;
  Mips[src].GetDimensions(w, h);
  const int2 last = int2(w, h) - 1;
  const int2 p = id * 2;
  const int2 q = min(p + 1, last);
  const float4 sum = Mips[src][p] + Mips[src][int2(q.x, p.y)] + Mips[src][int2(p.x, q.y)] + Mips[src][q];
  Mips[src + 1][id] = sum * 0.25;
}

// RGB to NV12, BT.709 studio range. The chroma rows follow the luma rows of one R8 image.
Texture2D<float4> Source : register(t0);
[[spv::format_r8]] RWTexture2D<float> Planes[3] : register(u0);

float3 ToYUV(float3 c) {
  const float y = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
  const float u = -0.1146 * c.r - 0.3854 * c.g + 0.5 * c.b;
  const float v = 0.5 * c.r - 0.4542 * c.g - 0.0458 * c.b;
  return float3((16.0 + 219.0 * y) / 255.0, (128.0 + 224.0 * u) / 255.0, (128.0 + 224.0 * v) / 255.0);
}

// The source fills the placement CB.cColor (x, y, width, height in destination pixels); black
// around it.
float3 Fetch(int2 p) {
  uint sw, sh;
  Source.GetDimensions(sw, sh);
  const float2 f = (float2(p) + 0.5 - CB.cColor.xy) / CB.cColor.zw;
  if (any(f < 0.0) || any(f >= 1.0)) return float3(0.0, 0.0, 0.0);
  int2 s = min(int2(f * float2(sw, sh)), int2(sw, sh) - 1);
  if (CB.bFlipImage != 0) s.y = int(sh) - 1 - s.y;
  return Source.Load(int3(s, 0)).rgb;
}

[numthreads(32, 32, 1)]
void CS_RGB_to_YUV(uint3 Id : SV_DispatchThreadID) {
  const int2 size = int2(CB.vpW, CB.vpH);
  const int2 id = int2(Id.xy);
  if (id.x >= size.x || id.y >= size.y) return;
  Planes[0][id] = ToYUV(Fetch(id)).x;
  if ((id.x & 1) == 0 && (id.y & 1) == 0) {
    const int2 q = min(id + 1, size - 1);
    const float3 c = (Fetch(id) + Fetch(int2(q.x, id.y)) + Fetch(int2(id.x, q.y)) +
                      Fetch(q)) * 0.25;
    const float3 yuv = ToYUV(c);
    const int2 chroma = int2(id.x, size.y + id.y / 2);
    Planes[1][chroma] = yuv.y;
    Planes[1][int2(chroma.x + 1, chroma.y)] = yuv.z;
  }
}

// Multisampled depth into a single-sample R32_FLOAT texture: the nearest sample of each pixel.
Texture2DMS<float> Depth : register(t0);
[[spv::format_r32f]] RWTexture2D<float> Resolved : register(u0);

[numthreads(32, 32, 1)]
void CS_MSAA_Depth_Resolve(uint3 Id : SV_DispatchThreadID) {
  const int2 p = int2(Id.xy);
  uint w, h;
  Resolved.GetDimensions(w, h);
  if (p.x >= int(w) || p.y >= int(h)) return;
  uint dw, dh, n;
  Depth.GetDimensions(dw, dh, n);
  float d = 1.0;
  for (uint i = 0; i < n; ++i) d = min(d, Depth.Load(p, int(i)));
  Resolved[p] = d;
}

// The vertex pass of 3D models.
#include "lumaVISO_3DModel_ComputeShaders.hlsl"
