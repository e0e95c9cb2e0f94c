/*
 * Shows curve files as tabs in one window and turns button, menu and key actions into calls on the
 * editor panel of the active tab. Handlers first fetch that tab's component through
 * AssignedCurveEditor and do nothing when there is none. Curves are requested from the curve
 * manager, which reaches back through TCurveManagerLink to open sheets, if need be from another
 * thread. Anything that concerns the rest of the program, such as refreshing the curve tracks or
 * the lock state, goes through the installed hooks. IdleAction brings the mode buttons and the
 * label in line with the panel, so handlers set only the panel's mode.
 */
#include "editors/Form_CurveEditor.h"
#include "core/Global_StartupManager_State.h"
#include "platform/HookSlot.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Text.h"
#include "project/Curve_Manager.h"
#include "ui/DockDrag.h"
#include "ui/ORVDialogMessage.h"
#include "ui/QMT_Components.h"
#include "ui/UIFoundation_Hooks.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDrag>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// One slot for the whole process, used by the form and by its manager link alike.
THookSlot<ICurveEditorHooks> CurrentHooks{"CurveEditorHooks"};

const QString FormSection = QStringLiteral("FormCurveEditor");
const QString KeyFileName = QStringLiteral("CRV_FileName");
// The largest 32-bit signed value, used both as a view width and as an area end that lies behind
// the last value. It is kept as int64_t so that sums such as position + width in ZoomTo do not
// overflow.
constexpr int64_t AllValues = 2147483647;
// Least distance between two full refreshes in IdleAction, in the unit of its IdleTime.
constexpr int64_t IdleRefreshMS = 500;

// False while the program starts up or shuts down. IdleAction then leaves the controls alone, and
// Close_ActiveSheet no longer holds back curves that are in use.
bool ProgramRuns() { return !ProgramNotRunning.load() && !ProgramClosing.load(); }

// The drag handle: a press starts dragging the curve at once.
class TCurveDragPanel : public QLabel {
 public:
  TCurveDragPanel(QWidget* Parent, std::function<void()> OnPress)
      : QLabel(Parent), FOnPress(std::move(OnPress)) {}

 protected:
  // The callback runs the whole drag, so this handler returns only when the drag has ended.
  // Accepting the event, whatever the button, keeps the press from travelling on to the parent
  // widget.
  void mousePressEvent(QMouseEvent* Event) override {
    if (Event->button() == Qt::LeftButton && FOnPress) FOnPress();
    Event->accept();
  }

 private:
  std::function<void()> FOnPress;
};

}  // namespace

void SetCurveEditorHooks(ICurveEditorHooks* Hooks) { CurrentHooks.Set(Hooks); }

// Curves may be looked up on any thread (a project loading its commands); the sheets are
// widgets, so off the GUI thread their opening is queued to it.
class TFormCurveEditor::TCurveManagerLink : public ICurveManagerHooks {
 public:
  // The form owns this object through a unique_ptr, so the plain back pointer stays valid for the
  // link's whole life.
  explicit TCurveManagerLink(TFormCurveEditor* Form) : FForm(Form) {}
  void ShowMessage(const QString& Text, const QString& Caption, int32_t TimeOutMSec) override {
    TORVDialogWithTimeOut::MessageBox(Text, Caption, MB_OK, TimeOutMSec);
  }
  // Off the GUI thread the answer is true before the tab exists, because the opening is merely
  // queued. A caller there must not expect to find the sheet on return.
  bool EditorHasSheet(const QString& CurveName) override {
    if (OnGuiThread()) return FForm->IsSheet_Open(CurveName);
    QueueOpen(CurveName);
    return true;
  }
  // On the GUI thread the curve object itself goes to the sheet. From another thread only its name
  // is passed on, since the object might be gone by the time the queued call runs.
  void EditorOpenSheet(TCurve* Curve) override {
    if (!Curve) return;
    if (OnGuiThread())
      FForm->Sheet_Open(Curve->CurveName(), Curve);
    else
      QueueOpen(Curve->CurveName());
  }
  QString AskMissingFile(const QString& FileName, bool SearchTheFile) override {
    return CurrentHooks.Get().AskMissingFile(FileName, FForm->OpenDialog_CRV_Files, SearchTheFile);
  }

 private:
  // Compares with the thread the form lives in, which for a widget is the GUI thread.
  bool OnGuiThread() const { return QThread::currentThread() == FForm->thread(); }
  // By name: the curve is looked up again on the GUI thread, dropped when the window is gone.
  void QueueOpen(const QString& CurveName) {
    // The lambda holds the form and its own copy of the name, so it depends neither on the
    // caller's string nor on this link object.
    TFormCurveEditor* form = FForm;
    QMetaObject::invokeMethod(
        form,
        [form, CurveName] {
          // Several requests for one name can be queued before the first is handled. Testing again
          // here, on the GUI thread, turns the later ones into no-ops.
          if (!form->IsSheet_Open(CurveName)) form->Sheet_Open(CurveName);
        },
        Qt::QueuedConnection);
  }
  TFormCurveEditor* FForm;
};

// The link merely stores the pointer, so it can be created before the form is complete.
// CreateControls has to run before UpdateToolbar, which walks the bars built there.
TFormCurveEditor::TFormCurveEditor(TGlobalCurveManager* ACurveManager, QWidget* AOwner)
    : TForm_Editor(AOwner),
      FCurveManager(ACurveManager),
      FCurveManagerHooks(std::make_unique<TCurveManagerLink>(this)) {
  setObjectName(QStringLiteral("FormCurveEditor"));
  setWindowTitle(QStringLiteral("Curve-Editor"));
  setProperty("Tag", 130);  // the window manager's and the activation key's number for it
  // The folder must exist but the file need not: the same dialog names new curves and the target
  // of "Save copy as...".
  OpenDialog_CRV_Files = new TQMTOpenDialog(this, ofPathMustExist);
  OpenDialog_CRV_Files->Title = QStringLiteral("Open a curve...");
  OpenDialog_CRV_Files->DefaultExt = QStringLiteral("CRV");
  OpenDialog_CRV_Files->Filter = QStringLiteral("Curve files (*.CRV)|*.CRV");
  CreateControls();
  CreatePopupMenu();
  UpdateToolbar();
  EnableDockDrag(this);
}

// Deleting a page also takes it out of the tab widget, which is what ends the loop. The hooks
// object is a member and is destroyed after this body, the base class later still.
TFormCurveEditor::~TFormCurveEditor() {
  // The tabs go first, while the hooks object they may reach still exists.
  while (PageControl_Dateien->count() > 0) delete PageControl_Dateien->widget(0);
}

// The form keeps ownership; the pointer is valid as long as the form lives.
ICurveManagerHooks* TFormCurveEditor::CurveManagerHooks() const { return FCurveManagerHooks.get(); }

// Builds the top bar and four strips below it. The strips start hidden and are shown by
// ShowDropDownToolBar; the local lambdas keep names, hints and connections uniform.
void TFormCurveEditor::CreateControls() {
  const auto button = [](QWidget* Parent, const char* Name, const QString& Text, const QString& Hint,
                         bool Checkable = false) {
    auto* b = new TQMTSpeedButton(Parent);
    b->setObjectName(QString::fromLatin1(Name));
    b->setText(Text);
    b->setToolTip(Hint);
    b->setCheckable(Checkable);
    return b;
  };
  // Wraps the member function in a lambda so that the signal's bool argument is dropped; the
  // handlers take no parameters.
  const auto connectClick = [this](QToolButton* b, void (TFormCurveEditor::*Handler)()) {
    connect(b, &QToolButton::clicked, this, [this, Handler] { (this->*Handler)(); });
  };
  const auto toolBar = [this](const char* Name) {
    auto* bar = new QWidget(this);
    bar->setObjectName(QString::fromLatin1(Name));
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(1);
    bar->hide();
    return bar;
  };
  // The cast relies on the bar coming from the toolBar lambda above, which gives it a QHBoxLayout.
  const auto add = [](QWidget* Bar, QWidget* Control) {
    static_cast<QHBoxLayout*>(Bar->layout())->addWidget(Control);
  };
  const auto dropDown = [](QWidget* Parent, const char* Name, const QString& Text, const QString& Hint) {
    auto* b = new QToolButton(Parent);
    b->setObjectName(QString::fromLatin1(Name));
    b->setText(Text);
    b->setToolTip(Hint);
    // The checked state is the open/closed flag of the strip that belongs to the button;
    // ShowDropDownToolBar reads it.
    b->setCheckable(true);
    b->setAutoRaise(true);
    return b;
  };

  ToolBar_Top = new QWidget(this);
  ToolBar_Top->setObjectName(QStringLiteral("ToolBar_Top"));
  auto* top = new QHBoxLayout(ToolBar_Top);
  top->setContentsMargins(2, 1, 2, 1);
  top->setSpacing(1);
  SpeedButton_Menu =
      button(ToolBar_Top, "SpeedButton_Menu", QStringLiteral("≡"), QStringLiteral("Open curve-editor-menu"));
  connectClick(SpeedButton_Menu, &TFormCurveEditor::ShowMenu);
  DropDownButton_ZoomFunctions = dropDown(ToolBar_Top, "DropDownButton_ZoomFunctions", QStringLiteral("Zoom"),
                                          QStringLiteral("Display zoom-functions"));
  DropDownButton_ScrollFunctions =
      dropDown(ToolBar_Top, "DropDownButton_ScrollFunctions", QStringLiteral("Scroll"),
               QStringLiteral("Display scroll-functions"));
  DropDownButton_AreaFunctions = dropDown(ToolBar_Top, "DropDownButton_AreaFunctions", QStringLiteral("Area"),
                                          QStringLiteral("display area-functions"));
  DropDownButton_EditFunctions = dropDown(ToolBar_Top, "DropDownButton_EditFunctions", QStringLiteral("Edit"),
                                          QStringLiteral("display area-functions"));
  // Twin of SpeedButton_EM_Normal in the edit strip. Both call the same handler and IdleAction
  // sets both down together, so a change to one must be made to the other.
  SpeedButton_EM_NormalMain = button(ToolBar_Top, "SpeedButton_EM_NormalMain", QStringLiteral("Normal"),
                                     QStringLiteral("Normal editmode"), true);
  connectClick(SpeedButton_EM_NormalMain, &TFormCurveEditor::Enable_EM_Normal);
  Label_ActualEditMode = new QLabel(QStringLiteral(" Viewing"), ToolBar_Top);
  Label_ActualEditMode->setObjectName(QStringLiteral("Label_ActualEditMode"));
  Label_ActualEditMode->setToolTip(QStringLiteral("Describes the actual edit-mode"));
  PanelDisableGray_BeginCurveDragging =
      new TCurveDragPanel(ToolBar_Top, [this] { PanelDisableGray_BeginCurveDraggingClick(); });
  PanelDisableGray_BeginCurveDragging->setObjectName(QStringLiteral("PanelDisableGray_BeginCurveDragging"));
  static_cast<QLabel*>(PanelDisableGray_BeginCurveDragging)->setText(QStringLiteral(" ⠿ "));
  PanelDisableGray_BeginCurveDragging->setToolTip(
      QStringLiteral("Drag from here to multitrack-editor to use this curve for fade-commands..."));
  PanelDisableGray_BeginCurveDragging->setCursor(Qt::OpenHandCursor);
  // The casts give the braced list a single element type; without them the range loop would not
  // compile for these different widget classes.
  for (QWidget* w :
       {static_cast<QWidget*>(SpeedButton_Menu), static_cast<QWidget*>(DropDownButton_ZoomFunctions),
        static_cast<QWidget*>(DropDownButton_ScrollFunctions),
        static_cast<QWidget*>(DropDownButton_AreaFunctions),
        static_cast<QWidget*>(DropDownButton_EditFunctions), static_cast<QWidget*>(SpeedButton_EM_NormalMain),
        static_cast<QWidget*>(Label_ActualEditMode)})
    top->addWidget(w);
  // The stretch takes up the free width and so pushes the drag handle to the right edge.
  top->addStretch(1);
  top->addWidget(PanelDisableGray_BeginCurveDragging);

  ToolBar_ZoomFunktionen = toolBar("ToolBar_ZoomFunktionen");
  RepeatButton1 = new TRepeatButton(ToolBar_ZoomFunktionen);
  RepeatButton1->setObjectName(QStringLiteral("RepeatButton1"));
  RepeatButton1->setText(QStringLiteral("+"));
  RepeatButton1->setToolTip(QStringLiteral("Zoom IN (<)"));
  RepeatButton2 = new TRepeatButton(ToolBar_ZoomFunktionen);
  RepeatButton2->setObjectName(QStringLiteral("RepeatButton2"));
  RepeatButton2->setText(QStringLiteral("-"));
  RepeatButton2->setToolTip(QStringLiteral("Zoom OUT (>)"));
  SpeedButton_Zoom_Bereich = button(ToolBar_ZoomFunktionen, "SpeedButton_Zoom_Bereich", QStringLiteral("[ ]"),
                                    QStringLiteral("Display marked area"));
  SpeedButton_Zoom_alles = button(ToolBar_ZoomFunktionen, "SpeedButton_Zoom_alles", QStringLiteral("All"),
                                  QStringLiteral("Display all"));
  connectClick(RepeatButton1, &TFormCurveEditor::Zoom_In);
  connectClick(RepeatButton2, &TFormCurveEditor::Zoom_Out);
  connectClick(SpeedButton_Zoom_Bereich, &TFormCurveEditor::Zoom_Area);
  connectClick(SpeedButton_Zoom_alles, &TFormCurveEditor::Zoom_All);
  for (QWidget* w :
       {static_cast<QWidget*>(RepeatButton1), static_cast<QWidget*>(RepeatButton2),
        static_cast<QWidget*>(SpeedButton_Zoom_Bereich), static_cast<QWidget*>(SpeedButton_Zoom_alles)})
    add(ToolBar_ZoomFunktionen, w);

  // The scroll buttons have no action of their own.
  ToolBar_ScrollFunktionen = toolBar("ToolBar_ScrollFunktionen");
  SpeedButton_Locator = button(ToolBar_ScrollFunktionen, "SpeedButton_Locator", QStringLiteral("L"),
                               QStringLiteral("Scroll to locator"));
  SpeedButton_AreaStart = button(ToolBar_ScrollFunktionen, "SpeedButton_AreaStart", QStringLiteral("|<"),
                                 QStringLiteral("Scroll to area-start"));
  SpeedButton_AreaSampleStop = button(ToolBar_ScrollFunktionen, "SpeedButton_AreaSampleStop",
                                      QStringLiteral(">|"), QStringLiteral("Scroll to area-end"));
  SpeedButton_Anfang = button(ToolBar_ScrollFunktionen, "SpeedButton_Anfang", QStringLiteral("<<"),
                              QStringLiteral("Scroll to start"));
  SpeedButton_Ende = button(ToolBar_ScrollFunktionen, "SpeedButton_Ende", QStringLiteral(">>"),
                            QStringLiteral("Scroll to end"));
  for (QWidget* w : {static_cast<QWidget*>(SpeedButton_Locator), static_cast<QWidget*>(SpeedButton_AreaStart),
                     static_cast<QWidget*>(SpeedButton_AreaSampleStop),
                     static_cast<QWidget*>(SpeedButton_Anfang), static_cast<QWidget*>(SpeedButton_Ende)})
    add(ToolBar_ScrollFunktionen, w);

  ToolBar_AreaFunktionen = toolBar("ToolBar_AreaFunktionen");
  SpeedButton_Bereich_unmarkieren = button(ToolBar_AreaFunktionen, "SpeedButton_Bereich_unmarkieren",
                                           QStringLiteral("x"), QStringLiteral("unmark area"));
  SpeedButton_Bereich_alles = button(ToolBar_AreaFunktionen, "SpeedButton_Bereich_alles",
                                     QStringLiteral("All"), QStringLiteral("Mark all"));
  SpeedButton_EM_MarkArea = button(ToolBar_AreaFunktionen, "SpeedButton_EM_MarkArea", QStringLiteral("New"),
                                   QStringLiteral("Mark new area"));
  SpeedButton_Bereich_Anfang = button(ToolBar_AreaFunktionen, "SpeedButton_Bereich_Anfang",
                                      QStringLiteral("|<"), QStringLiteral("Area-start to 0"));
  SpeedButton_Bereich_Ende = button(ToolBar_AreaFunktionen, "SpeedButton_Bereich_Ende", QStringLiteral(">|"),
                                    QStringLiteral("Area-end to end of file"));
  SpeedButton_BereichAnfang_Locator = button(ToolBar_AreaFunktionen, "SpeedButton_BereichAnfang_Locator",
                                             QStringLiteral("L<"), QStringLiteral("Area-start to Locator"));
  SpeedButton_BereichEnde_Locator = button(ToolBar_AreaFunktionen, "SpeedButton_BereichEnde_Locator",
                                           QStringLiteral(">L"), QStringLiteral("Area-end to Locator"));
  connectClick(SpeedButton_Bereich_unmarkieren, &TFormCurveEditor::Area_Unmark);
  connectClick(SpeedButton_Bereich_alles, &TFormCurveEditor::Area_All);
  connectClick(SpeedButton_EM_MarkArea, &TFormCurveEditor::Area_Create);
  connectClick(SpeedButton_Bereich_Anfang, &TFormCurveEditor::Area_ToStart);
  connectClick(SpeedButton_Bereich_Ende, &TFormCurveEditor::Area_ToEnd);
  connectClick(SpeedButton_BereichAnfang_Locator, &TFormCurveEditor::AreaStart_ToLocator);
  connectClick(SpeedButton_BereichEnde_Locator, &TFormCurveEditor::AreaStop_ToLocator);
  for (QWidget* w :
       {static_cast<QWidget*>(SpeedButton_Bereich_unmarkieren),
        static_cast<QWidget*>(SpeedButton_Bereich_alles), static_cast<QWidget*>(SpeedButton_EM_MarkArea),
        static_cast<QWidget*>(SpeedButton_Bereich_Anfang), static_cast<QWidget*>(SpeedButton_Bereich_Ende),
        static_cast<QWidget*>(SpeedButton_BereichAnfang_Locator),
        static_cast<QWidget*>(SpeedButton_BereichEnde_Locator)})
    add(ToolBar_AreaFunktionen, w);

  ToolBar_EditFunktionen = toolBar("ToolBar_EditFunktionen");
  SpeedButton_EM_Normal = button(ToolBar_EditFunktionen, "SpeedButton_EM_Normal", QStringLiteral("Normal"),
                                 QStringLiteral("Normal editmode"), true);
  SpeedButton_EM_MouseDrawing =
      button(ToolBar_EditFunktionen, "SpeedButton_EM_MouseDrawing", QStringLiteral("Draw"),
             QStringLiteral("Draw the curve with the mouse"), true);
  SpeedButton_LinearArea = button(ToolBar_EditFunktionen, "SpeedButton_LinearArea", QStringLiteral("Linear"),
                                  QStringLiteral("Marked area becomes linear"));
  SpeedButton_SinusArea = button(ToolBar_EditFunktionen, "SpeedButton_SinusArea", QStringLiteral("Sinus"),
                                 QStringLiteral("Marked area becomes Sinus-form"));
  SpeedButton_SmoothArea = button(ToolBar_EditFunktionen, "SpeedButton_SmoothArea", QStringLiteral("Smooth"),
                                  QStringLiteral("Smooth marked area"));
  SpeedButton_Mirror = button(ToolBar_EditFunktionen, "SpeedButton_Mirror", QStringLiteral("Mirror"),
                              QStringLiteral("Mirror marked area"));
  connectClick(SpeedButton_EM_Normal, &TFormCurveEditor::Enable_EM_Normal);
  connectClick(SpeedButton_EM_MouseDrawing, &TFormCurveEditor::Enable_EM_MouseDrawing);
  connectClick(SpeedButton_LinearArea, &TFormCurveEditor::SpeedButton_LinearAreaClick);
  connectClick(SpeedButton_SinusArea, &TFormCurveEditor::SpeedButton_SinusAreaClick);
  connectClick(SpeedButton_SmoothArea, &TFormCurveEditor::SpeedButton_SmoothAreaClick);
  connectClick(SpeedButton_Mirror, &TFormCurveEditor::SpeedButton_MirrorClick);
  for (QWidget* w :
       {static_cast<QWidget*>(SpeedButton_EM_Normal), static_cast<QWidget*>(SpeedButton_EM_MouseDrawing),
        static_cast<QWidget*>(SpeedButton_LinearArea), static_cast<QWidget*>(SpeedButton_SinusArea),
        static_cast<QWidget*>(SpeedButton_SmoothArea), static_cast<QWidget*>(SpeedButton_Mirror)})
    add(ToolBar_EditFunktionen, w);

  // These use clicked, not toggled: ShowDropDownToolBar unchecks the other buttons in code, and
  // toggled would call it again for each of them.
  connect(DropDownButton_ZoomFunctions, &QToolButton::clicked, this,
          [this] { ShowDropDownToolBar(DropDownButton_ZoomFunctions, ToolBar_ZoomFunktionen); });
  connect(DropDownButton_ScrollFunctions, &QToolButton::clicked, this,
          [this] { ShowDropDownToolBar(DropDownButton_ScrollFunctions, ToolBar_ScrollFunktionen); });
  connect(DropDownButton_AreaFunctions, &QToolButton::clicked, this,
          [this] { ShowDropDownToolBar(DropDownButton_AreaFunctions, ToolBar_AreaFunktionen); });
  connect(DropDownButton_EditFunctions, &QToolButton::clicked, this,
          [this] { ShowDropDownToolBar(DropDownButton_EditFunctions, ToolBar_EditFunktionen); });

  // Relies on the base form having installed a QVBoxLayout already. The bars go in at indexes 0 to
  // 4, ahead of whatever the base has placed there.
  auto* formLayout = static_cast<QVBoxLayout*>(layout());
  int row = 0;
  for (QWidget* w : {ToolBar_Top, ToolBar_ZoomFunktionen, ToolBar_ScrollFunktionen, ToolBar_AreaFunktionen,
                     ToolBar_EditFunktionen})
    formLayout->insertWidget(row++, w);
  // A drag over the tab control is never accepted; files are dropped on the window.
  PageControl_Dateien->setAcceptDrops(false);
}

void TFormCurveEditor::CreatePopupMenu() {
  PopupMenu_CurveEditor = new TORVPopupMenu(this);
  PopupMenu_CurveEditor->setObjectName(QStringLiteral("PopupMenu_CurveEditor"));
  // Runs when the menu pops up, so the enabled states of the close items fit the tab that is
  // active at that moment.
  PopupMenu_CurveEditor->OnPopup = [this](QObject*) { PopupMenu_CurveEditorPopup(); };
  QAction* title = PopupMenu_CurveEditor->addAction(QStringLiteral("- Curve editor -"));
  title->setEnabled(false);
  PopupMenu_CurveEditor->addSeparator();
  // Creates one menu action and makes its keys work without the menu being open. A null handler
  // leaves the action without a connection.
  const auto item = [this](const QString& Caption, const QList<QKeySequence>& Keys,
                           void (TFormCurveEditor::*Handler)(), bool Visible = true) {
    auto* a = new QAction(Caption, this);
    a->setShortcuts(Keys);
    // The keys act while the form or one of its children has the focus, so other windows can use
    // the same keys for themselves.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    a->setVisible(Visible);
    if (Handler) connect(a, &QAction::triggered, this, [this, Handler] { (this->*Handler)(); });
    PopupMenu_CurveEditor->addAction(a);
    if (Visible) {
      addAction(a);  // the keys work while the window has the focus, with the menu closed
    } else {
      // A hidden action's keys are switched off; a visible twin outside the menu carries them.
      auto* keys = new QAction(Caption, this);
      keys->setShortcuts(Keys);
      keys->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      if (Handler) connect(keys, &QAction::triggered, this, [this, Handler] { (this->*Handler)(); });
      // Keys given to the hidden action later must reach the twin as well. FormCreate depends on
      // this: it assigns the keys of MI_ZoomOut after the menu has been built.
      connect(a, &QAction::changed, keys, [a, keys] { keys->setShortcuts(a->shortcuts()); });
      addAction(keys);
    }
    return a;
  };
  MI_CurveEditor_OpenCurve = item(QStringLiteral("Open / New..."), {QKeySequence(Qt::Key_F3)},
                                  &TFormCurveEditor::MI_CurveEditor_OpenCurveClick);
  MI_CurveEditor_Close = item(QStringLiteral("Close"), {QKeySequence(Qt::SHIFT | Qt::Key_F3)},
                              &TFormCurveEditor::MI_CurveEditor_CloseClick);
  MI_CurveEditor_Closeall = item(QStringLiteral("Close all"), {QKeySequence(Qt::CTRL | Qt::Key_F3)},
                                 &TFormCurveEditor::MI_CurveEditor_CloseallClick);
  Savecopyas1 = item(QStringLiteral("Save copy as..."), {}, &TFormCurveEditor::Savecopyas1Click);
  PopupMenu_CurveEditor->addSeparator();
  MI_ImportCX1Curves = item(QStringLiteral("Import Caldrix1 curves"), {}, &TFormCurveEditor::ImportCX1Curves);
  MI_Help = item(QStringLiteral("[Help]"), {QKeySequence(Qt::Key_F1)}, nullptr, false);
  // The key beside the left Shift key of European keyboards gives '<' and, shifted, '>'.
  MI_ZoomIn =
      item(QStringLiteral("[Zoom in]"), {QKeySequence(Qt::Key_Less)}, &TFormCurveEditor::Zoom_In, false);
  // Created without keys; FormCreate supplies them.
  MI_ZoomOut = item(QStringLiteral("[Zoom out]"), {}, &TFormCurveEditor::Zoom_Out, false);
}

// ---- form events ----

void TFormCurveEditor::FormCreate(QObject* Sender) {
  // Restores the file name that FormClose stored. A name whose file no longer exists is forgotten,
  // and the dialog then starts in the Curves folder beside the program.
  TForm_Editor::FormCreate(Sender);
  QString fileName = GlobalSettings_ReadString(FormSection, KeyFileName, QString());
  if (!fileName.isEmpty() && !FileExistsEx(fileName)) fileName.clear();
  OpenDialog_CRV_Files->FileName = fileName;
  if (fileName.isEmpty())
    OpenDialog_CRV_Files->InitialDir = QCoreApplication::applicationDirPath() + QStringLiteral("/Curves");
  // Two sequences for one key press: a shifted '<' can arrive as Shift plus '<' or as '>'. The
  // twin action takes both over through its changed connection.
  MI_ZoomOut->setShortcuts({QKeySequence(Qt::SHIFT | Qt::Key_Less), QKeySequence(Qt::Key_Greater)});
  // Zero lets the next idle call refresh at once instead of waiting for the interval.
  NextIdleAction = 0;
  // Adds a mark to the title when the active tab's curve is read-only. Sheet_Open calls
  // DisplayTitel once the curve is in place so that this test can see it.
  FModifyTitelEvent = [this](QObject*, QString& Suffix) {
    if (TCurve* curve = ActiveCurve(); curve && curve->IsReadOnly()) Suffix += QStringLiteral(" ReadOnly!");
  };
}

void TFormCurveEditor::FormClose(QObject* Sender, TCloseAction& Action) {
  // Stores the dialog's current name under the key FormCreate reads, so the next session's dialog
  // starts from the same file.
  GlobalSettings_WriteString(FormSection, KeyFileName, OpenDialog_CRV_Files->FileName);
  TForm_Editor::FormClose(Sender, Action);
}

void TFormCurveEditor::FormDeactivate(QObject* Sender) {
  // Ends drawing or area marking when the window loses the focus, so that the first mouse press
  // after coming back does not change the curve by surprise.
  TForm_Editor::FormDeactivate(Sender);
  TCurveEditorComponent* cec = nullptr;
  if (AssignedCurveEditor(cec)) cec->CurveEditorPanel()->SetEditorMode(cemIdle);
}

void TFormCurveEditor::changeEvent(QEvent* Event) {
  TForm_Editor::changeEvent(Event);
  // Qt sends ActivationChange for gaining and for losing activation; the second test lets only the
  // loss through.
  if (Event->type() == QEvent::ActivationChange && !isActiveWindow()) FormDeactivate(this);
}

// Works at two rates. The lock state is applied on each call while the program runs; title, scroll
// bars, buttons and label follow at most once per interval and only while the window is visible.
// With a refresh at IdleTime 10000 the next is due at 10500, and a call at 10200 only sets the
// lock.
void TFormCurveEditor::IdleAction(QObject* Sender, int64_t IdleTime) {
  TForm_Editor::IdleAction(Sender, IdleTime);
  try {
    if (!ProgramRuns()) return;
    const bool locked = CurrentHooks.Get().ToolWindowsLocked();
    PageControl_Dateien->setEnabled(!locked);
    if (IdleTime < NextIdleAction || !isVisible()) return;
    NextIdleAction = IdleTime + IdleRefreshMS;
    setWindowTitle(QStringLiteral("Curve-Editor") + (locked ? QStringLiteral("°") : QString()));
    TCurveEditorComponent* cec = nullptr;
    if (!AssignedCurveEditor(cec)) return;
    cec->HScrollBar->IdleAction(IdleTime);
    cec->VScrollBar->IdleAction(IdleTime);
    const TCurveEditorMode mode = cec->CurveEditorPanel()->EditorMode();
    // The buttons are set from the panel's real mode, so they also follow mode changes that did
    // not start with a click on them, such as the one in FormDeactivate.
    SpeedButton_EM_NormalMain->SetDown(mode == cemIdle);
    SpeedButton_EM_Normal->SetDown(mode == cemIdle);
    SpeedButton_EM_MouseDrawing->SetDown(mode == cemMausDraw);
    const QString text = CurveEditorModeText(mode);
    // Text and width are touched only on a change, which spares the tool bar a new layout twice a
    // second.
    if (Label_ActualEditMode->text() != text) {
      Label_ActualEditMode->setText(text);
      // Fits the label to its text: the text width, the margin on both sides and 2 pixels. A text
      // 50 wide with margin 0 gives 52.
      Label_ActualEditMode->setFixedWidth(Label_ActualEditMode->fontMetrics().horizontalAdvance(text) +
                                          2 * Label_ActualEditMode->margin() + 2);
    }
  } catch (const std::exception& e) {
    // An exception is logged here and goes no further, so one failed refresh does not stop later
    // idle calls.
    LogEntry(QStringLiteral("TFormCurveEditor.IdleAction exception: ") + QString::fromUtf8(e.what()), true,
             false, QStringLiteral("Global"));
  }
}

void TFormCurveEditor::ProcessDroppedFiles(const QStringList& FileNames, const QPoint& /*DropPoint*/) {
  // All or nothing: the first loop checks every name before the second asks for any curve.
  // Dropping a.CRV together with b.txt therefore opens neither.
  if (!FCurveManager) return;
  for (const QString& f : FileNames)
    if (!SameTextCI(ExtractFileExtEx(f), QStringLiteral(".CRV"))) return;
  for (const QString& f : FileNames) FCurveManager->Get_Curve(f);
}

// ---- tabs ----

TDateiSheet* TFormCurveEditor::Sheet_Open(const QString& DName) {
  // Looks the curve up among those the manager has. The pointer stays null when there is no
  // manager or no such curve, and the sheet is then built around a null curve.
  TCurve* curve = nullptr;
  if (FCurveManager) curve = static_cast<TCurve*>(FCurveManager->FindDataFile(DName));
  return Sheet_Open(DName, curve);
}

// The base class makes the tab and this fills it with the curve component. If the base returns no
// sheet nothing is built, but the toolbar is still brought up to date.
TDateiSheet* TFormCurveEditor::Sheet_Open(const QString& DName, TCurve* ACurve) {
  TDateiSheet* sheet = TForm_Editor::Sheet_Open(DName);
  if (sheet) {
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* cec = new TCurveEditorComponent(sheet, ACurve);
    layout->addWidget(cec);
    TCurveEditorPanel* panel = cec->CurveEditorPanel();
    // Edits made in the panel come back through this callback and are passed on to the curve
    // tracks.
    panel->SetOnUpdateCurves([this](QObject*) { UpdateTimeline(); });
    // A new tab starts at the first value with the widest view, the same width Zoom_All asks for.
    panel->SetPosition(0);
    panel->SetBereich(AllValues);
    // The sheet must be current before DisplayTitel runs: the title's read-only mark is taken from
    // the active tab's curve.
    PageControl_Dateien->setCurrentWidget(sheet);
    CEC = cec;
    DisplayTitel();  // the tab caption, now with the curve's read-only state
  }
  UpdateToolbar();
  return sheet;
}

// A curve that cannot be closed yet keeps its tab open, and the result is false. While the program
// starts or shuts down that test no longer counts and the base class decides.
bool TFormCurveEditor::Close_ActiveSheet() {
  bool result = false;
  TCurve* curve = ActiveCurve();
  if (curve && !curve->CanClose() && ProgramRuns())
    result = false;  // still used by a command
  else
    result = TForm_Editor::Close_ActiveSheet();
  UpdateToolbar();
  return result;
}

// Looks up the active tab afresh on each call and renews CEC with it. Use this instead of reading
// CEC directly, which may still point to the component of an earlier tab. Component is null when
// the result is false.
bool TFormCurveEditor::AssignedCurveEditor(TCurveEditorComponent*& Component) {
  CEC = GetActiveControl<TCurveEditorComponent>();
  Component = CEC;
  return CEC != nullptr;
}

// Null has two meanings here: no curve tab is active, or the active one holds no curve.
TCurve* TFormCurveEditor::ActiveCurve() {
  TCurveEditorComponent* cec = nullptr;
  return AssignedCurveEditor(cec) ? cec->Curve() : nullptr;
}

// Without a curve the bars are disabled except for the menu button, which must stay usable because
// the first curve is opened from that menu. Only direct children are visited.
void TFormCurveEditor::UpdateToolbar() {
  const bool enabled = ActiveCurve() != nullptr;
  for (QWidget* w : ToolBar_Top->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (w != SpeedButton_Menu) w->setEnabled(enabled);
  for (QWidget* bar :
       {ToolBar_ZoomFunktionen, ToolBar_ScrollFunktionen, ToolBar_AreaFunktionen, ToolBar_EditFunktionen})
    bar->setEnabled(enabled);
}

// Keeps at most one strip open. With Zoom open, a click on Area checks Area, unchecks Zoom and
// shows only the area strip; a second click on Area unchecks it and hides all four.
void TFormCurveEditor::ShowDropDownToolBar(QToolButton* Button, QWidget* ToolBar) {
  const bool show = Button->isChecked();
  for (QToolButton* b : {DropDownButton_ZoomFunctions, DropDownButton_ScrollFunctions,
                         DropDownButton_AreaFunctions, DropDownButton_EditFunctions})
    if (b != Button) b->setChecked(false);
  for (QWidget* bar :
       {ToolBar_ZoomFunktionen, ToolBar_ScrollFunktionen, ToolBar_AreaFunktionen, ToolBar_EditFunktionen})
    bar->setVisible(show && bar == ToolBar);
}

void TFormCurveEditor::UpdateTimeline() { CurrentHooks.Get().UpdateCurveTracks(); }

// ---- handlers on the active tab ----

void TFormCurveEditor::ShowMenu() {
  // The menu opens at the mouse position, not at an edge of the button.
  const QPoint p = QCursor::pos();
  PopupMenu_CurveEditor->Popup(p.x(), p.y());
}

void TFormCurveEditor::Enable_EM_Normal() {
  TCurveEditorComponent* cec = nullptr;
  if (AssignedCurveEditor(cec)) cec->CurveEditorPanel()->SetEditorMode(cemIdle);
}

void TFormCurveEditor::Enable_EM_MouseDrawing() {
  TCurveEditorComponent* cec = nullptr;
  if (AssignedCurveEditor(cec)) cec->CurveEditorPanel()->SetEditorMode(cemMausDraw);
}

// Only switches the panel's mode; no area is set here. Buttons and label follow with the next idle
// refresh.
void TFormCurveEditor::Area_Create() {
  TCurveEditorComponent* cec = nullptr;
  if (AssignedCurveEditor(cec)) cec->CurveEditorPanel()->SetEditorMode(cemMarkNewArea);
}

// "Mark all" reaches far behind the last value; a ramp written there would append value after
// value to the file, so the builders only see the part of the area that lies in the curve.
bool TFormCurveEditor::AreaInCurve(TCurveEditorPanel* Panel, int32_t& From, int32_t& To) {
  // Gives From <= To within 0..NumValues, whichever way round the marks lie. With 256 values,
  // marks at 0 and 2147483647 become 0 and 256. True does not promise a non-empty part: marks at
  // 300 and 400 both become 256.
  if (!Panel->Curve() || !Panel->AreaMarked()) return false;
  const int64_t n = Panel->NumValues();
  const int64_t a = Panel->GetAreaStart(), b = Panel->GetAreaStop();
  From = int32_t(std::clamp<int64_t>(std::min(a, b), 0, n));
  To = int32_t(std::clamp<int64_t>(std::max(a, b), 0, n));
  return true;
}

// To is exclusive, so the last index handed over is to - 1, while the target value is read at to.
// An area of 100..200 passes indexes 100 and 199 with the values at 100 and 200.
void TFormCurveEditor::SpeedButton_LinearAreaClick() {
  TCurveEditorComponent* cec = nullptr;
  int32_t from = 0, to = 0;
  if (!AssignedCurveEditor(cec) || !AreaInCurve(cec->CurveEditorPanel(), from, to)) return;
  TCurve* curve = cec->Curve();
  curve->BuildLinear(from, to - 1, curve->GetValueAtPosition(from), curve->GetValueAtPosition(to));
  // The builder works on the curve itself, so the repaint of the panel and the refresh of the
  // curve tracks are both requested here.
  cec->CurveEditorPanel()->update();
  UpdateTimeline();
}

void TFormCurveEditor::SpeedButton_SinusAreaClick() {
  TCurveEditorComponent* cec = nullptr;
  int32_t from = 0, to = 0;
  if (!AssignedCurveEditor(cec) || !AreaInCurve(cec->CurveEditorPanel(), from, to)) return;
  TCurve* curve = cec->Curve();
  // Same range and end values as the linear version; only the shape between them differs.
  curve->BuildCosinus(from, to - 1, curve->GetValueAtPosition(from), curve->GetValueAtPosition(to));
  cec->CurveEditorPanel()->update();
  UpdateTimeline();
}

void TFormCurveEditor::SpeedButton_SmoothAreaClick() {
  TCurveEditorComponent* cec = nullptr;
  int32_t from = 0, to = 0;
  if (!AssignedCurveEditor(cec) || !AreaInCurve(cec->CurveEditorPanel(), from, to)) return;
  // The last index is one lower than for the ramps: an area of 0..256 is passed as 0 and 254. Keep
  // that difference when changing the calls together.
  cec->Curve()->BuildSmooth(from, to - 2, 0, 0);
  cec->CurveEditorPanel()->update();
  UpdateTimeline();
}

void TFormCurveEditor::SpeedButton_MirrorClick() {
  TCurveEditorComponent* cec = nullptr;
  int32_t from = 0, to = 0;
  if (!AssignedCurveEditor(cec) || !AreaInCurve(cec->CurveEditorPanel(), from, to)) return;
  // Takes no end values, just the first and last index of the area.
  cec->Curve()->BuildMirror(from, to - 1);
  cec->CurveEditorPanel()->update();
  UpdateTimeline();
}

// Shows W values around a centre chosen in this order: locator, area start, area end, middle of
// the view. A mark counts only if it lies strictly inside the current view. Example: position
// 1000, width 500, locator 1100 and W 400 give a first value of 1100 - 200 = 900; with no mark in
// view the centre is 1250 and the first value 1050.
void TFormCurveEditor::ZoomTo(int64_t W) {
  TCurveEditorComponent* cec = nullptr;
  if (!AssignedCurveEditor(cec)) return;
  TCurveEditorPanel* panel = cec->CurveEditorPanel();
  const int64_t pos = panel->GetPosition(), b = panel->GetBereich();
  const auto visible = [&](int64_t P) { return pos < P && P < pos + b; };
  const bool area = panel->AreaMarked();
  int64_t centre = 0;
  if (visible(panel->GetLocator())) {
    centre = panel->GetLocator();
  } else if (area && visible(panel->GetAreaStart())) {
    centre = panel->GetAreaStart();
  } else {
    // The middle of the view is the fallback, and a visible area end replaces it. Both stand last
    // because the locator and the area start take precedence.
    centre = pos + b / 2;
    if (area && visible(panel->GetAreaStop())) centre = panel->GetAreaStop();
  }
  const int64_t first = centre - W / 2;
  panel->SetPosition(first);
  panel->SetBereich(W);
  // Repeats the position so that the last request is made with the new width in force, not the old
  // one.
  panel->SetPosition(first);
}

// Takes 80 % of the width, rounded to a whole number. Zooming out takes 120 %, so the two do not
// cancel out: 1000 becomes 800 and then 960. Rounding ends the shrinking at 2, since 1.6 goes back
// to 2.
void TFormCurveEditor::Zoom_In() {
  TCurveEditorComponent* cec = nullptr;
  if (AssignedCurveEditor(cec))
    ZoomTo(int64_t(std::nearbyint(double(cec->CurveEditorPanel()->GetBereich()) * 0.8)));
}

void TFormCurveEditor::Zoom_Out() {
  TCurveEditorComponent* cec = nullptr;
  if (AssignedCurveEditor(cec))
    ZoomTo(int64_t(std::nearbyint(double(cec->CurveEditorPanel()->GetBereich()) * 1.2)));
}

// W / 2 is about a billion here, so the first value ZoomTo computes is usually far below 0 and is
// handed to the panel like that.
void TFormCurveEditor::Zoom_All() { ZoomTo(AllValues); }

void TFormCurveEditor::Zoom_Area() {
  TCurveEditorComponent* cec = nullptr;
  if (!AssignedCurveEditor(cec)) return;
  TCurveEditorPanel* panel = cec->CurveEditorPanel();
  if (!panel->AreaMarked()) return;
  // The area start is read once, before the view is changed, and the width is the distance between
  // the marks: 40 to 100 shows 60 values from 40 on.
  const int64_t start = panel->GetAreaStart();
  panel->SetPosition(start);
  panel->SetBereich(panel->GetAreaStop() - start);
  panel->SetPosition(start);
}

// Puts both marks on 0, which leaves an area without extent.
void TFormCurveEditor::Area_Unmark() {
  TCurveEditorComponent* cec = nullptr;
  if (!AssignedCurveEditor(cec)) return;
  cec->CurveEditorPanel()->SetAreaStart(0);
  cec->CurveEditorPanel()->SetAreaStop(0);
}

// The end mark lies far behind the last value, so the area need not be adjusted to the curve's
// length. The builders cut it back through AreaInCurve.
void TFormCurveEditor::Area_All() {
  TCurveEditorComponent* cec = nullptr;
  if (!AssignedCurveEditor(cec)) return;
  cec->CurveEditorPanel()->SetAreaStart(0);
  cec->CurveEditorPanel()->SetAreaStop(AllValues);
}

// With no area marked, the end goes to the locator first, so a locator at 70 gives 0..70. An
// existing area keeps its end and only its start moves. The test has to come before the start is
// set, as that may already change the answer.
void TFormCurveEditor::Area_ToStart() {
  TCurveEditorComponent* cec = nullptr;
  if (!AssignedCurveEditor(cec)) return;
  TCurveEditorPanel* panel = cec->CurveEditorPanel();
  if (!panel->AreaMarked()) panel->SetAreaStop(panel->GetLocator());
  panel->SetAreaStart(0);
}

// Mirror image of Area_ToStart: an unmarked area starts at the locator, an existing one keeps its
// start.
void TFormCurveEditor::Area_ToEnd() {
  TCurveEditorComponent* cec = nullptr;
  if (!AssignedCurveEditor(cec)) return;
  TCurveEditorPanel* panel = cec->CurveEditorPanel();
  if (!panel->AreaMarked()) panel->SetAreaStart(panel->GetLocator());
  panel->SetAreaStop(AllValues);
}

// With no area marked, it reaches from the locator to behind the last value; otherwise only the
// start moves.
void TFormCurveEditor::AreaStart_ToLocator() {
  TCurveEditorComponent* cec = nullptr;
  if (!AssignedCurveEditor(cec)) return;
  TCurveEditorPanel* panel = cec->CurveEditorPanel();
  if (!panel->AreaMarked()) panel->SetAreaStop(AllValues);
  panel->SetAreaStart(panel->GetLocator());
}

// With no area marked, it runs from 0 to the locator; otherwise only the end moves.
void TFormCurveEditor::AreaStop_ToLocator() {
  TCurveEditorComponent* cec = nullptr;
  if (!AssignedCurveEditor(cec)) return;
  TCurveEditorPanel* panel = cec->CurveEditorPanel();
  if (!panel->AreaMarked()) panel->SetAreaStart(0);
  panel->SetAreaStop(panel->GetLocator());
}

// The caller owns the result; a null curve gives null. The data carries the curve's name, not the
// object, so a receiver has to look the curve up by that name.
QMimeData* TFormCurveEditor::CurveDragMimeData(const TCurve* Curve) {
  if (!Curve) return nullptr;
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(CurveDragMimeType), Curve->CurveName().toUtf8());
  data->setText(Curve->CurveName());
  return data;
}

void TFormCurveEditor::PanelDisableGray_BeginCurveDraggingClick() {
  TCurve* curve = ActiveCurve();
  if (!curve) return;
  auto* drag = new QDrag(this);
  // The drag takes ownership of the data. The test above guarantees a curve, so the data is never
  // null here.
  drag->setMimeData(CurveDragMimeData(curve));
  // Blocks until the drop or cancel. Link is the preferred action because the target refers to the
  // curve by name.
  drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::LinkAction);
}

// Afterwards the dialog takes over the name of the active tab's curve, so the next opening, and
// the name stored by FormClose, start from there. With no active curve the chosen name stays.
void TFormCurveEditor::MI_CurveEditor_OpenCurveClick() {
  if (!OpenDialog_CRV_Files->Execute()) return;
  if (FCurveManager) FCurveManager->Get_Curve(OpenDialog_CRV_Files->FileName);
  if (TCurve* curve = ActiveCurve()) OpenDialog_CRV_Files->FileName = curve->CurveName();
}

void TFormCurveEditor::MI_CurveEditor_CloseClick() { Close_ActiveSheet(); }

void TFormCurveEditor::MI_CurveEditor_CloseallClick() {
  // Runs from the last tab to the first, because closing one shifts only the tabs behind it. Each
  // tab is made current first, as Close_ActiveSheet works on the active one. A curve still in use
  // keeps its tab: with three tabs and the middle one in use, that one remains.
  for (int i = PageControl_Dateien->count() - 1; i >= 0; --i) {
    if (i >= PageControl_Dateien->count()) continue;
    PageControl_Dateien->setCurrentIndex(i);
    Close_ActiveSheet();
  }
}

void TFormCurveEditor::Savecopyas1Click() {
  TCurve* curve = ActiveCurve();
  // The conditions are tested in this order so that the dialog appears only when there is a file
  // on disk to copy.
  if (!curve || !FileExistsEx(curve->CurveName()) || !OpenDialog_CRV_Files->Execute()) return;
  curve->CopyToFile(OpenDialog_CRV_Files->FileName);
  // The copy is requested from the manager as a curve of its own; the tab of the original is not
  // closed.
  if (FCurveManager) FCurveManager->Get_Curve(OpenDialog_CRV_Files->FileName);
}

void TFormCurveEditor::PopupMenu_CurveEditorPopup() {
  TCurve* curve = ActiveCurve();
  // Uses the same CanClose test as Close_ActiveSheet, so the menu does not offer a closing that
  // would be refused. "Close all" needs just a tab, even one without a curve.
  MI_CurveEditor_Close->setEnabled(curve && curve->CanClose());
  MI_CurveEditor_Closeall->setEnabled(ActiveSheet() != nullptr);
}

void TFormCurveEditor::ImportCX1Curves() { CurrentHooks.Get().ImportCX1Curves(); }
