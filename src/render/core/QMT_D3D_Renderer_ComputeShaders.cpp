/*
 * Holds the GLSL text of three compute passes: halving a mip level, converting RGB to luma and
 * chroma, and reducing multisampled depth to one value. All run in groups of 32 by 32 and return
 * early beyond the target's edge, so a dispatch may round its group count up. The first two take
 * that edge from the viewport in the push constants, the third from the image it writes.
 */
#include "render/core/QMT_D3D_Renderer_ComputeShaders.h"

// Target texel (3, 5) averages source texels (6, 10) to (7, 11). The second column and row are
// clamped to the last texel, so a level one texel wide repeats its edge instead of reading
// outside.
const char* const kGLSL_Compute_MipmapGenerator = R"(#version 450
#extension GL_EXT_nonuniform_qualifier : enable
layout(local_size_x = 32, local_size_y = 32) in;
layout(push_constant) uniform TBasics {
  int iTexIndex; int bFlipImage; int iMode; int iMipLevel;
  vec4 cColor;
  float vpX, vpY, vpW, vpH, vpMinDepth, vpMaxDepth;
} CB;
layout(set = 0, binding = 0, rgba8) uniform image2D Mips[16];

void main() {
  const ivec2 size = ivec2(CB.vpW, CB.vpH);
  const ivec2 id = ivec2(gl_GlobalInvocationID.xy);
  if (id.x >= size.x || id.y >= size.y) return;
  const int src = CB.iMipLevel;
  const ivec2 last = imageSize(Mips[src]) - 1;
  const ivec2 p = id * 2;
  const ivec2 q = min(p + 1, last);
  const vec4 sum = imageLoad(Mips[src], p) + imageLoad(Mips[src], ivec2(q.x, p.y)) +
                   imageLoad(Mips[src], ivec2(p.x, q.y)) + imageLoad(Mips[src], q);
  imageStore(Mips[src + 1], id, sum * 0.25);
}
)";

// Black gives Y = 16/255 and white 235/255. Only pixels with even x and y write chroma, from the
// mean of their 2x2 block: at 1920x1080, pixel (10, 6) writes U and V to (10, 1083) and (11,
// 1083).
const char* const kGLSL_Compute_RGB_to_YUV = R"(#version 450
#extension GL_EXT_samplerless_texture_functions : require
layout(local_size_x = 32, local_size_y = 32) in;
layout(push_constant) uniform TBasics {
  int iTexIndex; int bFlipImage; int iMode; int iMipLevel;
  vec4 cColor;
  float vpX, vpY, vpW, vpH, vpMinDepth, vpMaxDepth;
} CB;
layout(set = 0, binding = 0) uniform texture2D Source;
layout(set = 0, binding = 1, r8) uniform writeonly image2D Planes[3];

vec3 ToYUV(vec3 c) {
  const float y = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
  const float u = -0.1146 * c.r - 0.3854 * c.g + 0.5 * c.b;
  const float v = 0.5 * c.r - 0.4542 * c.g - 0.0458 * c.b;
  return vec3((16.0 + 219.0 * y) / 255.0, (128.0 + 224.0 * u) / 255.0, (128.0 + 224.0 * v) / 255.0);
}

vec3 Fetch(ivec2 p, int h) {
  if (CB.bFlipImage != 0) p.y = h - 1 - p.y;
  return texelFetch(Source, p, 0).rgb;
}

void main() {
  const ivec2 size = ivec2(CB.vpW, CB.vpH);
  const ivec2 id = ivec2(gl_GlobalInvocationID.xy);
  if (id.x >= size.x || id.y >= size.y) return;
  const int h = textureSize(Source, 0).y;
  imageStore(Planes[0], id, vec4(ToYUV(Fetch(id, h)).x));
  if ((id.x & 1) == 0 && (id.y & 1) == 0) {
    const ivec2 q = min(id + 1, size - 1);
    const vec3 c = (Fetch(id, h) + Fetch(ivec2(q.x, id.y), h) + Fetch(ivec2(id.x, q.y), h) + Fetch(q, h)) * 0.25;
    const vec3 yuv = ToYUV(c);
    const ivec2 chroma = ivec2(id.x, size.y + id.y / 2);
    imageStore(Planes[1], chroma, vec4(yuv.y));
    imageStore(Planes[1], ivec2(chroma.x + 1, chroma.y), vec4(yuv.z));
  }
}
)";

// Starts at 1.0 and keeps the smallest sample: 0.8, 0.3 and 1.0 give 0.3.
const char* const kGLSL_Compute_MSAADepthResolve = R"(#version 450
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_ARB_shader_texture_image_samples : require
layout(local_size_x = 32, local_size_y = 32) in;
layout(set = 0, binding = 0) uniform texture2DMS Depth;
layout(set = 0, binding = 1, r32f) uniform writeonly image2D Resolved;

void main() {
  const ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  const ivec2 size = imageSize(Resolved);
  if (p.x >= size.x || p.y >= size.y) return;
  float d = 1.0;
  const int n = textureSamples(Depth);
  for (int i = 0; i < n; ++i) d = min(d, texelFetch(Depth, p, i).r);
  imageStore(Resolved, p, vec4(d));
}
)";
