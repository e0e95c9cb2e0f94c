/*
 * Answers questions that core code asks of the main window through hooks, with results drawn from
 * Qt's input state, the program settings and the missing-file dialog. A key query first runs a
 * short poll that catches waiting input in a temporary event filter, records ESC in a shared
 * atomic flag and posts the input back to its receivers. The hint shadow is loaded lazily and then
 * held in one shared object until it is stored. Installing resets the ESC flag and the shadow's
 * loaded state, and removing stores the shadow before forgetting it.
 */
#include "main_window/MainWindow_CoreHooks.h"

#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_System.h"
#include "core/SearchPath_Manager.h"
#include "explorer/FileNotFound_DLG.h"
#include "project/CommandList_Manager_StoreHooks.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace {

const QString kHintSection = QStringLiteral("FormHintText");

// ---- the key state of long folder operations ----

std::atomic<bool> g_EscapeDown{false};

// Holds back the input that arrives during one poll (noting ESC) and hands it on afterwards in
// its order.
class TInputHoldBack final : public QObject {
 public:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    switch (Event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(Event);
        // Auto-repeat events are left out, so a key that stays down changes the flag once at the
        // press and once at the release.
        if (k->key() == Qt::Key_Escape && !k->isAutoRepeat()) g_EscapeDown = Event->type() == QEvent::KeyPress;
        [[fallthrough]];
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
        // Qt keeps the original event only for this delivery, so a clone is stored. The QPointer
        // turns null if the receiver is deleted before the replay.
        Held.emplace_back(QPointer<QObject>(Watched), std::unique_ptr<QEvent>(Event->clone()));
        return true;
      default:
        return false;
    }
  }
  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> Held;
};

bool g_Polling = false;

void PollInput() {
  // The flag stops a nested poll, since processEvents can run code that asks for a key again.
  // Other threads leave here too and just read the ESC flag.
  if (g_Polling || QCoreApplication::instance() == nullptr ||
      QThread::currentThread() != QCoreApplication::instance()->thread())
    return;
  g_Polling = true;
  TInputHoldBack holdBack;
  QCoreApplication::instance()->installEventFilter(&holdBack);
  QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
  QCoreApplication::instance()->removeEventFilter(&holdBack);
  // postEvent takes ownership, hence release(). An event whose receiver has gone stays in the list
  // and is freed with it.
  for (auto& [receiver, event] : holdBack.Held)
    if (receiver) QCoreApplication::postEvent(receiver, event.release());
  g_Polling = false;
}

// ---- the command store's modifier keys ----

// The modifiers of the input being handled (a drag reads those of its own mouse events);
// AltGr is never Alt.
class TStoreModifierKeys final : public IStoreMainWindowHook {
 public:
  bool ShiftDown() override { return Modifiers().testFlag(Qt::ShiftModifier); }
  bool CtrlDown() override { return Modifiers().testFlag(Qt::ControlModifier); }
  bool AltDown() override {
    // AltGr can arrive as Ctrl+Alt, so Alt together with Ctrl does not count: with both held,
    // CtrlDown() is true and AltDown() false.
    const Qt::KeyboardModifiers m = Modifiers();
    return m.testFlag(Qt::AltModifier) && !m.testFlag(Qt::GroupSwitchModifier) && !m.testFlag(Qt::ControlModifier);
  }

 private:
  static Qt::KeyboardModifiers Modifiers() {
    return QGuiApplication::instance() != nullptr ? QGuiApplication::keyboardModifiers() : Qt::NoModifier;
  }
};
TStoreModifierKeys g_StoreKeys;

// ---- the missing-file dialog ----

class TClearCanceledAll final : public ISectionItemMainWindowHook {
 public:
  void ClearCanceledAll() override {
    if (TFileNotFoundDLG* d = FileNotFoundDLG()) d->SetCanceled_All(false);
  }
};
TClearCanceledAll g_ClearCanceledAll;

int Clamp255(int V) { return std::clamp(V, 0, 255); }

}  // namespace

int16_t MainWindowSearchKeyState(int VirtualKey) {
  PollInput();
  // Read after the poll, so that it reflects the input just taken in. A noted ESC overrides it
  // with the top bit set, which makes the result negative.
  const int16_t tracked = GetAsyncKeyStateIfActive(VirtualKey);
  if (VirtualKey == VK_ESCAPE && g_EscapeDown.load()) return int16_t(0x8000);
  return tracked;
}

void TMainWindowHintShadow::Read() {
  // The current values serve as the defaults, so an absent setting leaves its field as it was. A
  // stored 300 becomes 255 and -5 becomes 0.
  TThemeShadow s = FShadow;
  s.Enabled = GlobalSettings_ReadBool(kHintSection, QStringLiteral("HintShadow"), s.Enabled);
  s.Alpha = Clamp255(GlobalSettings_ReadInteger(kHintSection, QStringLiteral("Shadow_Alpha"), s.Alpha));
  s.Rounding = Clamp255(GlobalSettings_ReadInteger(kHintSection, QStringLiteral("Shadow_Rounding"), s.Rounding));
  s.Width = Clamp255(GlobalSettings_ReadInteger(kHintSection, QStringLiteral("Shadow_Width"), s.Width));
  FShadow = s;
  FRead = true;
}

void TMainWindowHintShadow::Write() const {
  if (!FRead) return;
  GlobalSettings_WriteInteger(kHintSection, QStringLiteral("Shadow_Alpha"), FShadow.Alpha);
  GlobalSettings_WriteInteger(kHintSection, QStringLiteral("Shadow_Rounding"), FShadow.Rounding);
  GlobalSettings_WriteInteger(kHintSection, QStringLiteral("Shadow_Width"), FShadow.Width);
}

void TMainWindowHintShadow::SetShadow(const TThemeShadow& Shadow) {
  // Loading first sets FRead, so a later GetShadow() does not read over the new values and Write()
  // does not skip them.
  EnsureRead();
  FShadow = Shadow;
  FShadow.Alpha = Clamp255(Shadow.Alpha);
  FShadow.Rounding = Clamp255(Shadow.Rounding);
  FShadow.Width = Clamp255(Shadow.Width);
}

TMainWindowHintShadow& MainWindowHintShadow() {
  static TMainWindowHintShadow shadow;
  return shadow;
}

void InstallMainWindowCoreHooks() {
  g_EscapeDown = false;
  SetSearchKeyStateHook(&MainWindowSearchKeyState);
  SetStoreMainWindowHook(&g_StoreKeys);
  SetSectionItemMainWindowHook(&g_ClearCanceledAll);
  MainWindowHintShadow().Forget();
  SetThemeHintWindowHook(&MainWindowHintShadow());
}

void RemoveMainWindowCoreHooks() {
  // The hook goes first, so the theme side no longer asks for the shadow. Write() must come before
  // Forget(), because it does nothing once FRead is false.
  SetThemeHintWindowHook(nullptr);
  MainWindowHintShadow().Write();
  MainWindowHintShadow().Forget();
  SetSectionItemMainWindowHook(nullptr);
  SetStoreMainWindowHook(nullptr);
  SetSearchKeyStateHook(nullptr);
}
