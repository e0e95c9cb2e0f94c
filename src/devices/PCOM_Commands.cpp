/*
 * Registers the PCOM command classes under their names and ids, decides which device class takes
 * which command, and implements the lamp fade with its brightness, curve, storage and repaint.
 * Each StaticClass builds one static info object on first call; the address rules compare the
 * pointers to these objects. The manager is a shared global pointer that may be null, and the code
 * that reaches for a device tests it first. A fade stores no start brightness: it starts from the
 * end brightness of the lamp command before it in the list, so a change to one fade also alters
 * its successor.
 */
#include "devices/PCOM_Commands.h"

#include "devices/PCom_Manager.h"
#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "core/SearchPath_Manager.h"
#include "devices/RS232_Manager.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/Curve_Manager.h"
#include "timeline/CustomSubTrack_Commands.h"

#include <algorithm>

namespace {

// Not owned: nothing here creates or deletes the manager. It is null until SetPCOMCommandsManager
// runs.
TPComManager* g_PComManager = nullptr;

// Answers for the abstract base command and gives the concrete classes their track and address
// range. It cannot be created itself; TPCOMClassInfo turns that around for the real commands.
class TPCOMCommandClassInfo : public TCustomMoveDauerAndStartZeitWithOthersCommandClassInfo {
 public:
  using TCustomMoveDauerAndStartZeitWithOthersCommandClassInfo::TCustomMoveDauerAndStartZeitWithOthersCommandClassInfo;
  bool CanCreate() const override { return false; }
  TSpurControlClass SpurControlClass() const override { return PCOMTrackIdentity(); }
  int32_t MINAddress() const override { return 0; }
  // The upper bound is inclusive, hence the minus one.
  int32_t MAXAddress() const override { return PCOMDeviceCount - 1; }
  TCustomCommandClass CommandClass() const override { return this; }
  QString CommandName() const override { return QStringLiteral("PCOM-command"); }
  QString CommandSpurTypInfo() const override { return QStringLiteral("PCOM-track"); }
  int32_t CommandClass_GUID() const override { return 4; }
};

// Info object of one concrete command class. Name, id and the fixed-duration flag come in through
// the constructor, so a new command needs only another StaticClass and a line in
// InstallPCOMCommandClasses.
template <class TCmd>
class TPCOMClassInfo : public TCommandClassInfoOf<TCmd, TPCOMCommandClassInfo> {
 public:
  TPCOMClassInfo(QString AClassName, TCustomCommandClass AParent, int32_t AID, QString AName,
                 bool AFixed = false, TCustomCommandClass AListClass = nullptr)
      : TCommandClassInfoOf<TCmd, TPCOMCommandClassInfo>(std::move(AClassName), AParent),
        FID(AID),
        FName(std::move(AName)),
        FFixed(AFixed),
        FListClass(AListClass) {}
  bool CanCreate() const override { return true; }
  // Names the list a command belongs to. Without a list class it is this very object, so the
  // result is an identity to compare by pointer; a flash answers with the fade's object instead.
  TCustomCommandClass CommandClass() const override { return FListClass != nullptr ? FListClass : this; }
  QString CommandName() const override { return FName; }
  int32_t CommandClass_GUID() const override { return FID; }
  bool Dauer_IsFixed() const override { return FFixed; }

 private:
  int32_t FID;
  QString FName;
  bool FFixed;
  TCustomCommandClass FListClass;  // flashes share the fades' list
};

}  // namespace

void SetPCOMCommandsManager(TPComManager* Manager) { g_PComManager = Manager; }
TPComManager* PCOMCommandsManager() { return g_PComManager; }

TSpurControlClass PCOMTrackIdentity() {
  static const TSpurControlClass c = NamedClassIdentity(QStringLiteral("TPCOMSpurControl"));
  return c;
}

TCustomCommandClass TPCOMCommand::StaticClass() {
  // The parent's StaticClass runs as an argument, so the parent info exists before this one,
  // whichever class is asked for first.
  static const TPCOMCommandClassInfo info(QStringLiteral("TPCOMCommand"),
                                          TCustomMoveDauerAndStartZeitWithOthersCommand::StaticClass());
  return &info;
}

TCustomCommandClass TPCOMLampCommand::StaticClass() {
  static const TPCOMClassInfo<TPCOMLampCommand> info(QStringLiteral("TPCOMLampCommand"), TPCOMCommand::StaticClass(),
                                                     5, QStringLiteral("Fade"));
  return &info;
}

TPCOMLampCommand::~TPCOMLampCommand() {
  // The reference was added under this same owner pointer in SetPCOMCurve and has to be given back
  // under it.
  if (FCurve != nullptr) FCurve->Release(this);
}

// Out-of-range values are pulled to the nearest limit, not refused: 130 becomes 100 and -5 becomes
// 0. Both load paths go through here.
void TPCOMLampCommand::SetEndHelligkeit(int32_t Value) { FEndHelligkeit = std::clamp(Value, 0, 100); }

void SetPCOMCurve(void* Owner, TCurve*& Curve, QString& Name, const QString& Value, TCommandListmanager* Store) {
  // Besides saving work, this return covers a Value that refers to Name itself, which the clear
  // below would empty before the lookup. After a failed lookup Name is empty, so asking for the
  // same unknown curve again does search again.
  if (Value.compare(Name, Qt::CaseInsensitive) == 0) return;
  if (Curve != nullptr) {
    Curve->Release(Owner);
    // Cleared at once, so that a failed lookup cannot leave a pointer to a curve whose reference
    // is already given back.
    Curve = nullptr;
  }
  Name.clear();
  TGlobalCurveManager* manager = SubTrackCurveManager();
  if (!Value.isEmpty() && manager != nullptr) {
    if (TCurve* c = manager->Get_Curve(Value)) {
      c->AddReference(Owner);
      Curve = c;
      // Keeps the curve's own name, which may differ from the text the caller passed.
      Name = c->CurveName();
    }
  }
  // Also runs when the curve was removed or not found, because the command has then stopped using
  // the old file.
  if (Store != nullptr) Store->ForceRecalcCommandsWithUsedFilesList();
}

void TPCOMLampCommand::SetCurveName(const QString& Value) {
  SetPCOMCurve(this, FCurve, FCurveName, Value, ParentCommandListManager());
}

float TPCOMLampCommand::CalcBrightness(int64_t APosition, float PrevBrightness) {
  const int64_t s = StartZeit();
  const int64_t d = Dauer();
  // Before its start the command has no effect, and from its end on it holds the end brightness.
  // With a duration of 0 one of these two returns is always taken, so the division below never
  // sees a zero.
  if (APosition < s) return PrevBrightness;
  if (APosition >= s + d) return float(FEndHelligkeit);
  // Divided as double and narrowed afterwards: positions in 100 ns units soon exceed what a float
  // can hold exactly.
  float f = float(double(APosition - s) / double(d));
  if (FCurve != nullptr) f = float(FCurve->GetFaktorAtFaktorPos(f));
  // Works for rising and falling fades alike. From 20 to 80 percent, a quarter of the way in and
  // without a curve, it gives 20 + 0.25 * 60 = 35; from 80 to 20 it gives 65.
  return PrevBrightness + f * (float(FEndHelligkeit) - PrevBrightness);
}

float TPCOMLampCommand::BrightnessAtPosition(int64_t APosition) {
  // The list holds fades and flashes together, so the predecessor may be either; the cast accepts
  // both and passes a null on.
  return BrightnessAfter(APosition, dynamic_cast<TPCOMLampCommand*>(CommandAtRelativePos(-1)));
}

float TPCOMLampCommand::BrightnessAfter(int64_t APosition, const TPCOMLampCommand* Prev) {
  // Takes the predecessor's end brightness, not the value its ramp has reached at APosition. The
  // first lamp command starts from dark.
  return CalcBrightness(APosition, Prev != nullptr ? float(Prev->EndHelligkeit()) : 0.0f);
}

QString PCOMCurveNameOnThisComputer(const QString& Name) {
  // A LAN client uses its own copy of a curve the server's commands name.
  if (Name.isEmpty() || !RS232LANClientIdentified() || SearchPathManager == nullptr) return Name;
  // A failed search falls back to the given name, so the caller can still try it as it stands.
  const QString found = SearchPathManager->SearchFile2(Name, true, false, false, true);
  return found.isEmpty() ? Name : found;
}

void TPCOMLampCommand::BinaryReadData(TQMTFileStream& Datei) {
  // The stream has no keys: base data, brightness and curve name must be read in exactly the order
  // BinaryWriteData writes them.
  TPCOMCommand::BinaryReadData(Datei);
  SetEndHelligkeit(Datei.ReadInteger());
  SetCurveName(PCOMCurveNameOnThisComputer(Datei.ReadString()));
}

void TPCOMLampCommand::BinaryWriteData(TQMTFileStream& Datei) {
  TPCOMCommand::BinaryWriteData(Datei);
  Datei.WriteInteger(FEndHelligkeit);
  Datei.WriteString(FCurveName);
}

void TPCOMLampCommand::WriteData(TSectionItemDatei& ZielDatei, const QString& Section) {
  TPCOMCommand::WriteData(ZielDatei, Section);
  ZielDatei.WriteInteger(Section, QStringLiteral("DestBrightness"), FEndHelligkeit);
  ZielDatei.WriteString(Section, QStringLiteral("Curve"), FCurveName);
}

void TPCOMLampCommand::LoadData(TSectionItemDatei& ZielDatei, const QString& Section) {
  TPCOMCommand::LoadData(ZielDatei, Section);
  // Limited to the 32-bit range before the cast. A stored 4294967346 would otherwise wrap to 50
  // and look valid; this way it ends as 100. A missing entry gives 0.
  SetEndHelligkeit(int32_t(std::clamp<int64_t>(ZielDatei.ReadInteger(Section, QStringLiteral("DestBrightness"), 0),
                                               INT32_MIN, INT32_MAX)));
  // The name is used as stored; the lookup on this computer belongs to the binary path.
  SetCurveName(ZielDatei.ReadString(Section, QStringLiteral("Curve"), QString()));
}

void TPCOMLampCommand::LoadReferenceDataFromCommand(TCustomCommand* ACommand, bool Also_Dauer) {
  TPCOMCommand::LoadReferenceDataFromCommand(ACommand, Also_Dauer);
  // The curve only: the brightness stays this command's own.
  if (auto* other = dynamic_cast<TPCOMLampCommand*>(ACommand)) SetCurveName(other->FCurveName);
}

int32_t TPCOMLampCommand::SortCompareWith(TCustomCommand* ACommand) {
  const auto* other = dynamic_cast<TPCOMLampCommand*>(ACommand);
  // Against a command that is not a lamp command there is no order, which 0 expresses.
  if (other == nullptr) return 0;
  return FEndHelligkeit < other->FEndHelligkeit ? -1 : FEndHelligkeit > other->FEndHelligkeit ? 1 : 0;
}

bool TPCOMLampCommand::UsedFileNamesToStringList(QStringList& AStringList) {
  // The result is true when either the base class or this command added a name. Repeated names are
  // not filtered here.
  bool added = TPCOMCommand::UsedFileNamesToStringList(AStringList);
  if (!FCurveName.isEmpty()) {
    AStringList.append(FCurveName);
    added = true;
  }
  return added;
}

QString TPCOMLampCommand::GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) {
  if (AMode == msmIdle) return QString();
  QString s;
  // The base class is asked for one level at a time, so that the lamp's own lines land directly
  // behind the base text of the same level.
  if (GmdlIn(Level, gmdlFirst)) {
    s += TPCOMCommand::GetModeDescription(AMode, GmdlSet(gmdlFirst));
    if (AMode == msmPCMoveEndHelligkeitAndDauer)
      s += QStringLiteral("Duration and Brightness: %1, %2%\r\n")
               .arg(TransportHook().PositionToTimeStr(Dauer(), false))
               .arg(FEndHelligkeit);
    else if (AMode == msmPCMoveEndHelligkeit)
      s += QStringLiteral("Brightness: %1%\r\n").arg(FEndHelligkeit);
  }
  if (GmdlIn(Level, gmdlMiddle))
    s += TPCOMCommand::GetModeDescription(AMode, GmdlSet(gmdlMiddle)) +
         QStringLiteral("\r\nBrightness: %1%  ").arg(FEndHelligkeit) +
         QStringLiteral("\r\nFade-curve: %1  ").arg(FCurveName);
  if (GmdlIn(Level, gmdlLast)) s += TPCOMCommand::GetModeDescription(AMode, GmdlSet(gmdlLast));
  return s;
}

void TPCOMLampCommand::Refresh() {
  TCommandListmanager* store = ParentCommandListManager();
  if (store == nullptr) return;
  if (!store->AllowCommandsAccess_Mode()) {
    TPCOMCommand::Refresh();  // the lists are being rebuilt: the tracks repaint in the idle step
    return;
  }
  TStoreAccess access(store, false);
  // Without access to the store the neighbours cannot be looked up, so nothing is repainted.
  if (!access.Held()) return;
  // The held brightness reaches to the next lamp command, and this one starts from the
  // previous one's: both neighbours' ranges change with it.
  const TCustomCommand* prev = CommandAtRelativePos(-1);
  const TCustomCommand* next = CommandAtRelativePos(+1);
  // With the previous command starting at 2 s, this one at 10 s and the next running from 20 s for
  // 5 s, the range is 2 s to 25 s. Without a successor it runs to the largest position, since the
  // brightness is held with no end.
  const int64_t from = std::min(StartZeit(), prev != nullptr ? prev->StartZeit() : StartZeit());
  const int64_t to = std::max(StartZeit() + Dauer(), next != nullptr ? next->StartZeit() + next->Dauer() : CommandPositionMAX);
  TCustomCommandClass cls = ClassType();
  // The handler may be unset. Passing CommandClass instead of the class itself makes a flash
  // report the list it shares with the fades.
  if (store->OnRePaintAreaInTracks) store->OnRePaintAreaInTracks(from, to, cls->SpurControlClass(), Address(), cls->CommandClass());
}

TCustomCommandClass TPCOMShutterCommand::StaticClass() {
  static const TPCOMClassInfo<TPCOMShutterCommand> info(QStringLiteral("TPCOMShutterCommand"),
                                                        TPCOMCommand::StaticClass(), 8,
                                                        QStringLiteral("Close-shutter"));
  return &info;
}

TCustomCommandClass TPCOMStandbyCommand::StaticClass() {
  static const TPCOMClassInfo<TPCOMStandbyCommand> info(QStringLiteral("TPCOMStandbyCommand"),
                                                        TPCOMCommand::StaticClass(), 36,
                                                        QStringLiteral("Standby-mode"));
  return &info;
}

TCustomCommandClass TPCOMFlashCommand::StaticClass() {
  // Derived from the fade and placed in its list, so fades and flashes are each other's neighbours
  // and hand brightness on to one another.
  static const TPCOMClassInfo<TPCOMFlashCommand> info(QStringLiteral("TPCOMFlashCommand"),
                                                      TPCOMLampCommand::StaticClass(), 6, QStringLiteral("Flash"),
                                                      false, TPCOMLampCommand::StaticClass());
  return &info;
}

TCustomCommandClass TPCOMTransportCommand::StaticClass() {
  // The final true marks the duration as fixed, as it does for the relay, RS232/MIDI and IR
  // commands below.
  static const TPCOMClassInfo<TPCOMTransportCommand> info(QStringLiteral("TPCOMTransportCommand"),
                                                          TPCOMCommand::StaticClass(), 7,
                                                          QStringLiteral("Slide-transport"), true);
  return &info;
}

TCustomCommandClass TPCOMRelaisCommand::StaticClass() {
  static const TPCOMClassInfo<TPCOMRelaisCommand> info(QStringLiteral("TPCOMRelaisCommand"),
                                                       TPCOMCommand::StaticClass(), 10,
                                                       QStringLiteral("Switch Relays"), true);
  return &info;
}

TCustomCommandClass TPCOMRS232Command::StaticClass() {
  static const TPCOMClassInfo<TPCOMRS232Command> info(QStringLiteral("TPCOMRS232Command"),
                                                      TPCOMCommand::StaticClass(), 51,
                                                      QStringLiteral("RS232/MIDI command"), true);
  return &info;
}

TCustomCommandClass TPCOMIRCommand::StaticClass() {
  static const TPCOMClassInfo<TPCOMIRCommand> info(QStringLiteral("TPCOMIRCommand"), TPCOMCommand::StaticClass(),
                                                   83, QStringLiteral("IR command"), true);
  return &info;
}

TPCOMDevice* TPCOMCommand::Device() const {
  // Passes the address on without a range check of its own.
  return g_PComManager != nullptr ? g_PComManager->GetPCOMDevive(Address()) : nullptr;
}

// Wanted and used duration become the same value and the end position follows from the wanted
// start: start 10000000 and duration 1500000 give 11500000. A negative value counts as 0, and a
// deleted command is left alone.
void TPCOMCommand::SetDauerDirect(int64_t Value) {
  if (CommandDeleted()) return;
  Value = std::max<int64_t>(Value, 0);
  FDauer = FPossibleDauer = Value;
  FMaxPosition = FPossibleStartZeit + Value;
  // Comes last, when the three fields already agree with each other.
  NeedsRecalcCalulatedPositions();
}

bool TPCOMCommand::CanUseAddress(int32_t AAddress) const {
  // Must stay first: the device fetched below is used without a null test, so the address has to
  // be in range by then.
  if (!TCustomMoveDauerAndStartZeitWithOthersCommand::CanUseAddress(AAddress)) return false;
  if (g_PComManager == nullptr) return true;
  const TPCOMDeviceClass cls = g_PComManager->GetPCOMDevive(AAddress)->PCOMDeviceClass();
  // Compares by list and not by exact class, so a flash passes wherever a fade does.
  const TCustomCommandClass own = ClassType()->CommandClass();
  const bool lampCommand = own == TPCOMLampCommand::StaticClass();  // flashes too: they share the list
  const bool projectorCommand = lampCommand || own == TPCOMShutterCommand::StaticClass() ||
                                own == TPCOMStandbyCommand::StaticClass() ||
                                own == TPCOMTransportCommand::StaticClass();
  switch (cls) {
    case PCOMDeviceClass_Projector: return projectorCommand;
    // This adapter takes brightness only, so shutter, standby and transport commands are refused
    // although a projector accepts them.
    case PCOMDeviceClass_0to10V_Adapter: return lampCommand;
    case PCOMDeviceClass_Relais_Adapter: return own == TPCOMRelaisCommand::StaticClass();
    // No test of the command class here: each PCOM command passes for these two adapters.
    case PCOMDeviceClass_RS232_MIDI_Adapter:
    case PCOMDeviceClass_IR_Adapter: return true;
  }
  // Reached for a device class the switch does not name; such a device takes no command.
  return false;
}

// Lists the creatable classes only; the abstract TPCOMCommand is left out. Asking for each
// StaticClass here also builds its info object.
void InstallPCOMCommandClasses() {
  CommandClassRegistry_InstallClass(TPCOMLampCommand::StaticClass());
  CommandClassRegistry_InstallClass(TPCOMShutterCommand::StaticClass());
  CommandClassRegistry_InstallClass(TPCOMStandbyCommand::StaticClass());
  CommandClassRegistry_InstallClass(TPCOMFlashCommand::StaticClass());
  CommandClassRegistry_InstallClass(TPCOMTransportCommand::StaticClass());
  CommandClassRegistry_InstallClass(TPCOMRelaisCommand::StaticClass());
  CommandClassRegistry_InstallClass(TPCOMRS232Command::StaticClass());
  CommandClassRegistry_InstallClass(TPCOMIRCommand::StaticClass());
}
