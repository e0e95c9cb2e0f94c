// The rows that push live input into the interactivity values of object and mask devices.
// Their "now" is the live clock of address 0; the engine blends the values into what the
// timeline commands compute, frame by frame.

#include "core/Globale_Definitionen_Text.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_LiveClock.h"
#include "project/CommandList_Manager_Store.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "remote/RemoteCommands_Fields.h"
#include "visual/Custom_Device.h"
#include "visual/LumaVISO_DeviceCommandValues.h"
#include "visual/QMT_InteractivityManagementClasses.h"
#include "visual/QMT_InteractivityManagementClasses_ValueClass.h"

#include <array>
#include <exception>

namespace {

using TRow = TQMT_RemoteCommand_CustomCommand;

const QString kSpacer = QStringLiteral(";");

QString NextField(QString& Rest) { return TQMT_RemoteCommands_Manager::ExtractToNextSpacer(Rest, kSpacer); }

float ReadValue(const QString& S) {
  bool ok = false;
  const double v = S.trimmed().toDouble(&ok);
  return ok ? InteractivityFloat(v) : 0.0f;
}

// Removes the first occurrence of Key; true when there was one.
bool TakeKey(QString& S, QLatin1StringView Key, Qt::CaseSensitivity Case) {
  const qsizetype at = S.indexOf(Key, 0, Case);
  if (at < 0) return false;
  S.remove(at, Key.size());
  return true;
}

// ";++" / ";--" give the relative multiplier, ";ADD" / ";MUL" the calculation type.
void TakeModes(QString& S, Qt::CaseSensitivity Case, float& Multiplier, TQMT_InteractivityValueCalcType& Type) {
  Multiplier = TakeKey(S, QLatin1StringView(";++"), Case) ? 1.0f : TakeKey(S, QLatin1StringView(";--"), Case) ? -1.0f : 0.0f;
  Type = TakeKey(S, QLatin1StringView(";ADD"), Case) ? ivctAdd : TakeKey(S, QLatin1StringView(";MUL"), Case) ? ivctMul : ivctAbs;
}

void AddField(TQMT_InteractivityInput& Input, const QString& Field) {
  Input.Values.push_back(ReadValue(Field));
  Input.ValuesInUse.push_back(!Field.isEmpty());
}

TQMT_InteractivityInput NewInput(float Multiplier, TQMT_InteractivityValueCalcType Type) {
  TQMT_InteractivityInput in;  // fade-in, stay and fade-out from the value's own settings
  in.ValueCalcType = Type;
  in.AddToValuesMultiplicator = Multiplier;
  return in;
}

// The delay field (ms) after the values gives the start on the live clock.
int64_t StartTimeFrom(QString& Rest) {
  return RemoteLiveClockNow() + int64_t(RemoteFieldInt(NextField(Rest), 0)) * InteractivityUnitsPerMS;
}

bool AddressInRange(TRow* R, int32_t Address, const QString& Shown) {
  if (Address >= 0 && Address < InteractivityAddressCount) return true;
  R->LogExecution(QStringLiteral(": Given address (=") + Shown + QStringLiteral(") out of range[0..") +
                      QString::number(InteractivityAddressCount - 1) + QLatin1Char(']'),
                  false);
  return false;
}

TQMT_InteractivityValueClass* ValueOrLog(TRow* R, TQMT_InteractivityValueClassType Kind, int32_t Address) {
  TQMT_InteractivityValueClass* v = FindInteractivityValue(Kind, Address);
  if (v == nullptr)
    R->LogExecution(QStringLiteral(": No interactivity value at address (=") + QString::number(Address) +
                        QStringLiteral(")"),
                    false);
  return v;
}

// One value row: the value kind it feeds, how many fields it reads, the command class whose
// values "TOSHOW" takes and the defaults where no such command is.
struct TValueRow {
  const char* Dot;
  const char* Caption;
  const char* Descr;
  TQMT_InteractivityValueClassType Kind;
  int32_t NumRead;  // 0: channel and one value (the shader row)
  int32_t ClassID;
  float Default;
};

// The values of the row's command class at the play position, all in use.
void ValuesOnShow(const TValueRow& Row, int32_t Address, int32_t Num, TQMT_InteractivityInput& Input) {
  Input.Values.assign(size_t(Num), Row.Default);
  Input.ValuesInUse.assign(size_t(Num), true);
  TGlobalMediaManager* t = GlobalMediaManager.load();
  TCommandListmanager* store = VisualDevicesCommandStore();
  if (t == nullptr || store == nullptr) return;
  const std::vector<float> defaults(size_t(Num), Row.Default);
  if (!store->Enter_CS_CommandListManager(false)) return;
  try {
    DeviceFadeValuesAt(store, Row.ClassID, Address, t->GetPlayPosition(), Input.Values.data(), defaults.data(), Num,
                       0, nullptr);
  } catch (...) {
    store->Leave_CS_CommandListManager(false);
    throw;
  }
  store->Leave_CS_CommandListManager(false);
}

bool ExecuteInteractivityValueCommand(TRow* R, const QString& S, const TValueRow& Row) {
  QString rest = S.mid(S.indexOf(QLatin1Char('=')) + 1).toUpper();
  float multiplier = 0;
  TQMT_InteractivityValueCalcType type = ivctAbs;
  TakeModes(rest, Qt::CaseSensitive, multiplier, type);
  const QString addressField = NextField(rest);
  const int32_t address = RemoteFieldInt(addressField, -1);
  if (!AddressInRange(R, address, addressField)) return false;
  TQMT_InteractivityValueClass* value = ValueOrLog(R, Row.Kind, address);
  if (value == nullptr) return false;
  if (rest.contains(QLatin1StringView("RESET"))) {
    value->ResetInput(0);
    return true;
  }
  TQMT_InteractivityInput in = NewInput(multiplier, type);
  if (rest.contains(QLatin1StringView("TOSHOW"))) {
    NextField(rest);
    ValuesOnShow(Row, address, Row.NumRead > 0 ? Row.NumRead : value->NumValues(), in);
  } else if (Row.NumRead == 0) {
    // Channels are the set's values; the others stay as they are (not in use).
    const QString channelField = NextField(rest);
    const int32_t channel = channelField.isEmpty() ? -1 : RemoteFieldInt(channelField, -1);
    if (channel < 0 || channel >= value->NumValues()) {
      R->LogExecution(QStringLiteral(": Given channel (=") + channelField + QStringLiteral(") out of range[0..") +
                          QString::number(value->NumValues() - 1) + QLatin1Char(']'),
                      false);
      return false;
    }
    in.Values.assign(size_t(value->NumValues()), 0.0f);
    in.ValuesInUse.assign(size_t(value->NumValues()), false);
    in.Values[size_t(channel)] = ReadValue(NextField(rest));
    in.ValuesInUse[size_t(channel)] = true;
  } else {
    for (int32_t i = 0; i < Row.NumRead; ++i) AddField(in, NextField(rest));
  }
  in.StartTime = StartTimeFrom(rest);
  value->UpdateInput(in);
  return true;
}

// Colour and alpha in one: keywords only as written, the address strictly a number.
bool ExecuteRGBACommand(TRow* R, const QString& S) {
  QString rest = S.mid(S.indexOf(QLatin1Char('=')) + 1);
  float multiplier = 0;
  TQMT_InteractivityValueCalcType type = ivctAbs;
  TakeModes(rest, Qt::CaseSensitive, multiplier, type);
  bool ok = false;
  const int32_t address = NextField(rest).toInt(&ok);
  if (!ok) return false;
  if (!AddressInRange(R, address, QString::number(address))) return false;
  TQMT_InteractivityValueClass* rgb = ValueOrLog(R, ivct_Object_RGB, address);
  TQMT_InteractivityValueClass* alpha = rgb ? ValueOrLog(R, ivct_Object_A, address) : nullptr;
  if (alpha == nullptr) return false;
  TQMT_InteractivityInput c = NewInput(multiplier, type);
  for (int i = 0; i < 3; ++i) AddField(c, NextField(rest));
  TQMT_InteractivityInput a = NewInput(multiplier, type);
  AddField(a, NextField(rest));
  c.StartTime = a.StartTime = StartTimeFrom(rest);
  rgb->UpdateInput(c);
  alpha->UpdateInput(a);
  return true;
}

}  // namespace

int64_t RemoteLiveClockNow() {
  TGlobalMediaManager* t = GlobalMediaManager.load();
  TLiveClockStreamManager* m = t ? t->LiveClockStreamManager() : nullptr;
  TLiveClockStream* s = m ? m->GetLiveClockStream(0) : nullptr;
  return s ? s->GetPosition() : 0;
}

void TQMT_RemoteCommands_Manager::AddInteractivityValueCommands() {
  static const TValueRow rows[] = {
      {".IA_ObjectRGB=", "Interactivity: Change object color",
       "=Address;R;G;B[;Delay][;++ or ;-- for relative input][;Add;Mul for calctype]", ivct_Object_RGB, 3,
       devclass::ObjectFadeColorRGB, 1.0f},
      {".IA_ObjectA=", "Interactivity: Change object alpha",
       "=Address;Alpha[;Delay][;++ or ;-- for relative input][;Add;Mul for calctype]", ivct_Object_A, 1,
       devclass::ObjectFadeColorA, 1.0f},
      {".IA_ObjectPos=", "Interactivity: Change object position",
       "=Address;X;Y;Z[;Delay][;++ or ;-- for relative input][;Add;Mul for calctype]", ivct_Object_Position, 3,
       devclass::ObjectFadePosition, 0.0f},
      {".IA_ObjectScaling=", "Interactivity: Change object scaling",
       "=Address;X;Y;Z[;Delay][;++ or ;-- for relative input][;Add;Mul for calctype]", ivct_Object_Scaling, 3,
       devclass::ObjectFadeScale, 1.0f},
      {".IA_ObjectRotation=", "Interactivity: Change object rotation",
       "=Address;X;Y;Z[;Delay][;++ or ;-- for relative input][;Add;Mul for calctype]", ivct_Object_Rotation, 3,
       devclass::ObjectFadeRotation, 0.0f},
      {".IA_MaskPos=", "Interactivity: Change mask position",
       "=Address;X;Y[;Delay][;++ or ;-- for relative input][;Add;Mul for calctype]", ivct_Mask_Position, 2,
       devclass::MaskCoordsFadePosition, 0.0f},
      {".IA_MaskScaling=", "Interactivity: Change mask scaling",
       "=Address;X;Y[;Delay][;++ or ;-- for relative input][;Add;Mul for calctype]", ivct_Mask_Scaling, 2,
       devclass::MaskCoordsFadeScale, 1.0f},
      {".IA_MaskRotation=", "Interactivity: Change mask rotation",
       "=Address;Degree[;Delay][;++ or ;-- for relative input][;Add;Mul for calctype]", ivct_Mask_Rotation, 1,
       devclass::MaskCoordsFadeRotation, 0.0f},
      {".IA_ShaderVar=", "Interactivity: Change shader variable",
       "=Address;Channel;Value[;Delay][;++ or ;-- for relative input][;Add;Mul for calctype]", ivct_Shader, 0,
       devclass::ShaderFadeAllValues, 0.0f},
  };
  // Prefix rows compare with case; all are refused during start-up and shut-down.
  auto guarded = [](std::function<bool(TRow*, const QString&)> Act) {
    return [Act = std::move(Act)](TRow* R, const QString& S) {
      if (!StartsWithKeyword(R->CommandBaseString(), S, true) || RemoteCommandsHost().StartupOrShutdownActive())
        return false;
      try {
        return Act(R, S);
      } catch (const std::exception& e) {
        R->LogExecution(QStringLiteral(": ") + QString::fromUtf8(e.what()), false);
        return false;
      }
    };
  };
  AddCommand(QStringLiteral("Interactivity: Change object color and alpha-channel"),
             QStringLiteral("=Address;R;G;B;A[;Delay][;++ or ;-- for relative input][;Add;Mul for calctype]"),
             QStringLiteral(".IA_ObjectRGBA="), guarded(&ExecuteRGBACommand), false, TRemoteCommandMatch::DotString);
  for (const TValueRow& r : rows)
    AddCommand(QString::fromUtf8(r.Caption), QString::fromUtf8(r.Descr), QString::fromLatin1(r.Dot),
               guarded([&r](TRow* R, const QString& S) { return ExecuteInteractivityValueCommand(R, S, r); }), false,
               TRemoteCommandMatch::DotString);
}
