#pragma once
// The identification of a command connection. The server asks
//   "^RequestIdentification=" serverID ";" serverNonce END
// the client answers
//   "^SendIdentification=505;" clientID ";" clientNonce ";" clientProof END
// and the server confirms with "^Authentification:505;" serverProof END. IDs are random 64-bit
// numbers made at start, nonces fresh 128-bit random hex per request. A proof is the hex
// HMAC-SHA256, under the shared secret (empty without), of the role, the other side's nonce and
// both IDs; the role keeps a proof from being reflected back as the other side's.

#include <QString>

#include <cstdint>

namespace lan {

inline constexpr const char* kRequestIdentification = "^RequestIdentification=";
inline constexpr const char* kSendIdentification = "^SendIdentification=";
inline constexpr const char* kAuthentification = "^Authentification:";

// This process's instance ID, random, made on first use.
uint64_t InstanceID();
QString NewNonce();

enum class TLANProofRole { Client, Server };
QString IdentificationProof(const QString& Secret, TLANProofRole Role, const QString& OtherSideNonce,
                            uint64_t ServerID, uint64_t ClientID);
// Equal length and bytes, in time independent of where they differ.
bool ConstantTimeEquals(const QString& A, const QString& B);

QString BuildIdentificationRequest(uint64_t ServerID, const QString& ServerNonce);
struct TLANIdentificationRequest {
  uint64_t ServerID = 0;
  QString ServerNonce;
};
bool ParseIdentificationRequest(QString Params, TLANIdentificationRequest& Out);

struct TLANIdentificationAnswer {
  int Version = 0;
  uint64_t ClientID = 0;
  QString ClientNonce;
  QString Proof;
};
QString BuildIdentificationAnswer(const TLANIdentificationAnswer& Answer);
bool ParseIdentificationAnswer(QString Params, TLANIdentificationAnswer& Out);

// The client's answer to a request, under its secret.
TLANIdentificationAnswer AnswerIdentificationRequest(const TLANIdentificationRequest& Request, const QString& Secret,
                                                     uint64_t ClientID, const QString& ClientNonce);
// The server's check of an answer: version 505 and, with a secret, the client's proof.
bool VerifyIdentificationAnswer(const TLANIdentificationAnswer& Answer, const QString& Secret, uint64_t ServerID,
                                const QString& ServerNonce);
QString BuildAuthentification(const QString& ServerProof);
// The client's check of "^Authentification:" parameters: version and, with a secret, the proof.
bool VerifyAuthentification(QString Params, const QString& Secret, uint64_t ServerID, uint64_t ClientID,
                            const QString& ClientNonce, int* VersionOut = nullptr);

// The shared secret of a role's settings section ("ORV_LAN_SERVER_Settings" or
// "ORV_LAN_CLIENT_Settings"), kept protected; empty when none is set.
QString LANSharedSecret(const QString& Section);

}  // namespace lan
