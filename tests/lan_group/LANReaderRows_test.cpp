// The dispatch tables of both ends' command readers: every row's message, alone or among all
// the others, reaches that row and no other one (names that begin like another name included).

#include "common/LogCapture.h"
#include "lan_group/Frame_ORVLANClient.h"
#include "lan_group/LANProtocol.h"
#include "lan_group/ORVLANServerClientsListItem.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// A well-formed message of Command as a peer puts it on the wire, decoded as the reader gets it.
QString MessageOf(const lan::TLANCommandName& Command) {
  QByteArray wire;
  if (Command.InPlaceFile) {
    wire = lan::TextToWire(Command.Name + QStringLiteral("4;a.txt;"));
    wire.append("ab;d");
    wire.append(lan::TextToWire(lan::EndTag()));
  } else {
    wire = lan::TextToWire(Command.HasEndTag ? lan::Message(Command.Name, u"1;x") : Command.Name);
  }
  lan::TLANWireDecoder decoder;
  return decoder.Decode(wire);
}

template <class Row>
void ExpectEveryRowReachesItself(const std::vector<Row>& Rows, const std::vector<lan::TLANCommandName>& Names) {
  ASSERT_EQ(Names.size(), Rows.size());
  std::set<QString> seen;
  QString all;
  for (size_t i = 0; i < Rows.size(); ++i) {
    const QString name = Rows[i].Command.Name;
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(seen.insert(name).second) << "two rows of one name";
    EXPECT_EQ(Names[i].Name, name);
    lan::TLANCommandReader reader(Names, QStringLiteral("test"));
    std::vector<int> got;
    reader.Append(MessageOf(Rows[i].Command), [&](int Index, const QString&) { got.push_back(Index); });
    EXPECT_EQ(got, std::vector<int>{int(i)});
    EXPECT_TRUE(reader.Buffer().isEmpty());
    all.prepend(MessageOf(Rows[i].Command));
  }
  // All of them in one receipt, last row first.
  lan::TLANCommandReader reader(Names, QStringLiteral("test"));
  std::vector<int> got, want;
  for (size_t i = Rows.size(); i-- > 0;) want.push_back(int(i));
  reader.Append(all, [&](int Index, const QString&) { got.push_back(Index); });
  EXPECT_EQ(got, want);
}

TEST(ReaderRows, EveryClientRowsMessageReachesThatRow) {
  lvtest::TLogCapture log;
  ExpectEveryRowReachesItself(TFrame_ORVLANClient::ReaderRows(), TFrame_ORVLANClient::CommandNames());
  EXPECT_TRUE(log.Texts(QStringLiteral("test")).isEmpty());
}

TEST(ReaderRows, EveryServerRowsMessageReachesThatRow) {
  lvtest::TLogCapture log;
  ExpectEveryRowReachesItself(TORVLANServerClientsListItem::ReaderRows(), TORVLANServerClientsListItem::CommandNames());
  EXPECT_TRUE(log.Texts(QStringLiteral("test")).isEmpty());
}

}  // namespace
