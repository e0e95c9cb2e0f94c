// The command base: a new command's state, address wrap-around, channel limits, the project
// ring, GUIDs, group IDs, deletion and the description text.

#include "CommandTestSupport.h"
#include "project/CommandList_Manager_StoreAccess.h"

using namespace cmdtest;

using CommandBase = StoreTest;

// Guards against a new command starting with stale or list-like values.
TEST_F(CommandBase, NewCommandState) {
  TCustomCommand* plain = TCustomCommand::StaticClass()->Create(nullptr);
  EXPECT_EQ(plain->CommandGUID(), -1);
  EXPECT_EQ(plain->Address(), -1);
  EXPECT_EQ(plain->CommandList_Index(), -1);
  EXPECT_EQ(plain->ChannelNr(), -1);
  EXPECT_EQ(plain->StartZeit(), 0);
  EXPECT_EQ(plain->Dauer(), 0);
  EXPECT_EQ(plain->MaxPosition(), 0);
  EXPECT_EQ(plain->TopGroupID(), -1);
  EXPECT_EQ(plain->CommandDescription(true), QStringLiteral("CustomCommand #-1 @address[-1]"));
  EXPECT_EQ(plain->CommandDescription(false), QStringLiteral("CustomCommand #-1 @address[-1] GUID[-1]"));
  delete plain;
  TTestChannelCommand* ch = TCustomCommand::CreateCommand<TTestChannelCommand>(nullptr);
  EXPECT_EQ(ch->ChannelNr(), 0);
  delete ch;
}

namespace {
struct WrapCase {
  int32_t value;
  int32_t want;
};
class CommandAddressWrap : public StoreTest, public testing::WithParamInterface<WrapCase> {};
}  // namespace

// Guards against addresses outside the class range (0..299 here) reaching the lists.
TEST_P(CommandAddressWrap, WrapsAroundTheClassRange) {
  TTestCommand* c = Make<TTestCommand>(10, 0, 0);
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    c->SetAddress(GetParam().value);
  }
  EXPECT_EQ(c->Address(), GetParam().want);
  ASSERT_NE(c->ParentCommandList(), nullptr);
  EXPECT_EQ(c->ParentCommandList()->CommandAddress(), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandAddressWrap,
                         testing::Values(WrapCase{-1, 299}, WrapCase{300, 0}, WrapCase{-301, 299}, WrapCase{299, 299},
                                         WrapCase{601, 1}, WrapCase{std::numeric_limits<int32_t>::min(), 52}));

namespace {
struct ChannelCase {
  bool channels;
  int32_t value;
  int32_t want;
};
class CommandChannel : public StoreTest, public testing::WithParamInterface<ChannelCase> {};
}  // namespace

// Guards against negative channels, channels above the class limit, or channels on a class
// without channels.
TEST_P(CommandChannel, LimitsTheChannel) {
  TCustomCommand* c = GetParam().channels ? static_cast<TCustomCommand*>(Make<TTestChannelCommand>(0, 0, 0))
                                          : Make<TTestCommand>(0, 0, 0);
  c->SetChannelNr(GetParam().value);
  EXPECT_EQ(c->ChannelNr(), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandChannel,
                         testing::Values(ChannelCase{true, -5, 0}, ChannelCase{true, 25, 20}, ChannelCase{true, 20, 20},
                                         ChannelCase{true, 7, 7}, ChannelCase{false, 3, -1}, ChannelCase{false, -3, -1}));

// Guards against a broken project ring when commands are freed, the head first.
TEST_F(CommandBase, RingStaysLinkedWhenCommandsAreFreed) {
  TTestCommand* a = Make<TTestCommand>(0, 1 * Sec, 0);
  TTestCommand* b = Make<TTestCommand>(0, 2 * Sec, 0);
  TTestCommand* c = Make<TTestCommand>(0, 3 * Sec, 0);
  EXPECT_EQ(Store->BaseUniqueCommand(), c);  // newest first
  EXPECT_EQ(c->NextUniqueCommandPtr(), b);
  EXPECT_EQ(a->PrevUniqueCommandPtr(), b);
  delete c;  // the head: its older neighbour becomes the head
  EXPECT_EQ(Store->BaseUniqueCommand(), b);
  EXPECT_EQ(b->PrevUniqueCommandPtr(), nullptr);
  delete a;  // the tail
  EXPECT_EQ(b->NextUniqueCommandPtr(), nullptr);
  EXPECT_EQ(Store->CommandsCount(), 1);
  EXPECT_EQ(ListOf(TTestCommand::StaticClass(), 0)->CommandCount(), 1);
}

// Guards against GUIDs given twice: the list update numbers new commands, a taken GUID is
// repaired with the uniqueness check, and the index finds each command.
TEST_F(CommandBase, GuidsAreUniqueAndIndexed) {
  TTestCommand* a = Make<TTestCommand>(0, 1 * Sec, 0);
  TTestCommand* b = Make<TTestCommand>(0, 2 * Sec, 0);
  EXPECT_GT(a->CommandGUID(), 0);
  EXPECT_GT(b->CommandGUID(), a->CommandGUID());
  EXPECT_EQ(Store->FindCommandByGUID(a->CommandGUID()), a);
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    b->SetCommandGUID(a->CommandGUID(), true);
  }
  EXPECT_NE(b->CommandGUID(), a->CommandGUID());
  EXPECT_GT(b->CommandGUID(), 0);
  EXPECT_EQ(Store->FindCommandByGUID(b->CommandGUID()), b);
  EXPECT_EQ(Store->FindCommandByGUID(a->CommandGUID()), a);
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    a->SetCommandGUID(1000, false);
  }
  EXPECT_EQ(Store->FindCommandByGUID(1000), a);
}

// Guards against duplicate group entries and a wrong outermost group.
TEST_F(CommandBase, GroupIDsKeepOrderAndUniqueness) {
  TTestCommand* c = Make<TTestCommand>(0, 0, 0);
  c->AddGroupID(7);
  c->AddGroupID(3);
  c->AddGroupID(7);
  EXPECT_EQ(c->GroupIDCount(), 2);
  EXPECT_EQ(c->TopGroupID(), 3);
  c->SetGroupID(0, 9);
  EXPECT_EQ(c->GetGroupID(0), 9);
  EXPECT_EQ(c->GetGroupID(5), -1);
  c->RemoveGroupID(3);
  EXPECT_EQ(c->TopGroupID(), 9);
}

// Guards against a deleted command that stays current, selected or in its list, and against
// freeing it before the list update.
TEST_F(CommandBase, DeletedCommandLeavesEverythingButTheRingUntilTheUpdate) {
  TTestCommand* a = Make<TTestCommand>(4, 1 * Sec, 0);
  TTestCommand* b = Make<TTestCommand>(4, 2 * Sec, 0);
  TStoreAccess edit(Store.get(), true);
  ASSERT_TRUE(edit.Held());
  Store->SetActualCommand(a);
  a->SetSelected(true);
  const int32_t guid = a->CommandGUID();
  a->DeleteCommand();
  EXPECT_TRUE(a->CommandDeleted());
  EXPECT_FALSE(a->Selected());
  EXPECT_EQ(Store->ActualCommand(), nullptr);
  EXPECT_EQ(Store->CommandByGUID(guid), a);  // still in the ring
  TCommandList* l = ListOf(TTestCommand::StaticClass(), 4);
  EXPECT_EQ(l->CommandCount(), 1);
  EXPECT_EQ(l->GetCommand(0), b);
  EXPECT_EQ(b->CommandList_Index(), 0);
  edit.Release();  // the list update frees it
  EXPECT_EQ(Store->CommandByGUID(guid), nullptr);
  EXPECT_EQ(Store->CommandsCount(), 1);
}

// Guards against an address change that leaves the command in its old list or loses the
// duration room it had.
TEST_F(CommandBase, CheckedAddressChangeMovesBetweenLists) {
  TTestCommand* a = Make<TTestCommand>(1, 10 * Sec, 10 * Sec);
  TTestCommand* b = Make<TTestCommand>(1, 12 * Sec, 1 * Sec);
  EXPECT_EQ(a->Dauer(), 2 * Sec - 1);
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    b->Setze_Address(2);
  }
  EXPECT_EQ(ListOf(TTestCommand::StaticClass(), 1)->CommandCount(), 1);
  EXPECT_EQ(ListOf(TTestCommand::StaticClass(), 2)->GetCommand(0), b);
  EXPECT_EQ(a->Dauer(), 10 * Sec);
  int32_t dy = 500;
  b->CheckMoveAddressDeltaY(dy, false);
  EXPECT_EQ(dy, 297);
  EXPECT_TRUE(b->CanUseAddress(299));
  EXPECT_FALSE(b->CanUseAddress(300));
}

// Guards against a command class derived from the "move with others" base answering another
// class for the drag together.
TEST_F(CommandBase, MoveWithOthersClassAnswersItself) {
  EXPECT_EQ(TCustomMoveDauerAndStartZeitWithOthersCommand::StaticClass()->MoveDauerAndStartZeitCommandClass(),
            TCustomMoveDauerAndStartZeitWithOthersCommand::StaticClass());
  EXPECT_EQ(TTestCommand::StaticClass()->MoveDauerAndStartZeitCommandClass(), TTestCommand::StaticClass());
  EXPECT_TRUE(TTestCommand::StaticClass()->InheritsFrom(TCustomCommand::StaticClass()));
  EXPECT_FALSE(TCustomCommand::StaticClass()->InheritsFrom(TTestCommand::StaticClass()));
}
