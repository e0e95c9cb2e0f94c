/*
 * Implements two timeline commands of the wave track: a reference that plays an audio file, and a
 * volume point that sets levels at one moment. The reference keeps its length, fades and volumes
 * itself, while the file name, play-from position and channel factors go through its media data
 * object. Loading, mouse drags, scaling and splitting end in the same clamping setters, so the
 * order of calls matters: source before play-from, length before fades. Mouse work has two halves:
 * CalcCommandMehrSpurModus finds the handle under the pointer and starts a drag,
 * CommandMehrSpurModusVerarbeitung carries out each movement. The class info objects describe the
 * commands to the store and are installed at the end.
 */
#include "audio_tracks/WaveTrack_Commands.h"

#include "audio/QMT_AudioStreamReaderManager.h"
#include "audio/WaveDatei.h"
#include "audio/WaveFileFormat.h"
#include "audio/WaveMixer.h"
#include "audio_tracks/WaveSpurControl.h"
#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "core/SearchPath_Manager.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Hooks.h"
#include "project/CommandList_Manager_EditTargets.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/CommandList_Manager_StoreHooks.h"
#include "project/Undo_Step.h"
#include "ui/UI_TextRoutines.h"

#include <QCursor>
#include <QGuiApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// These keys are part of the stored project format: WriteData and LoadData must use the same text,
// and a renamed key would make old values read as their defaults. The two volume keys serve both
// the reference and the volume point.
const QString KeyWaveFile = QStringLiteral("WaveFile");
const QString KeyPlayFrom = QStringLiteral("PlayFromPosition");
const QString KeyFadeIn = QStringLiteral("FadeIn");
const QString KeyFadeOut = QStringLiteral("FadeOut");
const QString KeyVolumeL = QStringLiteral("VolumeL");
const QString KeyVolumeR = QStringLiteral("VolumeR");

// Older files counted fades (up to 4.53) and the play-from position (up to 5.13) in mixer samples.
constexpr double LastSampleFadesVersion = 4.53;
// The two limits are independent. A file of version 5.00, for example, has its play-from position
// converted but its fades taken as they stand.
constexpr double LastSamplePlayFromVersion = 5.13;
constexpr double FirstOwnMediaSourceVersion = 5.14;

bool IsWavName(const QString& Name) { return Name.endsWith(QStringLiteral(".WAV"), Qt::CaseInsensitive); }

// The wave document opens 16-bit PCM files of one or two channels only; other wave files still
// play through the media source and draw a centre line, without the document's refusal box.
// A missing file is looked for first (a LAN-group client fetches it from its server), so the
// format decides alike on every computer; Name becomes the file found.
bool WaveDocumentCanOpen(QString& Name) {
  if (!QFileInfo::exists(Name) && SearchPathManager != nullptr) {
    QString found = Name;
    if (SearchPathManager->SearchFile(found, true, true, false, true)) Name = found;
  }
  // A file that exists but cannot be opened counts as refused, while one that is still missing
  // counts as acceptable, so that the document gets its chance to look for it.
  QFile f(Name);
  if (!f.exists()) return true;  // the document's lookup asks for a missing file
  if (!f.open(QIODevice::ReadOnly)) return false;
  TWaveRiffInfo info;
  // The parser reads through this callback at offsets of its own choice. A failed seek reports 0
  // bytes, so it looks like a short read and not like data from the wrong place.
  const TWaveReadAt read = [&f](uint64_t Offset, void* Buffer, uint32_t Count) -> int64_t {
    if (!f.seek(qint64(Offset))) return 0;
    return f.read(static_cast<char*>(Buffer), Count);
  };
  return ParseWaveRiff(read, uint64_t(f.size()), info) == TWaveRiffResult::Ok;
}

// Takes 64 bits so that a large number is clamped before it is narrowed; narrowing first could
// turn it into a value that looks valid.
int32_t ClampVolume(int64_t V) { return static_cast<int32_t>(std::clamp<int64_t>(V, 0, WaveVolumeUnity)); }

// Built on the first call and kept, so both the base class info and the template below hand out
// the same identity without depending on the order of static initialisation.
TSpurControlClass WaveTrackIdentity() {
  static const TSpurControlClass c = NamedClassIdentity(QStringLiteral("TWaveSpurControl"));
  return c;
}

// Shared by the three classes: the wave track, its eight addresses, moved together as one family.
template <class TCmd, class TBase>
class TWaveClassInfo : public TFadeValuesCommandClassInfoOf<TCmd, TBase> {
 public:
  using TFadeValuesCommandClassInfoOf<TCmd, TBase>::TFadeValuesCommandClassInfoOf;
  QString CommandSpurTypInfo() const override { return QStringLiteral("Wave-track"); }
  int32_t MINAddress() const override { return 0; }
  int32_t MAXAddress() const override { return 7; }
  TCustomCommandClass MoveDauerAndStartZeitCommandClass() const override { return TWaveCommand::StaticClass(); }
  TSpurControlClass SpurControlClass() const override { return WaveTrackIdentity(); }
  TCustomCommandClass CommandClass() const override { return this; }
  int32_t ZeichenEbenen() const override { return 2; }
};

// The abstract base creates nothing.
class TWaveCommandClassInfo : public TCustomSubTrackFadeValuesCommandClassInfo {
 public:
  using TCustomSubTrackFadeValuesCommandClassInfo::TCustomSubTrackFadeValuesCommandClassInfo;
  // The base serves only as the common parent and as the class the family is moved by.
  bool CanCreate() const override { return false; }
  int32_t CommandClass_GUID() const override { return 1; }
  QString CommandSpurTypInfo() const override { return QStringLiteral("Wave-track"); }
  int32_t MINAddress() const override { return 0; }
  int32_t MAXAddress() const override { return 7; }
  // This object is what TWaveCommand::StaticClass() returns, so the base answers with the same
  // class that the template gives for the reference and the volume point.
  TCustomCommandClass MoveDauerAndStartZeitCommandClass() const override { return this; }
  TSpurControlClass SpurControlClass() const override { return WaveTrackIdentity(); }
};

class TWaveReferenceCommandClassInfo
    : public TWaveClassInfo<TWaveReferenceCommand, TCustomSubTrackFadeValuesCommandClassInfo> {
 public:
  using TWaveClassInfo::TWaveClassInfo;
  int32_t CommandClass_GUID() const override { return 2; }
  QString CommandName() const override { return QStringLiteral("Wave-reference"); }
  bool CanCrossfade() const override { return true; }
  // The fade-values base always fades from the previous command; a wave reference does not.
  bool CommandType_AlwaysFadeFromPrev() const override { return false; }
  // CommandScalerData_Update and CommandScaler_ScaleExecute cast the scaler data to this type.
  // With another factory here the casts would fail and the fades would no longer scale.
  TCommandScalerDataClass CommandScalerDataClass() const override { return &TWaveReferenceCommandScalerData::CreateFor; }
};

class TWaveVolumeCommandClassInfo
    : public TWaveClassInfo<TWaveVolumeCommand, TCustomSubTrackFadeValuesCommandClassInfo> {
 public:
  using TWaveClassInfo::TWaveClassInfo;
  int32_t CommandClass_GUID() const override { return 3; }
  QString CommandName() const override { return QStringLiteral("Volume-point"); }
  bool CommandType_AlwaysStretchToNext() const override { return false; }
  bool CommandType_AlwaysFadeFromPrev() const override { return true; }
};

int64_t MixerSamplesToPosition(int64_t Samples) { return AudioMixerHook().SampleToPosition(Samples, 0); }

}  // namespace

// ---- base ---------------------------------------------------------------------------------------

TCustomCommandClass TWaveCommand::StaticClass() {
  // The local static gives the class one object whose address is its identity. The parent's
  // StaticClass() runs inside the initialiser, so the parent exists before the child whichever is
  // asked for first.
  static const TWaveCommandClassInfo info(QStringLiteral("TWaveCommand"), TCustomSubTrackFadeValuesCommand::StaticClass());
  return &info;
}

// ---- wave reference -----------------------------------------------------------------------------

TCustomCommandClass TWaveReferenceCommand::StaticClass() {
  static const TWaveReferenceCommandClassInfo info(QStringLiteral("TWaveReferenceCommand"), TWaveCommand::StaticClass());
  return &info;
}

// The data object belongs to this command alone and exists from here until the destructor, which
// is why the other methods use it without a null check. It streams sound only, even when the
// source also holds pictures.
TWaveReferenceCommand::TWaveReferenceCommand()
    : FStreamingMediaDataObject(std::make_unique<TQMT_StreamingMediaDataObject>()) {
  FStreamingMediaDataObject->SetStreamAudio(true);
  FStreamingMediaDataObject->SetStreamVideo(false);
}

TWaveReferenceCommand::~TWaveReferenceCommand() {
  // The document is released first and the media object second, both in the body, so the order
  // does not hang on how the members are declared.
  ReleaseWaveDatei();
  FStreamingMediaDataObject.reset();
}

void TWaveReferenceCommand::ReleaseWaveDatei() {
  if (FWaveDateiReference == nullptr) return;
  TWaveDatei* d = FWaveDateiReference;
  // The field is cleared before Release runs, so a nested call finds nothing left to release and
  // the reference is given back once only.
  FWaveDateiReference = nullptr;
  d->Release(this);
}

// Changes the file: the old document is released, a new one is taken where possible, and the media
// source is pointed at the name. An unchanged name returns at once and leaves the source as it is.
// A file that is no .WAV, or that the document refuses, leaves the document pointer null, and the
// media source is set all the same.
void TWaveReferenceCommand::SetWaveDateiName(const QString& Value) {
  if (Value == FWaveDateiName) return;
  QString name = Value;
  ReleaseWaveDatei();
  // The search may change only this copy. The document opens the file found, while the command
  // stores and saves the name it was given.
  QString found = name;
  if (IsWavName(name) && WaveDocumentCanOpen(found)) {
    if (TGlobalWaveDateiManager* m = GlobalWaveDateiManager()) {
      if (TWaveDatei* d = m->Get_WaveDatei(found, 0, 0, false)) {
        // This reference is the counterpart of the Release in ReleaseWaveDatei; the pointer is
        // kept only together with it.
        d->AddReference(this);
        FWaveDateiReference = d;
      }
    }
  }
  FStreamingMediaDataObject->SetSourceType(smstFileNameURL);
  FStreamingMediaDataObject->SetSourceName(name);
  FWaveDateiName = name;
  IncListChangedTag();
}

// Returns 0 both for a source without stream infos and for a negative duration. Callers take 0 as
// "not known" and then apply no upper limit.
int64_t TWaveReferenceCommand::SourceAudioDuration() {
  TQMT_MediaStreamInfos* info = FStreamingMediaDataObject->AudioSourceStreamInfos();
  return info != nullptr ? std::max<int64_t>(0, info->Duration()) : 0;
}

// The media data object holds the only copy of this value, so there is no second field to keep in
// step.
int64_t TWaveReferenceCommand::PlayFromPosition() const { return FStreamingMediaDataObject->PlayFromPos(); }

void TWaveReferenceCommand::SetPlayFromPosition(int64_t Value) {
  Value = std::max<int64_t>(0, Value);
  // An uninspected source has no duration yet: the value is kept until it has one.
  const int64_t duration = SourceAudioDuration();
  if (duration > 0) Value = std::min(Value, duration);
  if (Value != FStreamingMediaDataObject->PlayFromPos()) FStreamingMediaDataObject->SetPlayFromPos(Value);
}

// Limits the fade to WaveFadeMAX and to the room the fade-out leaves. With a length of 1000 and a
// fade-out of 300, a request for 900 becomes 700. The lower limit comes last, because the room is
// negative while the fade-out is longer than the command, and the result must then be 0. Whoever
// changes both fades has to clear the fade-out first, or its old value limits the new fade-in.
void TWaveReferenceCommand::SetFadeIn(int64_t Value) {
  Value = std::min(Value, WaveFadeMAX);
  Value = std::min(Value, Dauer() - FFadeOut);
  FFadeIn = std::max<int64_t>(0, Value);
}

// The mirror of SetFadeIn: with a length of 1000 and a fade-in of 700, at most 300 is left. The
// fade that is set first therefore wins when the two do not fit together.
void TWaveReferenceCommand::SetFadeOut(int64_t Value) {
  Value = std::min(Value, WaveFadeMAX);
  Value = std::min(Value, Dauer() - FFadeIn);
  FFadeOut = std::max<int64_t>(0, Value);
}

void TWaveReferenceCommand::SetVolumeL(int32_t Value) {
  if (Value == FVolumeL) return;
  FVolumeL = ClampVolume(Value);
  // The integer level is what is stored; the mixer gets it as a factor from 0 to 1. Left maps
  // input channel 0 to output 0, and SetVolumeR does the same for channel 1.
  FStreamingMediaDataObject->SetAudioChannelMixer_Factor(0, 0, float(FVolumeL) / float(WaveVolumeUnity));
}

void TWaveReferenceCommand::SetVolumeR(int32_t Value) {
  if (Value == FVolumeR) return;
  FVolumeR = ClampVolume(Value);
  FStreamingMediaDataObject->SetAudioChannelMixer_Factor(1, 1, float(FVolumeR) / float(WaveVolumeUnity));
}

bool TWaveReferenceCommand::RecalcCalulatedPositions(bool ForcedUpdate, bool DoCheckDauer) {
  const bool result = TWaveCommand::RecalcCalulatedPositions(ForcedUpdate, DoCheckDauer);
  // The media object has its own copy of the command's span. It is refreshed after the base call,
  // because that call may change the positions read here.
  FStreamingMediaDataObject->SetStartPos(StartZeit());
  FStreamingMediaDataObject->SetEndPos(MaxPosition());
  return result;
}

// BestDistance goes in and out: an edge must be strictly closer than the best so far, and then
// lowers it for the candidates that follow. With Source 1000 and a best distance of 50, a fade
// edge at 1030 wins and leaves 30; a second edge at 970 ties and is passed over.
int64_t TWaveReferenceCommand::SnapToCommandEdges(int64_t Source, int64_t Default, int64_t MinPos, int64_t MaxPos,
                                                  int64_t& BestDistance) {
  int64_t result = TWaveCommand::SnapToCommandEdges(Source, Default, MinPos, MaxPos, BestDistance);
  // The fade edges snap as well, while there are fades.
  const int64_t edges[2] = {FFadeIn > 0 ? StartZeit() + FFadeIn : -1, FFadeOut > 0 ? MaxPosition() - FFadeOut : -1};
  for (const int64_t edge : edges) {
    if (edge < 0 || edge < MinPos || edge > MaxPos || std::llabs(edge - Source) >= BestDistance) continue;
    BestDistance = std::llabs(edge - Source);
    result = edge;
  }
  return result;
}

// Adds to the base check that a command may not last longer than the audio left after its
// play-from position. With a source of 10000, a play-from of 2000 and a rate of 2, the longest
// length is 4000. Returns true when the base or this limit changed something.
bool TWaveReferenceCommand::CheckDauer(bool ForcedCheck) {
  const bool result = TWaveCommand::CheckDauer(ForcedCheck);
  // The source is brought up to date first, since the limit below rests on its duration.
  FStreamingMediaDataObject->CheckForUpdate();
  const int64_t duration = SourceAudioDuration();
  bool cut = false;
  if (duration > 0) {
    // The sign of the rate does not matter for the length, and the lower bound keeps the division
    // from running into zero.
    const double rate = std::max(0.001, std::fabs(FStreamingMediaDataObject->PlaybackRate()));
    // A stored duration and a slow rate may ask for more than any command can last.
    const double span = std::trunc(double(std::max<int64_t>(0, duration - PlayFromPosition())) / rate);
    // The comparison is made while the value is still a double, because converting a double that
    // does not fit into 64 bits is undefined.
    const auto longest = static_cast<int64_t>(std::min(span, double(CommandPositionMAX)));
    if (FPossibleDauer > longest) {
      // The fields are written directly. The possible length is lowered, the wanted one only if it
      // is longer too, and the end is rebuilt from the possible start so that the three agree.
      FPossibleDauer = longest;
      if (FDauer > longest) FDauer = longest;
      FMaxPosition = FPossibleStartZeit + FPossibleDauer;
      NeedsRecalcCalulatedPositions();
      cut = true;
    }
  }
  // Both fades fit the new length, the fade-in first.
  if (result || cut) {
    // Both fades are cleared so that neither is measured against the other's old value. If the
    // length falls to 500 with fades of 400 and 300, the fade-in stays 400 and the fade-out
    // becomes 100.
    const int64_t in = FFadeIn, out = FFadeOut;
    SetFadeOut(0);
    SetFadeIn(0);
    SetFadeIn(in);
    SetFadeOut(out);
  }
  return result || cut;
}

void TWaveReferenceCommand::CommandGUIDAssigned() {
  TWaveCommand::CommandGUIDAssigned();
  // The media object can be tied to its owner only now, because the GUID has just been assigned.
  FStreamingMediaDataObject->SetOwningCommand(this, CommandGUID());
}

void TWaveReferenceCommand::DeleteCommand() {
  // The stream is found by the command's GUID and deleted before the base call, and only for a
  // command that is in a store and not yet deleted, so a repeated call does not ask for it twice.
  if (ParentCommandListManager() != nullptr && !CommandDeleted())
    if (TQMT_AudioStreamReaderManager* m = GlobalAudioStreamReaderManager()) m->DeleteStream(CommandGUID());
  TWaveCommand::DeleteCommand();
}

bool TWaveReferenceCommand::UsedFileNamesToStringList(QStringList& AStringList) {
  TWaveCommand::UsedFileNamesToStringList(AStringList);
  if (!FWaveDateiName.isEmpty()) AStringList.append(FWaveDateiName);
  return true;
}

bool TWaveReferenceCommand::StreamingMediaData_Force_CheckForUpdate() {
  return FStreamingMediaDataObject->CheckForUpdate();
}

// Records the fade edges as absolute positions, so that scaling treats them like the start and the
// end. CommandScaler_ScaleExecute starts from these recorded values and not from the current
// fades, so repeated steps of one drag do not add up.
void TWaveReferenceCommand::CommandScalerData_Update() {
  TWaveCommand::CommandScalerData_Update();
  if (auto* r = dynamic_cast<TWaveReferenceCommandScalerData*>(CommandScalerData())) {
    r->Init_FadeInEndPos = r->Init_StartPos + FFadeIn;
    r->Init_FadeOutStartPos = r->Init_EndPos - FFadeOut;
  }
}

// Runs after the base has scaled start and length, and turns the scaled edges back into lengths.
// If the start stays at 1000 and the fade-in edge goes from 1200 to 1400, the fade-in grows from
// 200 to 400. When only the start times are scaled, or the action is not saScale, the fades keep
// their lengths.
void TWaveReferenceCommand::CommandScaler_ScaleExecute() {
  TWaveCommand::CommandScaler_ScaleExecute();
  auto* r = dynamic_cast<TWaveReferenceCommandScalerData*>(CommandScalerData());
  TCommandListmanager* store = ParentCommandListManager();
  if (!r || !store || !store->Scaler_Data() || !store->Scaler_Data()->Scaler_FactorOK) return;
  if (store->Scaler_Action() != saScale || store->Scaler_ScaleStartZeitOnly()) return;
  const bool partial = ClassType()->CommandScalesPartial();
  const int64_t in = store->Scaler_Scale(r->Init_FadeInEndPos, partial) - StartZeit();
  const int64_t out = StartZeit() + Dauer() - store->Scaler_Scale(r->Init_FadeOutStartPos, partial);
  // The old fades must not clamp the new ones: both go first.
  SetFadeOut(0);
  // SetFadeIn looks at the fade-out only and replaces its own old value, so clearing the fade-out
  // was enough. The fade-in takes its room first if the two no longer fit.
  SetFadeIn(in);
  SetFadeOut(out);
}

void TWaveReferenceCommand::WriteData(TSectionItemDatei& ZielDatei, const QString& Section) {
  TWaveCommand::WriteData(ZielDatei, Section);
  // The media object writes into the same section, so its keys and the ones below share one set of
  // names.
  FStreamingMediaDataObject->WriteData(ZielDatei, Section);
  ZielDatei.WriteString(Section, KeyWaveFile, FWaveDateiName);
  ZielDatei.WriteInteger(Section, KeyPlayFrom, PlayFromPosition());
  ZielDatei.WriteInteger(Section, KeyFadeIn, FFadeIn);
  ZielDatei.WriteInteger(Section, KeyFadeOut, FFadeOut);
  ZielDatei.WriteInteger(Section, KeyVolumeL, FVolumeL);
  ZielDatei.WriteInteger(Section, KeyVolumeR, FVolumeR);
}

// The order carries the limits: the base brings the length that the fades are clamped to, and the
// source must be known before the play-from position is clamped to its duration.
void TWaveReferenceCommand::LoadData(TSectionItemDatei& ZielDatei, const QString& Section) {
  TWaveCommand::LoadData(ZielDatei, Section);
  FStreamingMediaDataObject->LoadData(ZielDatei, Section, true);
  SetWaveDateiName(ZielDatei.ReadString(Section, KeyWaveFile, QString()));
  const double version = ZielDatei.Version_Merker;
  // Versions are doubles, so each comparison has a small tolerance; a 5.14 stored a hair below its
  // value is not taken for an older file.
  if (version < FirstOwnMediaSourceVersion - 1e-9) {
    // Files before the command kept its own media source: the file is the source.
    FStreamingMediaDataObject->SetSourceType(smstFileNameURL);
    FStreamingMediaDataObject->SetStartPos(StartZeit());
    FStreamingMediaDataObject->SetEndPos(StartZeit() + Dauer());
    FStreamingMediaDataObject->SetStreamAudio(true);
    FStreamingMediaDataObject->CheckForUpdate();
  }
  int64_t playFrom = ZielDatei.ReadInteger(Section, KeyPlayFrom, 0);
  // The conversion comes before the setter, because the setter compares with a duration in
  // positions and a sample count would be clamped against the wrong unit.
  if (version <= LastSamplePlayFromVersion + 1e-9) playFrom = MixerSamplesToPosition(playFrom);
  SetPlayFromPosition(playFrom);
  // The locals keep the numbers from the file. The setters may shorten what they store, and the
  // conversion for older files further down has to start from the full values.
  int64_t fadeIn = ZielDatei.ReadInteger(Section, KeyFadeIn, 0);
  int64_t fadeOut = ZielDatei.ReadInteger(Section, KeyFadeOut, 0);
  SetFadeIn(fadeIn);
  SetFadeOut(fadeOut);
  // A missing volume key means full level.
  SetVolumeL(ClampVolume(ZielDatei.ReadInteger(Section, KeyVolumeL, WaveVolumeUnity)));
  SetVolumeR(ClampVolume(ZielDatei.ReadInteger(Section, KeyVolumeR, WaveVolumeUnity)));
  if (version <= LastSampleFadesVersion + 1e-9) {
    fadeIn = MixerSamplesToPosition(fadeIn);
    fadeOut = MixerSamplesToPosition(fadeOut);
    // The fade-out still holds an unconverted sample count here; left in place, it would limit the
    // converted fade-in.
    SetFadeOut(0);
    SetFadeIn(fadeIn);
    SetFadeOut(fadeOut);
  }
  IncListChangedTag();
}

// The binary form has no keys, so the order and width of these writes are the format. Any change
// here has to be made in BinaryReadData as well.
void TWaveReferenceCommand::BinaryWriteData(TQMTFileStream& Datei) {
  TWaveCommand::BinaryWriteData(Datei);
  Datei.WriteString(FWaveDateiName);
  FStreamingMediaDataObject->BinaryWriteData(Datei);
  Datei.WriteInt64(PlayFromPosition());
  Datei.WriteInt64(FFadeIn);
  Datei.WriteInt64(FFadeOut);
  Datei.WriteInteger(FVolumeL);
  Datei.WriteInteger(FVolumeR);
}

void TWaveReferenceCommand::BinaryReadData(TQMTFileStream& Datei) {
  TWaveCommand::BinaryReadData(Datei);
  // Data that ends early is accepted: each early return leaves the values not yet read as they
  // were.
  if (!BinaryReadRemains(Datei, 4)) return;
  QString name = Datei.ReadString();
  // A LAN-group client finds the server's files through its own search paths.
  if (!name.isEmpty() && MediaTypesHost().LANGroupClientEnabled() && SearchPathManager != nullptr) {
    // Here the name found replaces the stored one, unlike in SetWaveDateiName, so the client's
    // command carries its own path from now on.
    QString found = name;
    if (SearchPathManager->SearchFile(found, true, true, false, true)) name = found;
  }
  SetWaveDateiName(name);
  FStreamingMediaDataObject->BinaryReadData(Datei, true);
  // The tail is three 64-bit and two 32-bit values, 32 bytes in all. It is read whole or not at
  // all, so half a set of values is never applied.
  if (!BinaryReadRemains(Datei, 3 * 8 + 2 * 4)) return;
  const int64_t playFrom = Datei.ReadInt64();
  const int64_t fadeIn = Datei.ReadInt64();
  const int64_t fadeOut = Datei.ReadInt64();
  const int32_t volumeL = Datei.ReadInteger();
  const int32_t volumeR = Datei.ReadInteger();
  // All five values are read before the first setter runs. The source is already set and the base
  // has read the length, so the limits in the setters apply to this command's own data.
  SetPlayFromPosition(playFrom);
  SetFadeIn(fadeIn);
  SetFadeOut(fadeOut);
  SetVolumeL(volumeL);
  SetVolumeR(volumeR);
}

// ---- volume point -------------------------------------------------------------------------------

TCustomCommandClass TWaveVolumeCommand::StaticClass() {
  static const TWaveVolumeCommandClassInfo info(QStringLiteral("TWaveVolumeCommand"), TWaveCommand::StaticClass());
  return &info;
}

TWaveVolumeCommand::TWaveVolumeCommand() = default;

// Without a mixer two channels are assumed. The result stays between 1 and Num_Values(), so it can
// serve as a count of valid entries.
int32_t TWaveVolumeCommand::Used_Num_Values() const {
  const TWaveMixer* m = GlobalWaveMixer();
  return std::clamp(m != nullptr ? m->Settings().Channels : 2, 1, Num_Values());
}

// Spreads the two levels over all values, even indices left and odd ones right, so four values
// become L, R, L, R. It fills the ones beyond Used_Num_Values() too, so they are right if the
// mixer later has more channels.
void TWaveVolumeCommand::ApplyVolumesToValues() {
  const float l = float(FVolumeL) / float(WaveVolumeUnity), r = float(FVolumeR) / float(WaveVolumeUnity);
  for (int32_t k = 0; k < Num_Values(); ++k) SetValue(k, (k % 2) == 0 ? l : r);
}

// The integer level and the float values are two forms of one setting and must change together.
// There is no shortcut for an unchanged level, so loading a full level also fills the values.
void TWaveVolumeCommand::SetVolumeL(int32_t Value) {
  FVolumeL = ClampVolume(Value);
  ApplyVolumesToValues();
  IncListChangedTag();
}

void TWaveVolumeCommand::SetVolumeR(int32_t Value) {
  FVolumeR = ClampVolume(Value);
  ApplyVolumesToValues();
  IncListChangedTag();
}

// A point marks a moment, so any length asked for becomes 0. The other methods call the base
// version with 0 for the same reason.
void TWaveVolumeCommand::SetDauer(int64_t /*Value*/) { TWaveCommand::SetDauer(0); }

void TWaveVolumeCommand::SetStartZeit(int64_t Value) {
  TWaveCommand::SetStartZeit(Value);
  // Set again after each move, so the length is 0 whatever the base does with it while moving.
  TWaveCommand::SetDauer(0);
}

void TWaveVolumeCommand::WriteData(TSectionItemDatei& ZielDatei, const QString& Section) {
  TWaveCommand::WriteData(ZielDatei, Section);
  ZielDatei.WriteInteger(Section, KeyVolumeL, FVolumeL);
  ZielDatei.WriteInteger(Section, KeyVolumeR, FVolumeR);
}

void TWaveVolumeCommand::LoadData(TSectionItemDatei& ZielDatei, const QString& Section) {
  TWaveCommand::LoadData(ZielDatei, Section);
  // The base may have loaded a length from the file; it is dropped before the levels are applied.
  TWaveCommand::SetDauer(0);
  SetVolumeL(ClampVolume(ZielDatei.ReadInteger(Section, KeyVolumeL, WaveVolumeUnity)));
  SetVolumeR(ClampVolume(ZielDatei.ReadInteger(Section, KeyVolumeR, WaveVolumeUnity)));
}

void TWaveVolumeCommand::BinaryWriteData(TQMTFileStream& Datei) {
  TWaveCommand::BinaryWriteData(Datei);
  Datei.WriteInteger(FVolumeL);
  Datei.WriteInteger(FVolumeR);
}

void TWaveVolumeCommand::BinaryReadData(TQMTFileStream& Datei) {
  TWaveCommand::BinaryReadData(Datei);
  TWaveCommand::SetDauer(0);
  // Two 32-bit levels, left before right as BinaryWriteData writes them. If they are missing, the
  // point keeps the levels it has.
  if (!BinaryReadRemains(Datei, 2 * 4)) return;
  const int32_t l = Datei.ReadInteger();
  const int32_t r = Datei.ReadInteger();
  SetVolumeL(l);
  SetVolumeR(r);
}


// ---- mouse editing ------------------------------------------------------------------------------

namespace {

constexpr int32_t CR_MoveY = 122;
constexpr int32_t CR_MoveStartPosition = 123;
constexpr int32_t CR_MoveDuration = 124;
constexpr int32_t CR_MovePlayFromPosition = 134;
constexpr int32_t CR_MoveFadeIn = 135;
constexpr int32_t CR_MoveFadeOut = 136;
constexpr int32_t CR_MoveVolumePoint = 132;
constexpr int32_t CR_MoveSample = 130;

bool LeftPressed(const TWaveSpurControl* T) { return (T->MausKeys & 1) != 0; }
// The buttons are separate bits, so this is also true while both are down; code that means the
// right button alone has to test the left one too.
bool RightPressed(const TWaveSpurControl* T) { return (T->MausKeys & 2) != 0; }
bool ShiftHeld(const TWaveSpurControl* T) { return (T->MausModifiers() & Qt::ShiftModifier) != 0; }

// Moves the other selected volume points that Where picks by Delta (not in single mode).
template <class TWhere>
void MoveSelectedPoints(TCustomCommand* Dragged, int64_t Delta, TWhere&& Where) {
  TCommandListmanager* store = Dragged->ParentCommandListManager();
  if (Delta == 0 || store == nullptr || MainWindowHook().Action_Modes_SingleMode_Active()) return;
  // The points are collected before any of them moves. Where thus sees each position as it was
  // before this change, and a move cannot disturb the walk through the selection.
  std::vector<TWaveVolumeCommand*> points;
  for (int32_t i = 0; i < store->SelectedCommandsCount(); ++i)
    if (auto* p = dynamic_cast<TWaveVolumeCommand*>(store->GetSelectedCommands(i)); p != nullptr && Where(p->StartZeit()))
      points.push_back(p);
  for (TWaveVolumeCommand* p : points) p->SetStartZeit(p->StartZeit() + Delta);
}

// Applies a volume drag: the change comes from the dragged command's row; without Shift both
// channels move together. Points keep every affected level in range, references clamp each.
template <class TCmd>
void DragVolumes(TCmd* C, TWaveSpurControl* T, bool LeftState, bool LimitAll) {
  const bool shift = ShiftHeld(T);
  // With Shift only the grabbed channel is changed, without it both flags are true whichever line
  // was grabbed.
  const bool left = LeftState || !shift, right = !LeftState || !shift;
  const int32_t y = T->MausPos.y();
  const int32_t h = T->height();
  int32_t c = LeftState ? WaveVolumeDragChange(true, y, h, C->VolumeL()) : WaveVolumeDragChange(false, y, h, C->VolumeR());
  const std::vector<TCmd*> targets = SelectedEditTargets(C);
  // One change is narrowed until it suits each target. Levels lie between 0 and unity, so each
  // range contains 0 and a later clamp never breaks an earlier one. With points at 90% and 50%, a
  // drag of +30% becomes +10% for both, which keeps their distance. For references only the
  // dragged one sets the limit, and the setters clamp the others.
  for (TCmd* t : LimitAll ? targets : std::vector<TCmd*>{C}) {
    if (left) c = std::clamp(c, -t->VolumeL(), WaveVolumeUnity - t->VolumeL());
    if (right) c = std::clamp(c, -t->VolumeR(), WaveVolumeUnity - t->VolumeR());
  }
  if (c == 0) return;
  for (TCmd* t : targets) {
    if (left) t->SetVolumeL(t->VolumeL() + c);
    if (right) t->SetVolumeR(t->VolumeR() + c);
  }
  T->DragStartRow = y;
}

}  // namespace

QString WaveMouseStateDescription(TMehrSpurmodus Mode) {
  switch (Mode) {
    case msmWRMovePlayFromPosition:
    case msmWRMoveFadeIn:
    case msmWRMoveFadeOut:
    case msmWRMoveVolumeL:
    case msmWRMoveVolumeR:
    case msmWVMoveLPoints:
    case msmWVMoveRPoints: return MehrSpurmodusDescription(Mode);
    default: return QString();
  }
}

// The left level grows from the middle row upwards, the right one downwards, and the result is the
// difference from the current level. With a height of 100, row 25 means half level for the left
// channel, so a current quarter gives a change of a quarter. Rows outside the channel's half end
// at 0 or at full level. The half height is at least 1, so a collapsed track does not divide by
// zero.
int32_t WaveVolumeDragChange(bool Left, int32_t Y, int32_t Height, int32_t Current) {
  const int32_t m = std::max(1, Height / 2);
  const int32_t level = Left ? ((m - Y) * WaveVolumeUnity) / m : ((Y - m) * WaveVolumeUnity) / m;
  return std::clamp(level - Current, -Current, WaveVolumeUnity - Current);
}

bool TWaveReferenceCommand::IsPosInCommand(TCustomSpurControl* SpurControl, QPoint APos, TRect* ExtendsRect,
                                           bool CheckWithTolerance) {
  if (!TWaveCommand::IsPosInCommand(SpurControl, APos, ExtendsRect, CheckWithTolerance)) return false;
  auto* t = dynamic_cast<TWaveSpurControl*>(SpurControl);
  // With tolerance the whole rectangle of the command counts. Without it the pointer must also
  // touch the drawn waveform.
  if (CheckWithTolerance || t == nullptr) return true;
  const int32_t m = t->height() / 2;
  // The waveform cannot reach past the level lines, so these rows, with one pixel to spare, are
  // ruled out before the closer test. In a track 100 high with the left volume at half, rows above
  // 24 fall out.
  if (APos.y() < m - (m * FVolumeL) / WaveVolumeUnity - 1 || APos.y() > m + (m * FVolumeR) / WaveVolumeUnity + 1)
    return false;
  return t->WaveformHit(this, APos.x(), APos.y());
}

// Finds what the pointer is on and, if the left button is down, starts that drag. Only an idle
// track is scanned, so a running drag keeps its mode. The tests run from the smallest handles to
// the body, and the first match wins: play-from, fades, volume lines, edges, body.
TMehrSpurmodus TWaveReferenceCommand::CalcCommandMehrSpurModus(TCustomSpurControl* SpurControl, TScanCommandMode Mode) {
  auto* t = dynamic_cast<TWaveSpurControl*>(SpurControl);
  TCommandListmanager* store = ParentCommandListManager();
  if (t == nullptr || store == nullptr || t->GetMehrSpurModus() != msmIdle) return msmIdle;
  try {
    TRect er;
    // The base version is called on purpose. The override also demands a hit on the waveform, and
    // the handles can lie where nothing is drawn.
    if (!TWaveCommand::IsPosInCommand(SpurControl, t->MausPos, &er, false)) return msmIdle;
    const int32_t mx = t->MausPos.x(), my = t->MausPos.y();
    const int32_t h = t->height(), m = h / 2;
    const int32_t yL = m - (m * FVolumeL) / WaveVolumeUnity, yR = m + (m * FVolumeR) / WaveVolumeUnity;
    const int32_t x0 = t->PositionToPixel(StartZeit()), x1 = t->PositionToPixel(MaxPosition());
    // On a narrow command the handles would cover the body and it could no longer be moved, so
    // they need more than 15 pixels of width, or Shift.
    const bool handles = (Mode == ScanAllModi || Mode == ScanExtendedmodi) && Selected() &&
                         (x1 - x0 > 15 || ShiftHeld(t));
    // Hovering sets the cursor and makes this the actual command; only a left press changes the
    // track's mode. A Base of 0 or more ties the pointer to that position, -1 leaves it where it
    // is.
    const auto hit = [&](TMehrSpurmodus State, int32_t Cursor, int64_t Base) {
      t->SetDefaultCursor(Cursor);
      store->SetActualCommand(this);
      if (LeftPressed(t)) {
        t->DragStartRow = my;
        t->SetMehrSpurModus(State);
        if (Base >= 0) t->SetMausPosXToBasePos(Base, true);
      }
      return State;
    };
    if (handles) {
      // Both fade handles sit on five rows reaching inwards from each level line. With the lines
      // at 10 and 90, these are rows 10 to 14 and 86 to 90.
      const bool onLevelRows = (my >= yL && my <= yL + 4) || (my >= yR - 4 && my <= yR);
      // The play-from slides the audio under the fixed command: the pointer keeps its own place.
      if (mx <= x0 + 6 && my >= h - 4) return hit(msmWRMovePlayFromPosition, CR_MovePlayFromPosition, -1);
      // The handle is the 6 pixels before the end of the fade, but never starts left of the
      // visible part. With no fade and the left edge at 100, it covers 100 to 106, so a new fade
      // can be pulled out of the edge.
      const int32_t xf = std::max(t->PositionToPixel(StartZeit() + FFadeIn), er.Left + 6);
      if (mx >= xf - 6 && mx <= xf && onLevelRows) return hit(msmWRMoveFadeIn, CR_MoveFadeIn, StartZeit() + FFadeIn);
      const int32_t xo = std::min(t->PositionToPixel(MaxPosition() - FFadeOut), er.Right - 6);
      if (mx >= xo && mx <= xo + 6 && onLevelRows) return hit(msmWRMoveFadeOut, CR_MoveFadeOut, MaxPosition() - FFadeOut);
      // The volume lines can be taken only between the fades. The middle row is left out, because
      // at volume 0 the line falls on it and it belongs to the edges and the body.
      if (mx >= t->PositionToPixel(StartZeit() + FFadeIn) && mx <= t->PositionToPixel(MaxPosition() - FFadeOut)) {
        if (std::abs(my - yL) <= 2 && my != m) return hit(msmWRMoveVolumeL, CR_MoveY, -1);
        if (std::abs(my - yR) <= 2 && my != m) return hit(msmWRMoveVolumeR, CR_MoveY, -1);
      }
      // The edges on the middle row; the right button stretches the selection from there.
      const auto edge = [&](bool End) {
        const int64_t base = End ? MaxPosition() : StartZeit();
        if (RightPressed(t) && !LeftPressed(t)) {
          t->SetDefaultCursor(End ? CR_MoveDuration : CR_MoveStartPosition);
          store->SetActualCommand(this);
          // The track goes into scaling while the return value still names the edge. The scaled
          // range runs from this edge to the far end of the selection: to its earliest start when
          // the end is dragged, to its latest end when the start is.
          t->SetMehrSpurModus(msmScaleCommand);
          t->SetMausPosXToBasePos(base, true);
          store->Scaler_Init(smMoveOutside, false);
          if (End) store->Scaler_SetData(store->SelectedCommands_MinStartZeit(StartZeit()), base, false, -1, -1, nullptr);
          else store->Scaler_SetData(base, store->SelectedCommands_MaxPosition(MaxPosition()), true, -1, -1, nullptr);
          return End ? msmMoveDauer : msmMoveStartZeit;
        }
        return hit(End ? msmMoveDauer : msmMoveStartZeit, End ? CR_MoveDuration : CR_MoveStartPosition, base);
      };
      if (mx >= x1 - 6 && std::abs(my - m) <= 2) return edge(true);
      if (mx <= x0 + 6 && std::abs(my - m) <= 2) return edge(false);
    }
    // This scan asks for handles only, so the body is not offered.
    if (Mode == ScanExtendedmodi) return msmIdle;
    // The body only where its waveform is drawn, and not where the pointer already found a handle.
    const TMehrSpurmodus next = t->NextMehrSpurModus();
    if ((next != msmIdle && next != msmMoveCommand) ||
        !IsPosInCommand(SpurControl, t->MausPos, nullptr, false))
      return msmIdle;
    t->SetDefaultCursor(CR_MoveSample);
    store->SetActualCommand(this);
    if (LeftPressed(t)) {
      SetSelected(true);
      // Remembers how far inside the command it was grabbed, measured in positions, so a move can
      // keep that distance.
      t->MausToCommandXOffset = t->PixelToPosition(mx) - StartZeit();
      t->SetMehrSpurModus(msmMoveCommand);
    }
    return msmMoveCommand;
  } catch (const std::exception& e) {
    // An error while scanning is logged and reported as nothing found, so it does not escape into
    // the mouse handling.
    LogException("CalcCommandMehrSpurModus", QString::fromUtf8(e.what()));
    return msmIdle;
  }
}

bool TWaveReferenceCommand::CommandMehrSpurModusVerarbeitung(TCustomSpurControl* SpurControl) {
  auto* t = dynamic_cast<TWaveSpurControl*>(SpurControl);
  if (t == nullptr || !t->MausMoved) return false;
  const TMehrSpurmodus mode = t->GetMehrSpurModus();
  // The state before this movement. The cases work out their results from it, since the setters
  // change the members along the way.
  const int64_t s0 = StartZeit(), d0 = Dauer(), p0 = PlayFromPosition();
  int64_t dx = 0;
  switch (mode) {
    case msmMoveStartZeit: {
      // The start drags the audio with it: the play-from moves by the same amount and cannot fall below 0.
      if (!t->CalcDeltaX(this, s0, dx, s0, true, true)) return false;
      const int64_t fadeIn = FFadeIn, fadeOut = FFadeOut;
      // With the length at 0 the steps in between are not cut to the audio that is left. The start
      // then moves by what the play-from really changed, and the end stays put. With start 1000,
      // length 500, play-from 100 and a pull of -300, the play-from stops at 0, the start becomes
      // 900 and the length 600.
      SetDauer(0);
      SetPlayFromPosition(p0 + dx);
      const int64_t start = s0 + (PlayFromPosition() - p0);
      SetStartZeit(start);
      SetDauer(s0 + d0 - start);
      // The fades come back last, because the zero length may have cut them and the setters
      // measure against the final length.
      SetFadeOut(fadeOut);
      SetFadeIn(fadeIn);
      t->SetMausPosXToBasePos(StartZeit(), false);
      // The selected points of the fade-in go with the start.
      MoveSelectedPoints(this, StartZeit() - s0, [&](int64_t At) { return At <= s0 + fadeIn; });
      return start != s0;
    }
    case msmMoveDauer: {
      // Saved before the base handles the drag, because a shorter length can shorten the fade. The
      // points are chosen by the old fade: with an old end at 1500 and a fade-out of 200, those
      // from 1300 on move along.
      const int64_t fadeOut = FFadeOut;
      const bool result = TCustomCommand::CommandMehrSpurModusVerarbeitung(SpurControl);
      // The selected points of the fade-out go with the end.
      MoveSelectedPoints(this, Dauer() - d0, [&](int64_t At) { return At >= s0 + d0 - fadeOut; });
      return result;
    }
    case msmWRMovePlayFromPosition:
      if (!t->CalcDeltaX(this, s0, dx, s0, true, true)) return false;
      SetPlayFromPosition(p0 + dx);
      return PlayFromPosition() != p0;
    case msmWRMoveFadeIn: {
      const int64_t edge = s0 + FFadeIn;
      if (!t->CalcDeltaX(this, edge, dx, edge, true, true)) return false;
      SetFadeIn(FFadeIn + dx);
      // The pointer is tied to the edge as it came out after clamping, so the next movement is
      // measured from the real fade and not from a place it could not reach.
      t->SetMausPosXToBasePos(s0 + FFadeIn, false);
      return true;
    }
    case msmWRMoveFadeOut: {
      const int64_t edge = s0 + d0 - FFadeOut;
      if (!t->CalcDeltaX(this, edge, dx, edge, true, true)) return false;
      // The sign is reversed: pulling the edge to the right brings it closer to the end and makes
      // the fade shorter.
      SetFadeOut(FFadeOut - dx);
      t->SetMausPosXToBasePos(s0 + d0 - FFadeOut, false);
      return true;
    }
    case msmWRMoveVolumeL:
    case msmWRMoveVolumeR:
      DragVolumes(this, t, mode == msmWRMoveVolumeL, false);
      return true;
    default:
      return TCustomCommand::CommandMehrSpurModusVerarbeitung(SpurControl);
  }
}

TMehrSpurmodus TWaveVolumeCommand::CalcCommandMehrSpurModus(TCustomSpurControl* SpurControl, TScanCommandMode /*Mode*/) {
  auto* t = dynamic_cast<TWaveSpurControl*>(SpurControl);
  TCommandListmanager* store = ParentCommandListManager();
  if (t == nullptr || store == nullptr || t->GetMehrSpurModus() != msmIdle) return msmIdle;
  const int32_t h = t->height(), m = h / 2;
  const int32_t x = t->PositionToPixel(StartZeit());
  const int32_t yL = m - (m * FVolumeL) / WaveVolumeUnity, yR = m + (m * FVolumeR) / WaveVolumeUnity;
  const int32_t mx = t->MausPos.x(), my = t->MausPos.y();
  // A point can be grabbed within 3 pixels of its position and 2 rows of a level line. Where both
  // lines lie together the left one is found, and without Shift the drag moves both channels
  // anyway.
  if (std::abs(mx - x) > 3) return msmIdle;
  const TMehrSpurmodus state = std::abs(my - yL) <= 2 ? msmWVMoveLPoints
                               : std::abs(my - yR) <= 2 ? msmWVMoveRPoints
                                                        : msmIdle;
  if (state == msmIdle) return msmIdle;
  t->SetDefaultCursor(CR_MoveVolumePoint);
  store->SetActualCommand(this);
  if (LeftPressed(t)) {
    t->DragStartRow = my;
    // The press selects the point before the edit begins, so the drag, which works on the
    // selection, includes it.
    SetSelected(true);
    t->SetMausPosXToBasePos(StartZeit(), false);
    t->BeginWaveEdit(state);
  }
  return state;
}

bool TWaveVolumeCommand::CommandMehrSpurModusVerarbeitung(TCustomSpurControl* SpurControl) {
  auto* t = dynamic_cast<TWaveSpurControl*>(SpurControl);
  const TMehrSpurmodus mode = t != nullptr ? t->GetMehrSpurModus() : msmIdle;
  if (mode != msmWVMoveLPoints && mode != msmWVMoveRPoints) return false;
  TCommandListmanager* store = ParentCommandListManager();
  // With Ctrl the vertical movement changes addresses instead of levels.
  if ((t->MausModifiers() & Qt::ControlModifier) && store != nullptr) {
    // The difference between the track under the pointer and the point's own. While the pointer
    // stays on the same track there is nothing to do, and levels and time are left alone too.
    int32_t da = TimelineHook().AddressOfTrackAtMausPos(ClassType()->SpurControlClass(), Address()) - Address();
    if (da == 0) return false;
    if (MainWindowHook().Action_Modes_SingleMode_Active())
      t->SetAddress(t->FAddress + da);
    else
      store->Selected_MoveAddress(da, SpurControl, true);
    return true;
  }
  int64_t dx = 0;
  const int64_t s0 = StartZeit();
  // Time and level are handled in the same movement. A movement without a change in time still
  // goes on to the level below.
  if (t->CalcDeltaX(this, s0, dx, s0, true, true)) {
    if (store == nullptr || MainWindowHook().Action_Modes_SingleMode_Active())
      SetStartZeit(s0 + dx);
    else
      store->Selected_MoveStartZeit(dx);
    // Tied to the start the point really has now, which may differ from s0 + dx if the move was
    // limited.
    t->SetMausPosXToBasePos(StartZeit(), false);
  }
  DragVolumes(this, t, mode == msmWVMoveLPoints, true);
  return true;
}

// ---- description texts -------------------------------------------------------------------------

namespace {
QString TimeText(int64_t Position) { return TransportHook().PositionToTimeStr(Position, false); }
}  // namespace

QString TWaveReferenceCommand::GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) {
  if (AMode == msmIdle) return QString();
  QString s;
  // The base is asked for one level at a time, so that the wave lines come between its parts and
  // not after its whole text.
  if (GmdlIn(Level, gmdlFirst)) {
    s += TCustomCommand::GetModeDescription(AMode, GmdlSet(gmdlFirst));
    const int64_t from = PlayFromPosition();
    switch (AMode) {
      case msmMoveDauer: s += QStringLiteral(" [Playing to: %1]\r\n").arg(TimeText(from + Dauer())); break;
      case msmWRMovePlayFromPosition:
        s += QStringLiteral("Playing from: %1").arg(TimeText(from)) +
             QStringLiteral("  to: %1\r\n").arg(TimeText(from + Dauer()));
        break;
      case msmWRMoveFadeIn: s += QStringLiteral("Fade-in: %1\r\n").arg(TimeText(FFadeIn)); break;
      case msmWRMoveFadeOut: s += QStringLiteral("Fade-out: %1\r\n").arg(TimeText(FFadeOut)); break;
      case msmWRMoveVolumeL:
        s += QStringLiteral("Volume L: %1  (R: %2)\r\n").arg(VolumeToDBStr(FVolumeL), VolumeToDBStr(FVolumeR));
        break;
      case msmWRMoveVolumeR:
        s += QStringLiteral("Volume R: %1  (L: %2)\r\n").arg(VolumeToDBStr(FVolumeR), VolumeToDBStr(FVolumeL));
        break;
      default: break;
    }
  }
  if (GmdlIn(Level, gmdlMiddle)) {
    s += TCustomCommand::GetModeDescription(AMode, GmdlSet(gmdlMiddle));
    s += QStringLiteral("\r\nWavefile: %1  ").arg(FWaveDateiName) +
         QStringLiteral("\r\nPlaying from: %1").arg(TimeText(PlayFromPosition())) +
         QStringLiteral("  to: %1  ").arg(TimeText(PlayFromPosition() + Dauer())) +
         QStringLiteral("\r\nFade-in: %1  ").arg(TimeText(FFadeIn)) +
         QStringLiteral("\r\nFade-out: %1  ").arg(TimeText(FFadeOut)) +
         QStringLiteral("\r\nVolume: L: %1  R: %2  ").arg(VolumeToDBStr(FVolumeL), VolumeToDBStr(FVolumeR));
  }
  if (GmdlIn(Level, gmdlLast)) s += TCustomCommand::GetModeDescription(AMode, GmdlSet(gmdlLast));
  return s;
}

QString TWaveVolumeCommand::GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) {
  if (AMode == msmIdle) return QString();
  QString s;
  if (GmdlIn(Level, gmdlFirst)) {
    s += TCustomCommand::GetModeDescription(AMode, GmdlSet(gmdlFirst));
    // Shift drags one channel; the line names what moves.
    const bool shift = (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) != 0;
    // In the left mode with Shift only this line appears, in the right mode with Shift only the
    // next; without Shift both do, as DragVolumes then moves both channels.
    if (AMode == msmWVMoveLPoints || !shift) s += QStringLiteral("Left: %1\r\n").arg(VolumeToDBStr(FVolumeL));
    if (AMode == msmWVMoveRPoints || !shift) s += QStringLiteral("Right: %1\r\n").arg(VolumeToDBStr(FVolumeR));
  }
  if (GmdlIn(Level, gmdlMiddle)) {
    s += TCustomCommand::GetModeDescription(AMode, GmdlSet(gmdlMiddle));
    s += QStringLiteral("\r\nPosition: %1  ").arg(TimeText(StartZeit())) +
         QStringLiteral("\r\nVolume L: %1  R: %2").arg(VolumeToDBStr(FVolumeL), VolumeToDBStr(FVolumeR));
  }
  if (GmdlIn(Level, gmdlLast)) s += TCustomCommand::GetModeDescription(AMode, GmdlSet(gmdlLast));
  return s;
}

// ---- split at the locator -----------------------------------------------------------------------

TWaveReferenceCommand* SplitWaveReferenceAtLocator(TWaveReferenceCommand* Command, int64_t Locator) {
  // Cuts the command in two and returns the new right part, or null if nothing was changed. The
  // locator must lie strictly inside, since a cut on an edge would leave a part of length 0.
  if (Command == nullptr || Command->CommandDeleted()) return nullptr;
  TCommandListmanager* store = Command->ParentCommandListManager();
  if (store == nullptr) return nullptr;
  const int64_t start = Command->StartZeit(), end = Command->MaxPosition();
  if (Locator <= start || Locator >= end) return nullptr;
  // Access to the store is held until the function returns, so both steps below happen under one
  // hold; if it is not granted, nothing has been touched yet.
  TStoreAccess access(store, true);
  if (!access.Held()) return nullptr;
  ICommandListManagerOwner& owner = store->OwnerServices();

  // These are read before the command is shortened, because that changes its end and its fade-out.
  // With a command from 1000 to 5000, a play-from of 200 and the locator at 3000, the new part
  // lasts 2000 and plays from 2200.
  const int64_t rest = end - Locator;
  const int64_t fadeOut = Command->FadeOut();
  const int64_t playFrom = Command->PlayFromPosition();
  {
    TUndoStep step(&owner, QStringLiteral("Splitting at locatorposition (adjust existing command)"));
    // The fade-out belongs to the old end and passes to the new part, so both parts meet at the
    // cut without a fade.
    Command->SetFadeOut(0);
    Command->SetDauer(Locator - start);
  }

  // The old selection is dropped between the two steps, and the new part is selected at the end.
  store->UnSelectAll();
  TWaveReferenceCommand* part = nullptr;
  {
    TUndoStep step(&owner, QStringLiteral("Splitting at locatorposition (creating new command)"));
    // The after step's text ends with a blank the before's has not.
    step.SetAfterDescription(QStringLiteral("Splitting at locatorposition (creating new command) "));
    part = TCustomCommand::CreateCommand<TWaveReferenceCommand>(store);
    // The order matters: the file comes before the play-from, which is limited by the source's
    // duration; the play-from before the length, which is limited by the audio that remains; and
    // the length before the fades, which are clamped to it.
    part->SetAddress(Command->Address());
    part->SetStartZeit(Locator);
    part->SetWaveDateiName(Command->WaveDateiName());
    part->SetPlayFromPosition(playFrom + (Locator - start));
    part->SetDauer(rest);
    part->SetFadeIn(0);
    part->SetFadeOut(fadeOut);
    part->SetVolumeL(Command->VolumeL());
    part->SetVolumeR(Command->VolumeR());
    part->SetSelected(true);
  }
  TimelineHook().Invalidate_TracksOfClassAndAddress(store, Command->ClassType()->SpurControlClass(), Command->Address());
  return part;
}

// TWaveCommand is not installed, since it cannot be created; its class info comes into being as
// the parent when these two are built.
void RegisterWaveCommandClasses() {
  CommandClassRegistry_InstallClass(TWaveReferenceCommand::StaticClass());
  CommandClassRegistry_InstallClass(TWaveVolumeCommand::StaticClass());
}
