#pragma once
// The soft-edge mask editor as a modal dialog: TForm_QMT_SoftedgeMask_Editor hosts the frame;
// TQMT_SoftedgeMaskEditorDialog opens it on a mask of one side of a head.

#include "multihead/QMT_SoftedgeMask_Editor_Frame.h"

#include "ui/Form_ORVDialog.h"

class TForm_QMT_SoftedgeMask_Editor final : public TFormORVDialog {
  Q_OBJECT
 public:
  explicit TForm_QMT_SoftedgeMask_Editor(QWidget* AOwner = nullptr);
  TFrame_QMT_SoftedgeMaskEditor* Frame_QMT_SoftedgeMaskEditor = nullptr;

 protected:
  void wheelEvent(QWheelEvent* Event) override;
};

class TQMT_SoftedgeMaskEditorDialog {
 public:
  // Edits the mask; the mask the editor ends on reaches the caller through SoftedgeMaskNameOUT
  // and OnNameChangeEvent. True when closed with "Exit".
  bool Execute(TQMT_SoftedgeMaskConfiguration* SoftedgeMaskConfiguration, QString* SoftedgeMaskNameOUT,
               TQMT_SingleAdapterPresentationConfiguration* AssignedMultiheadHead, int32_t HeadID,
               TQMT_ViewportSoftedgeArea SoftedgeArea, std::function<void(QObject*)> OnNameChangeEvent = {});
  // The dialog open now, or nullptr (tests drive it).
  static TForm_QMT_SoftedgeMask_Editor* OpenForm();
};

// The program's one instance.
TQMT_SoftedgeMaskEditorDialog& QMT_SoftedgeMaskEditorDialog();
