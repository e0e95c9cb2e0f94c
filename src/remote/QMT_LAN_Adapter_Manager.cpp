// The adapters' owner, their input presets and the matching of input lines. Main thread only.

#include "remote/QMT_LAN_Adapter_Manager.h"

#include "core/Datei_SectionItem.h"
#include "core/FindFile.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"
#include "platform/Win32_Types.h"
#include "playback/GlobalMedia_Manager.h"
#include "remote/QMT_LAN_Adapter_InputEditor_Dialog.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "ui/ORVDialogMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Stands in for an empty preset name wherever one is set, so FPresetName is never empty and there
// is a file name to build from it.
const QString kUnnamed = QStringLiteral("unnamed preset");
const QString kGlobals = QStringLiteral("Globals");
const QString kCount = QStringLiteral("InputsCount");
constexpr int32_t kQuestionTimeOutMS = 20000;

QString InputSection(int32_t I) { return QStringLiteral("Input_") + QString::number(I); }

// Takes out every line break, not just the last, so several received lines run together can be
// compared with a stored input string whatever line ends either side uses.
QString WithoutCRLF(QString Text) {
  Text.remove(QLatin1Char('\r'));
  Text.remove(QLatin1Char('\n'));
  return Text;
}

// The file-name part of a name, without its extension.
QString BaseName(const QString& Name) {
  QString base = Name;
  // Both kinds of slash count as separators, so "..\Other\Show.ORV_LANAdapterInputPreset" comes
  // down to "Show". The colon is replaced after the split: "C:Show" becomes "C_Show".
  base.replace(QLatin1Char('\\'), QLatin1Char('/'));
  base = base.mid(base.lastIndexOf(QLatin1Char('/')) + 1);
  base = ReplaceInvalidFileNameChars(base, QLatin1Char('_')).replace(QLatin1Char(':'), QLatin1Char('_'));
  // Only a dot past the first character starts an extension, so ".abc" stays whole. The name ".."
  // is cut to ".", which the next check turns into the unnamed preset, as it does an empty rest.
  const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
  if (dot > 0) base.truncate(dot);
  if (base.isEmpty() || base == QStringLiteral(".")) base = kUnnamed;
  return base;
}

}  // namespace

QString LANAdapterInputPresetFileName(const QString& Name) {
  return LANAdapterPresetsFolder + BaseName(Name) + QString::fromLatin1(LANAdapterInputPresetExtension);
}

// ---- input ----

void TQMT_LAN_Adapter_Input::LoadFromSectionFile(TSectionItemDatei& File, const QString& Section) {
  // The present value is the default of each read, so a key the file lacks leaves the field as it
  // was; on a line fresh from AddInput that is its "unassigned" text.
  FOutputCommandName = File.ReadString(Section, QStringLiteral("OutputCommandName"), FOutputCommandName);
  FInputString = File.ReadString(Section, QStringLiteral("InputString"), FInputString);
  FOutputCommand = File.ReadString(Section, QStringLiteral("OutputCommand"), FOutputCommand);
}

void TQMT_LAN_Adapter_Input::SaveToSectionFile(TSectionItemDatei& File, const QString& Section) const {
  File.WriteString(Section, QStringLiteral("OutputCommandName"), FOutputCommandName);
  File.WriteString(Section, QStringLiteral("InputString"), FInputString);
  File.WriteString(Section, QStringLiteral("OutputCommand"), FOutputCommand);
}

// ---- preset ----

TQMT_LAN_Adapter_InputsPreset::TQMT_LAN_Adapter_InputsPreset(TQMT_LAN_Adapter_Manager* Manager,
                                                             const QString& aPresetName)
    : FManager(Manager), FPresetName(aPresetName.isEmpty() ? kUnnamed : aPresetName) {}

// A preset writes its file whenever it is destroyed, so whoever wants the file gone has to remove
// it after the object, as DeleteInputPreset does. Writing here uses the current name and so does
// not go through SetPresetName to the manager.
TQMT_LAN_Adapter_InputsPreset::~TQMT_LAN_Adapter_InputsPreset() { SaveToFile(); }

// Renaming carries over to the devices assigned to this preset, since they refer to it by name as
// well as by pointer. Their names are written silently, without OnInputPresetNameChanged. A change
// of case alone, "Show" to "show", is not passed on; lookups ignore case, so the device's name
// still finds the preset.
void TQMT_LAN_Adapter_InputsPreset::SetPresetName(const QString& Value) {
  FPresetName = Value.isEmpty() ? kUnnamed : Value;
  if (!FManager) return;
  for (int32_t i = 0; i < FManager->AdaptersCount(); ++i) {
    TQMT_LAN_Adapter_Device* d = FManager->GetAdapter(i);
    if (d->Assigned_InputsPreset() == this && QString::compare(d->InputPresetName(), FPresetName, Qt::CaseInsensitive) != 0)
      d->SetInputPresetNameSilently(FPresetName);
  }
}

// Shrinks and grows at the end, so the lines that remain keep their index and content. A negative
// count is ignored; 0 empties the preset.
void TQMT_LAN_Adapter_InputsPreset::SetInputsCount(int32_t Value) {
  if (Value < 0) return;
  while (InputsCount() > Value) DeleteInput(InputsCount() - 1);
  while (InputsCount() < Value) AddInput();
}

TQMT_LAN_Adapter_Input* TQMT_LAN_Adapter_InputsPreset::AddInput() {
  FInputs.push_back(std::make_unique<TQMT_LAN_Adapter_Input>());
  TQMT_LAN_Adapter_Input* in = FInputs.back().get();
  // The line is already in the list when it is counted, so the first one reads "unassigned (1)".
  // The number is no identity: with three lines, deleting one and adding another gives "unassigned
  // (3)" again.
  const QString text = QStringLiteral("unassigned (") + QString::number(InputsCount()) + QLatin1Char(')');
  in->SetOutputCommandName(text);
  in->SetInputString(text);
  in->SetOutputCommand(text);
  return in;
}

bool TQMT_LAN_Adapter_InputsPreset::DeleteInput(int32_t Nr) {
  if (Nr < 0 || Nr >= InputsCount()) return false;
  FInputs.erase(FInputs.begin() + Nr);
  return true;
}

// For callers that hold only the pointer. It is cleared when the line was found here, because the
// object dies with the erase; a pointer that belongs to another preset is left as it is and false
// comes back.
bool TQMT_LAN_Adapter_InputsPreset::DeleteInput(TQMT_LAN_Adapter_Input*& Input) {
  if (!Input) return false;
  for (int32_t i = 0; i < InputsCount(); ++i)
    if (FInputs[size_t(i)].get() == Input) {
      Input = nullptr;
      return DeleteInput(i);
    }
  return false;
}

TQMT_LAN_Adapter_Input* TQMT_LAN_Adapter_InputsPreset::GetInputs(int32_t Index) const {
  return Index >= 0 && Index < InputsCount() ? FInputs[size_t(Index)].get() : nullptr;
}

// Copies the texts line by line into lines of its own, so the two presets share no objects
// afterwards. The name stays, and so do the devices assigned to either preset.
void TQMT_LAN_Adapter_InputsPreset::LoadFromPreset(const TQMT_LAN_Adapter_InputsPreset* aPreset) {
  if (!aPreset) return;
  SetInputsCount(aPreset->InputsCount());
  for (int32_t i = 0; i < InputsCount(); ++i) {
    const TQMT_LAN_Adapter_Input* from = aPreset->GetInputs(i);
    TQMT_LAN_Adapter_Input* to = GetInputs(i);
    to->SetOutputCommandName(from->OutputCommandName());
    to->SetInputString(from->InputString());
    to->SetOutputCommand(from->OutputCommand());
  }
}

void TQMT_LAN_Adapter_InputsPreset::LoadFromFile(const QString& FileName) {
  TSectionItemDatei d;
  // An empty FileName means the preset's own name. Loading under another name changes the lines
  // but not FPresetName, unlike SaveToFile.
  d.SetDateiName(LANAdapterInputPresetFileName(FileName.isEmpty() ? FPresetName : FileName));
  if (!QFileInfo::exists(d.DateiName()) || !d.PrepareReading()) return;
  // The lines must exist before they are read, as each one loads into itself. A file without the
  // count keeps the present number of lines. If the file is missing or cannot be read, the return
  // above has left the preset untouched.
  SetInputsCount(int32_t(d.BoundSectionCount(d.ReadInteger(kGlobals, kCount, InputsCount()), kCount)));
  for (int32_t i = 0; i < InputsCount(); ++i) FInputs[size_t(i)]->LoadFromSectionFile(d, InputSection(i));
  d.ResetMode();
}

bool TQMT_LAN_Adapter_InputsPreset::SaveToFile(const QString& FileName) {
  // Saving under a given name also renames the preset and its assigned devices; the new name stays
  // even if the writing then fails.
  if (!FileName.isEmpty()) SetPresetName(FileName);
  // The file-name part only, as loading takes it: a name never writes outside the folder.
  const QString file = LANAdapterInputPresetFileName(FPresetName);
  TSectionItemDatei d;
  d.SetDateiName(file);
  if (!QDir().mkpath(LANAdapterPresetsFolder) || !d.PrepareWriting()) {
    LogEntry(QStringLiteral("Input-Preset [") + FPresetName + QStringLiteral("] could not be written to ") + file, true,
             false, QString::fromLatin1(LANAdapterLogTag));
    return false;
  }
  // Loading goes by this count: with 3 it reads Input_0 to Input_2 and no section beyond them.
  d.WriteInteger(kGlobals, kCount, InputsCount());
  for (int32_t i = 0; i < InputsCount(); ++i) FInputs[size_t(i)]->SaveToSectionFile(d, InputSection(i));
  d.ResetMode();
  return true;
}

// Adds the line to the text the device has collected since its last match, tries it as time code,
// then compares it with the preset's inputs. The first match in list order runs its command and
// ends the search, so the order of the lines decides between equal input strings. True means the
// line was used up.
bool TQMT_LAN_Adapter_InputsPreset::ProcessInputData(TQMT_LAN_Adapter_Device* Device, const QString& Data) {
  TQMT_RemoteCommands_Manager* commands = FManager ? FManager->Commands() : nullptr;
  if (!commands || !Device) return false;
  // Empty data is a reset: it drops the collected text and matches nothing.
  if (Data.isEmpty()) {
    Device->CurrentInputString().clear();
    return false;
  }
  const QString d = WithoutCRLF(Data);
  Device->CurrentInputString() += Data;
  // An input may span several lines. With "P1=1" and then "P1=0" received, c is "P1=1P1=0" and d
  // is "P1=0", so an input string of either form matches on the second line. c has to be a copy
  // taken before the time code step, which may clear the device's text.
  const QString c = WithoutCRLF(Device->CurrentInputString());
  // Gets the raw text, not c: the time code check needs the line feed to know that the line is
  // complete.
  if (ProcessTimeCodeInput(Device, Device->CurrentInputString())) return true;
  qsizetype longest = 0;
  for (const auto& in : FInputs) {
    const QString wanted = WithoutCRLF(in->InputString());
    longest = std::max(longest, wanted.size());
    // Strings of fewer than two characters never match. An empty one would otherwise equal a line
    // that holds nothing but a line break.
    if (wanted.size() < 2) continue;
    if (QString::compare(wanted, c, Qt::CaseInsensitive) != 0 && QString::compare(wanted, d, Qt::CaseInsensitive) != 0)
      continue;
    // The command reports whether it may repeat. If so, no last input is remembered; otherwise the
    // whole collected text is, and it has to be copied before the clear below.
    bool repeatable = false;
    commands->ExecuteCommand(in->OutputCommand(), &repeatable, false, true, TRemoteCommandChannel::Adapter);
    if (repeatable)
      Device->LastProcessedInputString().clear();
    else
      Device->LastProcessedInputString() = Device->CurrentInputString();
    Device->CurrentInputString().clear();
    return true;
  }
  // Port lines that never meet a release would grow it without end; beyond every input string
  // (and a line's worth for free time code) it can match nothing more.
  if (c.size() > std::max<qsizetype>(longest, TQMT_LAN_Adapter_LineReader::MaxLineLength))
    Device->CurrentInputString().clear();
  return false;
}

// Free time code is tried first; once its base string is found, that branch returns and the
// markers are not looked at. True comes back only when the media manager accepted the position.
// InputText is the device's own collected text, so clearing it here clears it there.
bool TQMT_LAN_Adapter_InputsPreset::ProcessTimeCodeInput(TQMT_LAN_Adapter_Device* Device, QString& InputText) {
  if (!Device) return false;
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  const bool hasLF = InputText.contains(QLatin1Char('\n'));
  const QString base = Device->FreeTimeCodeBaseString();
  if (Device->EnableFreeTimeCodeReading() && !base.isEmpty() && hasLF && InputText.contains(base)) {
    const QString r = InputText.mid(InputText.indexOf(base) + base.size(), 100);
    const QString format = Device->FreeTimeCodeFormatString();
    QString n;
    if (format.isEmpty()) {
      n = r;
    } else {
      // The format is a mask laid over the text after the base: characters under an H are kept,
      // the rest skipped. With base "TC=", format "HH:HH" and "TC=01:2F", n becomes "012F", which
      // read as hexadecimal is 303. Text shorter than the mask just yields fewer digits, and none
      // at all fails the conversion.
      for (qsizetype i = 0; i < format.size(); ++i)
        if (format[i] == QLatin1Char('H') && i < r.size()) n += r[i];
    }
    bool ok = false;
    const int64_t number = n.toLongLong(&ok, 16);
    int64_t shifted = 0;
    if (!ok || n.startsWith(QLatin1Char('-')) || n.startsWith(QLatin1Char('+'))) return false;
    // The chase subtracts the pre-offset: a number that leaves the range is no time.
    if (__builtin_sub_overflow(number, Device->FreeTimeCodePreOffset(), &shifted)) return false;
    // The number is stored as received; the subtraction above is only a range test. It is stored
    // even when there is no media manager to take it.
    Device->SetFreeTimeCodeIncomingTimePosition(number);
    return gmm && gmm->ProcessFreeTimeCode(number, Device, false);
  }
  // The flag beside each marker is passed to ProcessTimeCode as positionOnly. Neither marker
  // contains the other, so their order here does not affect which one is found.
  for (const auto& [marker, positionOnly] : {std::pair{QStringLiteral(":mtc="), false},
                                              std::pair{QStringLiteral(":mtc-mmc="), true}}) {
    if (!hasLF || !InputText.contains(marker)) continue;
    bool result = false;
    // Reading must be switched on in the device, and no other address may hold the time code.
    // Otherwise the line is still consumed as time code, but only the info text changes.
    if (Device->EnableTimeCodeReading() && FManager && FManager->GetTimeCodeAllowedForAddress(Device->Address())) {
      QString t = InputText.mid(InputText.indexOf(marker) + marker.size(), 100);
      t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
      try {
        // A colon before the milliseconds is allowed ("0:01:05:250"); the reader, told so, takes
        // the last colon for that one even in "0:01:05.250", so it is told only without a point.
        t = t.trimmed();
        const bool colonBeforeMS = !t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char(','));
        result = gmm && gmm->ProcessTimeCode(gmm->TimeStrToPosition(t, colonBeforeMS), Device, positionOnly);
      } catch (const std::exception&) {
        // An exception while the time is read or handed on counts as not accepted; the text is
        // cleared all the same.
        result = false;
      }
    } else {
      Device->SetTimeCodeInfoStr(QStringLiteral("timecode ignored..."));
    }
    InputText.clear();
    return result;
  }
  Device->SetTimeCodeInfoStr(QStringLiteral("no timecode..."));
  return false;
}

// ---- manager ----

TQMT_LAN_Adapter_Manager* GlobalLANAdapterManager = nullptr;

TQMT_LAN_Adapter_Manager::TQMT_LAN_Adapter_Manager(TQMT_RemoteCommands_Manager* Commands,
                                                   TQMT_LAN_Adapter_HintOutputEvent Hint,
                                                   std::function<int64_t()> Clock)
    : FindFiles_InputPresets(std::make_unique<TFindFile>()),
      FCommands(Commands),
      FHint(std::move(Hint)),
      FClock(std::move(Clock)) {
  // Makes the devices while this constructor still runs. GlobalLANAdapterManager is assigned only
  // after it returns, so a device has to reach its manager through the pointer it is given. All
  // members must be set by now.
  LoadINISettings();
}

TQMT_LAN_Adapter_Manager::~TQMT_LAN_Adapter_Manager() {
  // The count is saved first, since the removal below brings it to 0. Adapters go before presets
  // because they hold plain pointers to them; each preset then writes its file as it goes.
  SaveINISettings();
  while (RemoveAdapter()) {
  }
  while (RemoveInputPreset()) {
  }
}

// The program's manager is looked up on every call instead of being kept, so one made later is
// still found.
TQMT_RemoteCommands_Manager* TQMT_LAN_Adapter_Manager::Commands() const {
  return FCommands ? FCommands : RemoteCommandsManager();
}

void TQMT_LAN_Adapter_Manager::LoadINISettings() {
  SetAdaptersCount(
      GlobalSettings_ReadInteger(QString::fromLatin1(LANAdapterSettingsSection), QStringLiteral("AdapterCount"), 1));
}

void TQMT_LAN_Adapter_Manager::SaveINISettings() {
  GlobalSettings_WriteInteger(QString::fromLatin1(LANAdapterSettingsSection), QStringLiteral("AdapterCount"),
                              AdaptersCount());
}

void TQMT_LAN_Adapter_Manager::SetAdaptersCount(int32_t Value) {
  // There is at least one adapter after this call: a stored 0 or a negative number becomes 1.
  if (Value <= 0) Value = 1;
  while (AdaptersCount() > Value) RemoveAdapter();
  while (AdaptersCount() < Value) AddAdapter();
}

TQMT_LAN_Adapter_Device* TQMT_LAN_Adapter_Manager::AddAdapter() {
  // The address is the index the new device will have, starting at 0. Since RemoveAdapter takes
  // only the last one, address and index stay equal.
  FAdapters.push_back(std::make_unique<TQMT_LAN_Adapter_Device>(AdaptersCount(), this));
  return FAdapters.back().get();
}

bool TQMT_LAN_Adapter_Manager::RemoveAdapter() {
  if (FAdapters.empty()) return false;
  FAdapters.pop_back();
  return true;
}

TQMT_LAN_Adapter_InputsPreset* TQMT_LAN_Adapter_Manager::AddInputPreset() {
  // The list holds owning pointers, so a preset keeps its address when the list grows, and
  // pointers held by devices stay valid until the preset itself is removed.
  FInputPresets.push_back(std::make_unique<TQMT_LAN_Adapter_InputsPreset>(this, kUnnamed));
  return FInputPresets.back().get();
}

bool TQMT_LAN_Adapter_Manager::RemoveInputPreset() {
  if (FInputPresets.empty()) return false;
  FInputPresets.pop_back();
  return true;
}

TQMT_LAN_Adapter_Device* TQMT_LAN_Adapter_Manager::GetAdapter(int32_t Index) const {
  return Index >= 0 && Index < AdaptersCount() ? FAdapters[size_t(Index)].get() : nullptr;
}

TQMT_LAN_Adapter_InputsPreset* TQMT_LAN_Adapter_Manager::GetInputPreset(int32_t Index) const {
  return Index >= 0 && Index < GetInputPresetsCount() ? FInputPresets[size_t(Index)].get() : nullptr;
}

// Looks among the loaded presets first. Failing that, it loads every preset file in the folder
// that is not loaded yet, not just the wanted one, and makes a new preset only if none fits. The
// result is never null and stays the manager's.
TQMT_LAN_Adapter_InputsPreset* TQMT_LAN_Adapter_Manager::FindOrAddInputPreset(
    const QString& PresetName, const TQMT_LAN_Adapter_InputsPreset* OnNewPresetLoadFromThisPreset) {
  const QString name = PresetName.isEmpty() ? kUnnamed : PresetName;
  auto loaded = [this](const QString& N) -> TQMT_LAN_Adapter_InputsPreset* {
    for (const auto& p : FInputPresets)
      if (QString::compare(p->PresetName(), N, Qt::CaseInsensitive) == 0) return p.get();
    return nullptr;
  };
  if (TQMT_LAN_Adapter_InputsPreset* p = loaded(name)) return p;
  TQMT_LAN_Adapter_InputsPreset* result = nullptr;
  FindFiles_InputPresets->SetDirectory(LANAdapterPresetsFolder);
  FindFiles_InputPresets->SetFilter(QStringLiteral("*") + QString::fromLatin1(LANAdapterInputPresetExtension));
  FindFiles_InputPresets->SetRecurse(false);
  FindFiles_InputPresets->Execute();
  for (const QString& f : FindFiles_InputPresets->Files()) {
    const QString n = QFileInfo(f).completeBaseName();
    if (n.isEmpty()) continue;
    TQMT_LAN_Adapter_InputsPreset* p = loaded(n);
    // A preset already in memory is not read again, so changes not yet saved survive the scan.
    if (!p) {
      p = AddInputPreset();
      // The name has to be set before loading, because LoadFromFile derives the path from it.
      p->SetPresetName(n);
      p->LoadFromFile();
    }
    if (!result && QString::compare(n, name, Qt::CaseInsensitive) == 0) result = p;
  }
  if (result) return result;
  result = AddInputPreset();
  result->SetPresetName(name);
  // With a template the new preset starts as a copy of its lines. Without one it tries its own
  // file and stays empty if there is none.
  if (OnNewPresetLoadFromThisPreset)
    result->LoadFromPreset(OnNewPresetLoadFromThisPreset);
  else
    result->LoadFromFile();
  return result;
}

bool TQMT_LAN_Adapter_Manager::DeleteInputPreset(const QString& PresetName) {
  auto it = std::find_if(FInputPresets.begin(), FInputPresets.end(), [&](const auto& p) {
    return QString::compare(p->PresetName(), PresetName, Qt::CaseInsensitive) == 0;
  });
  if (it == FInputPresets.end()) return false;
  if (TORVDialogWithTimeOut::MessageBox(QStringLiteral("Really delete Input-Preset [") + PresetName + QStringLiteral("]?"),
                                        QStringLiteral("Confirm delete"), MB_YESNO, kQuestionTimeOutMS, true) != IDYES)
    return false;
  // Users are counted by name. One is allowed, and that adapter loses its preset below; two or
  // more keep the preset alive.
  int32_t users = 0;
  for (const auto& d : FAdapters)
    if (QString::compare(d->InputPresetName(), PresetName, Qt::CaseInsensitive) == 0) ++users;
  if (users >= 2) {
    TORVDialogWithTimeOut::MessageBox(QStringLiteral("Input-Preset [") + PresetName +
                                          QStringLiteral("] could not be deleted because it´s in use by other adapter(s)..."),
                                      QStringLiteral("Information"), MB_OK, kQuestionTimeOutMS);
    return false;
  }
  // From here on this pointer serves only for comparison, as the preset is destroyed below. The
  // path is built beforehand because PresetName may refer to the preset's own string.
  TQMT_LAN_Adapter_InputsPreset* gone = it->get();
  const QString file = LANAdapterInputPresetFileName(PresetName);
  it->reset();  // writes its file once more
  FInputPresets.erase(it);
  // Must follow the reset: the destructor writes the file, so removing it earlier would bring it
  // back.
  if (QFileInfo::exists(file) && !QFile::remove(file))
    LogEntry(QStringLiteral("Input-Preset file could not be deleted: ") + file, true, false,
             QString::fromLatin1(LANAdapterLogTag));
  for (const auto& d : FAdapters)
    if (d->Assigned_InputsPreset() == gone) {
      // Never a template: the deleted preset is gone.
      d->SetAssigned_InputsPreset(nullptr);
      // The pointer was cleared first so that nothing handling the change of name meets the
      // destroyed preset.
      d->SetInputPresetName(QString());
    }
  return true;
}

bool TQMT_LAN_Adapter_Manager::GetTimeCodeAllowedForAddress(int32_t Index) const {
  // -1 means that no adapter holds the time code, and then every address may deliver it.
  return FTimecodeActiveAddress == -1 || FTimecodeActiveAddress == Index;
}

// The first address to claim the time code keeps it. If 0 holds it, a claim by 1 changes nothing
// until a call with false has released it.
void TQMT_LAN_Adapter_Manager::SetTimeCodeAllowedForAddress(int32_t Index, bool Value) {
  if (!Value)
    FTimecodeActiveAddress = -1;
  else if (FTimecodeActiveAddress == -1)
    FTimecodeActiveAddress = Index;
}

void TQMT_LAN_Adapter_Manager::IdleAction(QObject* Sender, int64_t IdleTime) {
  // A device's step must not add or remove adapters, as that would invalidate this loop. An
  // exception is logged and ends the round; the adapters after it wait for the next call.
  for (const auto& d : FAdapters) {
    try {
      d->IdleAction(Sender, IdleTime);
    } catch (const std::exception& e) {
      LogEntry(QStringLiteral("TQMT_LAN_Adapter_Manager.IdleAction exception: ") + QString::fromUtf8(e.what()), true,
               false, QStringLiteral("Global"));
      return;
    }
  }
}

bool TQMT_LAN_Adapter_Manager::ExecuteInputsRecorderEditor(TQMT_LAN_Adapter_Device* Assigned_LAN_Adapter_Device,
                                                           TQMT_LAN_Adapter_Input* AssignedInput) {
  TLAN_Adapter_InputEditor_Dialog dialog;
  return dialog.Execute(Assigned_LAN_Adapter_Device, AssignedInput);
}
