#pragma once
// What the core and the command store ask of the main window: the key state long folder
// operations poll, the modifier keys of a drag, the missing-file dialog's "cancel all" answers
// and the hint window's shadow. Installed with the main window's hooks. Main thread, except
// the key state, which any thread may ask.

#include "core/ORV_ThemeManager.h"

#include <cstdint>

// The key state of a long folder operation. On the main thread the window system's input waits
// while the operation runs, so the poll takes in what arrived: ESC's presses and releases are
// noted, and every input event is handed on unchanged once the poll is over.
int16_t MainWindowSearchKeyState(int VirtualKey);

// The hint window's own drop shadow, section "FormHintText": "HintShadow" (only read),
// "Shadow_Alpha", "Shadow_Rounding", "Shadow_Width" (0..255, written back at the removal).
// Read when first asked, so the settings are those of the folder the program set up by then;
// written back only once read.
class TMainWindowHintShadow final : public IThemeHintWindowHook {
 public:
  void Read();
  void Write() const;
  void Forget() { FRead = false; }
  TThemeShadow GetShadow() const override {
    EnsureRead();
    return FShadow;
  }
  void SetShadow(const TThemeShadow& Shadow) override;

 private:
  void EnsureRead() const {
    if (!FRead) const_cast<TMainWindowHintShadow*>(this)->Read();
  }
  TThemeShadow FShadow;
  bool FRead = false;
};
TMainWindowHintShadow& MainWindowHintShadow();

void InstallMainWindowCoreHooks();
void RemoveMainWindowCoreHooks();
