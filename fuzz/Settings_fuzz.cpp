// libFuzzer target of the settings file: any bytes become the INI file, every section and key
// it holds is read through every typed reader and the global settings routines; then the file
// is written back and read again, and every value the file form can hold must come back
// unchanged. Nothing may crash, hang or leak.

#include "FuzzSupport.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/ORVFont.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr qsizetype kMaxNames = 32;  // keeps one run short on large inputs

bool Storable(const QString& Section, const QString& Key, const QString& Value) {
  auto plain = [](const QString& S) {
    return !S.contains(QLatin1Char('\n')) && !S.contains(QLatin1Char('\r')) &&
           QString::fromUtf8(S.toUtf8()) == S;  // lone surrogates cannot be stored as UTF-8
  };
  return plain(Section) && Section.trimmed() == Section && plain(Key) && !Key.isEmpty() &&
         Key.trimmed() == Key && !Key.contains(QLatin1Char('=')) && !Key.startsWith(QLatin1Char('[')) &&
         !Key.startsWith(QLatin1Char(';')) && plain(Value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString path = fuzzsupport::InputFile("Settings_fuzz", QStringLiteral("Fuzz.INI"), Data, Size);
  if (path.isEmpty()) return 0;

  QStringList sections;
  {
    TQMTIniFile ini(path);
    if (ini.LoadFailed()) return 0;
    sections = ini.ReadSections().mid(0, kMaxNames);
    QStringList sectionsKept, keysKept, valuesKept;
    for (const QString& s : sections) {
      if (!ini.SectionExists(s)) std::abort();
      for (const QString& k : ini.ReadSection(s).mid(0, kMaxNames)) {
        if (!ini.ValueExists(s, k)) std::abort();
        const QString v = ini.ReadString(s, k, QString());
        (void)ini.ReadInteger(s, k, -1);
        (void)ini.ReadBool(s, k, false);
        (void)ini.ReadFloat(s, k, -1.5);
        (void)ini.ReadDate(s, k, -1);
        (void)ini.ReadDateTime(s, k, -1);
        (void)ini.ReadTime(s, k, -1);
        if (Storable(s, k, v)) sectionsKept << s, keysKept << k, valuesKept << v;
      }
    }
    ini.WriteString(QStringLiteral("Fuzz"), QStringLiteral("Added"), QStringLiteral("1"));
    if (!ini.UpdateFile()) return 0;

    TQMTIniFile again(path);
    if (again.LoadFailed()) std::abort();
    for (qsizetype i = 0; i < keysKept.size(); ++i)
      if (again.ReadString(sectionsKept[i], keysKept[i], QStringLiteral("<none>")) != valuesKept[i]) std::abort();
  }

  // The global routines over the same file, including the composite values.
  CloseGlobalSettings();
  SetGlobalSettingsFolder(fuzzsupport::RamDir("Settings_fuzz").path() + QLatin1Char('/'), QStringLiteral("Fuzz"));
  OpenGlobalSettings(true);
  sections << QStringLiteral("Global Settings");
  for (const QString& s : sections) {
    QRect rect(1, 2, 3, 4);
    GlobalSettings_ReadRect(s, QStringLiteral("Main"), rect);
    GlobalSettings_ReadRect(s, QString(), rect);
    TORVFont font;
    GlobalSettings_ReadFont(s, QStringLiteral("Font"), font);
    GlobalSettings_ReadFont(s, QString(), font);
    (void)GlobalSettings_ReadString(s, QStringLiteral("Lock_ToolsWindows_Password"), QString());
  }
  (void)PreviousSoftwareVersion();
  CloseGlobalSettings();
  return 0;
}
