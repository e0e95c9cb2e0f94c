/*
 * Keeps one tab per open document in a tab widget and finds documents by their stored file names.
 * Tab changes arrive through the widget's currentChanged signal, which refreshes the title and
 * then runs Verbinde, whether a user or a method here caused them. User input that could change
 * the tab is caught earlier by an event filter, which asks PageControl_DateienChanging while the
 * old tab is still active. Closing goes through each tab's own query first, and a refusal stops
 * it.
 */
#include "ui/Form_Editor.h"

#include "core/Globale_Definitionen_Log.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>

TDateiSheet::TDateiSheet(const QString& FileName, QWidget* Parent) : QWidget(Parent), FFileName(FileName) {
  setObjectName(QStringLiteral("DateiSheet"));
}

TForm_Editor::TForm_Editor(QWidget* AOwner) : TFormORV(AOwner) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  PageControl_Dateien = new QTabWidget(this);
  PageControl_Dateien->setObjectName(QStringLiteral("PageControl_Dateien"));
  layout->addWidget(PageControl_Dateien);
  connect(PageControl_Dateien, &QTabWidget::currentChanged, this, [this] { PageControl_DateienChange(); });
  PageControl_Dateien->installEventFilter(this);
  // Both need the filter: clicks, the wheel and arrow keys go to the bar, while keys a page left
  // unhandled arrive at the tab widget.
  PageControl_Dateien->tabBar()->installEventFilter(this);
}

bool TForm_Editor::eventFilter(QObject* Watched, QEvent* Event) {
  QTabBar* bar = PageControl_Dateien->tabBar();
  bool changes = false;
  switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (Watched == bar) {
        // tabAt gives -1 beside the tabs. A press there or on the current tab changes nothing and
        // is not asked about.
        const int tab = bar->tabAt(static_cast<QMouseEvent*>(Event)->position().toPoint());
        changes = tab >= 0 && tab != bar->currentIndex();
      }
      break;
    case QEvent::Wheel:
      // Any wheel step on the bar counts, even one that finds no further tab, so a handler must
      // not take the question as proof that a change follows.
      changes = Watched == bar;
      break;
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(Event);
      const bool ctrl = (key->modifiers() & Qt::ControlModifier) != 0;
      switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
          changes = ctrl;
          break;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
          // Without Ctrl these keys switch tabs only while the bar itself receives them.
          changes = Watched == bar;
          break;
        default:
          break;
      }
      break;
    }
    default:
      break;
  }
  // With a single tab there is nothing to change to, so nobody is asked.
  if (changes && bar->count() > 1) {
    bool allow = true;
    PageControl_DateienChanging(PageControl_Dateien, allow);
    if (!allow) return true;  // the event would have changed the tab
  }
  return TFormORV::eventFilter(Watched, Event);
}

TForm_Editor::~TForm_Editor() = default;

void TForm_Editor::FormCreate(QObject* Sender) { TFormORV::FormCreate(Sender); }
void TForm_Editor::FormClose(QObject* Sender, TCloseAction& Action) { TFormORV::FormClose(Sender, Action); }

void TForm_Editor::FormCloseQuery(QObject* Sender, bool& CanClose) {
  // Stops at the first refusal; the tabs after it are not asked.
  for (int i = 0; i < PageControl_Dateien->count() && CanClose; ++i)
    if (auto* sheet = qobject_cast<TDateiSheet*>(PageControl_Dateien->widget(i))) CanClose = sheet->CanClose();
  // The base comes last because it may hide the window, which must not happen once a document has
  // objected.
  if (CanClose) TFormORV::FormCloseQuery(Sender, CanClose);
}

void TForm_Editor::FormWillBeClosed() { TFormORV::FormWillBeClosed(); }

TDateiSheet* TForm_Editor::FindSheet(const QString& DName) const {
  for (int i = 0; i < PageControl_Dateien->count(); ++i) {
    auto* sheet = qobject_cast<TDateiSheet*>(PageControl_Dateien->widget(i));
    // Only case is ignored, the path is compared as written: "C:/a/Show.txt" matches
    // "c:/A/show.TXT", but plain "Show.txt" does not.
    if (sheet && sheet->FileName().compare(DName, Qt::CaseInsensitive) == 0) return sheet;
  }
  return nullptr;
}

TDateiSheet* TForm_Editor::ActiveSheet() const { return qobject_cast<TDateiSheet*>(PageControl_Dateien->currentWidget()); }
int TForm_Editor::SheetCount() const { return PageControl_Dateien->count(); }

TDateiSheet* TForm_Editor::Sheet_Open(const QString& DName) {
  if (TDateiSheet* existing = FindSheet(DName)) {
    PageControl_Dateien->setCurrentWidget(existing);
    return nullptr;
  }
  try {
    auto* sheet = new TDateiSheet(DName, PageControl_Dateien);
    // Added without a caption, which DisplayTitel fills in. The first tab becomes current right
    // here and so already runs the change handling; later ones do so through setCurrentWidget.
    // Either way Verbinde runs before the caller receives the sheet.
    PageControl_Dateien->addTab(sheet, QString());
    PageControl_Dateien->setCurrentWidget(sheet);
    DisplayTitel();
    return sheet;
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("TForm_Editor.Sheet_Open(") + DName + QStringLiteral(") exception: ") +
                 QString::fromUtf8(e.what()),
             true, false, QStringLiteral("Forms"));
  }
  return nullptr;
}

bool TForm_Editor::IsSheet_Open(const QString& DName) const { return FindSheet(DName) != nullptr; }

bool TForm_Editor::CloseSheet(TDateiSheet* Sheet) {
  // A null sheet counts as not closed, so closing an unknown name does nothing.
  if (!Sheet || !Sheet->CanClose()) return false;
  // removeTab only takes the page out of the widget, hence the delete after it. If the tab was
  // current, the change handling runs in between, with the sheet no longer found by name.
  PageControl_Dateien->removeTab(PageControl_Dateien->indexOf(Sheet));
  delete Sheet;
  for (int i = PageControl_Dateien->count() - 1; i >= 0; --i)
    if (PageControl_Dateien->isTabVisible(i)) {
      PageControl_Dateien->setCurrentIndex(i);
      break;
    }
  // Needed when the chosen tab was already current, since setCurrentIndex then sends no signal.
  DisplayTitel();
  return true;
}

void TForm_Editor::Sheet_Close(const QString& DName) { CloseSheet(FindSheet(DName)); }

bool TForm_Editor::Close_ActiveSheet() { return CloseSheet(ActiveSheet()); }

bool TForm_Editor::Close_AllSheets() {
  // Each success removes a tab, so the loop ends. After a refusal the tabs closed before it stay
  // closed.
  while (PageControl_Dateien->count() > 0)
    if (!Close_ActiveSheet()) return false;
  return true;
}

bool TForm_Editor::SelectDatei(const QString& DName) {
  TDateiSheet* sheet = FindSheet(DName);
  if (!sheet) return false;
  // Selecting the current tab again sends no signal, so the handling is run by hand and callers
  // get it in both cases.
  if (PageControl_Dateien->currentWidget() == sheet) PageControl_DateienChange();
  else PageControl_Dateien->setCurrentWidget(sheet);  // runs the change handling
  return true;
}

bool TForm_Editor::Rename_Sheet(const QString& DName, const QString& NewName) {
  TDateiSheet* sheet = FindSheet(DName);
  TDateiSheet* clash = FindSheet(NewName);
  // A clash with the sheet itself is allowed, so that a name can change in case only, as from
  // "show.txt" to "Show.txt".
  if (!sheet || (clash && clash != sheet)) return false;
  sheet->SetFileName(NewName);
  DisplayTitel();
  return true;
}

QWidget* TForm_Editor::GetActiveControl(const QMetaObject& ControlClass) const {
  TDateiSheet* sheet = ActiveSheet();
  if (!sheet) return nullptr;
  QWidget* found = nullptr;
  for (QWidget* w : sheet->findChildren<QWidget*>())
    if (w->metaObject()->inherits(&ControlClass)) found = w;
  return found;
}

void TForm_Editor::DisplayTitel() {
  TDateiSheet* sheet = ActiveSheet();
  if (!sheet) {
    PageControl_Dateien->setToolTip(QString());
    // The last document went: its name and marks ("[Modified]") must not stay in the title.
    if (!FTitleWithoutDocument.isNull()) setWindowTitle(FTitleWithoutDocument);
    return;
  }
  // Taken only once, before the first document title replaces it; later calls find it set.
  if (FTitleWithoutDocument.isNull()) FTitleWithoutDocument = windowTitle();
  QString suffix;
  if (FModifyTitelEvent) FModifyTitelEvent(this, suffix);
  QString caption = QFileInfo(sheet->FileName()).fileName();
  // For "C:/x/show.v2.txt" and the suffix "[Modified]" the tab reads "show [Modified]" and the
  // window "Active: [C:/x/show.v2.txt] [Modified]".
  if (const qsizetype dot = caption.indexOf(QLatin1Char('.')); dot >= 0) caption.truncate(dot);
  PageControl_Dateien->setTabText(PageControl_Dateien->indexOf(sheet), caption + QLatin1Char(' ') + suffix);
  const QString active = QStringLiteral("Active: [") + sheet->FileName() + QStringLiteral("] ") + suffix;
  PageControl_Dateien->setToolTip(active);
  setWindowTitle(active.trimmed());
}

void TForm_Editor::PageControl_DateienChange() {
  DisplayTitel();
  Verbinde();
}
