#pragma once
// Visual styles: named looks of the whole program, each a Qt style with a palette and a style
// sheet. Built in: "Glow" (the default name), "Carbon", "Jet", "Amakrits", "Charcoal Dark
// Slate" and Qt's own styles; more come from "*.vsf" style-sheet files of the Themes folder.
// Main thread only.

#include <QString>
#include <QStringList>

// The style in force (theme files read and write it as "Application_Style"); empty until a
// style was activated.
QString ApplicationStyleName();
QStringList RegisteredStyleNames();
// False when the name is taken (ASCII case folded) or the sheet is empty.
bool RegisterStyle(const QString& Name, const QString& StyleSheet);

// Activates the named style, falling back when it is missing; logs the outcome. True when
// a style is in force afterwards.
bool ActivateStyle(const QString& StyleName);
// True while ActivateStyle runs.
bool IsStyleChanging();
// For callers that must not change the look in the middle of their work: the main
// processing step applies the request.
void RequestStyleChange(const QString& StyleName);
bool ProcessRequestedStyleChange();

// Loads the style files of the Themes folder, then activates the style of "Global Settings"
// key "Application_Style" (default "Carbon").
void InitializeVisualStyles();
// System colours follow the active style (through the application palette).
void InstallSysColorHook();
