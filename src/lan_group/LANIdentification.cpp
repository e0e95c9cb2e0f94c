/*
 * Builds, parses and checks the three messages by which server and client prove that they know the
 * same secret. The server sends its ID and nonce, AnswerIdentificationRequest proves the secret
 * over them and adds the client's nonce, and VerifyIdentificationAnswer recomputes that proof.
 * VerifyAuthentification does the same in the other direction. No exchange state is kept here:
 * each caller must hold on to the nonce it sent and pass it to the check.
 */
#include "lan_group/LANIdentification.h"

#include "core/ProtectedSetting.h"
#include "lan_group/LANProtocol.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace lan {

// The static is set once, so each call in this process returns the same number.
uint64_t InstanceID() {
  static const uint64_t id = QRandomGenerator::system()->generate64();
  return id;
}

QString NewNonce() {
  QByteArray raw(16, Qt::Uninitialized);
  // Four 32-bit numbers fill the 16 bytes, which become 32 hex digits.
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), 4);
  return QString::fromLatin1(raw.toHex());
}

QString IdentificationProof(const QString& Secret, TLANProofRole Role, const QString& OtherSideNonce,
                            uint64_t ServerID, uint64_t ClientID) {
  // Both sides must build this text identically. For the client's role, nonce ab and IDs 7 and 9
  // it is "client;ab;7;9".
  const QString text = QString::fromLatin1(Role == TLANProofRole::Client ? "client;" : "server;") + OtherSideNonce +
                       u';' + QString::number(ServerID) + u';' + QString::number(ClientID);
  return QString::fromLatin1(
      QMessageAuthenticationCode::hash(text.toUtf8(), Secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool ConstantTimeEquals(const QString& A, const QString& B) {
  const QByteArray a = A.toUtf8();
  const QByteArray b = B.toUtf8();
  if (a.size() != b.size()) return false;
  unsigned diff = 0;
  // Differences are gathered without leaving the loop early; only unequal lengths return at once.
  for (qsizetype i = 0; i < a.size(); ++i) diff |= unsigned(uchar(a[i]) ^ uchar(b[i]));
  return diff == 0;
}

QString BuildIdentificationRequest(uint64_t ServerID, const QString& ServerNonce) {
  return Message(QString::fromLatin1(kRequestIdentification), QString::number(ServerID) + u';' + ServerNonce);
}

namespace {
bool ToU64(const QString& Text, uint64_t& Out) {
  bool ok = false;
  Out = Text.toULongLong(&ok);
  return ok;
}
}  // namespace

bool ParseIdentificationRequest(QString Params, TLANIdentificationRequest& Out) {
  if (!ToU64(ExtractToNextSpacer(Params), Out.ServerID)) return false;
  Out.ServerNonce = Params;
  // A ";" in the nonce is refused because the same character joins the fields of the proof text.
  return !Out.ServerNonce.isEmpty() && !Out.ServerNonce.contains(u';');
}

QString BuildIdentificationAnswer(const TLANIdentificationAnswer& Answer) {
  return Message(QString::fromLatin1(kSendIdentification), QString::number(Answer.Version) + u';' +
                                                                QString::number(Answer.ClientID) + u';' +
                                                                Answer.ClientNonce + u';' + Answer.Proof);
}

// Only the two numbers are checked here. "505;9" parses with an empty nonce and proof, which are
// left for VerifyIdentificationAnswer to judge.
bool ParseIdentificationAnswer(QString Params, TLANIdentificationAnswer& Out) {
  bool ok = false;
  Out.Version = ExtractToNextSpacer_A(Params, true).toInt(&ok);
  if (!ok) return false;
  if (!ToU64(ExtractToNextSpacer_A(Params, true), Out.ClientID)) return false;
  Out.ClientNonce = ExtractToNextSpacer_A(Params, true);
  Out.Proof = Params;
  return true;
}

TLANIdentificationAnswer AnswerIdentificationRequest(const TLANIdentificationRequest& Request, const QString& Secret,
                                                     uint64_t ClientID, const QString& ClientNonce) {
  TLANIdentificationAnswer a;
  a.Version = kProtocolVersion;
  a.ClientID = ClientID;
  a.ClientNonce = ClientNonce;
  // The proof covers the server's nonce; the client's own nonce only travels along, for the server
  // to prove in return.
  a.Proof = IdentificationProof(Secret, TLANProofRole::Client, Request.ServerNonce, Request.ServerID, ClientID);
  return a;
}

bool VerifyIdentificationAnswer(const TLANIdentificationAnswer& Answer, const QString& Secret, uint64_t ServerID,
                                const QString& ServerNonce) {
  // An empty ServerNonce fails even when no secret is set.
  if (Answer.Version != kProtocolVersion || ServerNonce.isEmpty()) return false;
  if (Secret.isEmpty()) return true;
  const QString want = IdentificationProof(Secret, TLANProofRole::Client, ServerNonce, ServerID, Answer.ClientID);
  return ConstantTimeEquals(want, Answer.Proof);
}

QString BuildAuthentification(const QString& ServerProof) {
  return Message(QString::fromLatin1(kAuthentification), QString::number(kProtocolVersion) + u';' + ServerProof);
}

bool VerifyAuthentification(QString Params, const QString& Secret, uint64_t ServerID, uint64_t ClientID,
                            const QString& ClientNonce, int* VersionOut) {
  bool ok = false;
  const int version = ExtractToNextSpacer_A(Params, true).toInt(&ok);
  // Written before any check can fail, so the caller can report the other side's version; -1 means
  // it was not a number.
  if (VersionOut) *VersionOut = ok ? version : -1;
  if (!ok || version != kProtocolVersion) return false;
  if (Secret.isEmpty()) return true;
  const QString want = IdentificationProof(Secret, TLANProofRole::Server, ClientNonce, ServerID, ClientID);
  // The version has been cut off, so Params now holds just the proof.
  return ConstantTimeEquals(want, Params);
}

QString LANSharedSecret(const QString& Section) {
  return ProtectedSetting_Read(Section, QStringLiteral("SharedSecret"));
}

}  // namespace lan
