#pragma once
// What both export dialogs change on the screen and the mixer while they are open: saved when a
// dialog opens (or takes a new engine) and given back when it closes.

#include <QSize>
#include <QString>

#include <cstdint>

class IExportRunEngine;

struct TExportDialogTakeOver {
  // Saves wave player 0's channel mode, the stretch mode, the kept aspect ratio and whether the
  // output is enabled; then an independent back buffer of the output window's size, no kept
  // aspect ratio, the output enabled. A second call before GiveBack does nothing.
  void Take(IExportRunEngine& Engine, QSize OutputClient);
  // The saved states again; with StopTransport the transport stops. Unless the program is
  // closing, frame stepping left on by a run ends and the mixer takes the project's settings and
  // the saved mode.
  void GiveBack(IExportRunEngine& Engine, bool StopTransport);
  bool TakenOver() const { return FTakenOver; }

  bool mStretchOutput = false, mKeepWindowAspectRatio = false, mScreenEnabled = false;
  int32_t Merker_AudioChannelMixingMode = 0;
  bool Merker_WaitFor_UpdatedAndWaiting_Event_SET = false;

 private:
  bool FTakenOver = false;
};

// The size the video size combo asks for: parsed (Fallback when unreadable) and, with Align,
// raised to the multiple the alignment item names (item 0: 2, 1: 4, ... 4: 32).
QSize ExportVideoSizeChoice(const QString& Text, QSize Fallback, bool Align, int AlignItem);
