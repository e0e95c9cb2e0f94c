// TGlobalMediaManager: the program-wide transport settings, the drive list with the per-drive
// permission for waveform overview caches, and the collected address infos of the track classes.

#include "playback/GlobalMedia_Manager.h"

#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/ScopeExit.h"

#include <QListWidget>

namespace {

const QString kSettingsSection = QStringLiteral("GlobalMediamanager_Settings");

// The number is the drive's index in FDrivesList, so drive C uses "AGD_AutoCreateFor_Drive_2".
// Reordering the list would attach stored permissions to other drives.
QString DriveKey(int32_t I) { return QStringLiteral("AGD_AutoCreateFor_Drive_") + QString::number(I); }

// Removable, fixed, remote and RAM disk.
bool IsNotCDType(int32_t Type) { return Type == 2 || Type == 3 || Type == 4 || Type == 6; }

// The command store's slot of the calling thread.
thread_local int32_t t_CommandStoreThreadSlot = -1;

}  // namespace

// ---- settings ----

void TGlobalMediaManager::LoadSettings() {
  // Most reads pass the current value as the default, so a key that is absent leaves the setting
  // as it was. The key names have to match those in SaveSettings exactly.
  TGlobalMediaManagerSettings& g = GlobalSettings;
  const auto readInt = [](const QString& Key, int32_t Default) {
    return GlobalSettings_ReadInteger(kSettingsSection, Key, Default);
  };
  g.MaxUndo = 1'073'741'821;
  g.MaxVersions = readInt(QStringLiteral("Version_MaxVersion"), g.MaxVersions);
  // The two transparencies default to 255, not to the current value. The mask keeps the low eight
  // bits, so a stored 300 becomes 44.
  g.Transparency_Dialogs = uint8_t(readInt(QStringLiteral("TransparencyByte_Dialogs"), 255) & 0xFF);
  g.Transparency_HintWindow = uint8_t(readInt(QStringLiteral("TransparencyByte_HintWindow"), 255) & 0xFF);
  g.AFD_Volume = readInt(QStringLiteral("AutoFadeDown_VolumeLevel"), g.AFD_Volume);
  g.AFD_FDStart = readInt(QStringLiteral("AutoFadeDown_FadeDownStart"), g.AFD_FDStart);
  g.AFD_FDEnd = readInt(QStringLiteral("AutoFadeDown_FadeDownEnd"), g.AFD_FDEnd);
  g.AFD_FUStart = readInt(QStringLiteral("AutoFadeDown_FadeUpStart"), g.AFD_FUStart);
  g.AFD_FUEnd = readInt(QStringLiteral("AutoFadeDown_FadeUpEnd"), g.AFD_FUEnd);
  g.ACC_ImageFadeTime = readInt(QStringLiteral("ACC_ImageFadeTime"), g.ACC_ImageFadeTime);
  g.ACC_ImageShowTime = readInt(QStringLiteral("ACC_ImageShowTime"), g.ACC_ImageShowTime);
  g.ACC_FitCommandLengthToVideo =
      GlobalSettings_ReadBool(kSettingsSection, QStringLiteral("ACC_FitCommandLengthToVideo"), g.ACC_FitCommandLengthToVideo);
  // The field can hold more than 32 bits, so it is clamped before it serves as the default of a
  // 32-bit read.
  g.ACC_FitCommandLengthToVideo_MaxLength =
      readInt(QStringLiteral("ACC_FitCommandLengthToVideo_MaxLength"), ClampToInt32(g.ACC_FitCommandLengthToVideo_MaxLength));
  // This has to follow the reads: for a previous version below 480 it replaces the length that was
  // just loaded.
  if (PreviousSoftwareVersion() < 480) {
    g.MaxUndo = 1'073'741'821;
    g.ACC_FitCommandLengthToVideo_MaxLength = 36'000'000;
  }
  SetUpdatePlayback_FreqeqncyMS(readInt(QStringLiteral("UpdatePlayback_FreqMS"), UpdatePlayback_FreqeqncyMS()));
  SetQueueIdleAction_FreqeqncyMS(readInt(QStringLiteral("QueueIdleAction_FreqeqncyMS"), QueueIdleAction_FreqeqncyMS()));
  // A missing key keeps the drive's present permission, so defaults have to be set before loading
  // if they are to show through.
  for (int32_t i = 0; i < 24; ++i)
    FAudioGraphicData_AutoCreate_DrivesBoolArray[size_t(i)] =
        GlobalSettings_ReadBool(kSettingsSection, DriveKey(i), FAudioGraphicData_AutoCreate_DrivesBoolArray[size_t(i)]);
}

void TGlobalMediaManager::SaveSettings() {
  const TGlobalMediaManagerSettings& g = GlobalSettings;
  const auto writeInt = [](const QString& Key, int32_t Value) { GlobalSettings_WriteInteger(kSettingsSection, Key, Value); };
  writeInt(QStringLiteral("Undo_MaxUndo"), g.MaxUndo);
  writeInt(QStringLiteral("Version_MaxVersion"), g.MaxVersions);
  writeInt(QStringLiteral("AutoFadeDown_VolumeLevel"), g.AFD_Volume);
  writeInt(QStringLiteral("AutoFadeDown_FadeDownStart"), g.AFD_FDStart);
  writeInt(QStringLiteral("AutoFadeDown_FadeDownEnd"), g.AFD_FDEnd);
  writeInt(QStringLiteral("AutoFadeDown_FadeUpStart"), g.AFD_FUStart);
  writeInt(QStringLiteral("AutoFadeDown_FadeUpEnd"), g.AFD_FUEnd);
  writeInt(QStringLiteral("TransparencyByte_Dialogs"), g.Transparency_Dialogs);
  writeInt(QStringLiteral("TransparencyByte_HintWindow"), g.Transparency_HintWindow);
  writeInt(QStringLiteral("ACC_ImageFadeTime"), g.ACC_ImageFadeTime);
  writeInt(QStringLiteral("ACC_ImageShowTime"), g.ACC_ImageShowTime);
  GlobalSettings_WriteBool(kSettingsSection, QStringLiteral("ACC_FitCommandLengthToVideo"), g.ACC_FitCommandLengthToVideo);
  // The key is 32-bit: a longer length is stored as the longest it can hold, not wrapped.
  writeInt(QStringLiteral("ACC_FitCommandLengthToVideo_MaxLength"), ClampToInt32(g.ACC_FitCommandLengthToVideo_MaxLength));
  writeInt(QStringLiteral("UpdatePlayback_FreqMS"), UpdatePlayback_FreqeqncyMS());
  writeInt(QStringLiteral("QueueIdleAction_FreqeqncyMS"), QueueIdleAction_FreqeqncyMS());
  // Writes the same 24 keys that LoadSettings reads, whether or not the drives exist.
  for (int32_t i = 0; i < 24; ++i)
    GlobalSettings_WriteBool(kSettingsSection, DriveKey(i), FAudioGraphicData_AutoCreate_DrivesBoolArray[size_t(i)]);
}

// ---- drives ----

bool TGlobalMediaManager::DrivesList_Update() {
  // The three lists are rebuilt together and share one index: A is 0, C is 2, Z is 25. All 26
  // letters are entered, including drives that do not exist, so an index always stands for the
  // same letter.
  FDrivesList.clear();
  FDriveTypes.clear();
  FDrivesListWithInfos.clear();
  // Needs no null test, because GMMDriveInfo falls back to a built-in object.
  IGMM_DriveInfo* info = GMMDriveInfo();
  for (char16_t letter = u'A'; letter <= u'Z'; ++letter) {
    const QString name(QChar{letter});
    FDrivesList << name + QStringLiteral(":/");
    // The type is asked for with the root, such as "C:/", the description below with the bare
    // letter.
    FDriveTypes.push_back(info->GetDriveType(name + QStringLiteral(":/")));
    FDrivesListWithInfos << info->GetDriveDescription(name, true);
  }
  return false;
}

void TGlobalMediaManager::AudioGraphicData_AllowedDrive_SetToDefault() {
  // The types have to be read first, as the defaults are derived from them. A drive that reports
  // type 1 or 5 starts out not allowed, and with no drive service installed that holds for all of
  // them.
  DrivesList_Update();
  for (size_t i = 0; i < FAudioGraphicData_AutoCreate_DrivesBoolArray.size(); ++i)
    FAudioGraphicData_AutoCreate_DrivesBoolArray[i] = i < FDriveTypes.size() && IsNotCDType(FDriveTypes[i]);
}

int32_t TGlobalMediaManager::DriveIndexOf(const QString& DriveStr) const {
  // Reduces a path or a short form to the root as FDrivesList spells it: "C:\Media\a.wav" is cut
  // to "C:\" and becomes "C:/", and "C" and "C:" are completed to the same text, giving index 2. A
  // network path such as "\\server\x" becomes "//s", matches nothing and gives -1. So does any
  // drive before DrivesList_Update has filled the list.
  QString root = DriveStr.left(3);
  root.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (root.size() == 1)
    root += QStringLiteral(":/");
  else if (root.size() == 2 && root.at(1) == QLatin1Char(':'))
    root += QLatin1Char('/');
  for (qsizetype i = 0; i < FDrivesList.size(); ++i)
    if (SameTextCI(FDrivesList.at(i), root)) return int32_t(i);
  return -1;
}

bool TGlobalMediaManager::AudioGraphicData_AllowedDrive(const QString& DriveStr) {
  if (DriveStr.isEmpty()) return false;
  const int32_t i = DriveIndexOf(DriveStr);
  // The array has 24 flags for 26 listed drives, so Y (24) and Z (25) are refused, as is an
  // unknown drive (-1).
  return i >= 0 && i < 24 && FAudioGraphicData_AutoCreate_DrivesBoolArray[size_t(i)];
}

bool TGlobalMediaManager::AudioGraphicData_AllowedDriveSet(int32_t DriveIndex, bool Allowed) {
  // Also catches the -1 that DriveIndexOf hands to the text overload for an unknown drive, which
  // then returns false and changes nothing.
  if (DriveIndex < 0 || DriveIndex > 23) return false;
  FAudioGraphicData_AutoCreate_DrivesBoolArray[size_t(DriveIndex)] = Allowed;
  return true;
}

bool TGlobalMediaManager::AudioGraphicData_AllowedDriveSet(const QString& DriveStr, bool Allowed) {
  if (DriveStr.isEmpty()) return false;
  return AudioGraphicData_AllowedDriveSet(DriveIndexOf(DriveStr), Allowed);
}

bool TGlobalMediaManager::DriveType_Not_CD(const QString& DriveStr) {
  if (DriveStr.isEmpty()) return true;
  const int32_t i = DriveIndexOf(DriveStr);
  // An unknown drive counts as not a CD, the opposite of AudioGraphicData_AllowedDrive, which
  // refuses what it cannot find. A listed drive of type 1, however, gives false here.
  if (i < 0 || i >= int32_t(FDriveTypes.size())) return true;
  return IsNotCDType(FDriveTypes[size_t(i)]);
}

bool TGlobalMediaManager::AudioGraphicData_DrivesListToCheckListBox(QListWidget* DestList) {
  if (!DestList) return false;
  DestList->clear();
  for (qsizetype i = 0; i < FDrivesListWithInfos.size(); ++i) {
    // Constructed with the list as parent, the item adds itself at the end and belongs to the
    // list, which deletes it on clear().
    auto* item = new QListWidgetItem(FDrivesListWithInfos.at(i), DestList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Row and drive index are the same. The rows for Y and Z have no flag and are shown unchecked.
    const bool on = i < 24 && FAudioGraphicData_AutoCreate_DrivesBoolArray[size_t(i)];
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  return false;
}

bool TGlobalMediaManager::AudioGraphicData_CheckListBoxToDrivesList(QListWidget* SourceList) {
  if (!SourceList) return false;
  // Row i is written to flag i, so the rows must still be in the order in which they were filled
  // in. With fewer than 24 rows the remaining flags keep their values.
  for (int i = 0; i < 24 && i < SourceList->count(); ++i)
    FAudioGraphicData_AutoCreate_DrivesBoolArray[size_t(i)] = SourceList->item(i)->checkState() == Qt::Checked;
  return false;
}

// ---- collected address infos ----

void TGlobalMediaManager::CollectedAddressesInfosForAllTrackTypes_Reset() {
  // The registry is nullptr once it has been freed; the collecting methods then do nothing.
  const std::vector<IGMM_SpurControlClass*>* registry = RegisteredSpurControlClasses();
  if (!registry) return;
  for (IGMM_SpurControlClass* cls : *registry) cls->CollectedAddressesInfosForThisTrackType_Reset(true);
}

void TGlobalMediaManager::CollectedAddressesInfosForTrackType_Add(IGMM_SpurControlClass* aSpurControlClass,
                                                                  int32_t aAddress) {
  // A null class, or one that does not descend from the track base class, is passed over silently,
  // so callers need not test what they hand in.
  if (aSpurControlClass && aSpurControlClass->InheritsFromCustomSpurControl())
    aSpurControlClass->CollectedAddressesInfosForThisTrackType_AddTo(aAddress);
}

void TGlobalMediaManager::CollectedAddressesInfosForTrackType_CollectUsedFor(IGMM_SpurControlClass* aSpurControlClass) {
  if (!aSpurControlClass || !aSpurControlClass->InheritsFromCustomSpurControl() || !FCommandListManager) return;
  IGMM_CommandListManager* store = FCommandListManager;
  // Non-exclusive access to the command store keeps it held while the addresses are searched. The
  // wait has no limit, so the caller must not hold anything that the store's current owner is
  // waiting for.
  if (!store->Enter_CS_CommandListManager(false, t_CommandStoreThreadSlot, TSyncThreadAccessManager::INFINITE)) return;
  TScopeExit leave([store] { store->Leave_CS_CommandListManager(false, t_CommandStoreThreadSlot); });
  // Old infos are dropped first; otherwise a repeated call would add to the previous result.
  aSpurControlClass->CollectedAddressesInfosForThisTrackType_Reset(true);
  // MaxAddress is included, so a class with a maximum of 0 still has address 0 checked.
  for (int32_t address = 0; address <= aSpurControlClass->MaxAddress(); ++address)
    if (aSpurControlClass->ContainsCommands(address)) CollectedAddressesInfosForTrackType_Add(aSpurControlClass, address);
}

void TGlobalMediaManager::CollectedAddressesInfosForAllTrackTypes_Selectedommands_Write(TSectionItemDatei& ProjektDatei,
                                                                                         const QString& Section) {
  const std::vector<IGMM_SpurControlClass*>* registry = RegisteredSpurControlClasses();
  if (!registry) return;
  // The infos are shared by all users of a class, so earlier results are cleared before the
  // selection is collected.
  CollectedAddressesInfosForAllTrackTypes_Reset();
  if (IGMM_CommandListManager* store = FCommandListManager) {
    const int32_t count = store->GetSelectedCommandsCount();
    for (int32_t i = 0; i < count; ++i) {
      int32_t address = 0;
      IGMM_SpurControlClass* cls = nullptr;
      if (store->GetSelectedCommand(i, address, cls)) CollectedAddressesInfosForTrackType_Add(cls, address);
    }
  }
  // Each registered class is written, with zeros when none of its commands is selected or no store
  // is bound. The class name is the key's prefix, as in "TWaveSpurControl_NumCmds", so renaming a
  // class cuts it off from data already saved.
  for (IGMM_SpurControlClass* cls : *registry) {
    const QString name = cls->ClassName();
    const TCollectedAddressesInfos* infos = cls->CollectedAddressesInfosPTR();
    ProjektDatei.WriteString(Section, name + QStringLiteral("_Descr"), cls->SpurTypeDescription());
    ProjektDatei.WriteInteger(Section, name + QStringLiteral("_NumCmds"), infos ? infos->NumCmds : 0);
    ProjektDatei.WriteInteger(Section, name + QStringLiteral("_AddressMin"), infos ? infos->AddressMin() : 0);
    ProjektDatei.WriteInteger(Section, name + QStringLiteral("_AddressMax"), infos ? infos->AddressMax() : 0);
  }
  // Leaves no trace of the selection in the shared infos.
  CollectedAddressesInfosForAllTrackTypes_Reset();
}

void TGlobalMediaManager::CollectedAddressesInfosForAllTrackTypes_Read(TSectionItemDatei& ProjektDatei,
                                                                       const QString& Section) {
  const std::vector<IGMM_SpurControlClass*>* registry = RegisteredSpurControlClasses();
  if (!registry) return;
  for (IGMM_SpurControlClass* cls : *registry) {
    cls->CollectedAddressesInfosForThisTrackType_Reset(true);
    TCollectedAddressesInfos* infos = cls->CollectedAddressesInfosPTR();
    if (!infos) continue;
    const QString name = cls->ClassName();
    // A missing key reads as 0, and a class with NumCmds 0 is skipped by the compatibility check,
    // so data without this class does not block it. Values too large for 32 bits are clamped.
    infos->NumCmds = ClampToInt32(ProjektDatei.ReadInteger(Section, name + QStringLiteral("_NumCmds"), 0));
    infos->MinAddressUsed = ClampToInt32(ProjektDatei.ReadInteger(Section, name + QStringLiteral("_AddressMin"), 0));
    infos->MaxAddressUsed = ClampToInt32(ProjektDatei.ReadInteger(Section, name + QStringLiteral("_AddressMax"), 0));
  }
}

bool TGlobalMediaManager::CollectedAddressesInfosForAllTrackTypes_AreCompatible(QString* PInfoStr) {
  const std::vector<IGMM_SpurControlClass*>* registry = RegisteredSpurControlClasses();
  if (!registry) return false;
  for (IGMM_SpurControlClass* cls : *registry) {
    const TCollectedAddressesInfos* infos = cls->CollectedAddressesInfosPTR();
    // A class without commands sets no condition, whatever its address values are.
    if (!infos || infos->NumCmds < 1) continue;
    // The used range has to lie within the class's own. With addresses 0 to 9 available, a use of
    // 2 to 9 passes, while 2 to 12 fails because 9 >= 12 is false.
    if (cls->MaxAddress() >= infos->AddressMax() && infos->AddressMin() >= cls->MinAddress()) continue;
    // The text is appended, so the caller's string keeps what it held. The check stops at the
    // first class that does not fit, and only that one is reported.
    if (PInfoStr) {
      if (cls->MaxAddress() != 0)
        *PInfoStr += cls->SpurTypeDescription() + QStringLiteral(" track addresses used: ") +
                     QString::number(infos->AddressMax()) + QStringLiteral(", Max allowed: ") +
                     QString::number(cls->MaxAddress()) + QStringLiteral("\r\n");
      else
        *PInfoStr += cls->SpurTypeDescription() + QStringLiteral(" tracks not allowed!\r\n");
    }
    return false;
  }
  return true;
}
