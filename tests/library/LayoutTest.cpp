// SPDX-License-Identifier: Apache-2.0
// The widths the public types keep on every target: the code word stays 32
// bits (also on 64-bit Windows, where long stays 32 bits wide), context
// values and untyped pointers are as wide as a pointer, and the device
// parameter record has the fixed layout of 16-bit wide characters wherever
// the platform's wchar_t is 16 bits (Windows). The static assertions fail the
// build of a target that breaks them; the tests show that full-width values
// pass through the library's code and that the record's fields lie where the
// layout puts them.

#include <KelvoBaseLib/DeviceParameter.h>
#include <KelvoBaseLib/ListVoidPtr.h>
#include <KelvoBaseLib/Memory.h>
#include <KelvoBaseLib/Result.h>
#include <KelvoBaseLib/Shareable.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "platform/Config.h"

namespace KelvoBaseLib {
namespace {

// Codes: a 32-bit word, whatever the width of long.
static_assert(sizeof(Result) == 2 * sizeof(void*),
              "a 32-bit code word and the description pointer");
static_assert(std::is_same<std::underlying_type<Result::Code>::type,
                           unsigned long>::value,
              "codes are unsigned long");
#if KELVOBASELIB_PLATFORM_WIN32
static_assert(sizeof(unsigned long) == 4, "Windows keeps long at 32 bits");
static_assert(sizeof(wchar_t) == 2, "Windows' wide characters are 16-bit");
#endif

// Contexts and untyped pointers: pointer-sized wherever they are stored.
static_assert(sizeof(std::uintptr_t) == sizeof(void*),
              "a context holds any pointer");
static_assert(
    std::is_same<decltype(MessageDst::context), std::uintptr_t>::value,
    "a destination's context");
static_assert(
    std::is_same<decltype(&IMessageHandler::HandleMessage),
                 void (IMessageHandler::*)(std::uintptr_t, Message*)>::value,
    "the context handed to a handler");
static_assert(std::is_same<decltype(Message::source), void*>::value,
              "a message's source");
static_assert(sizeof(Message) == sizeof(Result) + 16 + sizeof(void*),
              "result, four 32-bit words and the source");
static_assert(std::is_same<Memory::CopyRoutine,
                           void* (*)(void*, const void*, std::uint32_t)>::value,
              "copies take 32-bit counts and full pointers");

// The record: 1228 bytes with 16-bit wide characters, 4-byte aligned, with
// no pointer inside, so the same on 32- and 64-bit Windows.
static_assert(sizeof(wchar_t) != 2 || sizeof(DeviceParameter) == 1228,
              "the record of 16-bit wide characters");
static_assert(alignof(DeviceParameter) == 4, "words only, no pointer");

constexpr int kPointerBits = static_cast<int>(sizeof(void*) * CHAR_BIT);

// Values that lose something when a pointer passes through 32 bits or
// through a signed type: every bit set, the top bit alone, and a pattern
// whose high half differs from its low half.
std::vector<std::uintptr_t> FullWidthValues() {
  const std::uintptr_t top = std::uintptr_t{1} << (kPointerBits - 1);
  const std::uintptr_t pattern =
      kPointerBits > 32
          ? (std::uintptr_t{0x89ABCDEFu} << (kPointerBits - 32)) | 0x01234567u
          : std::uintptr_t{0x89ABCDEFu};
  return {~std::uintptr_t{0}, top, pattern, top | 1u};
}

class RecordingHandler : public IMessageHandler {
 public:
  void HandleMessage(std::uintptr_t context, Message* message) override {
    contexts.push_back(context);
    sources.push_back(message->source);
  }
  std::vector<std::uintptr_t> contexts;
  std::vector<void*> sources;
};

TEST(LayoutTest, ContextsPassThroughTheDestinationListWhole) {
  const std::vector<std::uintptr_t> values = FullWidthValues();
  ASSERT_LE(values.size(), static_cast<std::size_t>(MessageDstList::CAPACITY));
  RecordingHandler handler;
  MessageDstList list;
  for (std::uintptr_t value : values) {
    ASSERT_TRUE(list.Push(MessageDst(value, &handler)).IsOK());
  }
  Message message(nullptr, 0, 0, false);
  while (!list.IsEmpty()) list.CallAndPopFront(&message);

  ASSERT_EQ(handler.contexts.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(handler.contexts[i], values[values.size() - 1 - i]) << i;
  }
}

class ReleasedObject : public Dynamic {};

// The library builds the message of a last release: its source is the
// object, and the destination's context comes back unchanged.
TEST(LayoutTest, LastReleaseHandsOverFullContextAndSource) {
  RecordingHandler handler;
  ReleasedObject* object = new ReleasedObject;
  const std::uintptr_t context = FullWidthValues()[2];
  ASSERT_TRUE(object->destinations.Push(MessageDst(context, &handler)).IsOK());
  object->Unlock();

  ASSERT_EQ(handler.contexts.size(), 1u);
  EXPECT_EQ(handler.contexts[0], context);
  EXPECT_EQ(handler.sources[0],
            static_cast<void*>(static_cast<Dynamic*>(object)));
  object->Unlock();  // no destination left: destroyed
}

// Items are never dereferenced, so any value stands for a pointer. Forty
// items make the list grow twice, through the library's out-of-line path.
TEST(LayoutTest, ListItemsKeepEveryBitThroughGrowth) {
  const std::vector<std::uintptr_t> values = FullWidthValues();
  std::vector<void*> items;
  for (int i = 0; i < 40; ++i) {
    items.push_back(reinterpret_cast<void*>(values[i % values.size()] ^
                                            static_cast<std::uintptr_t>(i)));
  }
  ListVoidPtr list;
  for (std::size_t i = 0; i < items.size(); ++i) {
    ASSERT_TRUE(
        (i % 2 == 0 ? list.PushBack(items[i]) : list.PushFront(items[i]))
            .IsOK());
  }
  // Front pushes in reverse, then back pushes in order.
  std::vector<void*> expected;
  for (std::size_t i = items.size(); i-- > 0;) {
    if (i % 2 == 1) expected.push_back(items[i]);
  }
  for (std::size_t i = 0; i < items.size(); i += 2) {
    expected.push_back(items[i]);
  }
  ASSERT_EQ(list.GetCount(), expected.size());
  for (unsigned int i = 0; i < list.GetCount(); ++i) {
    EXPECT_EQ(list.GetItem(i), expected[i]) << i;
  }
  for (void* item : expected) EXPECT_EQ(list.PopFront(), item);
}

// Where each text field begins inside the record, in bytes: flags (4),
// description (128 narrow), identifier (4), name (32 wide), type (4), then
// the value area, whose number and enumeration layouts start with four
// words and whose text layout holds the default and current texts.
std::ptrdiff_t OffsetIn(const DeviceParameter& record, const void* field) {
  return static_cast<const unsigned char*>(field) -
         reinterpret_cast<const unsigned char*>(&record);
}

TEST(LayoutTest, RecordFieldsLieWhereTheLayoutPutsThem) {
  const std::ptrdiff_t wide = static_cast<std::ptrdiff_t>(sizeof(wchar_t));
  const std::ptrdiff_t valueArea = 4 + 128 + 4 + 32 * wide + 4;

  DeviceParameter number;
  number.InitCommon(1, L"Gain", "gain");
  number.InitDWord(0, 10, 5, "dB");
  DeviceParameter enumeration;
  enumeration.InitEnum(2, L"Off\0On\0", 0);
  DeviceParameter text;
  text.InitString(L"default");

  struct Case {
    const char* field;
    std::ptrdiff_t offset;
    std::ptrdiff_t expected;
  };
  const Case cases[] = {
      {"description", OffsetIn(number, number.GetDescription()), 4},
      {"name", OffsetIn(number, number.GetName()), 4 + 128 + 4},
      {"unit", OffsetIn(number, number.GetUnit()), valueArea + 16},
      {"valueNames", OffsetIn(enumeration, enumeration.GetValueName(0)),
       valueArea + 16},
      {"defaultString", OffsetIn(text, text.GetDefaultString()), valueArea},
      {"valueString", OffsetIn(text, text.GetValueString()),
       valueArea + 256 * wide},
  };
  for (const Case& c : cases) EXPECT_EQ(c.offset, c.expected) << c.field;
  EXPECT_EQ(static_cast<std::ptrdiff_t>(sizeof(DeviceParameter)),
            valueArea + 512 * wide);
}

}  // namespace
}  // namespace KelvoBaseLib
