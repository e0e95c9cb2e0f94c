// The render thread's view of the output window: size and state copied on the window's thread,
// read elsewhere without touching the window (the render thread once read a window the GUI
// thread was destroying).
#include "RendererFixture.h"

#include "render/core/QMT_FormLumaVISOOutput.h"
#include "render/core/QMT_RenderWindowRef.h"

#include <QCoreApplication>
#include <QWindow>

#include <thread>

namespace {

struct TOffThread {
  bool Present = false, Visible = false;
  int32_t Width = 0, Height = 0;
};

TOffThread ReadOffThread(const TQMT_RenderWindowRef& Ref) {
  TOffThread r;
  std::thread([&] {
    r.Present = Ref.Present();
    r.Visible = Ref.IsVisible();
    r.Width = Ref.PixelWidth();
    r.Height = Ref.PixelHeight();
  }).join();
  return r;
}

TEST(RenderWindowRef, AnotherThreadSeesTheSizeAndStateTheWindowLastReported) {
  auto window = std::make_unique<QWindow>();
  window->setGeometry(10, 10, 320, 240);
  TQMT_RenderWindowRef ref;
  ref = window.get();
  TOffThread seen = ReadOffThread(ref);
  EXPECT_TRUE(seen.Present);
  EXPECT_FALSE(seen.Visible);
  EXPECT_EQ(seen.Width, int32_t(320 * window->devicePixelRatio()));
  EXPECT_EQ(seen.Height, int32_t(240 * window->devicePixelRatio()));

  window->resize(640, 360);
  window->show();
  QCoreApplication::processEvents();
  seen = ReadOffThread(ref);
  EXPECT_TRUE(seen.Visible);
  EXPECT_EQ(seen.Width, int32_t(640 * window->devicePixelRatio()));
  EXPECT_EQ(seen.Height, int32_t(360 * window->devicePixelRatio()));

  // Gone: no thread reads the freed window (the sanitizer build would report it).
  window.reset();
  seen = ReadOffThread(ref);
  EXPECT_FALSE(seen.Present);
  EXPECT_FALSE(ref.Present());
  EXPECT_EQ(ref.data(), nullptr);
}

TEST(RenderWindowRef, TheWindowsOwnThreadReadsTheWindowItself) {
  // A window sized before it was ever shown reports no change: its own thread still sees it.
  QWindow window;
  TQMT_RenderWindowRef ref;
  ref = &window;
  window.setGeometry(0, 0, 200, 100);
  EXPECT_EQ(ref.PixelWidth(), int32_t(200 * window.devicePixelRatio()));
  ref = nullptr;
  EXPECT_FALSE(ref.Present());
  EXPECT_EQ(ReadOffThread(ref).Width, 0);
}

// The Screen window and its renderer go in either order: a closing window leaves a living
// renderer first; the program frees the renderer first, and the window then touches it no more.
TEST(RenderWindowRef, TheScreenWindowAndItsRendererGoInEitherOrder) {
  for (const bool windowFirst : {true, false}) {
    SCOPED_TRACE(windowFirst ? "window first" : "renderer first");
    auto renderer = std::make_unique<TQMT_D3D_Renderer>(nullptr);
    auto form = std::make_unique<TFormLumaVISOOutput>(renderer.get());
    ASSERT_NE(renderer->FRenderWindow.data(), nullptr);
    if (windowFirst) {
      form.reset();
      EXPECT_EQ(renderer->FRenderWindow.data(), nullptr);
      EXPECT_FALSE(ReadOffThread(renderer->FRenderWindow).Present);
      renderer.reset();
    } else {
      renderer.reset();
      form.reset();  // the sanitizer build reports a touch of the freed renderer
    }
  }
}

}  // namespace
