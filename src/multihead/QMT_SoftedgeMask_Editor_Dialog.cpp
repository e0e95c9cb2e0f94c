// The soft-edge mask editor's dialog form and the object that opens it.
#include "multihead/QMT_SoftedgeMask_Editor_Dialog.h"

#include "playback/MainWindowLog.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <exception>

namespace {
QPointer<TForm_QMT_SoftedgeMask_Editor> g_OpenMaskForm;
}

TForm_QMT_SoftedgeMask_Editor::TForm_QMT_SoftedgeMask_Editor(QWidget* AOwner) : TFormORVDialog(AOwner) {
  setWindowTitle(QStringLiteral("Softedge mask editor"));
  resize(994, 787);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  Frame_QMT_SoftedgeMaskEditor = new TFrame_QMT_SoftedgeMaskEditor(this);
  l->addWidget(Frame_QMT_SoftedgeMaskEditor);
  connect(Frame_QMT_SoftedgeMaskEditor->Button_Exit, &QPushButton::clicked, this, [this] {
    Frame_QMT_SoftedgeMaskEditor->ExitClicked();
    SetModalResult(mrOk);
  });
}

void TForm_QMT_SoftedgeMask_Editor::wheelEvent(QWheelEvent* Event) { Frame_QMT_SoftedgeMaskEditor->WheelFromForm(Event); }

TForm_QMT_SoftedgeMask_Editor* TQMT_SoftedgeMaskEditorDialog::OpenForm() { return g_OpenMaskForm.data(); }

bool TQMT_SoftedgeMaskEditorDialog::Execute(TQMT_SoftedgeMaskConfiguration* SoftedgeMaskConfiguration,
                                            QString* SoftedgeMaskNameOUT,
                                            TQMT_SingleAdapterPresentationConfiguration* AssignedMultiheadHead,
                                            int32_t HeadID, TQMT_ViewportSoftedgeArea SoftedgeArea,
                                            std::function<void(QObject*)> OnNameChangeEvent) {
  if (!SoftedgeMaskConfiguration) return false;
  try {
    TForm_QMT_SoftedgeMask_Editor form;
    g_OpenMaskForm = &form;
    TFrame_QMT_SoftedgeMaskEditor* f = form.Frame_QMT_SoftedgeMaskEditor;
    f->SetAssignedSoftedgeMaskConfiguration(SoftedgeMaskConfiguration);
    f->SetAssignedMultiheadHead(AssignedMultiheadHead);
    f->SetAssignedHeadID(HeadID);
    f->SetAssignedSoftedgeArea(SoftedgeArea);
    f->SetSoftedgeMaskNameOUT(SoftedgeMaskNameOUT);
    f->SoftedgeMaskNameChangeEvent = std::move(OnNameChangeEvent);
    const bool ok = form.ShowModal() == mrOk;
    if (f->SavePending()) f->SaveNow();
    g_OpenMaskForm = nullptr;
    return ok;
  } catch (const std::exception& e) {
    g_OpenMaskForm = nullptr;
    MainWindowLog(QStringLiteral("Softedge mask editor: ") + QString::fromUtf8(e.what()), true,
                  QStringLiteral("ORV Softedge mask editor"), false);
    return false;
  }
}

TQMT_SoftedgeMaskEditorDialog& QMT_SoftedgeMaskEditorDialog() {
  static TQMT_SoftedgeMaskEditorDialog d;
  return d;
}
