// Every media and video file pulled the whole renderer, and with it the GPU headers, through
// the media description: this file includes the description alone and fails to build if the
// GPU headers come along.

#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"

#if defined(VULKAN_H_) || defined(VULKAN_CORE_H_)
#error "the media description must not bring in the GPU headers"
#endif

#include <gtest/gtest.h>

TEST(DescriptionAlone, TheRenderersValueTypesComeWithoutTheRenderer) {
  TQMT_StreamingMediaDataObject d;
  EXPECT_EQ(d.Video_FrameBlendingTechnique, fbtShiftedLinearBlend);
  EXPECT_EQ(d.Video_3DStereoTechnique, s3DMono);
}
