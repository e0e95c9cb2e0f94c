// The system check's answer on a machine with a Vulkan driver (lavapipe here): usable, and the
// same answer on every later question without a second instance.

#include "render/foundation/QMT_Renderer_GraphicsRuntime.h"

#include <gtest/gtest.h>

TEST(GraphicsRuntime, ADriverWithAGraphicsQueueIsUsableEveryTimeItIsAsked) {
  for (int i = 0; i < 2; ++i) {
    QString detail = QStringLiteral("stale");
    EXPECT_TRUE(QMT_GraphicsRuntimeUsable(detail));
    EXPECT_TRUE(detail.isEmpty()) << detail.toStdString();
  }
}
