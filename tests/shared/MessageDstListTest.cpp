// SPDX-License-Identifier: Apache-2.0
#include <KelvoBaseLib/Shareable.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace KelvoBaseLib {
namespace {

// Appends its name and the context it was called with to a shared log, and
// checks that every call of one test sees the same message.
class LoggingHandler : public IMessageHandler {
 public:
  // The log is not owned and has to outlive the handler. Handlers given the same string write into
  // one sequence, which shows the order of calls across them.
  LoggingHandler(char name, std::string* log) : name_(name), log_(log) {}

  // The context is written as one digit, so the log is readable for contexts 0 to 9 only: 'B'
  // called with context 2 appends "B2".
  void HandleMessage(std::uintptr_t context, Message* message) override {
    *log_ += name_;
    *log_ += static_cast<char>('0' + context);
    // Kept so that tests can compare addresses and count the calls.
    messages.push_back(message);
    if (onCall) onCall();
  }

  std::vector<Message*> messages;
  // Empty unless a test sets it. It runs after the call is logged and recorded, and lets a test
  // look at or change the list in the middle of a call.
  std::function<void()> onCall;

 private:
  char name_;
  std::string* log_;
};

class MessageDstListTest : public ::testing::Test {
 protected:
  // Destinations A to E: handler 'A' with context 1, 'B' with 2, and so on.
  MessageDst Dst(char name) {
    // For 'C' the index is 2, which gives context 3 and handlers_[2]. The name has to be 'A' to
    // 'E', as there are five handlers.
    const int i = name - 'A';
    return MessageDst(static_cast<std::uintptr_t>(i + 1), &handlers_[i]);
  }

  // Stops at the first push that fails, but the calling test goes on, so the names have to fit in
  // the list.
  void PushAll(const std::string& names) {
    for (char name : names) ASSERT_TRUE(list_.Push(Dst(name)).IsOK());
  }

  // The destinations held, by name, in entry order.
  std::string Held() {
    // Each entry is matched by equality against all five destinations, so a mixed or damaged entry
    // shows up as '?' instead of being skipped.
    std::string names;
    for (std::int32_t i = 0; i < list_.count; ++i) {
      bool found = false;
      for (char name = 'A'; name <= 'E'; ++name) {
        if (list_.entries[i] == Dst(name)) {
          names += name;
          found = true;
        }
      }
      if (!found) names += '?';
    }
    return names;
  }

  std::string log_;
  // One handler more than the list has room for, so that a test can push a fifth destination that
  // differs from those held.
  LoggingHandler handlers_[5] = {
      {'A', &log_}, {'B', &log_}, {'C', &log_}, {'D', &log_}, {'E', &log_}};
  MessageDstList list_;
  Message message_{nullptr, 0, 0, false};
};

TEST_F(MessageDstListTest, NewListIsEmptyAndZeroed) {
  EXPECT_TRUE(list_.IsEmpty());
  EXPECT_EQ(list_.count, 0);
  // Looks at every slot and not just the count, so stale content in unused entries would be
  // noticed.
  for (const MessageDst& entry : list_.entries) {
    EXPECT_EQ(entry.context, 0u);
    EXPECT_EQ(entry.handler, nullptr);
  }
}

// The refused E appears nowhere in the list afterwards: neither the count nor any of the four
// entries has changed.
TEST_F(MessageDstListTest, PushStopsAtFourAndLeavesTheListUnchanged) {
  PushAll("ABCD");
  EXPECT_FALSE(list_.IsEmpty());
  const Result full = list_.Push(Dst('E'));
  EXPECT_EQ(full.GetCode(), Result::NO_MORE_ENTRY);
  EXPECT_EQ(full.GetDescription(), nullptr);
  EXPECT_EQ(list_.count, MessageDstList::CAPACITY);
  EXPECT_EQ(Held(), "ABCD");
}

TEST_F(MessageDstListTest, CallAndPopFrontCallsTheMostRecentAfterPoppingIt) {
  PushAll("AB");
  std::string heldDuringCall;
  // Takes the content while B's handler runs. It is already "A" there, so the pop comes before the
  // call and not after it.
  handlers_[1].onCall = [&] { heldDuringCall = Held(); };
  list_.CallAndPopFront(&message_);
  EXPECT_EQ(log_, "B2");
  EXPECT_EQ(heldDuringCall, "A");
  ASSERT_EQ(handlers_[1].messages.size(), 1u);
  EXPECT_EQ(handlers_[1].messages[0], &message_);
  EXPECT_EQ(Held(), "A");
}

// B's slot is free by the time its handler runs, so C lands in entry 1 and the list reads "AC". If
// the count were lowered after the call instead, C would be lost on return.
TEST_F(MessageDstListTest, HandlerMayPushIntoThePoppedSlot) {
  PushAll("AB");
  handlers_[1].onCall = [&] { ASSERT_TRUE(list_.Push(Dst('C')).IsOK()); };
  list_.CallAndPopFront(&message_);
  EXPECT_EQ(log_, "B2");
  EXPECT_EQ(Held(), "AC");
  list_.CallAndPopFront(&message_);
  list_.CallAndPopFront(&message_);
  EXPECT_EQ(log_, "B2C3A1");
  EXPECT_TRUE(list_.IsEmpty());
}

// Misuse made safe: with nothing held there is no entry to call. Before the
// check, the call went through the word before the entries and left the
// count at -1, so that the next push wrote before them.
TEST_F(MessageDstListTest, CallAndPopFrontOnAnEmptyListCallsNothing) {
  // Two ways to be empty: never filled, and filled with two entries that are then popped. Each
  // round ends with an empty list, which the next one builds on.
  for (const char* held : {"", "AB"}) {
    PushAll(held);
    for (std::size_t i = 0; held[i] != '\0'; ++i) {
      list_.CallAndPopFront(&message_);
    }
    // Draining "AB" has logged "B2A1", which is not what the next checks are about.
    log_.clear();
    // Called twice, so that a count lowered by the first call would also be met by the second.
    list_.CallAndPopFront(&message_);
    list_.CallAndPopFront(&message_);
    EXPECT_EQ(log_, "") << "after pushing \"" << held << "\"";
    EXPECT_EQ(list_.count, 0);
    EXPECT_TRUE(list_.IsEmpty());

    // The list works on as a new one: the next push takes entry 0.
    PushAll("C");
    EXPECT_EQ(Held(), "C");
    EXPECT_TRUE(list_.entries[0] == Dst('C'));
    // Pops C again, so the next round starts empty.
    list_.CallAndPopFront(&message_);
    EXPECT_EQ(log_, "C3");
    log_.clear();
  }
}

// The call on the empty list comes first and must log nothing. With three entries the order is
// last pushed to first pushed, and unlike CallAndPopFront the list stays as it was.
TEST_F(MessageDstListTest, CallAllCallsMostRecentFirstAndKeepsEveryEntry) {
  list_.CallAll(&message_);
  EXPECT_EQ(log_, "");

  PushAll("ABC");
  list_.CallAll(&message_);
  EXPECT_EQ(log_, "C3B2A1");
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(handlers_[i].messages.size(), 1u);
    EXPECT_EQ(handlers_[i].messages[0], &message_);
  }
  EXPECT_EQ(Held(), "ABC");
}

// Context and handler are named separately, so that a case can ask for a destination that mixes
// two of those held.
struct RemoveCase {
  const char* held;
  char contextOf;  // the removed destination takes this one's context
  char handlerOf;  // and this one's handler
  Result::Code code;
  const char* heldAfter;
};

// A printer of its own: gtest would dump the raw bytes, padding included.
void PrintTo(const RemoveCase& c, std::ostream* os) {
  *os << c.held << " remove " << c.contextOf << c.handlerOf;
}

class MessageDstListRemoveTest
    : public MessageDstListTest,
      public ::testing::WithParamInterface<RemoveCase> {};

// Entries behind the removed one move up and keep their order: removing A from "ABAB" takes entry
// 0 and leaves "BAB", with the second A still there. When nothing is equal the list is unchanged
// and the code is INVALID_ARGUMENT.
TEST_P(MessageDstListRemoveTest, RemovesTheFirstEqualEntryOnly) {
  const RemoveCase& c = GetParam();
  PushAll(c.held);
  const Result result = list_.Remove(
      MessageDst(Dst(c.contextOf).context, Dst(c.handlerOf).handler));
  EXPECT_EQ(result.GetCode(), c.code);
  EXPECT_EQ(result.GetDescription(), nullptr);
  EXPECT_EQ(Held(), c.heldAfter);
  EXPECT_EQ(log_, "") << "Remove calls no handler";
}

// The cases cover the middle, the first and the last entry, the last one in a full list, a
// duplicate, and three lookups that find nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageDstListRemoveTest,
    ::testing::Values(
        RemoveCase{"ABC", 'B', 'B', Result::OK, "AC"},
        RemoveCase{"ABC", 'A', 'A', Result::OK, "BC"},
        RemoveCase{"ABCD", 'D', 'D', Result::OK, "ABC"},
        RemoveCase{"ABAB", 'A', 'A', Result::OK, "BAB"},
        RemoveCase{"ABC", 'D', 'D', Result::INVALID_ARGUMENT, "ABC"},
        // Same context, another handler: not equal.
        RemoveCase{"AB", 'A', 'B', Result::INVALID_ARGUMENT, "AB"},
        RemoveCase{"", 'A', 'A', Result::INVALID_ARGUMENT, ""}));

TEST(MessageDstTest, EqualWhenBothFieldsAre) {
  // Handlers are compared by address, so two objects of one type that do nothing are enough to be
  // unequal.
  struct : IMessageHandler {
    void HandleMessage(std::uintptr_t, Message*) override {}
  } first, second;
  EXPECT_TRUE(MessageDst() == MessageDst());
  EXPECT_TRUE(MessageDst(7, &first) == MessageDst(7, &first));
  EXPECT_FALSE(MessageDst(7, &first) == MessageDst(7, &second));
  EXPECT_FALSE(MessageDst(7, &first) == MessageDst(8, &first));

  const MessageDst destination(7, &first);
  EXPECT_TRUE(destination.HasContext(7));
  EXPECT_FALSE(destination.HasContext(8));
  EXPECT_TRUE(destination.HasHandler(&first));
  EXPECT_FALSE(destination.HasHandler(&second));
}

TEST(MessageDstTest, CallHandsOnContextAndMessage) {
  std::string log;
  LoggingHandler handler('H', &log);
  // The source is just some address here. What counts is that the handler receives this very
  // message, not a copy.
  Message message(&log, 1, 2, true);
  MessageDst(5, &handler).Call(&message);
  EXPECT_EQ(log, "H5");
  ASSERT_EQ(handler.messages.size(), 1u);
  EXPECT_EQ(handler.messages[0], &message);
}

TEST(MessageTest, ConstructorTakesTheSourceFirst) {
  int source = 0;
  // The two parameters differ, so swapping them in the constructor would be noticed.
  const Message message(&source, 11, 22, true);
  EXPECT_EQ(message.source, &source);
  EXPECT_EQ(message.param1, 11u);
  EXPECT_EQ(message.param2, 22u);
  EXPECT_TRUE(message.flag);
  EXPECT_EQ(message.reserved, 0u);
  EXPECT_TRUE(message.result.IsOK());
  EXPECT_EQ(message.result.GetDescription(), nullptr);
  // A second message with the flag off, so that a flag fixed at true would fail.
  EXPECT_FALSE(Message(&source, 0, 0, false).flag);
}

TEST(NotificationTest, KeepsTypeAndValue) {
  const Notification notification(5, 7);
  EXPECT_EQ(notification.GetType(), 5u);
  EXPECT_EQ(notification.value, 7u);
}

}  // namespace
}  // namespace KelvoBaseLib
