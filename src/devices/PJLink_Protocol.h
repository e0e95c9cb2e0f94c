#pragma once
// The PJLink class 1 wire without a socket: received bytes cut into lines, one line decoded
// into its message and status line, and the ".PJLINK_" remote texts turned into PJLink lines
// with their target clients. The client frame and the window hold the state; these functions
// hold none, so tests and the fuzz target reach them directly.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

// Projectors end every line with CR. A line without CR waits for the next read; one that grows
// to MaxLineLength characters without CR is dropped (counted, so the owner logs it once).
class TPJLinkLineSplitter {
 public:
  static constexpr qsizetype MaxLineLength = 1024;
  // Appends Bytes and returns the complete lines in order, without CR and LF; empty lines are
  // skipped.
  QList<QByteArray> Take(const QByteArray& Bytes);
  // Lines dropped for their length since the last call.
  int TakeDroppedCount();
  qsizetype PendingSize() const { return FPending.size(); }
  void Clear() { FPending.clear(), FDropping = false; }

 private:
  QByteArray FPending;
  bool FDropping = false;  // inside an over-long line: its bytes go until the next CR
  int FDropped = 0;
};

enum class TPJLinkReplyKind {
  None,           // not recognised
  Authenticate,   // greeting asking for the digest: Random holds its random text
  Plain,          // greeting without authentication
  Denied,         // "ERRA": wrong password
  Reply,          // an answer (known or "Unknown command (")
};

struct TPJLinkDecoded {
  TPJLinkReplyKind Kind = TPJLinkReplyKind::None;
  QString Message;
  int StatusLine = -1;     // the status page line the message replaces, -1 none
  QByteArray Random;       // Authenticate: the text the digest is made over
  bool NTControl = false;  // the greeting's second form: commands take the prefix "00"
  bool SetsName = false;   // a "NAME=" reply: Name is the projector's name
  QString Name;
  int PowerBold = -1;      // 0 "OFF" bold, 1 "ON" bold, -1 unchanged
  int MuteBold = -1;       // bits 1 Audio, 2 Video, 4 A+V of the Mute buttons; -1 unchanged
  bool Recognised() const { return Kind != TPJLinkReplyKind::None; }
};

// Line is the received line without CR and LF. CommandPrefix is "" or "00".
TPJLinkDecoded DecodePJLinkReply(const QString& Line, const QString& CommandPrefix);

// MD5 over the greeting's random text and the password, as 32 lower-case hex digits.
QByteArray PJLinkDigest(const QByteArray& Random, const QByteArray& Password);

inline constexpr int PJLinkStatusLines = 12;

// ".PJLINK_POWER_ON[1,3]" -> Line "%1POWR 1" + CR and Targets {1, 3}. Targets {-1} is every
// connected client. An empty text gives an empty line.
struct TPJLinkRouted {
  QString Line;
  std::vector<int32_t> Targets;
};
TPJLinkRouted RoutePJLinkRemoteText(const QString& Text);
