// The warp editor's dialog form and the object that opens it.
#include "multihead/QMT_Warp_Editor_Dialog.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
// Set only while Execute has its form on the stack. QPointer clears itself when the form is
// destroyed, so OpenForm cannot hand out a dangling pointer.
QPointer<TForm_QMT_Warp_Editor> g_OpenForm;
}

TForm_QMT_Warp_Editor::TForm_QMT_Warp_Editor(QWidget* AOwner) : TFormORVDialog(AOwner) {
  setWindowTitle(QStringLiteral("Warp editor"));
  resize(1064, 923);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  Frame_QMT_WarpEditor = new TFrame_QMT_WarpEditor(this);
  l->addWidget(Frame_QMT_WarpEditor);
  connect(Frame_QMT_WarpEditor->Button_Exit, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
}

void TForm_QMT_Warp_Editor::wheelEvent(QWheelEvent* Event) { Frame_QMT_WarpEditor->WheelFromForm(Event); }

TForm_QMT_Warp_Editor* TQMT_WarpEditorDialog::OpenForm() { return g_OpenForm.data(); }

bool TQMT_WarpEditorDialog::Execute(TQMT_WarpConfiguration*& WarpConfiguration, QString* WarpNameOUT, int32_t HeadID,
                                    TQMT_WarpEditorEditingMode Editor_Mode) {
  if (!WarpConfiguration) return false;
  TForm_QMT_Warp_Editor form;
  g_OpenForm = &form;
  if (!mBoundsRect.isEmpty()) form.setGeometry(mBoundsRect);
  static const char* const kSides[] = {"", " (LEFT side)", " (RIGHT side)", " (TOP side)", " (BOTTOM side)"};
  // The mode's number is the index into kSides, so the table has to follow the order of the enum,
  // and a mode that gets here must lie between 0 and 4.
  if (Editor_Mode != weemDododizeWarp)
    form.setWindowTitle(QStringLiteral("Softedge-warp editor") + QLatin1String(kSides[Editor_Mode]));
  WarpConfiguration->Editor_Mode = Editor_Mode;
  TFrame_QMT_WarpEditor* f = form.Frame_QMT_WarpEditor;
  // Head and name target are set before the warp, because assigning the warp already refreshes the
  // controls and requests a paint, and Paint passes the head ID on.
  f->SetAssignedHeadID(HeadID);
  f->SetWarpNameOUT(WarpNameOUT);
  f->SetAssignedWarpConfiguration(WarpConfiguration);
  const bool ok = form.ShowModal() == mrOk;
  // An edit still waiting for the delayed save is written however the dialog was closed, while the
  // frame still holds the warp.
  if (f->SavePending()) f->SaveNow();
  // Nullptr when the warps went while the dialog was open (the program closing).
  WarpConfiguration = f->AssignedWarpConfiguration();
  mBoundsRect = form.geometry();
  g_OpenForm = nullptr;
  return ok;
}

TQMT_WarpEditorDialog& QMT_WarpEditorDialog() {
  static TQMT_WarpEditorDialog d;
  return d;
}
