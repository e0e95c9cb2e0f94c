// The timeline and the project document: the adapter that shows a document in a timeline, and
// the timeline's answers to the document (IMehrSpurControlHook) when it saves, opens or sets up
// a project.

#include "timeline/MehrSpur_Component_Projekt.h"

#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_Log.h"
#include "project/MehrSpurProjekt.h"
#include "project/MehrSpurProjekt_Manager.h"
#include "timeline/CustomSubTracks_SpurControl.h"
#include "timeline/MehrSpur_Component.h"
#include "timeline/MehrSpur_Component_Registry.h"

#include <exception>

namespace {

const QString kTag = QStringLiteral("Timeline");

// Turns a class name from the document into the identity that tracks are compared by. A registered
// class supplies its own identity; an unregistered name still gets one from NamedClassIdentity,
// and only an empty name gives nullptr.
TSpurControlClass TrackClassByName(const QString& Name) {
  if (Name.isEmpty()) return nullptr;
  if (const TSpurControlClassInfo* c = FindSpurControlClass(Name)) return c->Identity();
  return NamedClassIdentity(Name);
}

// Each method that needs the timeline first passes Control through LiveMehrSpurControl, since the
// document may still hold the pointer of a destroyed timeline. For such a pointer setters do
// nothing and getters return 0, false or an empty string. A new method must keep to this and not
// cast Control directly.
struct TTimelineMehrSpurControlHook : IMehrSpurControlHook {
  bool IsMehrSpurControl(TBaseCustomMehrSpurControl* Control) override {
    return LiveMehrSpurControl(Control) != nullptr;
  }
  void AdjustScrollBar(TBaseCustomMehrSpurControl* Control, int64_t /*ProjektLength*/) override {
    if (TMehrSpurControl* t = LiveMehrSpurControl(Control)) t->AdjustScrollBar();
  }
  void SetSettingsProjectLength(TBaseCustomMehrSpurControl* Control, int64_t Length) override {
    if (TMehrSpurControl* t = LiveMehrSpurControl(Control); t && t->FProjektSettings)
      t->FProjektSettings->ProjectLength = Length;
  }
  void InvalidateArea_TracksOfClassAndAddress(TBaseCustomMehrSpurControl* Control, int64_t X1, int64_t X2,
                                              const QString& SpurClass, int32_t Address) override {
    if (TMehrSpurControl* t = LiveMehrSpurControl(Control))
      t->InvalidateArea_TracksOfClassAndAddress(X1, X2, TrackClassByName(SpurClass), Address, nullptr);
  }
  void UpdateBothScrollBars(TBaseCustomMehrSpurControl* Control) override {
    if (TMehrSpurControl* t = LiveMehrSpurControl(Control)) t->AdjustScrollBar();
  }
  void DropMouseEdits(TBaseCustomMehrSpurControl* Control) override {
    if (TMehrSpurControl* t = LiveMehrSpurControl(Control)) t->DropMouseEdits();
  }

  // While no timeline is current, any Control is accepted. Otherwise it must be the current one; a
  // dead Control resolves to nullptr and so does not match.
  bool IsTransportTimeline(TBaseCustomMehrSpurControl* Control) override {
    TMehrSpurControl* current = CurrentMehrSpurControl();
    return !current || LiveMehrSpurControl(Control) == current;
  }
  void Settings_Activate(TBaseCustomMehrSpurControl* Control, bool Forced) override {
    if (TMehrSpurControl* t = LiveMehrSpurControl(Control); t && t->FProjektSettings)
      t->FProjektSettings->Activate(Forced);
  }
  void Settings_SaveValues(TBaseCustomMehrSpurControl* Control, TSectionItemDatei& File) override {
    if (TMehrSpurControl* t = LiveMehrSpurControl(Control); t && t->FProjektSettings)
      t->FProjektSettings->SaveValues(File);
  }
  void Settings_LoadValues(TBaseCustomMehrSpurControl* Control, TSectionItemDatei& File) override {
    if (TMehrSpurControl* t = LiveMehrSpurControl(Control); t && t->FProjektSettings)
      t->FProjektSettings->LoadValues(File);
  }
  void CopyFromGMM(TBaseCustomMehrSpurControl* Control) override {
    if (TMehrSpurControl* t = LiveMehrSpurControl(Control)) t->CopyFromGMM();
  }

  // The document's length, not the bar's end: the bar adds a margin, which would make the
  // project longer with every save.
  int64_t ScrollBarMax(TBaseCustomMehrSpurControl* /*Control*/, int64_t ProjektLength) override {
    return ProjektLength;
  }
  int64_t AreaStart(TBaseCustomMehrSpurControl* Control) override {
    TMehrSpurControl* t = LiveMehrSpurControl(Control);
    return t ? t->AreaStart() : 0;
  }
  int64_t AreaStop(TBaseCustomMehrSpurControl* Control) override {
    TMehrSpurControl* t = LiveMehrSpurControl(Control);
    return t ? t->AreaStop() : 0;
  }
  void SetArea(TBaseCustomMehrSpurControl* Control, int64_t Start, int64_t Stop) override {
    if (TMehrSpurControl* t = LiveMehrSpurControl(Control)) {
      t->SetAreaStart(Start);
      t->SetAreaStop(Stop);
    }
  }
  int32_t TrackHeaderPanelWidth(TBaseCustomMehrSpurControl* Control) override {
    TMehrSpurControl* t = LiveMehrSpurControl(Control);
    return t ? t->HeaderPanelWidth() : 0;
  }
  void SetTrackHeaderPanelWidth(TBaseCustomMehrSpurControl* Control, int32_t Width) override {
    if (TMehrSpurControl* t = LiveMehrSpurControl(Control)) t->SetHeaderPanelWidth(Width);
  }
  int32_t Width(TBaseCustomMehrSpurControl* Control) override {
    TMehrSpurControl* t = LiveMehrSpurControl(Control);
    return t ? t->width() : 0;
  }

  int32_t TrackCount(TBaseCustomMehrSpurControl* Control) override {
    TMehrSpurControl* t = LiveMehrSpurControl(Control);
    return t ? t->GetTrackCount() : 0;
  }
  QString TrackClassName(TBaseCustomMehrSpurControl* Control, int32_t Index) override {
    TMehrSpurControl* t = LiveMehrSpurControl(Control);
    TCustomSpurControl* track = t ? t->GetTrack(Index) : nullptr;
    return track ? track->ClassInfo()->ClassName() : QString();
  }
  // The document writes "Type" itself, then the track's keys go in as WriteTrackInfos writes them.
  void WriteTrackData(TBaseCustomMehrSpurControl* Control, int32_t Index, TSectionItemDatei& File,
                      const QString& Section) override {
    if (TMehrSpurControl* t = LiveMehrSpurControl(Control)) t->WriteTrackInfo(Index, File, Section, false);
  }
  bool CreateAndAddTrack(TBaseCustomMehrSpurControl* Control, const QString& ClassName,
                         TSectionItemDatei& File, const QString& Section) override {
    // Sections must arrive starting with TrackInfos_0, because that name alone triggers the
    // removal of the old tracks. TrackInfos_1 and later ones are added to what is there. The
    // being-read state set with the first section lasts until Relayout or FinishOpening ends it.
    TMehrSpurControl* t = LiveMehrSpurControl(Control);
    if (!t) return false;
    // The file's track list replaces what the timeline showed, as LoadTrackInfos does.
    if (Section == QStringLiteral("TrackInfos_0")) {
      t->RemoveAllTracks();
      // The reader asks for the layout once all are there (Relayout).
      t->SetTracksBeingRead(true);
    }
    return t->LoadTrackInfo(File, Section, ClassName) != nullptr;
  }
  void AddNewTrack(TBaseCustomMehrSpurControl* Control, const QString& ClassName, int32_t Address) override {
    TMehrSpurControl* t = LiveMehrSpurControl(Control);
    if (!t) return;
    TCustomSpurControl* track = t->CreateAndAddTrack(-1, ClassName, QString(), nullptr, false, true);
    if (!track) return;
    // The range is tested here because SetAddress would clamp without a word. On a track with
    // addresses 0 to 15, a request for 20 would silently become 15, on top of whatever is there;
    // instead the track keeps its starting address and the log says so.
    if (Address >= track->MinAddress() && Address <= track->MaxAddress()) {
      track->SetAddress(Address);
    } else {
      LogEntry(QStringLiteral("New track [") + ClassName + QStringLiteral("]: address ") +
                   QString::number(Address) + QStringLiteral(" out of range, kept ") +
                   QString::number(track->FAddress),
               true, false, kTag);
    }
    // SetAddress returns early when the address is unchanged, so the header is filled in here for
    // that case too. The next call gives the new track the cursor of the edit mode in force.
    track->DisplaySettings();
    track->SpurBearbeitungsModusChanged();
  }

  // Visibility here means whether the timeline repaints, not whether the widget is shown.
  // SetVisible(false) freezes the picture during a rebuild without hiding the widget or disturbing
  // the layout.
  bool IsVisible(TBaseCustomMehrSpurControl* Control) override {
    TMehrSpurControl* t = LiveMehrSpurControl(Control);
    return t && t->updatesEnabled();
  }
  void SetVisible(TBaseCustomMehrSpurControl* Control, bool Value) override {
    if (TMehrSpurControl* t = LiveMehrSpurControl(Control)) {
      t->setUpdatesEnabled(Value);
      // Changes made while updates were off have not been painted, so the tracks are asked to
      // repaint once updates are on again.
      if (Value) t->Invalidate_Tracks();
    }
  }
  void Relayout(TBaseCustomMehrSpurControl* Control) override {
    if (TMehrSpurControl* t = LiveMehrSpurControl(Control)) {
      // The being-read state has to end before UpdateTracks, so that this call lays out the
      // complete track list.
      t->SetTracksBeingRead(false);
      t->UpdateTracks();
    }
  }
  void SetLockedMode(TBaseCustomMehrSpurControl* Control) override {
    if (TMehrSpurControl* t = LiveMehrSpurControl(Control)) t->SetSpurBearbeitungsModus(SBM_Locked);
  }
  void ResetView(TBaseCustomMehrSpurControl* Control, int64_t Length) override {
    TMehrSpurControl* t = LiveMehrSpurControl(Control);
    if (!t) return;
    // The document connected itself while opening; repaints keep their command class.
    t->ConnectStoreRepaint();
    t->AdjustScrollBar();
    // A project of length 0 would give an empty visible range, so at least one sample is shown.
    t->SetPositionBereich(0, std::max<int64_t>(Length, 1));
    t->SetLocator(0);
  }
  void FinishOpening(TBaseCustomMehrSpurControl* Control) override {
    TMehrSpurControl* t = LiveMehrSpurControl(Control);
    if (!t) return;
    try {
      // Clearing this state comes first, so that an exception in a later step cannot leave the
      // timeline waiting for more tracks. The catch below logs such a failure and keeps it from
      // reaching the document, but the steps after it are skipped.
      t->SetTracksBeingRead(false);
      t->ConnectStoreRepaint();
      t->CalcSamplesPerPixel();
      if (t->FProjektSettings) t->FProjektSettings->Activate(false);
      t->CopyFromGMM();
      // Sub-track settings are calculated before UpdateTracks, so the final layout already works
      // with them. Tracks of other classes fail the cast and are passed over.
      for (int32_t i = 0; i < t->GetTrackCount(); ++i)
        if (auto* sub = dynamic_cast<TCustomSubTracksSpurControl*>(t->GetTrack(i)))
          sub->Calculate_SubTrackSettings(true, true);
      t->UpdateTracks();
    } catch (const std::exception& e) {
      LogEntry(QStringLiteral("TMehrSpurControl.FinishOpening exception: ") + QString::fromUtf8(e.what()),
               true, false, kTag);
    }
  }
  void SetActualSpurControl(TBaseCustomMehrSpurControl* Control, TCustomSpurControl* Track) override {
    TMehrSpurControl* t = LiveMehrSpurControl(Control);
    // IsLiveSpurControl runs before the pointer is used for anything else, since Track may already
    // be destroyed. IndexOfTrack then rejects a live track that belongs to another timeline.
    if (t && IsLiveSpurControl(Track) && t->IndexOfTrack(Track) >= 0) t->ActualSpurControl = Track;
  }

  bool NewProjectDialog(TBaseCustomMehrSpurControl* Control, TNewMPSettings& Settings) override {
    TMehrSpurControl* t = LiveMehrSpurControl(Control);
    return t && TimelineServicesHook().NewProjectDialog(t, Settings);
  }
  bool ProjectSettingsDialog(TBaseCustomMehrSpurControl* Control) override {
    TMehrSpurControl* t = LiveMehrSpurControl(Control);
    return t && TimelineServicesHook().ProjectSettingsDialog(t);
  }
};

// One object serves all timelines. It keeps no state, because each call names its timeline through
// Control.
TTimelineMehrSpurControlHook g_MehrSpurControlHook;

}  // namespace

IMehrSpurControlHook* TimelineMehrSpurControlHook() { return &g_MehrSpurControlHook; }

// ---- the adapter ------------------------------------------------------------------------------

TCommandListmanager* TMehrSpurProjektTimelineAdapter::CommandListManager() {
  // The adapter may exist without a document. As in the methods below, a null FProjekt gives an
  // empty or zero answer, or no action.
  return FProjekt ? FProjekt->CommandListManager() : nullptr;
}

QString TMehrSpurProjektTimelineAdapter::EnableEditPassword() {
  return FProjekt ? FProjekt->EnableEditPassword : QString();
}

void TMehrSpurProjektTimelineAdapter::SetEnableEditPassword(const QString& Value) {
  // The timeline hands over a verifier, the lock marker or nothing, never a typed password.
  if (FProjekt) FProjekt->EnableEditPassword = Value;
}

int64_t TMehrSpurProjektTimelineAdapter::ProjektLength() { return FProjekt ? FProjekt->ProjektLength() : 0; }

void TMehrSpurProjektTimelineAdapter::SetFileDirty(bool Value) {
  if (FProjekt) FProjekt->SetFileDirty(Value);
}

bool TMehrSpurProjektTimelineAdapter::InsertMacroFile(const QString& FileName, int64_t Position,
                                                      TSpurControlClass SpurClass, int32_t Address) {
  if (!FProjekt) return false;
  // The base track is optional: without a timeline, or without a track of that class and address,
  // the macro is loaded with a null base.
  TCustomSpurControl* base =
      FTimeline ? FTimeline->TrackOfClassAndAddress(SpurClass, Address, false) : nullptr;
  return FProjekt->LoadMacro(FileName, Position, Address, base, false,
                             ProjektServicesHook().Action_Modes_AbsoluteConnection());
}

bool TMehrSpurProjektTimelineAdapter::CanPasteClipboard() {
  if (!FProjekt) return false;
  auto* list = dynamic_cast<TGlobalMehrspurProjektDateiManager*>(FProjekt->ParentFileList());
  // A document whose parent list is missing or of another type falls back to the global list, so
  // pasting can still find a clipboard.
  if (!list) list = GlobalMehrspurProjektDateiManager();
  return list && list->CanPaste(FProjekt);
}

// ---- binding -----------------------------------------------------------------------------------

void TMehrSpurControl::BindMehrSpurProjekt(TMehrSpurProjekt* Projekt) {
  // The document shown so far stops telling this timeline about its length.
  if (TMehrSpurProjekt* old = MehrSpurProjekt(); old && old != Projekt && old->MehrSpurControl() == this)
    old->OnProjektLengthChanged = nullptr;
  if (!Projekt) {
    // Unbinding stops here, because the steps below need a document to connect to.
    SetProject(nullptr);
    return;
  }
  auto adapter = std::make_unique<TMehrSpurProjektTimelineAdapter>(Projekt, this);
  ITimelineProject* p = adapter.get();
  // The timeline is pointed at the new adapter before FOwnedProject takes it over. That assignment
  // destroys the previous adapter, which would leave the timeline with a dangling project pointer
  // if the order were reversed.
  SetProject(p);
  FOwnedProject = std::move(adapter);
  // The document is connected after the adapter is in place, so anything it asks the timeline
  // during the call already reaches the new project. The store's repaint connection follows last,
  // as in ResetView and FinishOpening.
  Projekt->ConnectToMehrSpurControl(this);
  ConnectStoreRepaint();
}
