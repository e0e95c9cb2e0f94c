// The main window's view of the application's events: keys (media keys, presenter mode, typed
// IDs, the shortcuts of the program's other forms), the wheel, and the hints in place of tooltips.

#include "main_window/Form_MehrspurEditor.h"

#include "core/Globale_Definitionen_Window.h"
#include "main_window/AboutCaldrix2_DLG.h"
#include "main_window/ActionManager_Main.h"
#include "main_window/Form_HintText.h"
#include "main_window/MainWindow_OutputWindow.h"
#include "main_window/MehrspurEditor_Projekte.h"
#include "playback/MainWindowLog.h"
#include "ui/Form_ORV.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Media keys arrive as key events; they become the application commands of the main loop.
int32_t AppCommandOfKey(int Key) {
  switch (Key) {
    case Qt::Key_VolumeMute:
      return APPCOMMAND_VOLUME_MUTE;
    case Qt::Key_VolumeDown:
      return APPCOMMAND_VOLUME_DOWN;
    case Qt::Key_VolumeUp:
      return APPCOMMAND_VOLUME_UP;
    case Qt::Key_MediaNext:
      return APPCOMMAND_MEDIA_NEXTTRACK;
    case Qt::Key_MediaPrevious:
      return APPCOMMAND_MEDIA_PREVIOUSTRACK;
    case Qt::Key_MediaStop:
      return APPCOMMAND_MEDIA_STOP;
    case Qt::Key_MediaTogglePlayPause:
      return APPCOMMAND_MEDIA_PLAY_PAUSE;
    case Qt::Key_MediaPlay:
      return APPCOMMAND_MEDIA_PLAY;
    case Qt::Key_MediaPause:
      return APPCOMMAND_MEDIA_PAUSE;
    default:
      return 0;
  }
}

int32_t VirtualKeyOf(int Key) {
  switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN_KEY;
    case Qt::Key_Escape:
      return VK_ESCAPE_KEY;
    case Qt::Key_Space:
      return VK_SPACE_KEY;
    case Qt::Key_Alt:
      return VK_MENU_KEY;
    default:
      return 0;
  }
}

// Text controls keep their keys: no shortcut is looked for while one has the focus.
bool IsTextEntry(const QWidget* W) {
  if (!W) return false;
  if (const auto* combo = qobject_cast<const QComboBox*>(W)) return combo->isEditable() && !combo->view()->isVisible();
  return qobject_cast<const QLineEdit*>(W) || qobject_cast<const QAbstractSpinBox*>(W) ||
         qobject_cast<const QAbstractItemView*>(W) || qobject_cast<const QTextEdit*>(W) ||
         qobject_cast<const QPlainTextEdit*>(W);
}

// The hint of a control: its own, else the nearest one of the widgets holding it.
QString HintOf(QWidget* W) {
  for (; W; W = W->isWindow() ? nullptr : W->parentWidget())
    if (!W->toolTip().isEmpty()) return W->toolTip();
  return QString();
}

}  // namespace

void TFormMehrspurEditor::SetPresenterMode(bool Value) {
  FPresenterMode = Value;
  Action_Mode_Presenter->setChecked(Value);
}

void TFormMehrspurEditor::SetPresenterModeAlwaysToggleESCF5(bool Value) {
  FPresenterModeAlwaysToggleESCF5 = Value;
  Action_Mode_PresenterModeAlwaysToggleESCF5->setChecked(Value);
}

void TFormMehrspurEditor::SetPresenterCommand(int Key, const QString& Command) {
  for (TPresenterKey& k : FPresenterKeys)
    if (k.Key == Key) k.Command = Command;
}

bool TFormMehrspurEditor::PresenterKey(int Key) {
  if (Key == Qt::Key_Escape || Key == Qt::Key_F5) {
    if (FPresenterModeAlwaysToggleESCF5)
      StartPause(0);
    else if (Key == Qt::Key_Escape)
      Global_PausePlaying();
    else
      Global_StartPlaying();
    return true;
  }
  for (const TPresenterKey& k : FPresenterKeys) {
    if (k.Key != Key) continue;
    if (!k.Command.isEmpty())
      RemoteCommandsExecutor()->ExecuteCommand(k.Command);
    else if (k.Fallback)
      k.Fallback->trigger();
    else
      MainWindowOutput().ToggleBlendOutScreen();
    return true;
  }
  return false;
}

bool TFormMehrspurEditor::ApplicationEventsMessage(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::ToolTip:
      return Watched->isWidgetType() && ApplicationEventsHint(Watched);
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto* key = static_cast<QKeyEvent*>(Event);
      if (key->key() == Qt::Key_AltGr) FAltGrDown = Event->type() == QEvent::KeyPress;
      if (Event->type() == QEvent::KeyRelease && !key->isAutoRepeat() && key->key() == FShortcutKeyDown) FShortcutKeyDown = 0;
      if (Event->type() == QEvent::KeyRelease || !Watched->isWidgetType()) return false;
      struct TStoreKey {
        int32_t& Last;
        int32_t Key;
        ~TStoreKey() { Last = Key; }
      } store{FLastKeyCode, key->key()};
      // Any key closes the splash or the about box (once the start-up is over); the key goes on.
      if (TAboutCaldrix2Dialog* about = AboutCaldrix2Dialog(); about && about->IsActuallyShowing()) about->Close();
      if (key->key() == Qt::Key_Delete && !FTypedID.isEmpty()) {
        SetTypedID(QString());
        return true;
      }
      // An open menu or popup closes on ESC: the key is its own, not the main window's.
      if (key->key() == Qt::Key_Escape && QApplication::activePopupWidget()) return false;
      const bool plain = !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
      if (FPresenterMode && plain && (key->key() == Qt::Key_Escape || key->key() == Qt::Key_F5))
        return PresenterKey(key->key());
      if (key->key() == Qt::Key_Escape) {
        QWidget* active = QApplication::activeWindow();
        if (!FTypedID.isEmpty())
          SetTypedID(QString());
        else if (VisualOutputEnabled() && VisualOutputFullScreen())
          FMainLoop.WndProc(TMainWindowMessage::KeyDown, VK_ESCAPE_KEY, 0);  // logs and leaves full screen
        else if (QWidget* focus = QApplication::focusWidget())
          focus->clearFocus();
        else if (!active || active == this || active->isModal() || (active->windowFlags() & Qt::WindowStaysOnTopHint))
          FProjekte->Timeline_ResetEditMode();
        else
          activateWindow();
        return true;
      }
      if (FPresenterMode && plain && !IsTextEntry(QApplication::focusWidget())) return PresenterKey(key->key());
      return OtherFormShortCut(static_cast<QWidget*>(Watched), key);
    }
    case QEvent::ShortcutOverride: {
      // Delete with a typed ID clears it instead of deleting commands.
      const auto* key = static_cast<QKeyEvent*>(Event);
      // The action of a shortcut runs before the key press itself is seen: it is down from here.
      FShortcutKeyDown = key->key();
      FShortcutModifiers = key->modifiers();
      if ((key->key() == Qt::Key_Delete && !FTypedID.isEmpty()) || key->key() == Qt::Key_Escape) {
        Event->accept();
        return false;
      }
      // A presenter key reaches the presenter handling as a key press, not a shortcut.
      const bool plainKey = !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
      // F5 plays there instead of bringing the main window forward.
      if (FPresenterMode && plainKey && key->key() == Qt::Key_F5) {
        Event->accept();
        return false;
      }
      if (FPresenterMode && plainKey && !IsTextEntry(QApplication::focusWidget()))
        for (const TPresenterKey& k : FPresenterKeys)
          if (k.Key == key->key()) {
            Event->accept();
            return false;
          }
      // A text control keeps its keys; Tab, the function keys and Ctrl with 1..5 still reach
      // the shortcuts.
      if (IsTextEntry(QApplication::focusWidget())) {
        const int k = key->key();
        const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        const bool function = k >= Qt::Key_F1 && k <= Qt::Key_F35;
        const bool ctrlDigit = mods == Qt::ControlModifier && k >= Qt::Key_1 && k <= Qt::Key_5;
        if (!function && !ctrlDigit && k != Qt::Key_Tab && k != Qt::Key_Backtab) Event->accept();
      }
      return false;
    }
    case QEvent::Shortcut:
      // AltGr types characters; it never runs an action.
      return FAltGrDown || (QGuiApplication::queryKeyboardModifiers() & Qt::GroupSwitchModifier);
    case QEvent::Wheel: {
      if (!Watched->isWidgetType() || static_cast<QWidget*>(Watched)->window() != this) return false;
      auto* wheel = static_cast<QWheelEvent*>(Event);
      const QPoint angle = wheel->angleDelta();
      const int32_t distance = std::clamp(angle.y() != 0 ? angle.y() : angle.x(), -1000, 1000);
      Qt::KeyboardModifiers mods = wheel->modifiers();
      if (angle.y() == 0 && angle.x() != 0) mods |= Qt::ShiftModifier;
      return FProjekte->Timeline_MouseWheel(wheel->globalPosition().toPoint(), distance, mods);
    }
    default:
      return false;
  }
}

bool TFormMehrspurEditor::OtherFormShortCut(QWidget* Receiver, const QKeyEvent* Key) {
  // Once per key (the filter sees it again at every parent), and only in the program's other
  // forms: the main window's own shortcuts work there already, and the Screen window keeps its
  // own keys (camera control, full screen).
  auto* form = qobject_cast<TFormORV*>(QApplication::activeWindow());
  if (!form || form == this || form->property("Tag").toInt() == 2 ||
      QApplication::activeModalWidget())
    return false;
  QWidget* focus = QApplication::focusWidget();
  if (Receiver != (focus ? focus : form)) return false;
  const int k = Key->key();
  if (IsTextEntry(focus)) {
    const Qt::KeyboardModifiers mods = Key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool function = k >= Qt::Key_F4 && k <= Qt::Key_F24;
    const bool ctrlDigit = (mods == Qt::ControlModifier) && k >= Qt::Key_1 && k <= Qt::Key_5;
    if (!function && !ctrlDigit && k != Qt::Key_Tab) return false;
  }
  const QKeySequence shortcut(QKeyCombination(
      Key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier), Qt::Key(k)));
  if (QMenuBar* bar = form->ToolMainMenu())
    for (QAction* item : bar->actions())
      if (ExecuteMenuShortCut(item, shortcut)) return true;
  if (ExecuteMenuShortCut(form->ToolPopupMenu(), shortcut)) return true;
  // AltGr types characters; it never runs an action.
  if (FAltGrDown || (Key->modifiers() & Qt::GroupSwitchModifier)) return false;
  return FActions->ExecuteShortCut(shortcut);
}

// ---- messages ----

bool TFormMehrspurEditor::WndProc(QEvent* Message) {
  if (Message->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(Message);
    if (const int32_t command = AppCommandOfKey(key->key())) {
      int32_t state = 0;
      if (key->modifiers() & Qt::ControlModifier) state |= MK_CONTROL_STATE;
      if (key->modifiers() & Qt::ShiftModifier) state |= MK_SHIFT_STATE;
      FMainLoop.WndProc(TMainWindowMessage::AppCommand, 0, MakeAppCommandParam(command, state));
    } else if (const int32_t vk = VirtualKeyOf(key->key())) {
      const bool system = key->key() == Qt::Key_Alt || (key->modifiers() & Qt::AltModifier);
      if (FMainLoop.WndProc(system ? TMainWindowMessage::SysKeyDown : TMainWindowMessage::KeyDown, vk, 0))
        return true;
    }
  }
  return TForm_Editor::WndProc(Message);
}

bool TFormMehrspurEditor::HintWindowShowsFirstHint() const { return FHintWindow && FHintWindow->IsFirstHint(); }

void TFormMehrspurEditor::HintWindow_SetText(const QString& Text) {
  if (FHintWindow) FHintWindow->SetHintText(Text, true);
}


bool TFormMehrspurEditor::ApplicationEventsHint(QObject* Watched) {
  // The system's tooltips stay off: every hint goes to the status bar and the hint window.
  if (!FEngineInitialized) return true;
  QWidget* control = QWidget::mouseGrabber();
  if (!control) control = qobject_cast<QWidget*>(Watched);
  const QString hint = HintOf(control);
  if (!hint.isEmpty()) ShowHintText(hint);
  return true;
}

void TFormMehrspurEditor::ShowHintText(const QString& Text) {
  SetTempHint(Text);
  if (FHintWindow) FHintWindow->SetHintText(Text, false);
}
