// Shows a message box and the progress window on the X display it is started on, grabs the
// screen and writes "screen.png" and the windows' rectangles ("rects.txt") into the folder
// given as its argument. Used by the screenshot test under xvfb-run.

#include "ui/ORVDialogMessage.h"
#include "ui/ORV_VisualStyles.h"
#include "ui/Progress_Dlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>
#include <QThread>
#include <QWindow>

namespace {
bool Exposed(QWidget* W) { return W && W->windowHandle() && W->windowHandle()->isExposed(); }
QString RectText(const QRect& R) {
  return QStringLiteral("%1 %2 %3 %4\n").arg(R.x()).arg(R.y()).arg(R.width()).arg(R.height());
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  const QString out = QString::fromLocal8Bit(argv[1]);
  ActivateStyle(QStringLiteral("Glow"));
  TORVDialogWithTimeOut box(nullptr, QStringLiteral("Save project"),
                            QStringLiteral("The project has changed. Save it now?"),
                            MB_YESNOCANCEL | MB_ICONQUESTION, 20000, false, false);
  box.move(40, 40);
  box.show();
  TProgressDialog::SetTitel(QStringLiteral("Loading project"));
  TProgressDialog::SetText1(QStringLiteral("Reading tracks"));
  TProgressDialog::SetText2(QStringLiteral("Track 6 of 10"));
  TProgressDialog::SetMaxProgress(10);
  TProgressDialog::SetProgress(6);
  TProgressDialog::Show();
  QWidget* progress = TProgressDialog::Window();
  if (!progress) return 3;
  progress->move(560, 420);
  // Until the X server has shown both windows (at most 20 s: a busy host is slow to map them),
  // then a few passes to paint them. The timed processEvents returns at once when nothing is
  // pending, so the wait is on the clock, not on a count of passes.
  QElapsedTimer waited;
  waited.start();
  while (!(Exposed(&box) && Exposed(progress)) && waited.elapsed() < 20000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  if (!Exposed(&box) || !Exposed(progress)) return 4;
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
  if (!shot.save(out + QStringLiteral("/screen.png"))) return 5;
  QFile rects(out + QStringLiteral("/rects.txt"));
  if (!rects.open(QIODevice::WriteOnly)) return 6;
  rects.write((RectText(box.frameGeometry()) + RectText(progress->frameGeometry())).toUtf8());
  return 0;
}
