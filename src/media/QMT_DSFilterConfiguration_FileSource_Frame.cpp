/*
 * Fills six filter lists from a media description and writes the operator's choice back into the
 * description's preferred-filter configurations. A refill in UpdateAssignedData reads the
 * informator and the filter catalogue and turns them into lines that carry a text and a number.
 * Picking a line runs ApplySelectedFilter, which looks the text up in the catalogue, stores or
 * clears the preference, marks the informator for update and refills. The reset and update buttons
 * end with the same steps. Two flags keep these paths apart: g_Refilling, common to the frames,
 * and UpdatingData, held by each frame.
 */
#include "media/QMT_DSFilterConfiguration_FileSource_Frame.h"

#include "media/QMT_ElementSettings_Dialog.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Informator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Shared by every frame: filling a list is never a choice.
bool g_Refilling = false;

const char* const kSelectedHint = "Change this configuration! for all selected commands";
const char* const kPropertyHint = "Display Decoder configuration dialog (To change PC-GLOBAL codec settings)";

// Returns the first list and hands back the second through Second; Panel lets the caller hide the
// whole block later. Both lists are also recorded with their button in Buttons, so that one loop
// can wire them. The layouts make the widgets children of the page, which then deletes them.
QComboBox* AddPanelRow(QVBoxLayout* Into, const QString& Label, QWidget*& Panel, QComboBox*& Second,
                       std::vector<std::pair<QComboBox*, QPushButton*>>& Buttons) {
  Panel = new QWidget;
  auto* v = new QVBoxLayout(Panel);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(new QLabel(Label));
  auto* first = new QComboBox;
  Second = new QComboBox;
  for (QComboBox* c : {first, Second}) {
    auto* row = new QHBoxLayout;
    row->addWidget(c, 1);
    auto* s = new QPushButton(QStringLiteral("S"));
    s->setToolTip(QString::fromLatin1(kPropertyHint));
    s->setEnabled(false);  // until the line names a filter with settings
    row->addWidget(s);
    Buttons.emplace_back(c, s);
    v->addLayout(row);
  }
  Into->addWidget(Panel);
  return first;
}

// The number travels as the item's data and ApplySelectedFilter reads it back: when the catalogue
// does not know the line's text, a negative number clears the preference.
void AddLine(QComboBox* C, const QString& Text, int32_t Number) { C->addItem(Text, Number); }

// Preference lines, then the used line (selected), for one list. The additional filter's used
// line never counts as its preference.
void AddPreferenceAndUsed(QComboBox* C, const QString& PrefPrefix, const TQMT_DShowFilterConfiguration* Pref,
                          const TQMT_DSFilterID* Used, bool UsedMayBePref = true) {
  const QString pref = Pref ? Pref->FilterName() : QString();
  if (!pref.isEmpty()) {
    AddLine(C, PrefPrefix + pref, Pref->FilterIndex());
    AddLine(C, QStringLiteral("    (Reset Preferred filter)"), -1);
  }
  // One used line is added in each case, so the list is not empty when the last line is selected
  // below. With preference "abc" and used filter "ABC" it reads "- Used (=Pref): ABC", because
  // case is ignored; with a different used filter it reads "- Used: " and carries -1.
  if (!Used || Used->Name.isEmpty()) {
    AddLine(C, QStringLiteral("None"), -1);
  } else if (UsedMayBePref && !pref.isEmpty() && Used->Name.compare(pref, Qt::CaseInsensitive) == 0) {
    AddLine(C, QStringLiteral("- Used (=Pref): ") + Used->Name, Used->DevEnumIndex);
  } else {
    AddLine(C, QStringLiteral("- Used: ") + Used->Name, -1);
  }
  // The last line is the used one only while no candidates are in the list, so AddCandidates has
  // to come after this call.
  C->setCurrentIndex(C->count() - 1);
}

void AddCandidates(QComboBox* C, const TIndexedNames& Names) {
  for (const auto& [name, index] : Names) AddLine(C, name, index);
}
}  // namespace

TFrame_QMT_DSFilterConfiguration_FileSource::TFrame_QMT_DSFilterConfiguration_FileSource(QWidget* Parent)
    : QWidget(Parent) {
  auto* outer = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("Filter configuration"));
  outer->addWidget(group);
  auto* v = new QVBoxLayout(group);
  QWidget* sourcePanel = nullptr;
  ComboBox_StreamingMediaFile_FilterSource =
      AddPanelRow(v, QStringLiteral("Source (Reader / Splitter)"), sourcePanel, ComboBox_StreamingMediaFile_FilterSource_Second,
                  SettingsButtons);
  ComboBox_StreamingMediaFile_FilterVideo =
      AddPanelRow(v, QStringLiteral("Video decoder"), Panel_VideoDecoders, ComboBox_StreamingMediaFile_FilterVideo_Second,
                  SettingsButtons);
  ComboBox_StreamingMediaFile_FilterAudio =
      AddPanelRow(v, QStringLiteral("Audio decoder"), Panel_AudioDecoders, ComboBox_StreamingMediaFile_FilterAudio_Second,
                  SettingsButtons);
  auto* main = new QHBoxLayout;
  Button_ResetFilterConfig = new QPushButton(QStringLiteral("Reset"));
  Button_ResetFilterConfig->setToolTip(QStringLiteral("Reset preferred filters and rebuild graph"));
  Button_UpdateFilterConfig = new QPushButton(QStringLiteral("Update"));
  Button_UpdateFilterConfig->setToolTip(QStringLiteral("Rebuild graph"));
  CheckBox_Selected_StreamingMediaFile_FiltersSource = new QCheckBox(QStringLiteral(" "));
  CheckBox_Selected_ResetUpdate = new QCheckBox(QStringLiteral(" "));
  for (QCheckBox* c : {CheckBox_Selected_StreamingMediaFile_FiltersSource, CheckBox_Selected_ResetUpdate})
    c->setToolTip(QString::fromLatin1(kSelectedHint));
  main->addWidget(CheckBox_Selected_StreamingMediaFile_FiltersSource);
  main->addStretch(1);
  main->addWidget(Button_ResetFilterConfig);
  main->addWidget(Button_UpdateFilterConfig);
  main->addWidget(CheckBox_Selected_ResetUpdate);
  v->addLayout(main);
  // The rows stay together at the top of a page made taller by its neighbours (the editor's
  // pages are as tall as its tallest): spread out, the lower lists fell far below the view.
  outer->addStretch(1);

  // Config points to an informator getter that is called at the moment of the choice, so the
  // connection stays right when another description is assigned. The activated signal comes from
  // the user's picks and not from setCurrentIndex, so selecting the used line in a refill does not
  // land here.
  auto bind = [this](QComboBox* C, auto Config) {
    connect(C, qOverload<int>(&QComboBox::activated), this, [this, C, Config](int) {
      TQMT_MediaInformator* inf = FAssigned_StreamingMediaData ? FAssigned_StreamingMediaData->MediaInformator() : nullptr;
      if (inf) ApplySelectedFilter(C, (inf->*Config)());
    });
  };
  bind(ComboBox_StreamingMediaFile_FilterSource, &TQMT_MediaInformator::Preferred_Source);
  bind(ComboBox_StreamingMediaFile_FilterSource_Second, &TQMT_MediaInformator::Preferred_Splitter);
  bind(ComboBox_StreamingMediaFile_FilterVideo, &TQMT_MediaInformator::Preferred_Codec_Video);
  bind(ComboBox_StreamingMediaFile_FilterVideo_Second, &TQMT_MediaInformator::Preferred_Additional_VideoFilter);
  bind(ComboBox_StreamingMediaFile_FilterAudio, &TQMT_MediaInformator::Preferred_Codec_Audio);
  for (const auto& [list, button] : SettingsButtons) {
    connect(button, &QPushButton::clicked, this, [this, list = list] { Button_FilterSettingsClick(list); });
    // Unlike activated, this signal also comes when code clears or fills a list.
    // UpdateSettingsButtons ignores it during a refill and is called once when the refill is done.
    connect(list, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { UpdateSettingsButtons(); });
  }
  // The second audio list only shows what ran.
  connect(Button_ResetFilterConfig, &QPushButton::clicked, this, [this] { Button_ResetFilterConfigClick(true); });
  connect(Button_UpdateFilterConfig, &QPushButton::clicked, this, [this] { Button_ResetFilterConfigClick(false); });
  setEnabled(false);
}

void TFrame_QMT_DSFilterConfiguration_FileSource::SetAssigned_StreamingMediaData(TQMT_StreamingMediaDataObject* Data) {
  FAssigned_StreamingMediaData = Data;
  UpdateAssignedData();
}

void TFrame_QMT_DSFilterConfiguration_FileSource::UpdateAssignedData() {
  // A call that arrives while this or another frame is refilling is dropped, not queued.
  if (g_Refilling) return;
  TQMT_StreamingMediaDataObject* d = FAssigned_StreamingMediaData;
  // Without a named file or URL the frame is only disabled; the lists keep their former lines.
  if (!d || d->SourceType() != smstFileNameURL || d->SourceName().isEmpty()) {
    setEnabled(false);
    return;
  }
  g_Refilling = true;
  setEnabled(true);
  // Has to come before the informator is read, so that the lines show the state after the check.
  d->CheckForUpdate();
  TQMT_MediaInformator* inf = d->MediaInformator();
  TGlobal_streamingMEDIAObjectsManager* cat = GlobalStreamingMediaObjectsManager();
  for (QComboBox* c : {ComboBox_StreamingMediaFile_FilterSource, ComboBox_StreamingMediaFile_FilterSource_Second,
                       ComboBox_StreamingMediaFile_FilterVideo, ComboBox_StreamingMediaFile_FilterVideo_Second,
                       ComboBox_StreamingMediaFile_FilterAudio, ComboBox_StreamingMediaFile_FilterAudio_Second})
    c->clear();
  // Without a catalogue the result is empty, and the list shows just its preference and used
  // lines.
  auto compatible = [cat](const char* Major) {
    TIndexedNames n;
    if (cat) cat->AddCompatibleFiltersForMediaMajortype_ToStrings(n, QString::fromLatin1(Major), false);
    return n;
  };
  const QString pref = QStringLiteral("- Preferred: ");
  AddPreferenceAndUsed(ComboBox_StreamingMediaFile_FilterSource, pref, inf->Preferred_Source(), inf->UsedFilters_Source(0));
  AddPreferenceAndUsed(ComboBox_StreamingMediaFile_FilterSource_Second, pref, inf->Preferred_Splitter(),
                       inf->UsedFilters_Source(1));
  if (cat) {
    TIndexedNames sources, splitters;
    cat->AddSourceFiltersToStrings(sources);
    cat->AddSplitterFiltersToStrings(splitters);
    AddCandidates(ComboBox_StreamingMediaFile_FilterSource, sources);
    AddCandidates(ComboBox_StreamingMediaFile_FilterSource_Second, splitters);
  }
  // When the description has no such stream, the panel is hidden and its lists stay empty, as they
  // were cleared above.
  Panel_VideoDecoders->setVisible(d->StreamVideo());
  if (d->StreamVideo()) {
    AddPreferenceAndUsed(ComboBox_StreamingMediaFile_FilterVideo, pref, inf->Preferred_Codec_Video(),
                         inf->UsedFilters_Video(0));
    AddCandidates(ComboBox_StreamingMediaFile_FilterVideo, compatible("Video"));
    // The false keeps the plain "- Used: " line even when both names match, so the line carries -1
    // and picking it drops the wanted filter.
    AddPreferenceAndUsed(ComboBox_StreamingMediaFile_FilterVideo_Second, QStringLiteral("- Wanted: "),
                         inf->Preferred_Additional_VideoFilter(), inf->UsedFilters_Video(1), false);
    if (cat) {
      TIndexedNames additional;
      cat->AddUncompressedVideoInOutFiltersToStrings(cat->DevEnum_DirectShowFilters(), additional);
      AddCandidates(ComboBox_StreamingMediaFile_FilterVideo_Second, additional);
    }
  }
  Panel_AudioDecoders->setVisible(d->StreamAudio());
  if (d->StreamAudio()) {
    AddPreferenceAndUsed(ComboBox_StreamingMediaFile_FilterAudio, pref, inf->Preferred_Codec_Audio(),
                         inf->UsedFilters_Audio(0));
    AddCandidates(ComboBox_StreamingMediaFile_FilterAudio, compatible("Audio"));
    AddPreferenceAndUsed(ComboBox_StreamingMediaFile_FilterAudio_Second, QString(), nullptr, inf->UsedFilters_Audio(1));
  }
  g_Refilling = false;
  // Only works once g_Refilling is down, because the method returns at once while the flag is set.
  UpdateSettingsButtons();
}

void TFrame_QMT_DSFilterConfiguration_FileSource::UpdateSettingsButtons() {
  if (g_Refilling) return;
  for (const auto& [list, button] : SettingsButtons)
    button->setEnabled(list->currentIndex() >= 0 &&
                       CatalogueFilterOffersSettings(CatalogueFilterNameOfLine(list->currentText())));
}

void TFrame_QMT_DSFilterConfiguration_FileSource::Button_FilterSettingsClick(QComboBox* List) {
  TQMT_StreamingMediaDataObject* d = FAssigned_StreamingMediaData;
  if (!d || !List || List->currentIndex() < 0) return;
  const QString name = CatalogueFilterNameOfLine(List->currentText());
  if (!ExecuteCatalogueFilterSettings(name, name, window())) return;
  // The audio decoders' settings reach the next sound build; pictures change at once.
  if (List == ComboBox_StreamingMediaFile_FilterAudio || List == ComboBox_StreamingMediaFile_FilterAudio_Second) return;
  // The reload gets the name in the first used video slot, also when the settings belonged to a
  // source or splitter, or an empty string when no filter is recorded there.
  const TQMT_DSFilterID* used = d->MediaInformator() ? d->MediaInformator()->UsedFilters_Video(0) : nullptr;
  if (IGMM_VideoObjectsManager* videos = GMMVideoObjectsManager()) videos->ForceReload(used ? used->Name : QString());
}

// Turns the chosen line into a preference in Config. The text is looked up first and the number
// decides only when that fails: a known filter is stored, an unknown text with a negative number
// clears the preference, and an unknown text with a number of 0 or more changes nothing.
void TFrame_QMT_DSFilterConfiguration_FileSource::ApplySelectedFilter(QComboBox* List,
                                                                       TQMT_DShowFilterConfiguration* Config) {
  TQMT_StreamingMediaDataObject* d = FAssigned_StreamingMediaData;
  // UpdatingData stays up until the refill at the end is done, so a signal raised by the changes
  // cannot start another choice or reset in this frame.
  if (UpdatingData || g_Refilling || !d || !Config || !List) return;
  UpdatingData = true;
  TDataObjectUpdate update(d);
  bool changed = false;
  if (List->currentIndex() >= 0) {
    QString text = List->currentText();
    const int32_t number = List->currentData().toInt();
    // A numbered line ("12.  name") names the filter after its number.
    const QString numbered = QString::number(number) + QStringLiteral(".  ");
    // With number 12 and text "12.  name" the prefix "12.  " has five characters, and "name"
    // remains. A text without the prefix is looked up as it stands.
    if (number >= 0 && text.startsWith(numbered)) text = text.mid(numbered.size());
    gstown::TElement filter;
    TGUID clsid{};
    int32_t index = -1;
    TGlobal_streamingMEDIAObjectsManager* cat = GlobalStreamingMediaObjectsManager();
    // The index stored below comes from this lookup and not from the line's number, and it goes
    // together with the category index stored beside it.
    if (cat && cat->FindFilterGUIDAndIndexByName_DSFilters(text, filter, clsid, index)) {
      Config->BeginUpdate();
      const int32_t category = cat->CategoryIndex_DevEnum_DirectShowFilters();
      Config->SetCategoryIndex(category);
      Config->SetCategoryName(TSysDevEnum::CategoryName(category));
      Config->SetFilterIndex(index);
      Config->SetFilterName(text);
      Config->SetFilterNameDescr(text);
      Config->SetFilterCLSID(clsid);
      Config->EndUpdate();
      changed = true;
    } else if (number < 0) {
      // The reset line, a "- Used: " line or "None": no preference.
      Config->SetCategoryIndex(-1);
      Config->SetCategoryName(QString());
      Config->SetFilterIndex(-1);
      Config->Reset();
      changed = true;
    }
  }
  if (changed) {
    // The recorded filters were used under the old preferences, so they are dropped and the
    // informator is marked for update. Without a change both are left alone.
    d->MediaInformator()->Reset_UsedFilters(true, true, true);
    d->MediaInformator()->SetNeedsUpdateData(true);
  }
  // The update ends before the lists are read again. The refill also runs when nothing changed,
  // which puts the selection back on the used line.
  update.End(true);
  UpdateAssignedData();
  UpdatingData = false;
}

// Serves both buttons: with Reset the five preferences are cleared first, without it they stay.
// Either way the used filters are forgotten and the informator is marked, so the refill starts
// from a fresh state.
void TFrame_QMT_DSFilterConfiguration_FileSource::Button_ResetFilterConfigClick(bool Reset) {
  TQMT_StreamingMediaDataObject* d = FAssigned_StreamingMediaData;
  if (UpdatingData || !d) return;
  TDataObjectUpdate update(d);
  TQMT_MediaInformator* inf = d->MediaInformator();
  if (Reset)
    for (TQMT_DShowFilterConfiguration* c : {inf->Preferred_Source(), inf->Preferred_Splitter(), inf->Preferred_Codec_Video(),
                                             inf->Preferred_Additional_VideoFilter(), inf->Preferred_Codec_Audio()})
      c->Reset();
  inf->Reset_UsedFilters(true, true, true);
  inf->SetNeedsUpdateData(true);
  update.End(false);
  UpdateAssignedData();
}
