#pragma once
// A secret user setting (a device password the program must send, so it cannot be kept as a
// verifier) stored encrypted and authenticated for the current user: a random 32-byte key in a
// file only the user may read (0600, beside the settings file) keys an HMAC-SHA256 stream
// cipher and tag over a fresh nonce per write. A plain value found in the settings is accepted
// once and written back protected. Values are never logged. Any thread (the settings lock).
// Device passwords and the LAN group's shared secret use it.

#include <QByteArray>
#include <QString>

inline constexpr const char* ProtectedSettingTag = "PROT1:";

// The clear value; empty when the key is missing, or the stored value is protected but does not
// authenticate (logged once per read, without the value).
QString ProtectedSetting_Read(const QString& Section, const QString& Key);
// Empty Value stores an empty text.
void ProtectedSetting_Write(const QString& Section, const QString& Key, const QString& Value);

// The stored form of Value under the user's key, and back; Unprotect answers false for a text
// that is not protected or does not authenticate.
QString ProtectSettingValue(const QString& Value);
bool UnprotectSettingValue(const QString& Stored, QString& Value);
bool IsProtectedSettingValue(const QString& Stored);

// The key file used (tests); empty while the settings live in memory only.
QString ProtectedSettingKeyFile();
