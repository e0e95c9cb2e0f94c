/*
 * Encrypts and authenticates setting values with a per-user key before they reach the global
 * settings. Protecting derives two keys, XORs the UTF-8 text with an HMAC-SHA256 keystream and
 * appends a tag; unprotecting checks that tag before it decrypts. Both get the user key from
 * UserKeyLocked, which fills shared caches and so must run under g_KeyLock.
 */
#include "core/ProtectedSetting.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSaveFile>

#include <mutex>

namespace {

constexpr int kKeySize = 32;
// The bytes behind the Base64 text are nonce, cipher, tag: a 5-byte value takes 16 + 5 + 32 = 53.
// Changing a size makes stored values unreadable.
constexpr int kNonceSize = 16;
constexpr int kTagSize = 32;

std::mutex g_KeyLock;
QByteArray g_MemoryKey;  // while the settings have no folder
// The path g_Key belongs to; when the configuration folder changes, the cached key no longer
// matches and is fetched anew.
QString g_KeyFile;
QByteArray g_Key;

QByteArray Hmac(const QByteArray& Key, const QByteArray& Data) {
  return QMessageAuthenticationCode::hash(Data, Key, QCryptographicHash::Sha256);
}

// Count must be a multiple of 4, because the generator fills whole 32-bit words: 16 bytes are 4
// words.
QByteArray RandomBytes(int Count) {
  QByteArray b(Count, Qt::Uninitialized);
  QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(b.data()),
                                       reinterpret_cast<quint32*>(b.data() + Count));
  return b;
}

// The user's key, made on first use. Under g_KeyLock.
QByteArray UserKeyLocked() {
  const QString file = ProtectedSettingKeyFile();
  if (file.isEmpty()) {
    // This key ends with the process, and values protected with it cannot be read afterwards.
    if (g_MemoryKey.isEmpty()) g_MemoryKey = RandomBytes(kKeySize);
    return g_MemoryKey;
  }
  if (file == g_KeyFile && g_Key.size() == kKeySize) return g_Key;
  QFile f(file);
  QByteArray key;
  // One byte more than needed, so that a file that is too long gives 33 bytes and fails the size
  // check.
  if (f.open(QIODevice::ReadOnly)) key = f.read(kKeySize + 1);
  if (key.size() != kKeySize) {
    if (f.exists()) LogEntry(QStringLiteral("Protected settings: key file unreadable, making a new key"), true, false,
                             QStringLiteral("Global"));
    key = RandomBytes(kKeySize);
    QDir().mkpath(QFileInfo(file).absolutePath());
    // QSaveFile replaces the target only on commit, so an interrupted write leaves no half key.
    // Permissions are narrowed before the key is written.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) ||
        !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || out.write(key) != kKeySize ||
        !out.commit()) {
      LogEntry(QStringLiteral("Protected settings: could not write the key file ") + file, true, false,
               QStringLiteral("Global"));
    }
  }
  QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  g_KeyFile = file;
  g_Key = key;
  return key;
}

// HMAC of nonce plus a little-endian block counter, 32 bytes a block: 40 bytes take two blocks,
// cut to size. A nonce must not be reused with the same key, or the stream repeats.
QByteArray Keystream(const QByteArray& EncKey, const QByteArray& Nonce, qsizetype Size) {
  QByteArray out;
  for (quint32 block = 0; out.size() < Size; ++block) {
    QByteArray counter(4, 0);
    for (int i = 0; i < 4; ++i) counter[i] = char((block >> (8 * i)) & 0xFF);
    out += Hmac(EncKey, Nonce + counter);
  }
  out.truncate(Size);
  return out;
}

}  // namespace

QString ProtectedSettingKeyFile() {
  if (ConfigurationFolder.isEmpty()) return QString();
  return ConfigurationFolder + QStringLiteral("ProtectedSettings.key");
}

bool IsProtectedSettingValue(const QString& Stored) { return Stored.startsWith(QLatin1String(ProtectedSettingTag)); }

QString ProtectSettingValue(const QString& Value) {
  QByteArray key;
  {
    std::scoped_lock lock(g_KeyLock);
    key = UserKeyLocked();
  }
  // Cipher and tag use separate keys. The two labels must be the same in UnprotectSettingValue.
  const QByteArray encKey = Hmac(key, "enc"), macKey = Hmac(key, "mac");
  const QByteArray plain = Value.toUtf8();
  const QByteArray nonce = RandomBytes(kNonceSize);
  QByteArray cipher = Keystream(encKey, nonce, plain.size());
  for (qsizetype i = 0; i < plain.size(); ++i) cipher[i] = char(cipher[i] ^ plain[i]);
  const QByteArray body = nonce + cipher;
  return QLatin1String(ProtectedSettingTag) + QString::fromLatin1((body + Hmac(macKey, body)).toBase64());
}

bool UnprotectSettingValue(const QString& Stored, QString& Value) {
  if (!IsProtectedSettingValue(Stored)) return false;
  const QByteArray all = QByteArray::fromBase64(Stored.mid(qsizetype(qstrlen(ProtectedSettingTag))).toLatin1());
  // An empty text gives 48 bytes, the minimum; with less, nonce and tag would overlap.
  if (all.size() < kNonceSize + kTagSize) return false;
  QByteArray key;
  {
    std::scoped_lock lock(g_KeyLock);
    key = UserKeyLocked();
  }
  const QByteArray encKey = Hmac(key, "enc"), macKey = Hmac(key, "mac");
  const QByteArray body = all.left(all.size() - kTagSize);
  const QByteArray tag = all.right(kTagSize);
  const QByteArray want = Hmac(macKey, body);
  unsigned diff = 0;  // the same time whatever the tag
  for (int i = 0; i < kTagSize; ++i) diff |= unsigned(uint8_t(tag[i]) ^ uint8_t(want[i]));
  // Value is still untouched here, so a failed call leaves the caller's text as it was.
  if (diff != 0) return false;
  const QByteArray nonce = body.left(kNonceSize);
  QByteArray plain = body.mid(kNonceSize);
  const QByteArray stream = Keystream(encKey, nonce, plain.size());
  for (qsizetype i = 0; i < plain.size(); ++i) plain[i] = char(plain[i] ^ stream[i]);
  Value = QString::fromUtf8(plain);
  return true;
}

QString ProtectedSetting_Read(const QString& Section, const QString& Key) {
  const QString stored = GlobalSettings_ReadString(Section, Key, QString());
  if (stored.isEmpty()) return QString();
  QString value;
  if (UnprotectSettingValue(stored, value)) return value;
  // Tagged but not readable: the stored text is left in place, so it works again if its key
  // returns.
  if (IsProtectedSettingValue(stored)) {
    LogEntry(QStringLiteral("Protected setting ") + Section + QLatin1Char('/') + Key +
                 QStringLiteral(" could not be read (made for another key?)"),
             true, false, QStringLiteral("Global"));
    return QString();
  }
  // Written by hand or by an older version: take it and keep it protected from now on.
  ProtectedSetting_Write(Section, Key, stored);
  return stored;
}

void ProtectedSetting_Write(const QString& Section, const QString& Key, const QString& Value) {
  // An empty value is stored as empty text, which ProtectedSetting_Read returns without needing a
  // key.
  GlobalSettings_WriteString(Section, Key, Value.isEmpty() ? QString() : ProtectSettingValue(Value));
}
