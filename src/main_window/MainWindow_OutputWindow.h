#pragma once
// The output window "Screen" as the main window makes it at start-up: created once with the
// visual engine's renderer, handed to the engine as its output form, and linked both ways
// (what the window asks of the engine and the main window; the main window's screen actions).

#include <QString>

class TFormMehrspurEditor;
class TFormLumaVISOOutput;

// Installs the output window's host and the main window's output hook.
void InstallMainWindowOutputHooks();
void RemoveMainWindowOutputHooks();
// Creates the window once the visual engine exists (nothing without it, or a second time) and
// hands it to the engine; it goes with the main window.
TFormLumaVISOOutput* CreateOutputWindow(TFormMehrspurEditor* Main);
TFormLumaVISOOutput* OutputWindow();
// The renderer's question for a missing base effect file: each name is asked once per run,
// through the timed box whose count-down answers No; Yes lets the operator pick the file, and
// FileName comes back as the file picked, then and at every later initialisation.
void AskForMissingBaseEffectFile(QString& FileName);
