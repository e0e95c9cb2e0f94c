/*
 * Shows one mixer address as a sound track on the timeline, with mute, name and volume in its
 * header and wave references and volume points in its body. The mixer holds the header's state, so
 * tracks with the same address agree, and DisplaySettings copies that state into the controls.
 * Mouse presses and file drops create or change commands in the store under TStoreAccess, and an
 * undo step spans each drag. Painting and hit testing use the same geometry helpers, ColumnSpans
 * and PointRows, so what is drawn is also what can be grabbed.
 */
#include "audio_tracks/WaveSpurControl.h"

#include "audio/WaveDatei.h"
#include "audio/XAudio2_Manager.h"
#include "audio_tracks/AudioSamplePeakDataViewer.h"
#include "audio_tracks/AudioTracks_Hooks.h"
#include "audio_tracks/WaveEditor_Drag.h"
#include "audio/WaveMixer.h"
#include "audio_tracks/WaveTrack_Commands.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "platform/HookSlot.h"
#include "core/Globale_Definitionen_Log.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/Undo_Step.h"
#include "timeline/CustomCommand_Editor.h"
#include "timeline/MehrSpur_Component.h"
#include "timeline/Timeline_Hooks.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QSlider>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

class TWaveSpurControlClassInfo : public TSpurControlClassInfoOf<TWaveSpurControl, TSpurControlClassInfo> {
 public:
  using TSpurControlClassInfoOf::TSpurControlClassInfoOf;
  // Addresses run from 0 to 7, the same eight that MuteButtonClick loops over and
  // DoActionForDevice accepts.
  int32_t MaxAddress() const override { return 7; }
  QString SpurTypeDescription() const override { return QStringLiteral("Sound"); }
};

constexpr int64_t kDoubleClickMS = 250;

// The rows one waveform column covers: the mono peak, or the left channel in the upper and the
// right in the lower half.
struct TColumnSpans {
  int32_t Count = 0;
  int32_t Top[2] = {0, 0};
  int32_t Bottom[2] = {0, 0};
};
// M is half the track height. Mono uses all of it around row M; stereo gives each channel M / 2
// rows around M / 2 and M + M / 2. With M = 50 a mono peak of 16384 reaches row 50 - 25 = 25,
// while in stereo the left one reaches 25 - 12 = 13, as the division drops the fraction.
TColumnSpans ColumnSpans(const TWaveGraphicSample& S, bool Stereo, int32_t M) {
  TColumnSpans r;
  const int32_t half = Stereo ? M / 2 : M;
  const int32_t base = Stereo ? M / 2 : M;
  r.Top[0] = base - (S.lp * half) / 32768;
  r.Bottom[0] = base - (S.lm * half) / 32768;
  r.Count = 1;
  if (Stereo) {
    r.Top[1] = M + base - (S.rp * half) / 32768;
    r.Bottom[1] = M + base - (S.rm * half) / 32768;
    r.Count = 2;
  }
  return r;
}
constexpr int64_t kWholeTimeline = 9223372036854775;

// Can be null, so the methods below test it and then do nothing or fall back to the track's own
// state.
TWaveMixer* Mixer() { return GlobalWaveMixer(); }

const QColor kBody(0x20, 0x50, 0x60);
const QColor kBodyMuted(0x50, 0x50, 0x50);
const QColor kWave(0x60, 0xD0, 0xE0);
const QColor kWaveMuted(0x90, 0x90, 0x90);
const QColor kEnvelope(0xFF, 0xE0, 0x40);
const QColor kPoint(0xFF, 0xA0, 0x20);
const QColor kPointSelected(0x00, 0xFF, 0xFF);

// A handle sprite whose top-left pixel's colour is transparent; loaded once.
QImage LoadHandle(const QString& Name) {
  QImage im(Name);
  // A missing resource gives a null image, for which CommandRect assumes a size of 7 by 7. The
  // test also has to come before the read of pixel (0, 0).
  if (im.isNull()) return QImage();
  // The alpha channel is needed before a pixel can be made transparent, and the key colour is read
  // after the conversion so that both sides of the comparison have the same format.
  im = im.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = im.pixel(0, 0);
  for (int y = 0; y < im.height(); ++y)
    for (int x = 0; x < im.width(); ++x)
      if (im.pixel(x, y) == key) im.setPixel(x, y, 0);
  return im;
}

const QImage& VolumePointHandle(bool Selected) {
  static const QImage normal = LoadHandle(QStringLiteral(":/BM_ANFASSER_VOLUMEPOINT"));
  static const QImage selected = LoadHandle(QStringLiteral(":/BM_ANFASSER_VOLUMEPOINT_SELEKTIERT"));
  return Selected ? selected : normal;
}

// A volume point's level rows on a track H rows high and the rows its two handles are centred
// on (kept inside the track).
struct TPointRows {
  int32_t Left, Right, UpperHandle, LowerHandle;
};
// The left level rises from the centre and the right level falls from it. With H = 100 half volume
// gives rows 25 and 75, and WaveVolumeUnity gives 0 and 100, where the handles are held at 2 and
// 98 so that they can still be seen and grabbed.
TPointRows PointRows(const TWaveVolumeCommand* P, int32_t H) {
  const int32_t m = H / 2;
  const int32_t yl = m - (m * P->VolumeL()) / WaveVolumeUnity;
  const int32_t yr = m + (m * P->VolumeR()) / WaveVolumeUnity;
  return {yl, yr, std::max(2, yl), std::min(H - 2, yr)};
}

// The level the points give at Position (full level before the first point, as it plays).
void PointLevels(TCommandList* Points, int64_t Position, float& L, float& R) {
  // Both channels start at full level, which is also the answer when the address has no list of
  // points.
  float v[2] = {1.0f, 1.0f};
  static const float unity[2] = {1.0f, 1.0f};
  if (Points != nullptr) CalcSubTrackPointValueAt(Points, Position, v, unity, 2, 0);
  L = v[0];
  R = v[1];
}

}  // namespace

const TSpurControlClassInfo* TWaveSpurControl::StaticClass() {
  static const TWaveSpurControlClassInfo info(QStringLiteral("TWaveSpurControl"),
                                              TCustomSubTracksSpurControl::StaticClass());
  return &info;
}

TWaveSpurControl::TWaveSpurControl(TMehrSpurControl* AMSControl, const TSpurControlClassInfo* AClass)
    : TCustomSubTracksSpurControl(AMSControl, AClass) {
  if (AddressField != nullptr) AddressField->setToolTip(QStringLiteral("Number of displayed wavemixer-channel"));
  // Without a header panel the controls become children of the track itself.
  QWidget* panel = HeaderPanel != nullptr ? static_cast<QWidget*>(HeaderPanel) : static_cast<QWidget*>(this);
  // Lets eventFilter catch the header's context menu.
  if (HeaderPanel != nullptr) HeaderPanel->installEventFilter(this);
  MuteButton = new QToolButton(panel);
  MuteButton->setAutoRaise(true);
  MuteButton->setCheckable(true);
  MuteButton->setToolTip(QStringLiteral("Mute this track"));
  MuteButton->setGeometry(AddressField != nullptr ? AddressField->geometry().right() + 1 : 0, 0, 20, 16);
  connect(MuteButton, &QToolButton::clicked, this, [this] {
    // The click time is passed in as an argument, because MuteButtonClick tells a double click
    // from two single ones by comparing times.
    MuteButtonClick(QDateTime::currentMSecsSinceEpoch());
  });
  CreateTrackNameField();
  VolumeRegler = new QSlider(Qt::Horizontal, panel);
  VolumeRegler->setRange(0, 200);
  VolumeRegler->setValue(100);
  VolumeRegler->setGeometry(1, 17, std::max(10, panel->width() - 4), 8);
  // Connected after the starting value is set, so that creating a track does not write 100 percent
  // into the mixer.
  connect(VolumeRegler, &QSlider::valueChanged, this, [this](int V) { VolumeSliderChanged(V); });
  FMultiAudioSamplePeakDataViewer = new TFrame_MultiAudioSamplePeakDataViewer(panel);
  FMultiAudioSamplePeakDataViewer->setGeometry(1, 26, std::max(10, panel->width() - 2), 20);
  FMultiAudioSamplePeakDataViewer->hide();
  // Defaults that can be called without harm to the store: an empty file name makes a press in
  // SBM_InsertWaveSample mode do nothing.
  AskForStreamingMediaFile = [] { return QString(); };
  ProjectSettings = [] { return TProjectSettings(); };
  ArrangeHeaderSymbols();
  DisplaySettings();
}

std::vector<TCustomCommandClass> TWaveSpurControl::UsedCommandClasses() const {
  return {TWaveReferenceCommand::StaticClass(), TWaveVolumeCommand::StaticClass()};
}

int32_t TWaveSpurControl::UsedCommandListCount(int32_t /*Address*/) { return 2; }

// Index 0 holds the references and index 1 the volume points. ScanVisible, the paint code and the
// hit tests address the lists by these numbers, so the order must stay.
TCommandList* TWaveSpurControl::UsedCommandList(int32_t Index, int32_t Address) {
  if (Index == 0) return GetTrackCommandList(TWaveReferenceCommand::StaticClass(), Address, false);
  if (Index == 1) return GetTrackCommandList(TWaveVolumeCommand::StaticClass(), Address, false);
  return nullptr;
}

TCommandList* TWaveSpurControl::HitTestCommandList(int32_t K, int32_t Address) {
  // Swaps the first two lists: points are drawn over the waveforms, so they also have to be found
  // before them.
  return UsedCommandList(K == 0 ? 1 : K == 1 ? 0 : K, Address);
}

void TWaveSpurControl::ArrangeHeaderSymbols() {
  TCustomSubTracksSpurControl::ArrangeHeaderSymbols();
  QWidget* panel = HeaderPanel;
  // Covers a track without a header panel and a call made before the constructor has created the
  // controls.
  if (panel == nullptr || MuteButton == nullptr || VolumeRegler == nullptr) return;
  if (TrackNameField != nullptr) {
    const int32_t left = MuteButton->geometry().right() + 1;
    // The name field takes the room from the mute button to two pixels before the panel's edge,
    // and width 0 when the panel is too narrow.
    TrackNameField->setGeometry(left, TrackNameField->y(), std::max(0, panel->width() - left - 2),
                                TrackNameField->height());
  }
  VolumeRegler->setGeometry(VolumeRegler->x(), 17, std::max(10, panel->width() - VolumeRegler->x()), 8);
  if (FMultiAudioSamplePeakDataViewer != nullptr)
    FMultiAudioSamplePeakDataViewer->setGeometry(FMultiAudioSamplePeakDataViewer->x(), VolumeRegler->geometry().bottom() + 1,
                                                 std::max(10, panel->width() - 2), 20);
}

void TWaveSpurControl::FeedPeakViewers(TWaveMixer* AMixer, bool Playing) {
  if (FMultiAudioSamplePeakDataViewer == nullptr) return;
  FMultiAudioSamplePeakDataViewer->Feed(
      AMixer, Playing, [&](int32_t n) { return AMixer->GetPeakDataSetForAddress(FAddress, n); },
      FMSControl != nullptr ? FMSControl->Locator() : 0);
}

void WaveTracks_FeedPeakViewers(TMehrSpurControl* Timeline, TWaveMixer* Mixer, bool Playing) {
  if (Timeline == nullptr) return;
  for (int32_t i = 0; i < Timeline->TrackCount(); ++i)
    if (auto* t = dynamic_cast<TWaveSpurControl*>(Timeline->GetTrack(i))) t->FeedPeakViewers(Mixer, Playing);
}

void WaveTracks_FeedMainMeters(TMehrSpurControl* Timeline, TWaveMixer* Mixer, bool Playing) {
  if (Timeline == nullptr) return;
  static const char* const kCaptions[4] = {"A", "B", "C", "D"};
  for (int32_t n = 0; n < 4; ++n) {
    auto* v = qobject_cast<TFrame_AudioSamplePeakDataViewer*>(Timeline->MainWaveMeter(n));
    // Meters are created on first use and handed to the timeline, so later calls find the same
    // widget again.
    if (v == nullptr) {
      v = new TFrame_AudioSamplePeakDataViewer(nullptr, QString::fromLatin1(kCaptions[n]));
      v->setObjectName(QStringLiteral("MainWaveAussteuerung%1").arg(n));
      Timeline->SetMainWaveMeter(n, v);
    }
    // The first player counts as in use whenever there is a mixer; the other three only if the
    // mixer says so.
    const bool inUse = Mixer != nullptr && (n == 0 || Mixer->IsUsedWavePlayer(n, false, false));
    if (Playing && inUse) {
      TSample64 peak;
      TXAudio2WavePlayer* player = Mixer->GetWavePlayer(n);
      Mixer->GetPeakValues(peak, n, nullptr, player != nullptr ? player->PlayedSamples() : 0);
      v->Ausschlag(peak, Mixer->Settings().Channels, Timeline->Locator());
      // A meter appears the first time its player is in use during playback, and the panel is laid
      // out again just then. Asking for visibility relative to the panel keeps a hidden panel from
      // repeating this on each call.
      if (!v->isVisibleTo(Timeline->MainWaveMeterPanel())) {
        v->show();
        Timeline->MainWaveMeterPanelResize();
      }
    } else {
      v->Ausschlag_Null();
    }
  }
}

double WaveTracks_MainMeterLevel(const TMehrSpurControl* Timeline, int32_t Player) {
  auto* v = Timeline != nullptr ? qobject_cast<TFrame_AudioSamplePeakDataViewer*>(Timeline->MainWaveMeter(Player)) : nullptr;
  // The loudest channel decides; a meter that does not exist yet counts as 0.
  double level = 0.0;
  if (v != nullptr)
    for (int32_t c = 0; c < v->Channels(); ++c) level = std::max(level, v->PeakSample(c));
  return level;
}

void TWaveSpurControl::SetTrackSelected(bool Value) {
  if (TWaveMixer* m = Mixer()) m->SetSelected(FAddress, Value);
  TCustomSubTracksSpurControl::SetTrackSelected(Value);
}

bool TWaveSpurControl::GetTrackSelected() const {
  TWaveMixer* m = Mixer();
  // The mixer keeps the selection per address, so tracks on one address are selected together. The
  // track's own flag counts only without a mixer.
  return m != nullptr ? m->Selected(FAddress) : FTrackSelected;
}

bool TWaveSpurControl::DoActionForDevice(int32_t AAddress) const {
  if (AAddress == FAddress) return true;
  TWaveMixer* m = Mixer();
  // Another address is included only if it and this track's own are both selected. The range test
  // comes first, so the mixer is not asked about an address outside 0 to 7.
  return m != nullptr && AAddress >= 0 && AAddress <= 7 && m->Selected(FAddress) && m->Selected(AAddress);
}

void TWaveSpurControl::DisplaySettings() {
  TCustomSubTracksSpurControl::DisplaySettings();
  TWaveMixer* m = Mixer();
  if (m == nullptr) return;
  const QString name = m->NameForAddress(FAddress);
  // Controls are touched only when their value differs, so frequent calls cause no needless
  // repaints. Names that differ only in letter case count as equal.
  if (TrackNameField != nullptr && TrackNameField->text().compare(name, Qt::CaseInsensitive) != 0) {
    TrackNameField->setText(name);
    if (HeaderPanel != nullptr) HeaderPanel->setToolTip(name + QLatin1Char(' ') + QString::number(FAddress));
  }
  const bool muted = m->MutedForAddress(FAddress);
  // setChecked does not emit clicked, so following the mixer here does not run MuteButtonClick.
  if (MuteButton != nullptr && MuteButton->isChecked() != muted) MuteButton->setChecked(muted);
  if (VolumeRegler != nullptr) {
    const int32_t percent = int32_t(std::lround(m->VolumeForAddress(FAddress) * 100.0 / 1024.0));
    if (VolumeRegler->value() != percent) {
      // Without the block the rounded percentage would go back to the mixer: a volume of 1000
      // shows as 98 percent, which VolumeSliderChanged would store as 1004.
      const QSignalBlocker block(VolumeRegler);
      VolumeRegler->setValue(percent);
    }
  }
}

void TWaveSpurControl::DisplayStatus() {
  TCustomSubTracksSpurControl::DisplayStatus();
  DisplaySettings();
}

void TWaveSpurControl::Enable_Track(bool Value) {
  TWaveMixer* m = Mixer();
  // Compared before the write: muted equal to Value means the track is about to switch. The LAN
  // group is then told only about real changes.
  const bool changed = m && m->MutedForAddress(FAddress) == Value;
  if (m) m->SetMutedForAddress(FAddress, !Value);
  DisplaySettings();
  if (changed) LANGroupHook().ForceUpdateDevicesONOFFStatus();
}

bool TWaveSpurControl::GetTrackEnabled() const {
  TWaveMixer* m = Mixer();
  return m == nullptr || !m->MutedForAddress(FAddress);
}

std::vector<TWaveSpurControl*> TWaveSpurControl::WaveTracks() const {
  std::vector<TWaveSpurControl*> out;
  // A track without a timeline still works on itself. The cast is needed because the method is
  // const while the list hands out tracks that can be changed.
  if (FMSControl == nullptr) return {const_cast<TWaveSpurControl*>(this)};
  for (int32_t i = 0; i < FMSControl->TrackCount(); ++i)
    if (auto* t = dynamic_cast<TWaveSpurControl*>(FMSControl->GetTrack(i))) out.push_back(t);
  return out;
}

// A single click toggles this address and, if it is selected, the other selected ones. A second
// click within 250 ms turns it into a solo function: if track 2 was muted, the first click unmutes
// it and the second mutes the other seven. If it was not muted, the pair leaves it as the only
// muted one.
void TWaveSpurControl::MuteButtonClick(int64_t NowMS) {
  TWaveMixer* m = Mixer();
  if (m == nullptr) return;
  // Read once before the loops, so several tracks on one address all write the same value instead
  // of toggling it back and forth.
  const bool mine = m->MutedForAddress(FAddress);
  if (NowMS < MausClickTime) {
    // The second click: this address keeps the first click's state, every other gets the opposite.
    for (int32_t a = 0; a < 8; ++a) m->SetMutedForAddress(a, !mine);
    // The loop has just overwritten this address as well, so its state is put back.
    m->SetMutedForAddress(FAddress, mine);
    for (TWaveSpurControl* t : WaveTracks()) t->update();
  } else {
    const bool selected = GetTrackSelected();
    for (TWaveSpurControl* t : WaveTracks())
      if (t->FAddress == FAddress || (selected && t->GetTrackSelected())) {
        m->SetMutedForAddress(t->FAddress, !mine);
        t->InvalidatePositionRange(0, kWholeTimeline);
      }
  }
  // The window starts anew with each click, so a quick third click acts like the second and
  // changes nothing more.
  MausClickTime = NowMS + kDoubleClickMS;
  if (FMSControl != nullptr)
    FMSControl->TracksDisplaySettings();
  else
    DisplaySettings();
}

void TWaveSpurControl::VolumeSliderChanged(int32_t Percent) {
  TWaveMixer* m = Mixer();
  if (m == nullptr) return;
  // 100 percent is 1024 in the mixer, so 50 gives 512 and the slider's end of 200 gives 2048.
  // DisplaySettings does the reverse.
  const int32_t volume = int32_t(std::lround(Percent * 1024.0 / 100.0));
  const bool selected = GetTrackSelected();
  // Selected tracks all receive the same volume; differences between them are not kept.
  for (TWaveSpurControl* t : WaveTracks())
    if (t == this || t->FAddress == FAddress || (selected && t->GetTrackSelected())) {
      m->SetVolumeForAddress(t->FAddress, volume);
      if (t->VolumeRegler != nullptr && t->VolumeRegler->value() != Percent) {
        // Otherwise each slider moved here would call VolumeSliderChanged again for its own track.
        const QSignalBlocker block(t->VolumeRegler);
        t->VolumeRegler->setValue(Percent);
      }
    }
}

void TWaveSpurControl::RepaintAddress() {
  // Tracks of this class on the same address show the same commands, so they all have to be
  // redrawn.
  if (FMSControl != nullptr)
    FMSControl->Invalidate_TracksOfClassAndAddress(SpurClass(), FAddress);
  else
    update();
}

// ---- inserting ----------------------------------------------------------------------------------

TWaveVolumeCommand* TWaveSpurControl::InsertVolumePointAt(const QPoint& P, bool KeepOther) {
  TCommandListmanager* store = Store();
  if (store == nullptr) return nullptr;
  TWaveVolumeCommand* point = nullptr;
  {
    // The inner scope frees the store before the undo step is recorded and the tracks are redrawn.
    TStoreAccess access(store, true);
    if (!access.Held()) return nullptr;
    store->UnSelectAll();
    point = TCustomCommand::CreateCommand<TWaveVolumeCommand>(store);
    point->SetAddress(FAddress);
    point->SetStartZeit(PixelToPosition(P.x()));
    // At least 1, as the level calculations below divide by it.
    const int32_t m = std::max(1, height() / 2);
    // The half that is pressed picks the channel: left above the centre, right from the centre
    // down. On a track of 100 rows a press on row 25 gives (50 - 25) / 50, half of
    // WaveVolumeUnity. The other channel follows the same level, or stays at full level with
    // KeepOther.
    if (P.y() < m) {
      const int32_t l = ((m - P.y()) * WaveVolumeUnity) / m;
      point->SetVolumeL(l);
      point->SetVolumeR(KeepOther ? WaveVolumeUnity : l);
      // Sets the drag state at once, so that the same press can go on to move the new point.
      SetMehrSpurModus(msmWVMoveLPoints);
    } else {
      const int32_t r = ((P.y() - m) * WaveVolumeUnity) / m;
      point->SetVolumeR(r);
      point->SetVolumeL(KeepOther ? WaveVolumeUnity : r);
      SetMehrSpurModus(msmWVMoveRPoints);
    }
    store->Select(point);
    store->SetActualCommand(point);
  }
  DragStartRow = P.y();
  MausMoved = true;
  if (FMSControl != nullptr)
    FMSControl->Undo_MerkenAfter(QStringLiteral("Wave-track: Create volume-point command"));
  RepaintAddress();
  return point;
}

TWaveReferenceCommand* TWaveSpurControl::InsertWaveReference(const QString& File, int64_t Position,
                                                             bool FitToSource) {
  // Records no undo step. DropAudioFile and mousePressEvent add one with their own text, and a
  // caller of InsertFileAtPosition has to see to it itself.
  TCommandListmanager* store = Store();
  if (store == nullptr || File.isEmpty()) return nullptr;
  TWaveReferenceCommand* c = nullptr;
  {
    TStoreAccess access(store, true);
    if (!access.Held()) return nullptr;
    store->UnSelectAll();
    c = TCustomCommand::CreateCommand<TWaveReferenceCommand>(store);
    c->SetAddress(FAddress);
    c->SetStartZeit(Position);
    c->SetWaveDateiName(File);
    c->SetPlayFromPosition(0);
    // The media object is brought up to date with the new file before its duration is asked for
    // below.
    c->StreamingMediaDataObject()->CheckForUpdate();
    if (FitToSource) {
      const int64_t duration = c->SourceAudioDuration();
      // A source without a known duration gets the maximum length first, and CheckDauer then has
      // the last word.
      c->SetDauer(duration > 0 ? duration : CommandPositionMAX);
      c->CheckDauer(true);
    }
    store->Select(c);
    store->SetActualCommand(c);
  }
  RepaintAddress();
  return c;
}

// Puts four volume points around a command: full level, lowered level near its start, lowered
// level near its end, full level again. Nothing is created for a null or deleted command.
bool TWaveSpurControl::AutoFadeDown(TCustomCommand* Command, const TProjectSettings& Settings) {
  TCommandListmanager* store = Store();
  if (store == nullptr || Command == nullptr || Command->CommandDeleted()) return false;
  {
    TStoreAccess access(store, true);
    if (!access.Held()) return false;
    store->UnSelectAll();
    store->MultiSelect = true;
    store->Select(Command);
    // Positions count 10,000,000 per second, so 10000 is one millisecond, the unit of the offsets
    // in the settings. With a start at 5 s an AFD_FDStart of -500 gives 50,000,000 - 5,000,000 =
    // 45,000,000, or 4.5 s.
    constexpr int64_t ms = 10000;
    const int64_t start = Command->StartZeit(), end = Command->MaxPosition();
    const struct {
      int64_t At;
      int32_t Level;
    } points[4] = {{start + Settings.AFD_FDStart * ms, WaveVolumeUnity},
                   {start + Settings.AFD_FDEnd * ms, Settings.AFD_Volume},
                   {end + Settings.AFD_FUStart * ms, Settings.AFD_Volume},
                   {end + Settings.AFD_FUEnd * ms, WaveVolumeUnity}};
    for (const auto& p : points) {
      auto* v = TCustomCommand::CreateCommand<TWaveVolumeCommand>(store);
      v->SetAddress(FAddress);
      // A fade that would begin before the timeline does is moved to position 0.
      v->SetStartZeit(std::max<int64_t>(0, p.At));
      v->SetVolumeL(p.Level);
      v->SetVolumeR(p.Level);
      store->Select(v);
    }
  }
  if (FMSControl != nullptr) FMSControl->Undo_MerkenAfter(QStringLiteral("Volume auto-fade-down function"));
  // At this point the command and its four new points are selected, and the store is no longer
  // held by this method.
  store->BuildGroup(true, QStringLiteral("Volume auto-fade-down function (Grouping)"));
  RepaintAddress();
  return true;
}

void TWaveSpurControl::BeginWaveEdit(TMehrSpurmodus Mode) {
  SetMehrSpurModus(Mode);
  const QString text = WaveMouseStateDescription(Mode);
  // A step that is already open is kept, so one drag gives one undo entry. mouseReleaseEvent
  // closes it.
  if (!text.isEmpty() && FMSControl != nullptr && !FEditStep) FEditStep.emplace(FMSControl->Store(), text);
}

TMehrSpurmodus TWaveSpurControl::ScanVisible(int32_t Index, TScanCommandMode Mode) {
  TCommandListmanager* store = Store();
  if (store == nullptr || FMSControl == nullptr) return msmIdle;
  const int64_t first = FMSControl->Position(), last = first + FMSControl->Bereich();
  // Collected under the lock; a hit with a button held may record an undo step.
  std::vector<TCustomCommand*> candidates;
  {
    TStoreAccess access(store, false);
    TCommandList* l = access.Held() ? UsedCommandList(Index, FAddress) : nullptr;
    // Without access to the store or without a list the answer is idle, as if nothing lay under
    // the mouse.
    if (l == nullptr) return msmIdle;
    // A list waiting for its sort has no index to search: all of it is asked then.
    const bool unsorted = l->ListNeedsSorting();
    const int32_t from = unsorted ? 0 : l->IndexOfFirstCommandBehindPosition(first, 0);
    // Runs from the last visible command to the first, so where commands overlap the later one in
    // the list is asked first.
    for (int32_t i = unsorted ? l->CommandCount() - 1 : l->IndexOfLastCommandInPosition(last);
         i >= 0 && i >= from; --i)
      if (TCustomCommand* c = l->GetCommand(i); c != nullptr && !c->CommandDeleted()) candidates.push_back(c);
  }
  for (TCustomCommand* c : candidates)
    if (const TMehrSpurmodus r = c->CalcCommandMehrSpurModus(this, Mode); r != msmIdle) return r;
  return msmIdle;
}

TMehrSpurmodus TWaveSpurControl::CurrentAndPointsAtMouse() {
  TMehrSpurmodus result = msmIdle;
  // The current command is asked before the points, so its handles win where they overlap a point.
  if (TCustomCommand* c = ActualCommandAtMouse()) result = c->CalcCommandMehrSpurModus(this, ScanAllModi);
  if (result == msmIdle) result = ScanVisible(1, ScanAllModi);
  return result;
}

TMehrSpurmodus TWaveSpurControl::MehrSpurModusVerarbeitung_Idle() {
  TCommandListmanager* store = Store();
  if (FMSControl == nullptr || store == nullptr)
    return TCustomSubTracksSpurControl::MehrSpurModusVerarbeitung_Idle();
  // Handles come before bodies: first the current command and the points, then the extended states
  // of all visible references, and only then their base states. A handle is therefore found even
  // where a neighbour's body lies under it.
  const TSBMModus mode = FMSControl->SpurBearbeitungsModus();
  // A fresh answer: a body is taken only where no handle was found.
  FNextMehrSpurModus = msmIdle;
  TMehrSpurmodus result = msmIdle;
  // A drop under way or an open editor leaves the commands alone.
  if (!store->DragDropProcessing() && !CustomCommandEditor_IsExecuting()) {
    if (mode == SBM_Normal || mode == SBM_InsertWaveSample || mode == SBM_InsertWaveVolumePoints)
      result = CurrentAndPointsAtMouse();
    // Inserting points: what is not a handle is where a press makes a new point.
    if (result == msmIdle && mode == SBM_InsertWaveVolumePoints) {
      SetDefaultCursor(EditModeDescriptions(mode).Cursor);
      return msmIdle;
    }
    if (result == msmIdle && mode == SBM_Normal) {
      result = ScanVisible(0, ScanExtendedmodi);
      if (result == msmIdle) result = ScanVisible(0, ScanBaseModi);
    }
  }
  // Nothing of this class was hit, so the base class decides on the cursor and the next state.
  if (result == msmIdle) return TCustomSubTracksSpurControl::MehrSpurModusVerarbeitung_Idle();
  FNextMehrSpurModus = result;
  return result;
}

TCustomCommand* TWaveSpurControl::PressTarget() {
  TCommandListmanager* store = Store();
  if (store == nullptr || FMSControl == nullptr || FMSControl->SpurBearbeitungsModus() != SBM_Normal)
    return TCustomSubTracksSpurControl::PressTarget();
  // The hover's step without the buttons names the command; the press then starts its state.
  const int32_t keys = MausKeys;
  MausKeys = 0;
  const TMehrSpurmodus found = MehrSpurModusVerarbeitung_Idle();
  // The buttons are put back at once, because the handling of the press that follows still needs
  // them.
  MausKeys = keys;
  if (found != msmIdle) {
    TStoreAccess access(store, false);
    if (TCustomCommand* c = access.Held() ? store->ActualCommand() : nullptr;
        c != nullptr && !c->CommandDeleted())
      return c;
  }
  // A reference takes the press on its handles and its drawn waveform only; elsewhere in its
  // rectangle the press is the background's, while a point's line keeps it.
  TCustomCommand* hit = TCustomSubTracksSpurControl::PressTarget();
  return dynamic_cast<TWaveReferenceCommand*>(hit) != nullptr ? nullptr : hit;
}

void TWaveSpurControl::mouseMoveEvent(QMouseEvent* Event) {
  FMausModifiers = Event->modifiers();
  const QString text = WaveMouseStateDescription(GetMehrSpurModus());
  // Catches drags whose state was set without BeginWaveEdit. The step has to be open before the
  // base class moves anything, or its starting state would already contain the first change.
  if (!text.isEmpty() && !FEditStep && FMSControl != nullptr && (Event->buttons() & Qt::LeftButton))
    FEditStep.emplace(FMSControl->Store(), text);
  TCustomSubTracksSpurControl::mouseMoveEvent(Event);
}

void TWaveSpurControl::mouseReleaseEvent(QMouseEvent* Event) {
  FMausModifiers = Event->modifiers();
  // The state is read before the base class handles the release, while it still names the edit
  // that is ending.
  const QString text = WaveMouseStateDescription(GetMehrSpurModus());
  if (!text.isEmpty() && FEditStep) {
    // Runs while the undo step is still open and before the base class sees the release.
    if (TCommandListmanager* store = Store()) store->OwnerServices().CheckProjectLength(false);
    FEditStep->SetAfterDescription(text);
    FEditStep.reset();
  }
  TCustomSubTracksSpurControl::mouseReleaseEvent(Event);
}

// Returns the command under P, with points ahead of references through HitTestCommandList, or null
// over the background.
TCustomCommand* TWaveSpurControl::WaveCommandAt(const QPoint& P) {
  for (int32_t k = 0; k < UsedCommandListCount(FAddress); ++k)
    if (TCustomCommand* c = FindCommandAtPos(HitTestCommandList(k, FAddress), P, 3)) return c;
  return nullptr;
}

// A wave command opens its editor as every command does: made the actual command, then through the
// main window's editor table (which also keeps a locked timeline from editing).
void TWaveSpurControl::mouseDoubleClickEvent(QMouseEvent* Event) {
  if (TCustomCommand* c = WaveCommandAt(Event->position().toPoint())) {
    if (TCommandListmanager* store = Store()) {
      TStoreAccess access(store, true);
      // The access ends with this block, so the store is free again when the editor opens.
      if (access) store->SetActualCommand(c);
    }
    TrackMenusHook().EditCommand(this, c);
    Event->accept();
    return;
  }
  TCustomSubTracksSpurControl::mouseDoubleClickEvent(Event);
}

bool TWaveSpurControl::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == HeaderPanel && Event->type() == QEvent::ContextMenu) {
    if (IWaveTrackMenus* menus = WaveTrackMenusHook())
      menus->HeaderPopupMenu(this, static_cast<QContextMenuEvent*>(Event)->globalPos());
    // The header's context menu event counts as handled even when no menu hook is installed, so it
    // goes no further.
    return true;
  }
  return TCustomSubTracksSpurControl::eventFilter(Watched, Event);
}

void TWaveSpurControl::contextMenuEvent(QContextMenuEvent* Event) {
  IWaveTrackMenus* menus = WaveTrackMenusHook();
  if (menus == nullptr) return;
  TCustomCommand* c = WaveCommandAt(Event->pos());
  // Over the background c stays null and the menu opens without a command. Otherwise the command
  // becomes the actual one first; if the store cannot be had, no menu opens.
  if (c != nullptr) {
    TCommandListmanager* store = Store();
    if (store == nullptr) return;
    TStoreAccess access(store, true);
    if (!access.Held()) return;
    store->SetActualCommand(c);
  }
  menus->PopupMenu(this, c, Event->globalPos());
  Event->accept();
}

void TWaveSpurControl::mousePressEvent(QMouseEvent* Event) {
  FMausModifiers = Event->modifiers();
  // Without a timeline the mode counts as SBM_Normal, so the branches for the other modes may use
  // FMSControl without a test.
  const TSBMModus mode = FMSControl != nullptr ? FMSControl->SpurBearbeitungsModus() : SBM_Normal;
  const bool left = Event->button() == Qt::LeftButton;
  const QPoint p = Event->position().toPoint();
  try {
    if (mode == SBM_InsertWaveVolumePoints) {
      if (left) {
        // A handle under the pointer is dragged instead of a new point being made.
        TakeMouse(p, Event->buttons());
        MausMoved = false;
        // Closes a step left from an earlier drag, so that this drag gets its own undo entry.
        FEditStep.reset();
        FNextMehrSpurModus = msmIdle;
        if (Store() != nullptr && !Store()->DragDropProcessing() && !CustomCommandEditor_IsExecuting() &&
            CurrentAndPointsAtMouse() != msmIdle && GetMehrSpurModus() != msmIdle) {
          FMSControl->ActualSpurControl = this;
          ShowModeHint(GetMehrSpurModus());
          FMSControl->Invalidate_Tracks();
          return;
        }
        SetMausPos(p);
        InsertVolumePointAt(p, (Event->modifiers() & Qt::ShiftModifier) != 0);
      }
      // In this mode the other mouse buttons do nothing, and no press reaches the base class.
      return;
    }
    if (mode == SBM_InsertWaveSample && left) {
      const QString file = AskForStreamingMediaFile ? AskForStreamingMediaFile() : QString();
      if (file.isEmpty()) return;
      InsertWaveReference(file, PixelToPosition(p.x()), true);
      // Ctrl keeps the insert mode on, so several files can be placed one after the other. A
      // cancelled file choice above leaves the mode unchanged too.
      if (!(Event->modifiers() & Qt::ControlModifier)) FMSControl->SetSpurBearbeitungsModus(SBM_Normal);
      FMSControl->Undo_MerkenAfter(QStringLiteral("Wave-track: Create wave-reference command"));
      return;
    }
    // Shift picks one channel on the wave handles; elsewhere it starts the base's area selection.
    if (mode == SBM_Normal && left && (Event->modifiers() & Qt::ShiftModifier) && GetMehrSpurModus() == msmIdle) {
      TakeMouse(p, Event->buttons());
      MausMoved = false;
      // Index 1, the points, is tried before index 0, the references, as in the other hit tests.
      for (int32_t i : {1, 0}) {
        TCustomCommand* c = FindCommandAtPos(UsedCommandList(i, FAddress), p, 3);
        // A point's handles answer whether or not it is selected, a wave reference's only when it is.
        if (c != nullptr && (i == 1 || c->Selected()) && c->CalcCommandMehrSpurModus(this, ScanExtendedmodi) != msmIdle &&
            GetMehrSpurModus() != msmIdle)
          return;
      }
    }
    if (mode == SBM_AutoFadeDown && left) {
      TCommandListmanager* store = Store();
      // Needs exactly one selected command. If there is another number or the fade fails, the mode
      // stays on for another try.
      if (store != nullptr && store->SelectedCommandsCount() == 1 &&
          AutoFadeDown(store->GetSelectedCommands(0), ProjectSettings ? ProjectSettings() : TProjectSettings()))
        FMSControl->SetSpurBearbeitungsModus(SBM_Normal);
      return;
    }
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("Wave-track[") + QString::number(FAddress) + QStringLiteral("] MouseDown exception: ") +
                 QString::fromUtf8(e.what()),
             true, false, QStringLiteral("Global"));
    return;
  }
  TCustomSubTracksSpurControl::mousePressEvent(Event);
}

// ---- drops --------------------------------------------------------------------------------------

QString TWaveSpurControl::DraggedFile(const QMimeData* Source) {
  if (Source == nullptr || !Source->hasUrls()) return QString();
  // The first local streaming media file wins and the rest are ignored. Links that do not point to
  // a local file give an empty path and are skipped.
  for (const QUrl& u : Source->urls()) {
    const QString f = u.toLocalFile();
    if (!f.isEmpty() && IsStreamingMediaFile(f)) return f;
  }
  return QString();
}

TCustomCommand* TWaveSpurControl::WaveReferenceAt(int32_t X, int32_t Y) {
  return FindCommandAtPos(UsedCommandList(0, FAddress), QPoint(X, Y), 10);
}

bool TWaveSpurControl::DragOverEvent(QObject* Sender, const QMimeData* Source, int32_t X, int32_t Y) {
  // The base class is asked first, and its answer stands on a locked timeline or when no usable
  // file is dragged.
  const bool base = TCustomSubTracksSpurControl::DragOverEvent(Sender, Source, X, Y);
  if (FMSControl != nullptr && FMSControl->SpurBearbeitungsModus() == SBM_Locked) return base;
  const QString file = DraggedFile(Source);
  if (file.isEmpty()) return base;
  auto* c = dynamic_cast<TWaveReferenceCommand*>(WaveReferenceAt(X, Y));
  // Turns a position into seconds for the hint: 25,000,000 becomes 2.500s.
  const auto time = [](int64_t Position) { return QString::number(double(Position) / 1e7, 'f', 3) + QLatin1Char('s'); };
  FHint = c != nullptr ? QStringLiteral("Replace @") + time(c->StartZeit()) + QStringLiteral(": ") +
                             c->CommandDescription(true) + QLatin1Char(' ') + c->WaveDateiName() +
                             QStringLiteral(" with ") + file
                       : QStringLiteral("Insert: @") + time(PixelToPosition(X)) + QStringLiteral(": ") + file;
  LogEntry(FHint, false, false, QStringLiteral("Wave-track[") + QString::number(FAddress) + QLatin1Char(']'));
  return true;
}

bool TWaveSpurControl::DragDropEvent(QObject* Sender, const QMimeData* Source, int32_t X, int32_t Y) {
  // The wave editor's drag: its file, and its marked area for a wave reference under the drop.
  if (Source != nullptr && Source->hasFormat(QString::fromLatin1(kWaveEditorDragMimeType))) {
    TWaveEditorDragData data;
    QString error;
    if (!DecodeWaveEditorDrag(Source->data(QString::fromLatin1(kWaveEditorDragMimeType)), data, error)) {
      LogEntry(QStringLiteral("Refused a wave-editor drop: ") + error, true, false,
               QStringLiteral("Wave-track[") + QString::number(FAddress) + QLatin1Char(']'));
      return false;
    }
    TWaveEditorRange range;
    const bool area = WaveEditorRangeToPositions(data.AreaStart, data.AreaStop, data.SampleRate, range);
    // With no marked area the range is null and the file is dropped as a whole.
    return DropAudioFile(data.FileName, X, Y, area ? &range : nullptr);
  }
  const QString file = DraggedFile(Source);
  if (file.isEmpty()) return TCustomSubTracksSpurControl::DragDropEvent(Sender, Source, X, Y);
  return DropAudioFile(file, X, Y);
}

// Turns a marked area in samples into a start and length in positions. The ends may come in either
// order: 88200 and 44100 at 44100 Hz give a start and a length of 10,000,000 each, one second. An
// empty area or a rate of 0 or less returns false and leaves Range untouched.
bool WaveEditorRangeToPositions(int64_t StartSample, int64_t EndSample, int32_t FileRate, TWaveEditorRange& Range) {
  if (FileRate <= 0 || StartSample == EndSample) return false;
  const int64_t a = std::min(StartSample, EndSample), b = std::max(StartSample, EndSample);
  const auto toPosition = [FileRate](int64_t Samples) {
    // The product is formed in 128 bits, because samples times 10,000,000 leaves the 64-bit range
    // above about 922 billion samples. Negative samples count as 0.
    return int64_t((__int128(std::max<int64_t>(0, Samples)) * 10'000'000) / FileRate);
  };
  Range.Start = toPosition(a);
  // The difference of the two converted ends, so rounding down cannot move the end of the area
  // away from its own position.
  Range.Length = toPosition(b) - Range.Start;
  return true;
}

// Over an existing reference the drop replaces its file; elsewhere it inserts a new one. The range
// is applied to a replaced reference only, while a new one is fitted to the length of its source.
// Returns false if the timeline is locked or the store cannot be had.
bool TWaveSpurControl::DropAudioFile(const QString& File, int32_t X, int32_t Y, const TWaveEditorRange* Range) {
  if (File.isEmpty()) return false;
  if (FMSControl != nullptr && FMSControl->SpurBearbeitungsModus() == SBM_Locked) return false;
  TCommandListmanager* store = Store();
  if (store == nullptr) return false;
  const QString prefix = QStringLiteral("Wave-track[") + QString::number(FAddress) + QStringLiteral("]: Dropping audio-file[") +
                         File + QLatin1Char(']');
  auto* c = dynamic_cast<TWaveReferenceCommand*>(WaveReferenceAt(X, Y));
  if (c != nullptr) {
    // Its after snapshot is taken once the store is free again, on every way out.
    std::optional<TUndoStep> step;
    {
      TStoreAccess access(store, true);
      if (!access.Held()) return false;
      store->UnSelectAll();
      store->Select(c);
      // Opened before the file name changes, so the undo step starts from the old file.
      if (FMSControl != nullptr) step.emplace(store, prefix + QStringLiteral(" over ") + c->CommandDescription(true));
      c->SetWaveDateiName(File);
      c->StreamingMediaDataObject()->CheckForUpdate();
      if (Range != nullptr) {
        if (Range->Start != 0) c->SetPlayFromPosition(Range->Start);
        if (Range->Length > 0) c->SetDauer(Range->Length);
      }
    }
    step.reset();
  } else {
    const int64_t at = PixelToPosition(X);
    const QString step = prefix + QStringLiteral(" at position") + QString::number(double(at) / 1e7, 'f', 3);
    if (InsertWaveReference(File, at, true) == nullptr) return false;
    if (FMSControl != nullptr) FMSControl->Undo_MerkenAfter(step);
  }
  if (TCommandListmanager* s = Store()) s->OwnerServices().CheckProjectLength(false);
  if (FMSControl != nullptr) FMSControl->Invalidate_TracksOfClassAndAddress(SpurClass(), FAddress);
  return true;
}

bool TWaveSpurControl::InsertFileAtPosition(const QString& FileName, int64_t& Position) {
  if (!IsStreamingMediaFile(FileName)) return false;
  TWaveReferenceCommand* c = InsertWaveReference(FileName, Position, true);
  if (c == nullptr) return false;
  // Position moves to the end of the new command, so a caller with several files can lay them end
  // to end. On failure it is left as it was.
  Position = c->MaxPosition();
  return true;
}

// ---- painting -----------------------------------------------------------------------------------

void TWaveSpurControl::PaintCommandLists(QPainter* SpurGraph) {
  // The waveforms first, the points' handles over them.
  TCustomSubTracksSpurControl::PaintCommandLists(SpurGraph);
}

void TWaveSpurControl::PaintCommand(TCustomCommand* ACommand, QPainter* SpurGraph) {
  try {
    PaintWaveCommand(ACommand, SpurGraph);
  } catch (const std::exception& e) {
    const bool reference = dynamic_cast<TWaveReferenceCommand*>(ACommand) != nullptr;
    LogEntry(QString::fromLatin1(reference ? "TWaveReferenceCommand" : "TWaveVolumeCommand") +
                 QStringLiteral(".Paint exception: ") + QString::fromUtf8(e.what()),
             true, false, QStringLiteral("Global"));
  }
}

QRect TWaveSpurControl::CommandRect(TCustomCommand* ACommand) {
  const QRect r = TCustomSpurControl::CommandRect(ACommand);
  const int32_t h = height();
  if (auto* p = dynamic_cast<TWaveVolumeCommand*>(ACommand)) {
    // The line and both handles; the upper handle lies in the references' row.
    const QImage& handle = VolumePointHandle(p->Selected());
    const QSize size = handle.isNull() ? QSize(7, 7) : handle.size();
    const QPoint half(size.width() / 2, size.height() / 2);
    const int32_t x = PositionToPixel(p->StartZeit());
    const TPointRows rows = PointRows(p, h);
    const QPoint topLeft = QPoint(x, rows.UpperHandle) - half;
    // From the top of the upper handle to the bottom of the lower one. At full volume on 100 rows
    // the handles are centred on 2 and 98, so with a 7 by 7 sprite the rectangle starts at row -1
    // and is 96 + 7 = 103 rows high.
    return QRect(topLeft, QSize(size.width(), rows.LowerHandle - rows.UpperHandle + size.height()));
  }
  if (dynamic_cast<TWaveReferenceCommand*>(ACommand) != nullptr)
    return QRect(r.left(), 1, r.width(), std::max(1, h - 2));
  return TCustomSubTracksSpurControl::CommandRect(ACommand);
}

// Gives the source frame under a pixel in units of 1/10000 frame, so that columns narrower than a
// frame still differ. For a reference at 2 s that plays from 1 s, the pixel at 3 s is 2 s into the
// file: at 44100 Hz that is 88200 frames, returned as 882,000,000.
int64_t TWaveSpurControl::WaveFrameAt(TWaveReferenceCommand* W, int32_t X, double Rate) const {
  return int64_t(std::llround((double(PixelToPosition(X) - W->StartZeit()) / 1e7 * Rate +
                               double(W->PlayFromPosition()) / 1e7 * Rate) * 10000.0));
}

// Reads the peak of the single column X just as painting does, and allows one row of tolerance on
// each side. A mono column drawn over rows 25 to 75 is thus hit from 24 to 76.
bool TWaveSpurControl::WaveformHit(TWaveReferenceCommand* W, int32_t X, int32_t Y) {
  const int32_t m = height() / 2;
  TWaveDatei* d = W != nullptr ? W->WaveDatei() : nullptr;
  if (d != nullptr) {
    const double rate = std::max(1, int32_t(d->SampleRate()));
    TWaveGraphicSampleArray gs;
    if (d->ReadGraphicSamples(gs, 0, 1, WaveFrameAt(W, X, rate), WaveFrameAt(W, X + 1, rate)) && !gs.empty()) {
      const TColumnSpans spans = ColumnSpans(gs[0], d->IsStereo(), m);
      for (int32_t k = 0; k < spans.Count; ++k)
        if (Y >= std::min(spans.Top[k], spans.Bottom[k]) - 1 && Y <= std::max(spans.Top[k], spans.Bottom[k]) + 1)
          return true;
      return false;
    }
  }
  // Without peaks painting shows only a centre line, so only that line and its neighbouring rows
  // can be hit.
  return std::abs(Y - m) <= 1;
}

void TWaveSpurControl::PaintWaveCommand(TCustomCommand* ACommand, QPainter* SpurGraph) {
  const int32_t h = height();
  const int32_t m = h / 2;
  TWaveMixer* mixer = Mixer();
  const bool muted = mixer != nullptr && mixer->MutedForAddress(FAddress);
  if (auto* p = dynamic_cast<TWaveVolumeCommand*>(ACommand)) {
    const int32_t x = PositionToPixel(p->StartZeit());
    const TPointRows rows = PointRows(p, h);
    SpurGraph->setPen(p->Selected() ? kPointSelected : kPoint);
    SpurGraph->drawLine(x, rows.Left, x, rows.Right);
    const QImage& handle = VolumePointHandle(p->Selected());
    const QPoint half(handle.width() / 2, handle.height() / 2);
    SpurGraph->drawImage(QPoint(x, rows.UpperHandle) - half, handle);
    SpurGraph->drawImage(QPoint(x, rows.LowerHandle) - half, handle);
    return;
  }
  auto* w = dynamic_cast<TWaveReferenceCommand*>(ACommand);
  if (w == nullptr) {
    TCustomSubTracksSpurControl::PaintCommand(ACommand, SpurGraph);
    return;
  }
  const int32_t x1 = PositionToPixel(w->StartZeit());
  // At least one pixel wide, so a very short reference stays visible at a small zoom.
  const int32_t x2 = std::max(x1 + 1, PositionToPixel(w->MaxPosition()));
  // Only the visible columns and one more on each side are worked out, so the cost depends on the
  // painted width and not on the length of the command.
  const int32_t c1 = std::max(x1, SpurClipRect.left() - 1), c2 = std::min(x2, SpurClipRect.right() + 1);
  SpurGraph->fillRect(QRect(x1, 1, x2 - x1, h - 2), muted ? kBodyMuted : kBody);
  // The waveform: one peak per column from the peak files of a wave document, else a centre line.
  SpurGraph->setPen(muted ? kWaveMuted : kWave);
  bool drawn = false;
  TWaveDatei* d = w->WaveDatei();
  if (d != nullptr && c2 > c1) {
    const double rate = std::max(1, int32_t(d->SampleRate()));
    TWaveGraphicSampleArray gs;
    if (d->ReadGraphicSamples(gs, 0, c2 - c1, WaveFrameAt(w, c1, rate), WaveFrameAt(w, c2, rate))) {
      const bool stereo = d->IsStereo();
      for (int32_t x = c1; x <= c2; ++x) {
        const TColumnSpans spans = ColumnSpans(gs[size_t(x - c1)], stereo, m);
        for (int32_t k = 0; k < spans.Count; ++k) SpurGraph->drawLine(x, spans.Top[k], x, spans.Bottom[k]);
      }
      drawn = true;
    }
  }
  // Used when there is no wave document or its peaks could not be read.
  if (!drawn) SpurGraph->drawLine(x1, m, x2, m);
  // The envelope: fades times the levels of the address's points, full level before the first.
  TCommandList* points = UsedCommandList(1, FAddress);
  QPolygon envelope;
  const int64_t dauer = std::max<int64_t>(1, w->Dauer());
  for (int32_t x = c1; x <= c2; ++x) {
    const int64_t pos = PixelToPosition(x);
    const int64_t t = pos - w->StartZeit();
    // The fades are factors that multiply where they overlap. A quarter of the way into the
    // fade-in gives 0.25; one second before the end of a two-second fade-out gives 0.5.
    double g = 1.0;
    if (w->FadeIn() > 0 && t < w->FadeIn()) g = std::max(0.0, double(t) / double(w->FadeIn()));
    if (w->FadeOut() > 0 && t > dauer - w->FadeOut()) g *= std::max(0.0, double(dauer - t) / double(w->FadeOut()));
    float l = 1.0f, r = 1.0f;
    PointLevels(points, pos, l, r);
    // One line stands for both channels, so the louder side of the points and of the command's own
    // volumes counts.
    const double level = g * std::max(l, r) * std::max(w->VolumeL(), w->VolumeR()) / double(WaveVolumeUnity);
    // Full level lies on row 1 and silence on row h - 2: for h = 100 a level of 0.5 gives row 1 +
    // 49 = 50. The clamp holds levels above full at the top edge.
    envelope << QPoint(x, 1 + int32_t(std::lround((h - 3) * (1.0 - std::clamp(level, 0.0, 1.0)))));
  }
  SpurGraph->setPen(kEnvelope);
  SpurGraph->drawPolyline(envelope);
  if (w->Selected()) {
    SpurGraph->setPen(kPointSelected);
    // An outline drawn by drawRect is one pixel wider and higher than its size, so the reduced
    // size makes it end on the last pixels of the filled body.
    SpurGraph->drawRect(QRect(x1, 1, x2 - x1 - 1, h - 3));
    // The handles of the current command, once it is wide enough to tell them apart.
    TCommandListmanager* store = Store();
    if (x2 - x1 > 15 && store != nullptr && store->ActualCommand() == w) {
      const int32_t hl = (m * w->VolumeL()) / WaveVolumeUnity, hr = (m * w->VolumeR()) / WaveVolumeUnity;
      // The fade handles keep at least 6 pixels from the ends, so with no fade set they do not
      // cover the handles on the edges.
      const int32_t xfi = std::max(PositionToPixel(w->StartZeit() + w->FadeIn()), x1 + 6);
      const int32_t xfo = std::min(PositionToPixel(w->MaxPosition() - w->FadeOut()), x2 - 6);
      SpurGraph->setPen(QColor(Qt::red));
      SpurGraph->setBrush(QColor(Qt::white));
      DrawAnfasser(SpurGraph, x1, h, aaLeftBottom);
      DrawAnfasser(SpurGraph, xfi, m - hl, aaRightTop);
      DrawAnfasser(SpurGraph, xfi, m + hr - 4, aaRightTop);
      DrawAnfasser(SpurGraph, xfo, m - hl, aaLeftTop);
      DrawAnfasser(SpurGraph, xfo, m + hr - 4, aaLeftTop);
      DrawAnfasser(SpurGraph, x1, m, aaLeftCenter);
      DrawAnfasser(SpurGraph, x2, m, aaRightCenter);
      // The painter is shared with the commands drawn next, which would otherwise get the white
      // fill.
      SpurGraph->setBrush(Qt::NoBrush);
    }
  }
}

void RegisterWaveTrackClasses() {
  RegisterSpurControlClass(TWaveSpurControl::StaticClass());
  RegisterWaveCommandClasses();
}

namespace {
THookSlot<IWaveTrackMenus>& MenusSlot() {
  // A static inside the function is built on first use, so a hook can be set even from another
  // static initialiser, whatever the order.
  static THookSlot<IWaveTrackMenus> slot{"WaveTrackMenusHook"};
  return slot;
}
// Builds the slot at program start even if nobody sets or asks for the hook.
[[maybe_unused]] THookSlot<IWaveTrackMenus>& g_MenusSlot = MenusSlot();
}  // namespace

void SetWaveTrackMenusHook(IWaveTrackMenus* Hook) { MenusSlot().Set(Hook); }
// The result may be null, and both menu handlers above test for that.
IWaveTrackMenus* WaveTrackMenusHook() { return MenusSlot().Installed(); }
