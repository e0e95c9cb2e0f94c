// The rows that act on the visual output: full screen, black and freeze screen, the info text,
// the output window's place, size, borders and visibility, screen-only and multi-head presets.

#include "multihead/QMT_MultiheadPresentationPreset.h"
#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/Global_StartupManager.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "remote/RemoteCommands_Rows.h"
#include "remote/RemoteCommands_SystemServices.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_FormLumaVISOOutput.h"
#include "ui/Form_ORVBaseClass.h"
#include "visual/LumaVISO_Manager.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <functional>
#include <string_view>

namespace {

using TRow = TQMT_RemoteCommand_CustomCommand;
using TManager = TQMT_RemoteCommands_Manager;

TLumaVISOManager* Engine() { return GlobalLumaVISOManager.load(); }
TQMT_D3D_Renderer* Renderer() {
  TLumaVISOManager* e = Engine();
  return e ? e->Renderer() : nullptr;
}
TFormLumaVISOOutput* Output() { return FormLumaVISOOutput.load(); }

// "a,b" or "axb": both parts as whole pixels, -1 for a part that cannot be read.
bool ReadPair(const QString& Value, QChar Separator, int& A, int& B) {
  const qsizetype at = Value.indexOf(Separator);
  if (at < 0) return false;
  const double a = RemoteReadDouble(Value.left(at), -1), b = RemoteReadDouble(Value.mid(at + 1), -1);
  if (a <= -1 || b <= -1) return false;
  A = int(std::lround(a));
  B = int(std::lround(b));
  return true;
}

// The value of .SCREEN_ONLY= and .SCREEN_HIDE=: 1 when absent or empty, 0 when unreadable.
int OnOffValue(const QString& S) {
  if (!S.contains(QLatin1Char('='))) return 1;
  const QString v = RemoteValueOf(S, -1);
  return v.isEmpty() ? 1 : int(RemoteReadDouble(v, 0));
}

void ScreenOnly(int V) {
  QWidget* output = Output();
  // The program's window list (the main window first): forms the operator never had open stay
  // out of reach.
  for (const QPointer<QWidget>& w : ToolWindowList()) {
    QWidget* window = w.data();
    if (!window || window == output || !window->isWindow()) continue;
    window->setVisible(V < 1);
    if (auto* form = qobject_cast<TFormORVBaseClass*>(window)) form->FIsHiddenByWindowManager = V >= 1;
  }
  if (V == 1 && output && output->isVisible() && QApplication::activeWindow() != output) {
    output->raise();
    output->activateWindow();
  }
  RemoteCommandsHost().Action_ScreenOnlyUpdate();
}

// .MULTIHEAD=<preset>: a loaded preset becomes current by position, a preset file is loaded.
bool SwitchPreset(TManager& M, TQMT_MultiAdapterPresentationConfiguration_Preset_Manager& Configurator,
                  TQMT_MultiAdapterPresentationConfiguration_Preset_Manager& Own, const QString& Name,
                  const QString& Prefix) {
  int32_t index = -1;
  QString file;
  if (!Configurator.ExistsPreset(Name, &index, &file)) return false;
  if (index >= 0) {
    if (TQMT_MultiAdapterPresentationConfiguration_Preset* p = Own.GetPresets(index))
      Configurator.SetCurrentPreset(p);
  } else if (!file.isEmpty()) {
    Configurator.LoadCurrentPreset(file);
  }
  if (TQMT_MultiAdapterPresentationConfiguration_Preset* c = Configurator.GetCurrentPreset())
    M.FResultLastExecuteDescription = Prefix + c->GetName();
  return true;
}

bool Multihead(TManager& M, const QString& S) {
  QString rest = RemoteValueOf(S, -1);
  const QString name = TManager::ExtractToNextSpacer(rest, QStringLiteral(";"));
  if (name.isEmpty()) return false;
  TQMT_D3D_Renderer* r = Renderer();
  if (StartsWithKeyword(QStringLiteral("ON"), name, true) || StartsWithKeyword(QStringLiteral("OFF"), name, true)) {
    // D3D_ON and D3D_OFF begin differently, so they fall to the branch below.
    if (r) r->SetUseMultiheadMode(name.startsWith(QLatin1String("ON")));
    return true;
  }
  if (StartsWithKeyword(QStringLiteral("D3D_ON"), name, true) || StartsWithKeyword(QStringLiteral("D3D_OFF"), name, true))
    return true;
  auto* own = r ? dynamic_cast<TQMT_MultiAdapterPresentationConfiguration_Preset_Manager*>(r->AdapterConfigurator())
                : nullptr;
  if (!own) return true;
  IRemoteLANServer& server = RemoteLANServer();
  // A server window without a preset manager of its own leaves the switch to this program's.
  auto* configurator =
      server.WindowEnabled()
          ? dynamic_cast<TQMT_MultiAdapterPresentationConfiguration_Preset_Manager*>(server.AssignedAdapterConfigurator())
          : nullptr;
  if (configurator) {
    if (SwitchPreset(M, *configurator, *own, name, QStringLiteral("Now active (server): ")))
      server.ForceUpdateMultiheadPreset();
    return true;
  }
  SwitchPreset(M, *own, *own, name, QStringLiteral("Now active: "));
  return true;
}

}  // namespace

void TQMT_RemoteCommands_Manager::AddScreenCommands() {
  struct TSpec {
    const char* Dot;
    const char* Caption;
    const char* Descr;
    bool RefusedWhileStarting;
    std::function<bool(TManager&, const QString&)> Act;
  };
  // Rows whose handler has nothing to refuse.
  auto done = [](std::function<void(const QString&)> F) {
    return [F](TManager&, const QString& S) {
      F(S);
      return true;
    };
  };
  auto blackScreenTime = [](const QString& S) {
    const QString v = RemoteValueOf(S, 20);
    if (v.isEmpty()) return;
    if (TQMT_D3D_Renderer* r = Renderer()) r->SetBlendOutDurationActual(RemoteFadeTimeMS(v, 1000));
  };
  auto freezeOn = [](int32_t Fade) {
    TQMT_D3D_Renderer* r = Renderer();
    TLumaVISOManager* e = Engine();
    if (!r || !e || r->FFreezeScreenRequested.load()) return;
    r->BeginFreezeScreen(e->FGlobalFreezeScreenTimeOutMS, Fade, frmFreezeUntilManualOFF);
  };
  // A freeze begun by the jumps (wait until loaded, immediate) is theirs to end.
  auto freezeOff = [](int32_t Fade) {
    TQMT_D3D_Renderer* r = Renderer();
    if (r && r->GetFreezeScreenActuallyIsON() && r->FFreezeScreenMode == frmFreezeUntilManualOFF)
      r->EndFreezeScreen(Fade, rfmImmediate);
  };
  auto freezeFade = [](const QString& S) { return RemoteFadeTimeMS(RemoteValueOf(S, 20), 1000); };
  auto infos = [](int Mode) {
    return [Mode](const QString&) {
      if (TQMT_D3D_Renderer* r = Renderer()) r->InfoMode = Mode < 0 ? !r->InfoMode : Mode > 0;
    };
  };
  auto fullScreen = [](int Mode) {
    return [Mode](const QString&) {
      TLumaVISOManager* e = Engine();
      if (!e) return;
      if (Mode != 0 && !e->Enabled()) e->SetEnabled(true);
      if (!e->Enabled()) return;
      if (Mode > 0 && !e->FullScreen()) e->SetFullScreen(true);
      if (Mode == 0) e->SetFullScreen(false);
      if (Mode < 0) e->SetFullScreen(!e->FullScreen());
    };
  };

  const TSpec rows[] = {
      {".FULLSCREEN_ON", "Screen: Fullscreen mode ON", "Switch screen to fullscreen", true, done(fullScreen(1))},
      {".FULLSCREEN_OFF", "Screen: Fullscreen mode OFF", "Switch screen to windowed mode", true, done(fullScreen(0))},
      {".FULLSCREEN_TOGGLE", "Screen: Fullscreen mode TOGGLE", "Switch screen between windowed- and fullscreen mode",
       true, done(fullScreen(-1))},
      {".FULLSCREEN_MODE=", "Screen: Set fullscreen mode",
       "Select fullscreen resolution (Example: .FULLSCREEN_MODE=1920x1080)", true, done([](const QString& S) {
         if (TQMT_D3D_Renderer* r = Renderer()) r->SetFullscreenModeFromDescription(RemoteValueOf(S, 20));
       })},
      {".BLACKSCREEN_ON", "Screen: Black-screen mode ON",
       "Enable black-screen. (Append \"=12345\" to use non a default fade-time (1..60000ms))", false,
       done([blackScreenTime](const QString& S) {
         blackScreenTime(S);
         if (TQMT_D3D_Renderer* r = Renderer()) r->SetBlendOutScreen(true);
       })},
      {".BLACKSCREEN_OFF", "Screen: Black-screen mode OFF",
       "Disable black-screen. (Append \"=12345\" to use non a default fade-time (1..60000ms))", false,
       done([blackScreenTime](const QString& S) {
         blackScreenTime(S);
         if (TQMT_D3D_Renderer* r = Renderer()) r->SetBlendOutScreen(false);
       })},
      {".BLACKSCREEN_TOGGLE", "Screen: Black-screen mode TOGGLE",
       "Fade out/in screen. (Append \"=12345\" to use non a default fade-time (1..60000ms))", true,
       [blackScreenTime](TManager&, const QString& S) {
         blackScreenTime(S);
         TQMT_D3D_Renderer* r = Renderer();
         if (!r) return false;
         r->SetBlendOutScreen(!r->GetBlendOutScreen());
         return true;
       }},
      {".FREEZESCREEN_ON", "Screen: Freeze-screen mode ON", "Freeze the screen.", true,
       done([freezeOn, freezeFade](const QString& S) { freezeOn(freezeFade(S)); })},
      {".FREEZESCREEN_OFF", "Screen: Freeze-screen mode OFF",
       "Unfreeze the screen, fade to normal mode. (Append \"=12345\" to use non a default fade-time (1..60000ms))",
       true, done([freezeOff, freezeFade](const QString& S) { freezeOff(freezeFade(S)); })},
      {".FREEZESCREEN_TOGGLE", "Screen: Freeze-screen mode TOGGLE",
       "Toggles freeze-screen mode. (Append \"=12345\" to use non a default fade-time (1..60000ms))", true,
       done([freezeOn, freezeOff, freezeFade](const QString& S) {
         TQMT_D3D_Renderer* r = Renderer();
         if (r && r->GetFreezeScreenActuallyIsON())
           freezeOff(freezeFade(S));
         else
           freezeOn(freezeFade(S));
       })},
      {".SCREENINFOS_ON", "Screen: Screen-informations ON", "Display screen information text", false, done(infos(1))},
      {".SCREENINFOS_OFF", "Screen: Screen-informations OFF", "Hide screen information text", false, done(infos(0))},
      {".SCREENINFOS_TOGGLE", "Screen: Screen-informations TOGGLE", "Display/hide screen information text", false,
       done(infos(-1))},
      {".SCREEN_MAXIMIZE", "Screen: Maximize", "Maximize the screen to device desktop", true,
       done([](const QString&) {
         if (QWidget* w = Output()) w->showMaximized();
       })},
      {".SCREEN_MINIMIZE", "Screen: Minimize", "Minimize the screen", true, done([](const QString&) {
         if (QWidget* w = Output()) w->showMinimized();
       })},
      {".SCREEN_RESTORE", "Screen: Restore", "Restore the screen to it´s previous normal size", true,
       done([](const QString&) {
         TFormLumaVISOOutput* w = Output();
         if (!w) return;
         if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
         w->show();
       })},
      {".SCREEN_SETPOSITION=", "Screen: Set position", "Move the screen to the given desktop position (LEFT,TOP)", true,
       done([](const QString& S) {
         int left = 0, top = 0;
         TFormLumaVISOOutput* w = Output();
         if (!w || !ReadPair(RemoteValueOf(S, -1), QLatin1Char(','), left, top)) return;
         w->move(left, top);
         w->StayOnTopWithoutActivation();
       })},
      {".SCREEN_SETSIZE=", "Screen: Set size", "Set the screen size to the given values (WIDTHxHEIGHT)", true,
       done([](const QString& S) {
         int width = 0, height = 0;
         TFormLumaVISOOutput* w = Output();
         if (!w || !ReadPair(RemoteValueOf(S, -1), QLatin1Char('x'), width, height)) return;
         w->SetOuterSizeWithin(width, height);
         w->StayOnTopWithoutActivation();
       })},
      {".SCREEN_HIDEBORDERS=", "Screen: Hide borders", "Hide screen´s window borders (1=hide, 0=show)", true,
       done([](const QString& S) {
         const QString v = RemoteValueOf(S, -1);
         if (TLumaVISOManager* e = Engine(); e && !v.isEmpty()) e->FNoBordersIfWindowed = RemoteReadDouble(v, 0) > 0;
       })},
      // Read and taken; the window keeps its stacking.
      {".SCREEN_STAYONTOP=", "Screen: Stay on top", "Keep´s the screen the topmost window (1=on top, 0=normal)",
       true, done([](const QString&) {})},
      {".SCREEN_ONLY=", "Screen: Only show the screen", "Hide all other windows (1=Screen only, 0=normal)", false,
       done([](const QString& S) { ScreenOnly(OnOffValue(S)); })},
      {".SCREEN_HIDE=", "Screen: Hide screen", "Hide then screen (1=hide, 0=show)", false, done([](const QString& S) {
         const bool hide = OnOffValue(S) >= 1;
         QWidget* w = Output();
         if (!w) return;
         if (auto* form = qobject_cast<TFormORVBaseClass*>(w)) form->FIsHiddenByWindowManager = hide;
         w->setVisible(!hide);
       })},
      {".MULTIHEAD=", "Multihead: Switch preset (Enable/disable)", "=PresetName", true, Multihead},
  };
  static const QString screenOnly = QStringLiteral(".SCREEN_ONLY");
  for (const TSpec& spec : rows) {
    const bool refuse = spec.RefusedWhileStarting;
    const bool bareScreenOnly = spec.Dot == std::string_view(".SCREEN_ONLY=");
    auto act = spec.Act;
    AddCommand(
        QString::fromUtf8(spec.Caption), QString::fromUtf8(spec.Descr), QString::fromUtf8(spec.Dot),
        [this, refuse, bareScreenOnly, act](TRow* R, const QString& S) {
          const bool taken = RemoteRowPrefix(R, S) || (bareScreenOnly && S.size() == screenOnly.size() &&
                                                       QString::compare(S, screenOnly, Qt::CaseInsensitive) == 0);
          if (!taken || (refuse && RemoteCommandsHost().StartupOrShutdownActive())) return false;
          return act(*this, S);
        },
        false, TRemoteCommandMatch::DotString);
  }
}
