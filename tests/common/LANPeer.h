#pragma once

#include "lan_group/LANIdentification.h"
#include "lan_group/LANProtocol.h"

#include <QString>

#include <optional>

// What a scripted client sends back once the server's identification request has arrived
// in full in Received (no shared secret); nothing while the request is still incomplete.
inline std::optional<QString> IdentificationAnswerFor(const QString& Received, int ClientID, const QString& Nonce) {
  const QString head = QStringLiteral("^RequestIdentification=");
  const qsizetype at = Received.indexOf(head);
  const qsizetype end = at < 0 ? -1 : Received.indexOf(lan::EndTag(), at);
  if (end < 0) return std::nullopt;
  lan::TLANIdentificationRequest request;
  const qsizetype from = at + head.size();
  if (!lan::ParseIdentificationRequest(Received.mid(from, end - from), request)) return std::nullopt;
  return lan::BuildIdentificationAnswer(lan::AnswerIdentificationRequest(request, QString(), ClientID, Nonce));
}
