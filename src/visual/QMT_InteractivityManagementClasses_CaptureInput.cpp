/*
 * Holds the rules that turn captured input into commands, the variables these rules share, and the
 * manager that selects the current list. One visitor names the stored fields of a rule, and small
 * reader, writer and size types applied to it give the keyed form, the binary form and the damage
 * check. Rules pass addresses to each other through the result variables of their list. A list
 * locks through its manager's recursive mutex, so its methods can call one another while holding
 * it.
 */
#include "visual/QMT_InteractivityManagementClasses_CaptureInput.h"

#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_Text.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace {

// N is taken from the table itself, so the range check follows when a name is added. Numbers
// outside the table give an empty string.
template <size_t N>
QString NameOf(const char* const (&Names)[N], int32_t Type) {
  return Type >= 0 && size_t(Type) < N ? QString::fromLatin1(Names[Type]) : QString();
}

// The stored settings of a rule in their one order, which the keyed and the binary form share.
template <class V>
void VisitStoredFields(TQMT_CaptureInputCommand& R, V& Visit) {
  // The binary form stores no names, so this order is its format: moving, adding or removing a
  // line shifts everything read after it, and even a field added at the end displaces the next
  // rule. The keyed form finds its values by name and does not depend on the order.
  Visit.Int("Input_ID", R.FInput_ID);
  Visit.Float("Input_MinPixels", R.FInput_MinPixels);
  Visit.Float("Input_MaxPixels", R.FInput_MaxPixels);
  Visit.Float("Input_StartPosition_Min_x", R.FInput_StartPosition_Min.x);
  Visit.Float("Input_StartPosition_Min_y", R.FInput_StartPosition_Min.y);
  Visit.Float("Input_StartPosition_Max_x", R.FInput_StartPosition_Max.x);
  Visit.Float("Input_StartPosition_Max_y", R.FInput_StartPosition_Max.y);
  Visit.Float("Input_MinSize_x", R.FInput_MinSize.x);
  Visit.Float("Input_MinSize_y", R.FInput_MinSize.y);
  Visit.Float("Input_MaxSize_x", R.FInput_MaxSize.x);
  Visit.Float("Input_MaxSize_y", R.FInput_MaxSize.y);
  Visit.Float("Input_AreaMin_x", R.FInput_AreaMin.x);
  Visit.Float("Input_AreaMin_y", R.FInput_AreaMin.y);
  Visit.Float("Input_AreaMax_x", R.FInput_AreaMax.x);
  Visit.Float("Input_AreaMax_y", R.FInput_AreaMax.y);
  Visit.Int("Input_LifetimeMS", R.FInput_LifetimeMS);
  Visit.Bool("Input_ReAssignableBeforeDeath", R.FInput_ReAssignableBeforeDeath);
  Visit.Str("ExecuteString", R.FExecuteString);
  Visit.Str("ExecuteAtLifeEndString", R.FExecuteAtLifeEndString);
  Visit.Int("CommandAddress", R.FCommandAddress);
  Visit.Int("InputVarNr", R.FCommandInputVarNr);
  Visit.Enum("InputVarOperation", R.FCommandInputVarOperation);
  Visit.Int("InputVarMax", R.FCommandInputVarMax);
  Visit.Int("CommandResultVarNr", R.FCommandResultVarNr);
  Visit.Int("CommandResultVarNrToAdd", R.FCommandResultVarNrToAdd);
  Visit.Bool("Trigger", R.FTrigger);
  Visit.Int("TriggerCommandOffsetMS", R.FTriggerCommandOffsetMS);
  Visit.Int("TriggerCommandReTriggerDelayMS", R.FTriggerCommandReTriggerDelayMS);
  Visit.Bool("StopTrigger", R.FStopTrigger);
  Visit.Int("StopTriggerDelayMS", R.FStopTriggerDelayMS);
  Visit.Int("StopTriggerFadeOutMS", R.FStopTriggerFadeOutMS);
  Visit.Enum("MotionInputCommandType", R.FMotionInputCommandType);
  Visit.Enum("MotionOutputCommandType", R.FMotionOutputCommandType);
  Visit.Enum("MotionCommandInteractivityCalcType", R.FMotionCommandInteractivityCalcType);
  Visit.Int("MotionCommandOffsetMS", R.FMotionCommandOffsetMS);
  Visit.Bool("MotionCommandIgnore_InputLifetime", R.FMotionCommandIgnore_InputLifetime);
  Visit.Float("MotionOffsetX", R.FMotionOffsetX);
  Visit.Float("MotionOffsetY", R.FMotionOffsetY);
  Visit.Float("MotionFactorX", R.FMotionFactorX);
  Visit.Float("MotionFactorY", R.FMotionFactorY);
  Visit.Float("MotionFactorOffsetX", R.FMotionFactorOffsetX);
  Visit.Float("MotionFactorOffsetY", R.FMotionFactorOffsetY);
}

// Saturates instead of wrapping: 3,000,000,000 becomes 2,147,483,647.
int32_t ClampToInt32(int64_t V) {
  return int32_t(std::clamp<int64_t>(V, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

struct TKeyedWriter {
  TSectionItemDatei& F;
  const QString& Section;
  QString Suffix;
  // The suffix carries the rule's index, so the first rule's key for Input_ID is "Input_ID[0]".
  QString Key(const char* Name) const { return QString::fromLatin1(Name) + Suffix; }
  void Int(const char* K, int32_t& V) { F.WriteInteger(Section, Key(K), V); }
  template <class E>
  void Enum(const char* K, E& V) { F.WriteInteger(Section, Key(K), int64_t(V)); }
  void Float(const char* K, float& V) { F.WriteFloat(Section, Key(K), V); }
  void Bool(const char* K, bool& V) { F.WriteBoolean(Section, Key(K), V); }
  // Line breaks are encoded here and decoded by TKeyedReader::Str; the two must change together.
  void Str(const char* K, QString& V) { F.WriteString(Section, Key(K), EncodeLineBreaks(V)); }
};

// Each read offers the field's present value as the default, so a key absent from the file leaves
// what the rule's constructor set.
struct TKeyedReader {
  TSectionItemDatei& F;
  const QString& Section;
  QString Suffix;
  bool OlderStartWindow = false;  // the start window came from the older centre-radius keys
  QString Key(const char* Name) const { return QString::fromLatin1(Name) + Suffix; }
  void Int(const char* K, int32_t& V) { V = ClampToInt32(F.ReadInteger(Section, Key(K), V)); }
  template <class E>
  void Enum(const char* K, E& V) { V = E(ClampToInt32(F.ReadInteger(Section, Key(K), int64_t(V)))); }
  void Float(const char* K, float& V) {
    // 20 is the length of the prefix, so this matches the four start window keys. Reading them
    // would go past the values already computed from centre and radius.
    if (OlderStartWindow && qstrncmp(K, "Input_StartPosition_", 20) == 0) return;
    V = InteractivityFloat(F.ReadFloat(Section, Key(K), V));
  }
  void Bool(const char* K, bool& V) { V = F.ReadBoolean(Section, Key(K), V); }
  // The default is encoded first because the result is decoded either way; a plain default could
  // come back altered.
  void Str(const char* K, QString& V) { V = DecodeLineBreaks(F.ReadString(Section, Key(K), EncodeLineBreaks(V))); }
};

struct TBinaryWriter {
  TQMTFileStream& F;
  void Int(const char*, int32_t& V) { F.WriteInteger(V); }
  template <class E>
  void Enum(const char*, E& V) { F.WriteInteger(int32_t(V)); }
  void Float(const char*, float& V) { F.WriteFloat(V); }
  void Bool(const char*, bool& V) { F.WriteBoolean(V); }
  void Str(const char*, QString& V) { F.WriteString(V); }
};

// There are no defaults here: each call consumes the next value of the stream, so fields must be
// read in exactly the order in which they were written.
struct TBinaryReader {
  TQMTFileStream& F;
  void Int(const char*, int32_t& V) { V = F.ReadInteger(); }
  template <class E>
  void Enum(const char*, E& V) { V = E(F.ReadInteger()); }
  void Float(const char*, float& V) { V = InteractivityFloat(F.ReadFloat()); }
  void Bool(const char*, bool& V) { V = F.ReadBoolean(); }
  void Str(const char*, QString& V) { V = F.ReadString(); }
};

// The fewest bytes one stored rule takes (every string empty).
struct TBinarySize {
  // The widths added below must match what the stream stores per value. If they were too large,
  // BinaryReadData would refuse intact data.
  int64_t Bytes = 0;
  void Int(const char*, int32_t&) { Bytes += 4; }
  template <class E>
  void Enum(const char*, E&) { Bytes += 4; }
  void Float(const char*, float&) { Bytes += 8; }
  void Bool(const char*, bool&) { Bytes += 1; }
  void Str(const char*, QString&) { Bytes += 4; }
};

// Runs the visitor once over a probe rule and keeps the sum. The 16 integers and enums give 64
// bytes, 20 floats 160, 4 booleans 4 and 2 empty strings 8, so a rule takes at least 236 bytes. A
// field added to the visitor is counted without further work.
int64_t MinBytesPerRule() {
  static const int64_t bytes = [] {
    // A rule without a list is enough here, since the visitor touches only the rule's own fields.
    TQMT_CaptureInputCommand probe(nullptr);
    TBinarySize size;
    VisitStoredFields(probe, size);
    return size.Bytes;
  }();
  return bytes;
}

// Guards the counts read from storage before they size anything. The upper limit itself is still
// accepted; a refusal is logged with the name of the value.
bool CountIsSane(int64_t Count, const QString& What) {
  if (Count >= 0 && Count <= TQMT_CaptureInputCommandList::MaxStoredCount) return true;
  InteractivityLog(QStringLiteral("Capture input commands: refused damaged ") + What + QStringLiteral(" (") +
                   QString::number(Count) + QStringLiteral(")"));
  return false;
}

}  // namespace

QString CaptureMotionInputCommandTypeName(int32_t Type) {
  // The position in the table is the stored number, so the order must not change: 0 gives "None"
  // and 9 gives "nPixels".
  static const char* const names[] = {"None",    "Pos XY", "Pos YX", "Pos X",  "Pos Y",  "Size XY",
                                      "Size YX", "Size X", "Size Y", "nPixels", "Min XY", "Min YX",
                                      "Min X",   "Min Y",  "Max XY", "Max YX", "Max X",  "Max Y"};
  return NameOf(names, Type);
}

QString CaptureMotionOutputCommandTypeName(int32_t Type) {
  static const char* const names[] = {
      "None",           "Obj.PositionXYZ", "Obj.PositionXY", "Obj.PositionXZ", "Obj.PositionYZ",  "Obj.PositionX",
      "Obj.PositionY",  "Obj.PositionZ",   "Obj.ScalingXYZ", "Obj.ScalingXY",  "Obj.ScalingXZ",   "Obj.ScalingYZ",
      "Obj.ScalingX",   "Obj.ScalingY",    "Obj.ScalingZ",   "Obj.RotationXYZ", "Obj.RotationXY", "Obj.RotationXZ",
      "Obj.RotationYZ", "Obj.RotationX",   "Obj.RotationY",  "Obj.RotationZ",  "Obj.RGB",         "Obj.RG",
      "Obj.GB",         "Obj.RB",          "Obj.R",          "Obj.G",          "Obj.B",           "Obj.A"};
  return NameOf(names, Type);
}

QString IntVarOperationTypeName(int32_t Type) {
  static const char* const names[] = {"None", "Inc", "Dec", "Shuffle"};
  return NameOf(names, Type);
}

// ---- rule ----

TQMT_CaptureInputCommand::TQMT_CaptureInputCommand(TQMT_CaptureInputCommandList* aParentList)
    : FParentList(aParentList) {
  // Uses the setter, which looks at FParentList; that is already set by the initialiser list.
  SetUsedCommandAddress(-1);
}

// True also guarantees that there is a list, so callers may use FParentList without a further
// test.
bool TQMT_CaptureInputCommand::IsVariableIndex(int32_t Index) const {
  return FParentList != nullptr && Index >= 0 && Index < FParentList->VariablesCount();
}

// With a valid variable to add, the address is computed anew on each call and FUsedCommandAddress
// is ignored: a command address of 100 and a variable holding 7 give 107. The sum is formed in 64
// bits and then clamped, so it cannot overflow.
int32_t TQMT_CaptureInputCommand::GetUsedCommandAddress() const {
  if (IsVariableIndex(FCommandResultVarNrToAdd))
    return ClampToInt32(int64_t(FCommandAddress) + FParentList->ResultVars(FCommandResultVarNrToAdd));
  return FUsedCommandAddress;
}

void TQMT_CaptureInputCommand::SetUsedCommandAddress(int32_t Value) {
  FUsedCommandAddress = Value;
  // Publishes the address to the list. A rule whose FCommandResultVarNrToAdd names the same
  // variable adds it to its own command address.
  if (IsVariableIndex(FCommandResultVarNr)) FParentList->SetResultVars(FCommandResultVarNr, Value);
}

QString TQMT_CaptureInputCommand::ConvertAddressVarTokenString(const QString& CommandString) const {
  QString result = CommandString;
  try {
    const qsizetype p = result.indexOf(QLatin1Char('{'));
    if (p < 0) return result;
    // The first closing brace of the whole string counts. If it is missing or stands before the
    // opening one, the string is returned unchanged.
    const qsizetype q = result.indexOf(QLatin1Char('}'));
    if (q <= p) return result;
    const QString token = result.mid(p + 1, q - p - 1);
    // Removed before the token is examined, so an empty token, an unknown letter or an invalid
    // variable index leaves nothing in its place.
    result.remove(p, q - p + 1);
    if (token.isEmpty()) return result;
    bool ok = false;
    // The text after the letter is the offset. For "{A}" it is empty, the conversion fails and the
    // offset becomes 0.
    int64_t offset = token.mid(1).toInt(&ok);
    if (!ok) offset = 0;
    const QChar kind = token.at(0).toUpper();
    if (kind == QLatin1Char('A')) {
      result.insert(p, QString::number(int64_t(GetUsedCommandAddress()) + offset));
    } else if (kind == QLatin1Char('I')) {
      if (IsVariableIndex(FCommandInputVarNr))
        result.insert(p, QString::number(int64_t(FParentList->InputVars(FCommandInputVarNr)) + offset));
    } else if (kind == QLatin1Char('R')) {
      if (IsVariableIndex(FCommandResultVarNr))
        result.insert(p, QString::number(int64_t(FParentList->ResultVars(FCommandResultVarNr)) + offset));
    }
  } catch (const std::exception& e) {
    InteractivityLog(QStringLiteral("Exception in ConvertAddressVarTokenString: ") + QString::fromUtf8(e.what()));
  }
  return result;
}

// ---- list ----

TQMT_CaptureInputCommandList::TQMT_CaptureInputCommandList(TQMT_CaptureInputCommandsManager* aParentManager)
    : FParentManager(aParentManager) {}

// Clear takes the manager's lock, so the manager must outlive its lists.
TQMT_CaptureInputCommandList::~TQMT_CaptureInputCommandList() { Clear(); }

// A list without a manager gets an empty lock that holds no mutex. With one, the mutex must be
// recursive: LoadData holds it while Clear, Add and SetVariablesCount take it again.
std::unique_lock<std::recursive_mutex> TQMT_CaptureInputCommandList::ManagerLock() {
  return FParentManager != nullptr ? std::unique_lock<std::recursive_mutex>(FParentManager->CurrentCommandList_CS())
                                   : std::unique_lock<std::recursive_mutex>();
}

int32_t TQMT_CaptureInputCommandList::Count() {
  auto lock = ManagerLock();
  return int32_t(FCommands.size());
}

// The list owns the rule. Its pointer stays valid while other rules are added, because the vector
// moves only the owning pointers, and ends with Delete or Clear.
TQMT_CaptureInputCommand* TQMT_CaptureInputCommandList::Add() {
  auto lock = ManagerLock();
  FCommands.push_back(std::make_unique<TQMT_CaptureInputCommand>(this));
  return FCommands.back().get();
}

void TQMT_CaptureInputCommandList::Delete(TQMT_CaptureInputCommand* Rule) {
  auto lock = ManagerLock();
  // Compares addresses only, so nullptr or a rule of another list is found nowhere and nothing
  // happens.
  auto it = std::find_if(FCommands.begin(), FCommands.end(), [Rule](const auto& r) { return r.get() == Rule; });
  if (it != FCommands.end()) FCommands.erase(it);
}

void TQMT_CaptureInputCommandList::Delete(int32_t Index) {
  auto lock = ManagerLock();
  // Rules behind the deleted one move down by one index.
  if (Index >= 0 && size_t(Index) < FCommands.size()) FCommands.erase(FCommands.begin() + Index);
}

void TQMT_CaptureInputCommandList::Clear() {
  auto lock = ManagerLock();
  FCommands.clear();
}

TQMT_CaptureInputCommand* TQMT_CaptureInputCommandList::Commands(int32_t Index) {
  auto lock = ManagerLock();
  return Index >= 0 && size_t(Index) < FCommands.size() ? FCommands[size_t(Index)].get() : nullptr;
}

// Outside the range a read gives 0 and a write is ignored, for input and result variables alike.
int32_t TQMT_CaptureInputCommandList::InputVars(int32_t Index) const {
  return Index >= 0 && size_t(Index) < FInputVars.size() ? FInputVars[size_t(Index)] : 0;
}
void TQMT_CaptureInputCommandList::SetInputVars(int32_t Index, int32_t Value) {
  if (Index >= 0 && size_t(Index) < FInputVars.size()) FInputVars[size_t(Index)] = Value;
}
int32_t TQMT_CaptureInputCommandList::ResultVars(int32_t Index) const {
  return Index >= 0 && size_t(Index) < FResultVars.size() ? FResultVars[size_t(Index)] : 0;
}
void TQMT_CaptureInputCommandList::SetResultVars(int32_t Index, int32_t Value) {
  if (Index >= 0 && size_t(Index) < FResultVars.size()) FResultVars[size_t(Index)] = Value;
}

// Resizes both arrays together so that one index is valid in both or in neither. Going from 2 to 4
// keeps the two values and adds two zeros; a negative count gives none.
void TQMT_CaptureInputCommandList::SetVariablesCount(int32_t Value) {
  auto lock = ManagerLock();
  const size_t n = size_t(std::max(0, Value));
  FInputVars.resize(n, 0);
  FResultVars.resize(n, 0);
}

void TQMT_CaptureInputCommandList::ZERO_VarsNow() {
  auto lock = ManagerLock();
  std::fill(FInputVars.begin(), FInputVars.end(), 0);
  std::fill(FResultVars.begin(), FResultVars.end(), 0);
}

// Called by SetCurrentCommandList when the list becomes current. Unless the option is set, the
// variables keep their values from the last use.
void TQMT_CaptureInputCommandList::Activate() {
  auto lock = ManagerLock();
  if (FZERO_VarsOnActivate) ZERO_VarsNow();
}

void TQMT_CaptureInputCommandList::ResetClientData() {
  auto lock = ManagerLock();
  for (auto& r : FCommands) r->NumberOfClientReferences = 0;
}

void TQMT_CaptureInputCommandList::WriteData(TSectionItemDatei& ZielDatei, const QString& Section) {
  auto lock = ManagerLock();
  ZielDatei.WriteInteger(Section, QStringLiteral("nElements"), int64_t(FCommands.size()));
  for (size_t i = 0; i < FCommands.size(); ++i) {
    TKeyedWriter w{ZielDatei, Section, QStringLiteral("[") + QString::number(i) + QStringLiteral("]")};
    VisitStoredFields(*FCommands[i], w);
  }
  ZielDatei.WriteBoolean(Section, QStringLiteral("ZERO_VarsOnActivate"), FZERO_VarsOnActivate);
  ZielDatei.WriteInteger(Section, QStringLiteral("VariablesCount"), VariablesCount());
}

// Replaces the rules by those of the section. A refused rule count leaves the list empty, but the
// settings after the rules are still read.
void TQMT_CaptureInputCommandList::LoadData(TSectionItemDatei& ZielDatei, const QString& Section) {
  auto lock = ManagerLock();
  Clear();
  const int64_t n = ZielDatei.ReadInteger(Section, QStringLiteral("nElements"), 0);
  if (CountIsSane(n, QStringLiteral("rule count"))) {
    for (int64_t i = 0; i < n; ++i) {
      TQMT_CaptureInputCommand* r = Add();
      TKeyedReader rd{ZielDatei, Section, QStringLiteral("[") + QString::number(i) + QStringLiteral("]")};
      // Infinity serves as the mark for a missing key. This one key decides for the whole start
      // window.
      const double minX = ZielDatei.ReadFloat(Section, rd.Key("Input_StartPosition_Min_x"),
                                              std::numeric_limits<double>::infinity());
      if (std::isinf(minX) && minX > 0) {
        // An older file: the start window was stored as centre and radius.
        rd.OlderStartWindow = true;
        const float cx = InteractivityFloat(ZielDatei.ReadFloat(Section, rd.Key("Input_Position_x"), 0));
        const float cy = InteractivityFloat(ZielDatei.ReadFloat(Section, rd.Key("Input_Position_y"), 0));
        // A missing radius counts as 0.05, so a centre of 0.5 gives a window from 0.45 to 0.55.
        const float rx = InteractivityFloat(ZielDatei.ReadFloat(Section, rd.Key("Input_PositionRadius_x"), 0.05));
        const float ry = InteractivityFloat(ZielDatei.ReadFloat(Section, rd.Key("Input_PositionRadius_y"), 0.05));
        r->FInput_StartPosition_Min = {cx - rx, cy - ry};
        r->FInput_StartPosition_Max = {cx + rx, cy + ry};
      }
      // Comes after the conversion, because the reader must already know whether to skip the start
      // window keys.
      VisitStoredFields(*r, rd);
    }
  }
  FZERO_VarsOnActivate = ZielDatei.ReadBoolean(Section, QStringLiteral("ZERO_VarsOnActivate"), FZERO_VarsOnActivate);
  const int64_t vars = ZielDatei.ReadInteger(Section, QStringLiteral("VariablesCount"), VariablesCount());
  // A refused count leaves no variables; a missing one keeps the present number.
  SetVariablesCount(CountIsSane(vars, QStringLiteral("variables count")) ? int32_t(vars) : 0);
}

// Writes the rule count, the rules, then one boolean and one integer. BinaryReadData relies on
// this sequence.
void TQMT_CaptureInputCommandList::BinaryWriteData(TQMTFileStream& Datei) {
  auto lock = ManagerLock();
  Datei.WriteInteger(int32_t(FCommands.size()));
  TBinaryWriter w{Datei};
  for (auto& r : FCommands) VisitStoredFields(*r, w);
  Datei.WriteBoolean(FZERO_VarsOnActivate);
  Datei.WriteInteger(VariablesCount());
}

void TQMT_CaptureInputCommandList::BinaryReadData(TQMTFileStream& Datei) {
  auto lock = ManagerLock();
  Clear();
  const int64_t n = Datei.ReadInteger();
  // Measured after the count has been read, so it covers the rules and the values behind them.
  const int64_t left = Datei.Size() - Datei.Position();
  // The 5 bytes are the boolean and the integer that follow the rules. Two rules therefore need at
  // least 2 * 236 + 5 = 477 bytes. The check runs before any rule is created, so a damaged count
  // cannot cause a huge allocation.
  if (n < 0 || n * MinBytesPerRule() + 5 > left) {
    InteractivityLog(QStringLiteral("Capture input commands: refused damaged rule count (") + QString::number(n) +
                     QStringLiteral(", ") + QString::number(left) + QStringLiteral(" bytes left)"));
    // The list is empty by now, while the variables and the activation option keep their earlier
    // values.
    return;
  }
  TBinaryReader rd{Datei};
  for (int64_t i = 0; i < n; ++i) VisitStoredFields(*Add(), rd);
  FZERO_VarsOnActivate = Datei.ReadBoolean();
  const int64_t vars = Datei.ReadInteger();
  SetVariablesCount(CountIsSane(vars, QStringLiteral("variables count")) ? int32_t(vars) : 0);
}

// ---- manager ----

TQMT_CaptureInputCommandsManager::~TQMT_CaptureInputCommandsManager() {
  std::scoped_lock lock(FCurrentCommandList_CS);
  // Only forgets the list; it is not deleted here.
  FCurrentCommandList = nullptr;
}

TQMT_CaptureInputCommandList* TQMT_CaptureInputCommandsManager::CommandList_Create() {
  std::scoped_lock lock(FCurrentCommandList_CS);
  // The caller owns the list and hands it back to CommandList_Delete, which also clears the
  // caller's pointer.
  return new TQMT_CaptureInputCommandList(this);
}

void TQMT_CaptureInputCommandsManager::CommandList_Delete(TQMT_CaptureInputCommandList*& aCommandList) {
  std::scoped_lock lock(FCurrentCommandList_CS);
  // Must precede the delete, since SetCurrentCommandList still resets the client data of the
  // outgoing list.
  if (aCommandList != nullptr && aCommandList == FCurrentCommandList) SetCurrentCommandList(nullptr);
  delete aCommandList;
  aCommandList = nullptr;
}

TQMT_CaptureInputCommandList* TQMT_CaptureInputCommandsManager::CurrentCommandList() {
  std::scoped_lock lock(FCurrentCommandList_CS);
  return FCurrentCommandList;
}

void TQMT_CaptureInputCommandsManager::SetCurrentCommandList(TQMT_CaptureInputCommandList* Value) {
  std::scoped_lock lock(FCurrentCommandList_CS);
  // The outgoing list gives up its client references before the change. Setting the current list
  // again also resets it, numbers it anew and activates it.
  if (FCurrentCommandList != nullptr) FCurrentCommandList->ResetClientData();
  FCurrentCommandList = Value;
  if (Value != nullptr) {
    // Each activation takes a new number, so the same list selected twice carries a different
    // FCurrentID the second time.
    Value->FCurrentID = FNextListID++;
    Value->Activate();
  }
}

void TQMT_CaptureInputCommandsManager::Reset_ClientData() {
  std::scoped_lock lock(FCurrentCommandList_CS);
  if (FCurrentCommandList != nullptr) FCurrentCommandList->ResetClientData();
}
