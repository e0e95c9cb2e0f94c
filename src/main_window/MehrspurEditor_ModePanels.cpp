// The grid, X-fine and Y-fine panels of the main window's bottom bar: each shows while its mode
// is on (the grid's while it is not off), with the transport's values in its time edits, and
// takes the operator's typed or dragged values back.

#include "main_window/Form_MehrspurEditor.h"
#include "main_window/MehrspurEditor_EditingRules.h"

#include "playback/GlobalMedia_Manager.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "timeline/CustomSubTrack_Commands.h"
#include "timeline/MehrSpur_Component.h"
#include "ui/QMT_Components.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QThread>

#include <algorithm>

#include <cmath>
#include <limits>

namespace {

// The factor as the edits show it: '.' as decimal separator, up to 7 decimals.
QString FactorText(double Value) {
  QString t = QString::number(Value, 'f', 7);
  while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.')))) t.chop(1);
  return t;
}

}  // namespace

void TFormMehrspurEditor::CreateModePanels(QHBoxLayout* Bar) {
  const auto panel = [&](const char* Name, const char* Caption, QWidget*& Panel) {
    Panel = new QWidget(this);
    Panel->setObjectName(QString::fromLatin1(Name));
    auto* row = new QHBoxLayout(Panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QString::fromLatin1(Caption), Panel));
    Panel->hide();
    Bar->addWidget(Panel);
    return row;
  };
  const auto edit = [&](QHBoxLayout* Row, const char* Name) {
    auto* e = new TMouseUpDownEdit(Row->parentWidget());
    e->setObjectName(QString::fromLatin1(Name));
    e->setText(QStringLiteral("0:00:00.000"));
    e->setMaximumWidth(120);
    e->setFocusPolicy(Qt::ClickFocus);
    e->OnExit = [this](QObject* Sender) {
      auto* edit = static_cast<TMouseUpDownEdit*>(Sender);
      if (edit->ContentsChanged) {
        edit->setModified(true);
        AreaEditCommitted(edit);
      }
    };
    Row->addWidget(e);
    return e;
  };
  QHBoxLayout* grid = panel("Panel_Grid", "Grid:", Panel_Grid);
  MouseUpDownEdit_Grid_Offset = edit(grid, "MouseUpDownEdit_Grid_Offset");
  MouseUpDownEdit_Grid_Length = edit(grid, "MouseUpDownEdit_Grid_Length");
  QHBoxLayout* xFine = panel("Panel_XFine", "X-fine", Panel_XFine);
  Panel_XFine->setToolTip(QStringLiteral("X-fine mode is enabled"));
  MouseUpDownEdit_XFine = edit(xFine, "MouseUpDownEdit_XFine");
  QHBoxLayout* yFine = panel("Panel_YFine", "Y-fine", Panel_YFine);
  Panel_YFine->setToolTip(QStringLiteral("Y-fine mode is enabled"));
  MouseUpDownEdit_YFine = edit(yFine, "MouseUpDownEdit_YFine");
  // Dragged up the factor grows tenfold, down it shrinks so.
  MouseUpDownEdit_YFine->EvMouseUpDown = [this](QObject*, bool Up) {
    if (TGlobalMediaManager* gmm = GlobalMediaManager.load()) {
      YFine_Step(Up ? 1 : -1);
      MouseUpDownEdit_YFine->setText(FactorText(gmm->YFine_Multiplikator()));
      MouseUpDownEdit_YFine_Tag = std::numeric_limits<double>::infinity();
    }
  };
  Label_YFineDefault = new QLabel(QStringLiteral("= 0.1 "), Panel_YFine);
  Label_YFineDefault->setObjectName(QStringLiteral("Label_YFineDefault"));
  Label_YFineDefault->setToolTip(QStringLiteral("This is the resulting multiplier for the actual command"));
  yFine->addWidget(Label_YFineDefault);
}

bool TFormMehrspurEditor::ModeEditCommitted(QLineEdit* Edit) {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if (!gmm) return Edit == MouseUpDownEdit_Grid_Offset || Edit == MouseUpDownEdit_Grid_Length ||
                    Edit == MouseUpDownEdit_XFine || Edit == MouseUpDownEdit_YFine;
  const QString text = Edit->text().trimmed();
  if (Edit == MouseUpDownEdit_Grid_Offset || Edit == MouseUpDownEdit_Grid_Length) {
    if (Edit == MouseUpDownEdit_Grid_Offset)
      gmm->SetGrid_Offset(int32_t(std::clamp<int64_t>(gmm->TimeStrToPosition(text, false), INT32_MIN, INT32_MAX)));
    else
      gmm->SetGrid_Length(gmm->TimeStrToPositionD(text));
    if (TMehrSpurControl* t = ActiveTimeline()) t->Invalidate_Tracks();
    return true;
  }
  if (Edit == MouseUpDownEdit_XFine) {
    gmm->SetXFine_Length(gmm->TimeStrToPositionD(text));
    return true;
  }
  if (Edit == MouseUpDownEdit_YFine) {
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) YFineEditChanged(text);
    return true;
  }
  return false;
}

void TFormMehrspurEditor::ModePanels_IdleStep() {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  TMehrSpurControl* t = ActiveTimeline();
  const auto checked = [this](const char* Name) {
    QAction* a = Action(QString::fromLatin1(Name));
    return a && a->isChecked();
  };
  const bool open = gmm && t;
  const bool editable = open && !t->EditingLocked();
  const bool gridShown = open && !checked("Action_Modes_Grid_Off");
  const bool xFine = editable && checked("Action_Modes_SwapXFineMode");
  const bool yFine = editable && checked("Action_Modes_SwapYFineMode");
  Panel_Grid->setVisible(gridShown);
  Panel_XFine->setVisible(xFine);
  Panel_YFine->setVisible(yFine);
  if (!open) return;
  const auto show = [](TMouseUpDownEdit* Edit, double& Tag, double Value, const QString& Text) {
    if (Tag == Value || Edit->hasFocus()) return;
    Tag = Value;
    Edit->SetText(Text);
  };
  if (gridShown) {
    // Yellow while the grid is only shown, lime while it snaps; restyled only on a change.
    const QString colour = checked("Action_Modes_Grid_ON") ? QStringLiteral("QLabel { color: lime; }")
                                                                : QStringLiteral("QLabel { color: yellow; }");
    if (Panel_Grid->styleSheet() != colour) Panel_Grid->setStyleSheet(colour);
    show(MouseUpDownEdit_Grid_Offset, MouseUpDownEdit_Grid_Offset_Tag, gmm->Grid_Offset(),
         gmm->PositionToTimeStr(gmm->Grid_Offset(), false));
    show(MouseUpDownEdit_Grid_Length, MouseUpDownEdit_Grid_Length_Tag, gmm->Grid_Length(), gmm->PositionToTimeStr(gmm->Grid_Length()));
  }
  if (xFine) show(MouseUpDownEdit_XFine, MouseUpDownEdit_XFine_Tag, gmm->XFine_Length(), gmm->PositionToTimeStr(gmm->XFine_Length()));
  if (yFine) {
    const double multiplier = gmm->YFine_Multiplikator();
    // The store is read only when the factor or the current command changed (the tag).
    // A busy store is asked again at the next pass (the tag stays).
    if (MouseUpDownEdit_YFine_Tag != multiplier) {
      const double own = ActualCommandYFineFactor(t);
      if (std::isnan(own)) return;
      const QString factor = QStringLiteral("= ") + FactorText(multiplier * own) + QLatin1Char(' ');
      if (Label_YFineDefault->text() != factor) Label_YFineDefault->setText(factor);
    }
    show(MouseUpDownEdit_YFine, MouseUpDownEdit_YFine_Tag, multiplier, FactorText(multiplier));
  }
}

double TFormMehrspurEditor::ActualCommandYFineFactor(TMehrSpurControl* Timeline) {
  TCommandListmanager* store = Timeline ? Timeline->Store() : nullptr;
  if (store == nullptr) return 1.0;
  TStoreAccess access(store, false, 0);
  if (!access) return std::numeric_limits<double>::quiet_NaN();
  const auto* fade = dynamic_cast<const TCustomSubTrackFadeValuesCommand*>(store->ActualCommand());
  const int32_t n = fade ? fade->Num_Values() : 0;
  if (n <= 0) return 1.0;
  // The value the handle edits; before the first grab the first one.
  return double(fade->AddValue(std::clamp(fade->AnfasserValueIndex(), 0, n - 1)));
}

void TFormMehrspurEditor::ActualCommandChanged() {
  // The store may change its current command from a worker's access: the tag is the main thread's.
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(this, [this] { ActualCommandChanged(); }, Qt::QueuedConnection);
    return;
  }
  MouseUpDownEdit_YFine_Tag = 4294967295.0;
}
