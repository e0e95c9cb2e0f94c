// Painting a main-menu-sized popup with the program's item drawing, next to QMenu's own paint
// of the same items; and the hint window's idle step with nothing new, next to reading the
// cursor position alone (the one thing that step must do).

#include "core/Globale_Definitionen_Window.h"
#include "main_window/Form_HintText.h"
#include "ui/ORV_MenuItemPainter.h"

#include "BenchFloor.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPixmap>

#include <memory>

namespace {

// The shape of the "Project" menu: captions, shortcuts, images, checks and sub-menus.
void FillLikeTheMainMenu(QMenu& Menu) {
  QPixmap image(16, 16);
  image.fill(Qt::darkCyan);
  const QIcon icon(image);
  for (int i = 0; i < 24; ++i) {
    if (i % 6 == 5) {
      Menu.addSeparator();
      continue;
    }
    QAction* a = i % 8 == 7 ? Menu.addMenu(QStringLiteral("Recent projects %1").arg(i))->menuAction()
                            : Menu.addAction(QStringLiteral("Project item number %1...").arg(i));
    if (i % 3 == 0) a->setIcon(icon);
    if (i % 4 == 1) a->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key(Qt::Key_A + i)));
    if (i % 5 == 2) {
      a->setCheckable(true);
      a->setChecked(true);
    }
    if (i % 7 == 3) a->setEnabled(false);
  }
  Menu.setActiveAction(Menu.actions().at(2));
  Menu.adjustSize();
}

void BM_MenuPaint_OwnerDraw_vs_QMenu(benchmark::State& State) {
  QMenu own, plain;
  FillLikeTheMainMenu(own);
  FillLikeTheMainMenu(plain);
  PaintMenuItemsOwnerDrawn(&own);
  QImage ownImage(own.size(), QImage::Format_ARGB32_Premultiplied);
  QImage plainImage(plain.size(), QImage::Format_ARGB32_Premultiplied);
  ownImage.fill(Qt::transparent);
  plainImage.fill(Qt::transparent);
  int64_t paints = 0;
  RunAgainstFloor(
      State,
      [&] {
        own.render(&ownImage);
        ++paints;
      },
      [&] { plain.render(&plainImage); });
  // Each painted its items: text and images over the background, not one colour.
  const auto painted = [](const QImage& I) {
    const QRgb first = I.pixel(0, 0);
    for (int y = 0; y < I.height(); ++y)
      for (int x = 0; x < I.width(); ++x)
        if (I.pixel(x, y) != first) return true;
    return false;
  };
  CheckWork(State, painted(ownImage), "the owner-drawn menu painted nothing");
  CheckWork(State, painted(plainImage), "QMenu painted nothing");
  State.counters["items"] = double(own.actions().size());
  State.counters["paints"] = double(paints);
}
BENCHMARK(BM_MenuPaint_OwnerDraw_vs_QMenu)->UseManualTime()->MinTime(0.5);

void BM_HintIdleStep_vs_CursorPos(benchmark::State& State) {
  constexpr int kSteps = 1000;
  auto hint = std::make_unique<TFormHintText>();
  int64_t now = 1'000'000;
  TFormHintText::TEnvironment env;
  env.EngineInitialized = [] { return true; };
  env.ApplicationMinimized = [] { return false; };
  env.MouseButtonHeld = [] { return false; };
  env.Clock = [&now] { return now; };
  hint->SetEnvironment(env);  // the real cursor
  hint->IdleAction(hint.get(), now);
  int64_t sum = 0;
  RunAgainstFloor(
      State,
      [&] {
        for (int i = 0; i < kSteps; ++i) hint->IdleAction(hint.get(), now += 10);
      },
      [&] {
        for (int i = 0; i < kSteps; ++i) sum += QCursor::pos().x();
      });
  benchmark::DoNotOptimize(sum);
  State.counters["steps"] = benchmark::Counter(double(State.iterations()) * kSteps);
  State.counters["visible"] = hint->WindowVisible() ? 1 : 0;
  CheckWork(State, !hint->WindowVisible(), "a hint showed with nothing new");
}
BENCHMARK(BM_HintIdleStep_vs_CursorPos)->UseManualTime()->MinTime(0.5);

}  // namespace
