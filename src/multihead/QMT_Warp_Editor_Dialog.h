#pragma once
// The warp editor as a modal dialog: TForm_QMT_Warp_Editor hosts the frame; TQMT_WarpEditorDialog
// opens it on a warp and remembers the bounds it was closed with for the program's run.

#include "multihead/QMT_Warp_Editor_Frame.h"

#include "ui/Form_ORVDialog.h"

#include <QRect>

class TForm_QMT_Warp_Editor final : public TFormORVDialog {
  Q_OBJECT
 public:
  explicit TForm_QMT_Warp_Editor(QWidget* AOwner = nullptr);
  TFrame_QMT_WarpEditor* Frame_QMT_WarpEditor = nullptr;

 protected:
  void wheelEvent(QWheelEvent* Event) override;
};

class TQMT_WarpEditorDialog {
 public:
  // Edits WarpConfiguration (which takes the warp switched to); true when closed with "Exit".
  bool Execute(TQMT_WarpConfiguration*& WarpConfiguration, QString* WarpNameOUT, int32_t HeadID,
               TQMT_WarpEditorEditingMode Editor_Mode);
  // The dialog open now, or nullptr (tests and the program test drive it).
  static TForm_QMT_Warp_Editor* OpenForm();

 private:
  QRect mBoundsRect;
};

// The program's one instance.
TQMT_WarpEditorDialog& QMT_WarpEditorDialog();
