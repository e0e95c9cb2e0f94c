// The renderer's 14 root constants of its own passes, as push constants.
struct TBasics {
  int iTexIndex;
  int bFlipImage;  // all bits set: flip vertically
  int iMode;
  int iMipLevel;
  float4 cColor;
  float vpX, vpY, vpW, vpH, vpMinDepth, vpMaxDepth;
};
[[vk::push_constant]] ConstantBuffer<TBasics> CB;
