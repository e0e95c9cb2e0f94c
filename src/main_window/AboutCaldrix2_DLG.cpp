/*
 * Shows one frameless window both as the start-up splash and as the modal about box. The start-up
 * hooks create a single holder, which builds the window on first use and feeds it status hints.
 * Closing by key, click, timer or code goes through ExitAboutDialog, which refuses until
 * StartupFinished has set the engine flag; a timer-driven fade then hides the window and ends a
 * modal run. Everything here works on widgets and so belongs to the GUI thread.
 */
#include "main_window/AboutCaldrix2_DLG.h"

#include "core/Globale_Definitionen_Edition.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Setup.h"
#include "main_window/MainWindow_OutputWindow.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_FormLumaVISOOutput.h"
#include "visual/LumaVISO_Manager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTime>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

std::unique_ptr<TAboutCaldrix2Dialog> g_AboutDialog;

void SplashHintToStatusLine(const QString& Hint) {
  if (g_AboutDialog) g_AboutDialog->UpdateHintText(Hint);
}

}  // namespace

QString CompilationDateText() {
  // __DATE__ is "Mmm dd yyyy", __TIME__ "hh:mm:ss".
  const QDate d = QLocale::c().toDate(QString::fromLatin1(__DATE__).simplified(), QStringLiteral("MMM d yyyy"));
  const QTime t = QTime::fromString(QString::fromLatin1(__TIME__), QStringLiteral("hh:mm:ss"));
  return d.toString(QStringLiteral("dd.MM.yy")) + QStringLiteral("  ") + t.toString(QStringLiteral("hh:mm"));
}

// ---- the window ----------------------------------------------------------------------------------

TForm_AboutDialog_Caldrix2::TForm_AboutDialog_Caldrix2(TAboutCaldrix2Dialog& Holder, QWidget* AOwner)
    : QDialog(AOwner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FHolder(Holder) {
  setObjectName(QStringLiteral("Form_AboutDialog_Caldrix2"));
  // Lets the corners outside the rounded rectangle of paintEvent show what lies behind the window.
  setAttribute(Qt::WA_TranslucentBackground);
  resize(480, 280);
  const auto label = [this](const QString& Name, const QString& Text, int Y) {
    auto* l = new QLabel(Text, this);
    l->setObjectName(Name);
    l->setGeometry(24, Y, width() - 48, 18);
    l->setStyleSheet(QStringLiteral("color: rgb(224, 224, 224); background: transparent;"));
    // Presses on a text go through to the dialog, so clicking or dragging works anywhere on it.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
  };
  auto* name = label(QStringLiteral("Label_Product"), EditionName(), 28);
  QFont big = name->font();
  big.setPointSize(big.pointSize() + 8);
  name->setFont(big);
  // The enlarged font needs more than the 18 pixels that the helper gives each label.
  name->setGeometry(24, 24, width() - 48, 40);
  Label_Version = label(QStringLiteral("Label_Version"), QStringLiteral("Version: 5.80"), 150);
  Label_Compilation = label(QStringLiteral("Label_Compilation"), QStringLiteral("Compilation date: ") + CompilationDateText(), 170);
  Label_InfoText = label(QStringLiteral("Label_InfoText"), QStringLiteral("starting..."), 200);
  Label_HintText = label(QStringLiteral("Label_HintText"), QStringLiteral("starting..."), 244);
  Timer_FreeDLG = new QTimer(this);
  Timer_FreeDLG->setInterval(500);
  // Looks twice a second whether the splash may go. A window that is already hidden ends the
  // polling as well.
  connect(Timer_FreeDLG, &QTimer::timeout, this, [this] {
    if (CanFreeDLG || !isVisible()) {
      Timer_FreeDLG->stop();
      ExitAboutDialog();
    }
  });
  FFadeTimer = new QTimer(this);
  FFadeTimer->setInterval(10);
  connect(FFadeTimer, &QTimer::timeout, this, [this] { FadeStep(); });
  Timer_FadeIn = new QTimer(this);
  Timer_FadeIn->setSingleShot(true);
  connect(Timer_FadeIn, &QTimer::timeout, this, [this] { FadeIn(255); });
}

void TForm_AboutDialog_Caldrix2::ApplyAlpha() {
  setWindowOpacity(FormAlphaValue / 255.0);
  update();
}

void TForm_AboutDialog_Caldrix2::FadeIn(int Target) {
  // Already shown or on its way in: nothing to do. During a fade-out it goes on instead and turns
  // the fade round from the current alpha.
  if (FormAlphaValue > 0 && !FFadingOut) return;
  FFadingOut = false;
  FFadeTarget = std::clamp(Target, 1, 255);
  // The opacity is set before show(), so the window does not flash up with an old value.
  ApplyAlpha();
  show();
  FFadeTimer->start();
}

void TForm_AboutDialog_Caldrix2::StopFade() {
  FFadeTimer->stop();
  FFadingOut = false;
}

void TForm_AboutDialog_Caldrix2::FadeOut() {
  if (!isVisible()) return;
  FFadingOut = true;
  if (!Label_HintText->text().isEmpty()) {
    // The holder's copy goes too, or a window built later would show the old hint again.
    FHolder.mText_Label_HintText.clear();
    Label_HintText->clear();
  }
  if (FHolder.CoversFullScreenOutput && FHolder.CoversFullScreenOutput(this)) {
    // Over a full-screen output there is no gradual fade: with alpha at 0 the one step below
    // reaches the end branch and hides the window.
    FormAlphaValue = 0;
    FadeStep();  // ends at once
    return;
  }
  FFadeTimer->start();
}

// One step of a fade: in by 10, out by 15, every 10 ms; the end of a fade-out hides the window
// and ends the about box.
void TForm_AboutDialog_Caldrix2::FadeStep() {
  if (FFadingOut) {
    // From 255 a fade-out takes 17 steps, about 170 ms. A fade-in to 255 takes 26, the last one
    // cut from 260 to 255.
    FormAlphaValue = std::max(0, FormAlphaValue - 15);
    ApplyAlpha();
    if (FormAlphaValue > 1) return;
    FormAlphaValue = 0;
    FFadeTimer->stop();
    FFadingOut = false;
    hide();
    // Ends the modal loop that Execute is waiting in; a splash shown without one is only hidden.
    if (isModal()) done(QDialog::Accepted);
    return;
  }
  FormAlphaValue = std::min(FFadeTarget, FormAlphaValue + 10);
  ApplyAlpha();
  if (FormAlphaValue >= FFadeTarget) FFadeTimer->stop();
}

void TForm_AboutDialog_Caldrix2::ExitAboutDialog() {
  // Refuses during start-up, when hidden, in the middle of a drag and while already fading, so
  // callers may call it at any time and repeatedly.
  if (!FHolder.EngineInitialized() || !isVisible() || FMoveWindow || FFadingOut) return;
  Timer_FreeDLG->stop();
  // A key in the instant the box opens comes before its fade-in's first step, which must not
  // take the box back.
  Timer_FadeIn->stop();
  setResult(QDialog::Accepted);
  FadeOut();
}

void TForm_AboutDialog_Caldrix2::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(32, 34, 40, 235));
  p.drawRoundedRect(rect(), 12, 12);
  // The status line's rule while the program starts.
  if (!FHolder.EngineInitialized()) {
    p.setPen(QPen(QColor(224, 224, 224, 48), 1));
    const QRect r = Label_HintText->geometry();
    p.drawLine(r.left(), r.top() - 2, r.right(), r.top() - 2);
  }
}

// Escape is handled here and not passed to QDialog, whose own handling would hide the window at
// once without the fade.
void TForm_AboutDialog_Caldrix2::keyPressEvent(QKeyEvent* Event) {
  switch (Event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Space:
      ExitAboutDialog();
      Event->accept();
      return;
    default:
      Event->ignore();
  }
}

void TForm_AboutDialog_Caldrix2::mousePressEvent(QMouseEvent* Event) {
  FPressed = Event->button() == Qt::LeftButton;
  FMoveWindow = false;
  FOldMausPos = Event->globalPosition().toPoint();
}

void TForm_AboutDialog_Caldrix2::mouseMoveEvent(QMouseEvent* Event) {
  const QPoint now = Event->globalPosition().toPoint();
  // Global positions are used because local ones shift as the window moves. A move event without a
  // change of position does not count, or a plain click could pass for a drag.
  if (FPressed && (Event->buttons() & Qt::LeftButton) && now != FOldMausPos) {
    move(pos() + now - FOldMausPos);
    FMoveWindow = true;
  }
  FOldMausPos = now;
}

void TForm_AboutDialog_Caldrix2::mouseReleaseEvent(QMouseEvent*) {
  // A click closes; the end of a drag does not.
  const bool dragged = FMoveWindow;
  FPressed = false;
  // Must be cleared before the call below, since ExitAboutDialog refuses while a move is flagged.
  FMoveWindow = false;
  if (!dragged) ExitAboutDialog();
}

void TForm_AboutDialog_Caldrix2::closeEvent(QCloseEvent* Event) {
  // The fade-out hides the window once the start-up is over; the splash stays until then.
  ExitAboutDialog();
  // Accepting the event would let Qt hide the window at once and cut off the fade.
  Event->ignore();
}

// ---- the holder ------------------------------------------------------------------------------------

TAboutCaldrix2Dialog::~TAboutCaldrix2Dialog() { delete FForm_Dialog; }

TAboutCaldrix2Dialog::TAboutCaldrix2Dialog() {
  // True only when the renderer is in full screen on the same screen as this window. Without an
  // engine, renderer, output or native window handle the answer is false and the normal fade runs.
  CoversFullScreenOutput = [](const QWidget* Form) {
    TLumaVISOManager* engine = GlobalLumaVISOManager.load();
    TQMT_D3D_Renderer* r = engine ? engine->Renderer() : nullptr;
    QWidget* output = OutputWindow();
    if (!r || !r->FFullscreen || !output || !Form->windowHandle() || !output->windowHandle()) return false;
    return Form->windowHandle()->screen() == output->windowHandle()->screen();
  };
}

void TAboutCaldrix2Dialog::RecreateWindow() {
  // A new window in the same place would come out on top; raising this one does the same here.
  if (!IsActuallyShowing() || !FForm_Dialog) return;
  FForm_Dialog->raise();
}

TForm_AboutDialog_Caldrix2* TAboutCaldrix2Dialog::Form_Dialog() {
  if (FForm_Dialog == nullptr) {
    FForm_Dialog = new TForm_AboutDialog_Caldrix2(*this);
    // Texts stored in the holder before the window existed are applied now; empty ones leave the
    // "starting..." default.
    if (!mText_Label_InfoText.isEmpty()) FForm_Dialog->Label_InfoText->setText(mText_Label_InfoText);
    if (!mText_Label_HintText.isEmpty()) FForm_Dialog->Label_HintText->setText(mText_Label_HintText);
    if (QScreen* s = QGuiApplication::primaryScreen()) {
      const QRect a = s->availableGeometry();
      // On a 1920 x 1040 work area the centre is (959, 519) and that of the 480 x 280 window (239,
      // 139), so it moves to (720, 380).
      FForm_Dialog->move(a.center() - FForm_Dialog->rect().center());
    }
  }
  return FForm_Dialog;
}

void TAboutCaldrix2Dialog::NoModalShow(int Left, int Top) {
  const bool fresh = FForm_Dialog == nullptr;
  TForm_AboutDialog_Caldrix2* f = Form_Dialog();
  // A position is taken only for a new window, so one the user has dragged stays put. -1 leaves
  // that axis centred.
  if (fresh && (Left != -1 || Top != -1))
    f->move(Left != -1 ? Left : f->x(), Top != -1 ? Top : f->y());
  if (f->isVisible() && !f->FadingOut()) return;
  f->Timer_FadeIn->stop();
  f->FadeIn(255);
  f->CanFreeDLG = false;
  f->Timer_FreeDLG->start();
}

bool TAboutCaldrix2Dialog::Execute() {
  TForm_AboutDialog_Caldrix2* f = Form_Dialog();
  f->CanFreeDLG = false;
  f->Timer_FreeDLG->stop();
  f->StopFade();
  // FadeIn returns early on a visible alpha, so a box still up from the splash must start again
  // from 0.
  f->FormAlphaValue = 0;
  // Fires only once ShowModal runs its event loop, so the fade starts inside the modal run.
  // ShowModal returns when the fade-out calls done().
  f->Timer_FadeIn->start(0);
  f->setModal(true);
  ShowModal(*f);
  f->setModal(false);
  return true;
}

void TAboutCaldrix2Dialog::Close() {
  if (FForm_Dialog != nullptr) FForm_Dialog->ExitAboutDialog();
}

void TAboutCaldrix2Dialog::UpdateHintText(const QString& Text) {
  if (!IsActuallyShowing()) return;
  FForm_Dialog->Label_HintText->setText(Text);
  // Paints at once, because start-up work may keep the event loop from running for a while.
  FForm_Dialog->Label_HintText->repaint();
}

bool TAboutCaldrix2Dialog::IsActuallyShowing() const {
  return FForm_Dialog != nullptr && FForm_Dialog->isVisible() && !FForm_Dialog->FadingOut();
}

void TAboutCaldrix2Dialog::StartupFinished() {
  // Set before Close, which would otherwise be refused.
  FEngineInitialized = true;
  Close();
}

TAboutCaldrix2Dialog* AboutCaldrix2Dialog() { return g_AboutDialog.get(); }

void CreateAndShowSplash() {
  // Made even for a silent start, so that AboutCaldrix2Dialog() has a holder for a later about
  // box.
  if (!g_AboutDialog) g_AboutDialog = std::make_unique<TAboutCaldrix2Dialog>();
  // ".SCREEN_ONLY" starts silently as well; the core set-up skips the call then.
  if (!SilentStart && QApplication::instance() != nullptr) g_AboutDialog->NoModalShow(-1, -1);
}

void InstallMainWindowSplashHooks() {
  SetStartupSplashHook(&CreateAndShowSplash);
  SetFileTypesSplashHintHook(&SplashHintToStatusLine);
}

void RemoveMainWindowSplashHooks() {
  // The hooks go first, since a late splash call would create a new holder. This must run while
  // QApplication still exists, because the reset deletes a widget.
  SetFileTypesSplashHintHook(nullptr);
  SetStartupSplashHook(nullptr);
  g_AboutDialog.reset();
}
