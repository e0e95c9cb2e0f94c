#pragma once
// The export's part of the program: the one audio/video export dialog object and the main
// window's export entry that opens it.

void InstallExportHooks();
void RemoveExportHooks();

class TExport_toAudioVideoFile_Dialog;
// The dialog object while installed (first program instance only), else nullptr.
TExport_toAudioVideoFile_Dialog* Export_toAudioVideoFile_Dialog();

class TTrackbounceToAVIDialog;
// The older export dialog object once its menu entry was used, else nullptr.
TTrackbounceToAVIDialog* TrackbounceToAVIDialog();
