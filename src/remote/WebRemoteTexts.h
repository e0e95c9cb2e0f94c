#pragma once
// The texts of the web remote that need no server: the message envelope pages speak, the path
// of a requested file inside the page folder, the content types, the number format of the
// playback speed, and the two composed texts (control states, web commands). Project values
// are escaped for HTML before they enter markup, so a page never runs what a project holds.

#include <QHostAddress>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

// ---- envelope ---------------------------------------------------------------------------------
enum class TWebMessageKind { Text, Subscribe, Unsubscribe, Publish, Broadcast, Rpc };

struct TWebMessage {
  TWebMessageKind Kind = TWebMessageKind::Text;
  QString Method;
  QString Channel;
  QString Message;  // the command text for Text and Rpc
  QJsonValue Id;    // Rpc only
};

// Plain text is a Text; a JSON-RPC object is read by its method. A JSON object of another shape
// is taken as plain text, as the page sent it.
TWebMessage ParseWebMessage(const QString& Received);
// Cuts a text still wrapped in the message envelope down to its message.
QString UnwrapMessagePrefix(const QString& Text);

QByteArray WebPublishText(const QString& Channel, const QString& Message);
QByteArray WebBroadcastText(const QString& Message);
QByteArray WebResultText(const QJsonValue& Id, const QJsonValue& Result);
QByteArray WebErrorText(const QJsonValue& Id, int Code, const QString& Message);

// ---- files ------------------------------------------------------------------------------------
// The canonical path of the file a request path names inside PageFolder, or empty when it does
// not exist, is no file, or lies outside the folder (by "..", in any encoding, or a link).
QString ResolveWebFile(const QString& PageFolder, const QString& RequestPath);
// Our client script for pages, served under WebClientScriptPath whatever the page folder holds.
inline constexpr const char* WebClientScriptPath = "/lumaVISO-remote.js";
const char* WebClientScript();
// The listed type of an extension (case counts), or empty.
QString WebContentTypeOf(const QString& FileName);

// ---- origins ---------------------------------------------------------------------------------
// The origins of pages this computer serves on Port: "http://" + host, with ":" + Port unless 80,
// for "localhost", HostName and each address (IPv6 in brackets, without its zone).
QStringList WebOwnOrigins(const QList<QHostAddress>& Addresses, const QString& HostName, uint16_t Port);
// Whether a WebSocket upgrade with this Origin header is taken: without one (no browser), with one
// of Own, or with one that Allowed (blank-separated origins) names. Letter case and a trailing "/"
// do not count; the request's Host header plays no part, so a rebound name gains nothing.
bool WebOriginAllowed(const std::optional<QString>& Origin, const QStringList& Own, const QString& Allowed);

// ---- log --------------------------------------------------------------------------------------
// The log file's bytes (UTF-16LE) as text. Cut: the bytes are the file's end, so the first,
// partial line is left out. A trailing odd byte is dropped.
QString WebLogText(const QByteArray& Utf16Le, bool Cut);

// ---- numbers and escaping ---------------------------------------------------------------------
// "001.0000", "000.5000", "-000.5000".
QString WebRateText(double Rate);
QString HtmlEscaped(const QString& Text);
// Double quote → backslash quote, LF removed, CR → "<br>".
QString WebStatesTransform(const QString& Text);
// Double quote → single quote, LF removed, CR → "<br>".
QString WebCommandsTransform(const QString& Text);

// ---- control states ---------------------------------------------------------------------------
struct TWebControlState {
  bool Present = false;  // a command starts at or before the play position
  int32_t ChannelNr = 0;
  QString ID, ColorHex, Command, Comment;
  bool HasColor = false;
};

class TFormORV_HTTP_Server;

class TORVWebControlStates_Manager {
 public:
  explicit TORVWebControlStates_Manager(TFormORV_HTTP_Server* aFormORV_HTTP_Server = nullptr)
      : FFormORV_HTTP_Server(aFormORV_HTTP_Server) {}
  // One state per channel, from the first; true when the text changed (letter case aside).
  bool Evaluate(const QVector<TWebControlState>& States);
  const QString& ORVWebControlStates() const { return FORVWebControlStates; }
  QString GetORVWebControlStateName(int Index) const;
  int ORVWebControlStateCount() const { return int(FORVWebControlStateName.size()); }

 private:
  TFormORV_HTTP_Server* FFormORV_HTTP_Server;
  QString FORVWebControlStates;
  QString FORVWebControlStates_Old;
  QStringList FORVWebControlStateName;
};

// ---- web commands -----------------------------------------------------------------------------
class TORVWebCommand {
 public:
  QString FComment_Object, FComment_Dataset, FID, FCommands, FMediaType;
  QString SendString() const;
};

class TORVWebCommands_Manager {
 public:
  // Tag: the window's change counter, raised on every add or update.
  explicit TORVWebCommands_Manager(std::atomic<int32_t>* ChangedTag = nullptr) : FChangedTag(ChangedTag) {}
  void Access_Enter() { FAccess_CS.lock(); }
  void Access_Leave() { FAccess_CS.unlock(); }
  // Access for a scope, left on every way out.
  [[nodiscard]] std::unique_lock<std::recursive_mutex> Access_Scope() { return std::unique_lock(FAccess_CS); }
  void AddOrUpdateObjectByID(const QString& aID, const QString& aMediaType, const QString& aCommands,
                             const QString& aComment);
  void AddOrUpdateCommandsForObjectByID(const QString& aID, const QString& aCommands, const QString& aComment);
  bool RemoveCommandByID(const QString& aID);
  void ClearAllWebCommands();
  void ForceUpdate() {}
  QString WebCommands();
  // The change counter's value now (0 without one).
  int32_t ChangedTag() const { return FChangedTag != nullptr ? FChangedTag->load() : 0; }

 private:
  TORVWebCommand* Entry(const QString& aID);
  void Changed();
  std::atomic<int32_t>* FChangedTag;
  std::recursive_mutex FAccess_CS;
  QMap<QString, TORVWebCommand> FWebCommands;
};
