// The "Filters and codecs" page: the media catalogue's filters, the switched-off list the
// operator edits, and the default source filter and decoders (handed to the catalogue at once).

#include "main_window/GlobalSettingsDLG.h"
#include "main_window/SettingsDialog_Controls.h"

#include "core/Globale_Definitionen_Log.h"
#include "media/QMT_ElementSettings_Dialog.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

// A double click on a memo asks for the property pages of the filter its caret's line names.
class TMemoDoubleClick : public QObject {
 public:
  TMemoDoubleClick(QObject* Parent, std::function<void(QPlainTextEdit*)> Clicked)
      : QObject(Parent), FClicked(std::move(Clicked)) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::MouseButtonDblClick)
      if (auto* memo = qobject_cast<QPlainTextEdit*>(Watched->parent())) FClicked(memo);
    return QObject::eventFilter(Watched, Event);
  }

 private:
  std::function<void(QPlainTextEdit*)> FClicked;
};

QStringList Names(const TIndexedNames& List) {
  QStringList out;
  out.reserve(qsizetype(List.size()));
  for (const auto& [name, index] : List) out << name;
  return out;
}

}  // namespace

void TForm_GlobalSettingsDLG::BuildFiltersPage() {
  TabSheet_Filters = new QWidget;
  TabSheet_Filters->setObjectName(QStringLiteral("TabSheet_DirectShow_Settings"));
  auto* v = new QVBoxLayout(TabSheet_Filters);
  auto* split = new QSplitter(Qt::Vertical, TabSheet_Filters);
  auto* dbl = new TMemoDoubleClick(this, [this](QPlainTextEdit* Memo) { TryOpenFilterConfigDLG(Memo); });
  auto memoBox = [&](const char* Caption, QPlainTextEdit*& Memo, bool ReadOnly) {
    auto* box = new QGroupBox(QString::fromUtf8(Caption));
    auto* l = new QVBoxLayout(box);
    Memo = new QPlainTextEdit(box);
    Memo->setReadOnly(ReadOnly);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->viewport()->installEventFilter(dbl);
    l->addWidget(Memo);
    split->addWidget(box);
    return box;
  };
  QGroupBox* available = memoBox("Available filters", Memo_AvailableFilters, true);
  auto* ab = new QHBoxLayout;
  Button_AddSelectedFiltersToUnusedFilters = new QPushButton(QStringLiteral("->"), available);
  Button_AddSelectedFiltersToUnusedFilters->setToolTip(QStringLiteral("Add selected filter(s) to unused filters"));
  Button_Refresh_FilterList = new QPushButton(QStringLiteral("Refresh"), available);
  Button_Refresh_FilterList->setToolTip(QStringLiteral(
      "Re-read filters/codecs from system (Restarting program is recommended if system filter/codec configuration changed)"));
  ab->addWidget(Button_Refresh_FilterList);
  ab->addStretch(1);
  ab->addWidget(Button_AddSelectedFiltersToUnusedFilters);
  static_cast<QVBoxLayout*>(available->layout())->addLayout(ab);
  QGroupBox* sources = memoBox("Available source-filters", Memo_AvailableSourceFilters, true);
  Button_AddSelectedSourceFiltersToUnusedFilters = new QPushButton(QStringLiteral("^"), sources);
  Button_AddSelectedSourceFiltersToUnusedFilters->setToolTip(QStringLiteral("Add selected filter(s) to unused filters"));
  sources->layout()->addWidget(Button_AddSelectedSourceFiltersToUnusedFilters);
  memoBox("Unused filters", Memo_UnusedFilters, false);
  Memo_UnusedFilters->setToolTip(QStringLiteral("Add filtername here if this filters causes problems"));
  v->addWidget(split, 1);

  auto* defaults = new QGridLayout;
  auto list = [&](QComboBox*& Out, const char* Caption, const char* Hint, int Row, int Column,
                  bool (TGlobal_streamingMEDIAObjectsManager::*Set)(const QString&)) {
    Out = new QComboBox(TabSheet_Filters);
    Out->setEditable(true);
    Out->setMaxVisibleItems(100);
    Out->setToolTip(QString::fromUtf8(Hint));
    defaults->addWidget(new QLabel(QString::fromUtf8(Caption)), Row, Column);
    defaults->addWidget(Out, Row + 1, Column);
    QComboBox* l = Out;
    auto hand = [this, l, Set] {
      if (FFillingFilters) return;
      if (TGlobal_streamingMEDIAObjectsManager* m = GlobalStreamingMediaObjectsManager()) (m->*Set)(l->currentText());
    };
    connect(l, &QComboBox::activated, this, hand);
    connect(l->lineEdit(), &QLineEdit::editingFinished, this, hand);
  };
  list(ComboBox_DefaultSourceFilter, "Default source filter", "Always use selected filter as source", 0, 0,
       &TGlobal_streamingMEDIAObjectsManager::SetDefault_SourceCodec);
  list(ComboBox_DefaultVideoDecoder, "Default video-decoder", "Use selected codec as default video decoder", 2, 0,
       &TGlobal_streamingMEDIAObjectsManager::SetDefault_VideoCodec);
  list(ComboBox_DefaultAudioDecoder, "Default audio-decoder", "Use selected codec as default audio decoder", 2, 1,
       &TGlobal_streamingMEDIAObjectsManager::SetDefault_AudioCodec);
  v->addLayout(defaults);

  connect(Memo_UnusedFilters, &QPlainTextEdit::textChanged, this, [this] {
    if (!FFillingFilters) Assigned_GlobalSettingsDLG->UnusedFiltersChanged = true;
  });
  connect(Button_AddSelectedFiltersToUnusedFilters, &QPushButton::clicked, this,
          [this] { AddSelectedFiltersToUnusedFilters(Memo_AvailableFilters); });
  connect(Button_AddSelectedSourceFiltersToUnusedFilters, &QPushButton::clicked, this,
          [this] { AddSelectedFiltersToUnusedFilters(Memo_AvailableSourceFilters); });
  connect(Button_Refresh_FilterList, &QPushButton::clicked, this, [this] {
    DisplayFilters(true);
    Assigned_GlobalSettingsDLG->UnusedFiltersChanged = false;
  });
  PageControl->addTab(TabSheet_Filters, QStringLiteral("Filters and codecs"));
}

void TForm_GlobalSettingsDLG::DisplayFilters(bool Update, bool Closing) {
  TGlobal_streamingMEDIAObjectsManager* m = GlobalStreamingMediaObjectsManager();
  if (!m) return;
  if (Update) {
    m->SetUnusedFilters(Memo_UnusedFilters->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    m->UpdateFromDirectShow(true);
  }
  if (Closing) return;
  settingsdialog::TFlagScope guard(FFillingFilters);
  Memo_AvailableFilters->setPlainText(Names(m->SortedFilterNAMEs_DSFilters()).join(QLatin1Char('\n')));
  Memo_UnusedFilters->setPlainText(m->UnusedFilters().join(QLatin1Char('\n')));
  Memo_AvailableSourceFilters->setPlainText(Names(m->SourceFilters_DSFilters()).join(QLatin1Char('\n')));
  TIndexedNames sources, audio, video;
  m->AddSourceFiltersToStrings(sources);
  m->AddCompatibleFiltersForMediaMajortype_ToStrings(audio, QStringLiteral("Audio"), false);
  m->AddCompatibleFiltersForMediaMajortype_ToStrings(video, QStringLiteral("Video"), false);
  const std::tuple<QComboBox*, const TIndexedNames*, QString> lists[] = {
      {ComboBox_DefaultSourceFilter, &sources, m->GetDefault_SourceCodecName()},
      {ComboBox_DefaultAudioDecoder, &audio, m->GetDefault_AudioCodecName()},
      {ComboBox_DefaultVideoDecoder, &video, m->GetDefault_VideoCodecName()}};
  for (const auto& [list, names, current] : lists) {
    list->clear();
    list->addItems(Names(*names));
    list->setCurrentText(current);
  }
}

void TForm_GlobalSettingsDLG::AddSelectedFiltersToUnusedFilters(QPlainTextEdit* From) {
  const QTextCursor c = From->textCursor();
  const int selLength = c.selectionEnd() - c.selectionStart();
  // Every line the selection touches; without a selection the caret's line, unless the caret
  // stands at its first character.
  QStringList picked;
  const QTextDocument* doc = From->document();
  const int first = doc->findBlock(c.selectionStart()).blockNumber();
  const int last = doc->findBlock(c.selectionEnd()).blockNumber();
  for (int b = first; b <= last; ++b) {
    const QTextBlock block = doc->findBlockByNumber(b);
    if (selLength == 0 && c.position() == block.position()) continue;  // caret at the line's first character
    if (selLength > 0 && b == last && b != first && c.selectionEnd() == block.position()) continue;
    if (!block.text().isEmpty()) picked << block.text();
  }
  for (const QString& line : picked) Memo_UnusedFilters->appendPlainText(line);
}

bool TForm_GlobalSettingsDLG::TryOpenFilterConfigDLG(QPlainTextEdit* Memo) {
  TGlobal_streamingMEDIAObjectsManager* m = GlobalStreamingMediaObjectsManager();
  const QString name = Memo->textCursor().block().text().trimmed();
  if (!m || name.isEmpty() || m->IndexOfFilterName_DSFilters(name) < 0) return false;
  if (!CatalogueFilterOffersSettings(name)) {
    LogEntry(QStringLiteral("Filter properties of ") + name + QStringLiteral(": not available"), true, false,
             QStringLiteral("Global settings dialog"));
    return true;
  }
  ExecuteCatalogueFilterSettings(name, name, this);
  return true;
}
