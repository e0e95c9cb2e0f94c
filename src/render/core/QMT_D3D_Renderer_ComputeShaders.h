#pragma once
// The GLSL of the renderer's own compute passes, as the techniques
// "ShaderTechnique_Compute_MipmapGenerator" and "ShaderTechnique_Compute_RGB_to_YUV" compile it
// (entry point "main"). Their bindings follow the renderer's compute root signatures: the root
// constants (TQMT_Renderer_ConstantBuffer_Basics) as push constants, the descriptor table as
// set 0 with one binding per range at its table offset. GLSL, because the storage images need
// their format spelled out, which this HLSL front end cannot express.

// Mip chain: Mips[iMipLevel] is read, Mips[iMipLevel + 1] written; sViewport holds the written
// level's size. RGBA8 textures.
extern const char* const kGLSL_Compute_MipmapGenerator;

// RGB to NV12 (iMode 0), BT.709 studio range: Source at binding 0, the NV12 texture at binding
// 1 (luma) and 2 (chroma). This backend keeps the chroma plane in the rows below the luma rows
// of one R8 image, so both bindings view that image and the chroma texel (U, V) of block (x, y)
// sits at (2x, Height + y) and (2x + 1, Height + y); sViewport holds the luma size.
extern const char* const kGLSL_Compute_RGB_to_YUV;

// Multisampled depth into a single-sample R32_FLOAT texture: the nearest sample of each pixel
// (binding 0 the multisampled depth, binding 1 the texture).
extern const char* const kGLSL_Compute_MSAADepthResolve;
