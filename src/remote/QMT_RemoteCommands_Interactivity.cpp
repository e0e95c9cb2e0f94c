// The rows that push live input into the interactivity values of object and mask devices.
// Their "now" is the live clock of address 0; the engine blends the values into what the
// timeline commands compute, frame by frame.

#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_LiveClock.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "remote/RemoteCommands_Fields.h"
#include "visual/Custom_Device.h"
#include "visual/LumaVISO_DeviceCommandValues.h"
#include "visual/QMT_InteractivityManagementClasses.h"
#include "visual/QMT_InteractivityManagementClasses_ValueClass.h"

#include <array>
#include <charconv>
#include <cstring>
#include <exception>

namespace {

using TRow = TQMT_RemoteCommand_CustomCommand;

// A case-sensitive prefix test; the dot-strings end in '=', so a keyword's end needs no test.
bool HasDotString(const QString& Dot, const QString& S) {
  return S.size() >= Dot.size() && std::memcmp(S.constData(), Dot.constData(), size_t(Dot.size()) * sizeof(QChar)) == 0;
}

// The parameter text after the first '=', read field by field as views; copied only when a
// mode keyword has to be cut out of it (these rows arrive many times a second).
struct TParams {
  QString Own;
  QStringView Rest;
  bool Plain = false;  // holds no mode keyword, nor "RESET" or "TOSHOW"
};

// Only digits, '.', ';' and single '-': every keyword needs a letter, a '+' or "--", so the
// usual parameter text ("5;1;2;3") needs no keyword search at all.
bool HoldsNoKeyword(QStringView S) {
  char16_t last = 0;
  for (const QChar q : S) {
    const char16_t c = q.unicode();
    if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u';' || c == u'-') || (c == u'-' && last == u'-'))
      return false;
    last = c;
  }
  return true;
}

TParams ParamsOf(const QString& S) {
  TParams p{QString(), QStringView(S).mid(S.indexOf(QLatin1Char('=')) + 1)};
  p.Plain = HoldsNoKeyword(p.Rest);
  return p;
}

// As ExtractToNextSpacer: a field that begins with the spacer (or has none) is the whole rest.
QStringView NextField(TParams& P) {
  const qsizetype at = P.Rest.indexOf(u';');
  if (at <= 0) {
    const QStringView all = P.Rest;
    P.Rest = {};
    return all;
  }
  const QStringView field = P.Rest.left(at);
  P.Rest = P.Rest.mid(at + 1);
  return field;
}

// Plain decimals ("-1.25", "3e2") are read in place; anything else (blanks, "inf", values out
// of range) goes through Qt's reader, so every text reads as Qt reads it.
float ReadValue(QStringView S) {
  char buffer[32];
  qsizetype n = 0;
  const qsizetype from = S.startsWith(u'+') && !S.startsWith(u"+-") ? 1 : 0;
  bool plain = S.size() - from <= qsizetype(sizeof buffer) && S.size() > from;
  for (qsizetype i = from; plain && i < S.size(); ++i) {
    const char16_t c = S[i].unicode();
    plain = (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'e' || c == u'E';
    buffer[n++] = char(c);
  }
  if (plain) {
    double v = 0;
    const std::from_chars_result r = std::from_chars(buffer, buffer + n, v);
    if (r.ec == std::errc() && r.ptr == buffer + n) return InteractivityFloat(v);
  }
  bool ok = false;
  const double v = S.trimmed().toDouble(&ok);
  return ok ? InteractivityFloat(v) : 0.0f;
}

int32_t ReadInt(QStringView S, int32_t Default) {
  // Up to nine digits after an optional '-' read in place; anything else as Qt reads it.
  const qsizetype from = S.startsWith(u'-') ? 1 : 0;
  if (S.size() > from && S.size() - from <= 9) {
    int32_t v = 0;
    qsizetype i = from;
    for (; i < S.size() && S[i].unicode() >= u'0' && S[i].unicode() <= u'9'; ++i) v = v * 10 + (S[i].unicode() - u'0');
    if (i == S.size()) return from ? -v : v;
  }
  bool ok = false;
  const int32_t v = S.trimmed().toInt(&ok);
  return ok ? v : Default;
}

// The first occurrence of an ASCII keyword, ASCII case ignored where asked (the keywords are
// ASCII, and a short text is scanned faster so than by the general case-blind search).
qsizetype FindKey(QStringView Text, QLatin1StringView Key, Qt::CaseSensitivity Case) {
  if (Case == Qt::CaseSensitive) return Text.indexOf(Key);
  const qsizetype n = Key.size();
  auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
  for (qsizetype at = 0; at + n <= Text.size(); ++at) {
    qsizetype i = 0;
    while (i < n && fold(Text[at + i].unicode()) == fold(char16_t(uchar(Key[i].toLatin1())))) ++i;
    if (i == n) return at;
  }
  return -1;
}

bool HasKey(const TParams& P, QLatin1StringView Key) {
  return !P.Plain && FindKey(P.Rest, Key, Qt::CaseInsensitive) >= 0;
}

// Removes the first occurrence of Key; true when there was one.
bool TakeKey(TParams& P, QLatin1StringView Key, Qt::CaseSensitivity Case) {
  if (P.Plain) return false;
  const qsizetype at = FindKey(P.Rest, Key, Case);
  if (at < 0) return false;
  if (P.Own.isNull() || P.Rest.data() != P.Own.constData()) P.Own = P.Rest.toString();
  P.Own.remove(at, Key.size());
  P.Rest = P.Own;
  return true;
}

// ";++" / ";--" give the relative multiplier, ";ADD" / ";MUL" the calculation type.
void TakeModes(TParams& P, Qt::CaseSensitivity Case, float& Multiplier, TQMT_InteractivityValueCalcType& Type) {
  Multiplier = TakeKey(P, QLatin1StringView(";++"), Case) ? 1.0f : TakeKey(P, QLatin1StringView(";--"), Case) ? -1.0f : 0.0f;
  Type = TakeKey(P, QLatin1StringView(";ADD"), Case) ? ivctAdd : TakeKey(P, QLatin1StringView(";MUL"), Case) ? ivctMul : ivctAbs;
}

void AddField(TQMT_InteractivityInput& Input, QStringView Field) {
  Input.Values.push_back(ReadValue(Field));
  Input.ValuesInUse.push_back(!Field.isEmpty());
}

TQMT_InteractivityInput NewInput(float Multiplier, TQMT_InteractivityValueCalcType Type, int32_t NumValues) {
  TQMT_InteractivityInput in;  // fade-in, stay and fade-out from the value's own settings
  in.ValueCalcType = Type;
  in.AddToValuesMultiplicator = Multiplier;
  in.Values.reserve(size_t(NumValues));
  in.ValuesInUse.reserve(size_t(NumValues));
  return in;
}

// The delay field (ms) after the values gives the start on the live clock.
int64_t StartTimeFrom(TParams& P) {
  return RemoteLiveClockNow() + int64_t(ReadInt(NextField(P), 0)) * InteractivityUnitsPerMS;
}

// Shown: the address as the log names it, upper case; none: the number read.
bool AddressInRange(TRow* R, int32_t Address, QStringView Shown) {
  if (Address >= 0 && Address < InteractivityAddressCount) return true;
  const QString shown = Shown.isNull() ? QString::number(Address) : Shown.toString().toUpper();
  R->LogExecution(QStringLiteral(": Given address (=") + shown + QStringLiteral(") out of range[0..") +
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
  const TStoreAccess access(store, false);
  if (!access) return;
  DeviceFadeValuesAt(store, Row.ClassID, Address, t->GetPlayPosition(), Input.Values.data(), defaults.data(), Num, 0,
                     nullptr);
}

bool ExecuteInteractivityValueCommand(TRow* R, const QString& S, const TValueRow& Row) {
  // Keywords in any case; the fields are numbers, which upper case leaves as they are.
  TParams p = ParamsOf(S);
  float multiplier = 0;
  TQMT_InteractivityValueCalcType type = ivctAbs;
  TakeModes(p, Qt::CaseInsensitive, multiplier, type);
  const QStringView addressField = NextField(p);
  const int32_t address = ReadInt(addressField, -1);
  if (!AddressInRange(R, address, addressField.isNull() ? QStringView(u"") : addressField)) return false;
  TQMT_InteractivityValueClass* value = ValueOrLog(R, Row.Kind, address);
  if (value == nullptr) return false;
  if (HasKey(p, QLatin1StringView("RESET"))) {
    value->ResetInput(0);
    return true;
  }
  const int32_t n = value->NumValues();
  TQMT_InteractivityInput in = NewInput(multiplier, type, Row.NumRead > 0 ? Row.NumRead : n);
  if (HasKey(p, QLatin1StringView("TOSHOW"))) {
    NextField(p);
    ValuesOnShow(Row, address, Row.NumRead > 0 ? Row.NumRead : n, in);
  } else if (Row.NumRead == 0) {
    // Channels are the set's values; the others stay as they are (not in use).
    const QStringView channelField = NextField(p);
    const int32_t channel = channelField.isEmpty() ? -1 : ReadInt(channelField, -1);
    if (channel < 0 || channel >= n) {
      R->LogExecution(QStringLiteral(": Given channel (=") + channelField.toString().toUpper() +
                          QStringLiteral(") out of range[0..") + QString::number(n - 1) + QLatin1Char(']'),
                      false);
      return false;
    }
    in.Values.assign(size_t(n), 0.0f);
    in.ValuesInUse.assign(size_t(n), false);
    in.Values[size_t(channel)] = ReadValue(NextField(p));
    in.ValuesInUse[size_t(channel)] = true;
  } else {
    for (int32_t i = 0; i < Row.NumRead; ++i) AddField(in, NextField(p));
  }
  in.StartTime = StartTimeFrom(p);
  value->UpdateInput(std::move(in));
  return true;
}

// Colour and alpha in one: keywords only as written, the address strictly a number.
bool ExecuteRGBACommand(TRow* R, const QString& S) {
  TParams p = ParamsOf(S);
  float multiplier = 0;
  TQMT_InteractivityValueCalcType type = ivctAbs;
  TakeModes(p, Qt::CaseSensitive, multiplier, type);
  bool ok = false;
  const int32_t address = NextField(p).toInt(&ok);
  if (!ok) return false;
  if (!AddressInRange(R, address, QStringView())) return false;
  TQMT_InteractivityValueClass* rgb = ValueOrLog(R, ivct_Object_RGB, address);
  TQMT_InteractivityValueClass* alpha = rgb ? ValueOrLog(R, ivct_Object_A, address) : nullptr;
  if (alpha == nullptr) return false;
  TQMT_InteractivityInput c = NewInput(multiplier, type, 3);
  for (int i = 0; i < 3; ++i) AddField(c, NextField(p));
  TQMT_InteractivityInput a = NewInput(multiplier, type, 1);
  AddField(a, NextField(p));
  c.StartTime = a.StartTime = StartTimeFrom(p);
  rgb->UpdateInput(std::move(c));
  alpha->UpdateInput(std::move(a));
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
  auto guarded = [](auto Act) {
    return [Act](TRow* R, const QString& S) {
      if (!HasDotString(R->CommandBaseString(), S) || RemoteCommandsHost().StartupOrShutdownActive())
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
