// The soft-edge mask editor's dialog form and the object that opens it.
#include "multihead/QMT_SoftedgeMask_Editor_Dialog.h"

#include "playback/MainWindowLog.h"

#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <exception>

namespace {
// Runs the mask editor as a modal window around one editor frame. Execute builds the form on the
// stack, publishes it in g_OpenMaskForm for the length of the modal loop and hands mask, head,
// side and name output to the frame. The Exit button saves through the frame and ends the loop
// with mrOk, which is what makes Execute return true. The mouse tracing only logs and has no
// influence on the result.
QPointer<TForm_QMT_SoftedgeMask_Editor> g_OpenMaskForm;

// Debug lines (off unless QT_LOGGING_RULES enables them): the Exit button's own mouse, so a
// click the window never got tells apart from one the button did not take.
Q_LOGGING_CATEGORY(lcMaskEditorInput, "lumaviso.maskeditor.input", QtInfoMsg)

void LogInput(const QString& Text) {
  if (lcMaskEditorInput().isDebugEnabled())
    MainWindowLog(Text, true, QStringLiteral("ORV Softedge mask editor"), false);
}

// The filter returns false, so the button still receives what is logged here. Its cast to
// QPushButton holds because it is installed on Button_Exit alone.
class TExitButtonTrace final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    const bool press = Event->type() == QEvent::MouseButtonPress, release = Event->type() == QEvent::MouseButtonRelease;
    if ((press || release) && lcMaskEditorInput().isDebugEnabled()) {
      auto* b = static_cast<QPushButton*>(Watched);
      const auto* m = static_cast<QMouseEvent*>(Event);
      const QPoint at = m->position().toPoint();
      LogInput(QStringLiteral("Exit button %1 at %2,%3 (button %4, down %5, enabled %6)")
                   .arg(press ? QStringLiteral("press") : QStringLiteral("release"))
                   .arg(at.x())
                   .arg(at.y())
                   .arg(int(m->button()))
                   .arg(int(b->isDown()))
                   .arg(int(b->isEnabled())));
    }
    return false;
  }
};
}  // namespace

TForm_QMT_SoftedgeMask_Editor::TForm_QMT_SoftedgeMask_Editor(QWidget* AOwner) : TFormORVDialog(AOwner) {
  setWindowTitle(QStringLiteral("Softedge mask editor"));
  resize(994, 787);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  Frame_QMT_SoftedgeMaskEditor = new TFrame_QMT_SoftedgeMaskEditor(this);
  l->addWidget(Frame_QMT_SoftedgeMaskEditor);
  Frame_QMT_SoftedgeMaskEditor->Button_Exit->installEventFilter(new TExitButtonTrace(this));
  connect(Frame_QMT_SoftedgeMaskEditor->Button_Exit, &QPushButton::clicked, this, [this] {
    LogInput(QStringLiteral("Exit button clicked"));
    // Saving comes before the modal result, while the loop is still running and the mask is still
    // assigned.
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
    // The frame keeps this bare pointer and writes through it on a change of mask, so the caller's
    // string must live until Execute returns.
    f->SetSoftedgeMaskNameOUT(SoftedgeMaskNameOUT);
    f->SoftedgeMaskNameChangeEvent = std::move(OnNameChangeEvent);
    const bool ok = form.ShowModal() == mrOk;
    // Closing the window by other means than Exit does not pass through ExitClicked, so a change
    // still waiting for its delayed save is written here.
    if (f->SavePending()) f->SaveNow();
    g_OpenMaskForm = nullptr;
    return ok;
  } catch (const std::exception& e) {
    // Unwinding has already destroyed the form at this point, so nothing here may touch it.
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
