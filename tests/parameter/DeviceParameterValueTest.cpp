// SPDX-License-Identifier: Apache-2.0
// Changing the value: both forms of SetValue on every type, the range of
// numbers and enumerations, the value-changed flag and SetDefault.

#include <KelvoBaseLib/DeviceParameter.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "Cxx11Consumer.h"
#include "ParameterRecords.h"

namespace kelvo_test {
namespace {

using KelvoBaseLib::Result;

DeviceParameter NumberRecord() { return Number(10, 20, 15, "ms"); }
DeviceParameter EnumRecord() { return Enumeration(3); }
DeviceParameter TextRecord() { return Text(L"abc"); }
DeviceParameter IdentifiedOnly() { return Identified(); }
DeviceParameter Fresh() { return DeviceParameter(); }

// Which form each type accepts. A refused call leaves every byte of the
// record as it was, flags included.
struct KindCase {
  const char* type;
  DeviceParameter (*make)();
  unsigned long numberCode;
  unsigned long textCode;
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.type; }

class DeviceParameterSetValueKinds : public ::testing::TestWithParam<KindCase> {
};

TEST_P(DeviceParameterSetValueKinds, AcceptTheFormOfTheirType) {
  const KindCase& c = GetParam();
  DeviceParameter byNumber = c.make();
  const DeviceParameter before = byNumber;
  // In the range of the number record (10..20) and of the enumeration
  // (0..2), and not their current value.
  const std::uint32_t inRange =
      byNumber.GetType() == DeviceParameter::TYPE_DWORD ? 16u : 1u;
  EXPECT_EQ(byNumber.SetValue(inRange).GetCode(), c.numberCode) << c.type;
  if (c.numberCode != Result::OK) {
    EXPECT_TRUE(SameBytes(byNumber, before)) << c.type;
  }

  DeviceParameter byText = c.make();
  // A value name is not looked up: it is a text like any other.
  EXPECT_EQ(byText.SetValue(L"Low").GetCode(), c.textCode) << c.type;
  if (c.textCode != Result::OK) {
    EXPECT_TRUE(SameBytes(byText, before)) << c.type;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryType, DeviceParameterSetValueKinds,
    ::testing::Values(
        KindCase{"number", NumberRecord, Result::OK,
                 Result::INVALID_DATA_FORMAT},
        KindCase{"enumeration", EnumRecord, Result::OK,
                 Result::INVALID_DATA_FORMAT},
        KindCase{"text", TextRecord, Result::INVALID_DATA_FORMAT, Result::OK},
        KindCase{"identified, no value", IdentifiedOnly,
                 Result::NOT_INITIALIZED, Result::NOT_INITIALIZED},
        KindCase{"fresh", Fresh, Result::NOT_INITIALIZED,
                 Result::NOT_INITIALIZED}));

// SetValue(number) against min..max, straight after the initialisation.
struct RangeCase {
  const char* record;
  DeviceParameter (*make)();
  std::uint32_t number;
  unsigned long code;
  std::uint32_t valueAfter;
  bool changed;
};

void PrintTo(const RangeCase& c, std::ostream* os) {
  *os << c.record << " := " << c.number;
}

class DeviceParameterRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(DeviceParameterRanges, AcceptOnlyValuesInRange) {
  const RangeCase& c = GetParam();
  DeviceParameter parameter = c.make();
  const Result result = parameter.SetValue(c.number);
  EXPECT_EQ(result.GetCode(), c.code);
  EXPECT_EQ(result.GetDescription(), nullptr);
  EXPECT_EQ(parameter.GetValueDWord(), c.valueAfter);
  EXPECT_EQ(ValueChanged(parameter), c.changed);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, DeviceParameterRanges,
    ::testing::Values(
        RangeCase{"number", NumberRecord, 9, Result::INVALID_ARGUMENT, 15,
                  false},
        RangeCase{"number", NumberRecord, 10, Result::OK, 10, true},
        RangeCase{"number", NumberRecord, 15, Result::OK, 15, false},
        RangeCase{"number", NumberRecord, 16, Result::OK, 16, true},
        RangeCase{"number", NumberRecord, 20, Result::OK, 20, true},
        RangeCase{"number", NumberRecord, 21, Result::INVALID_ARGUMENT, 15,
                  false},
        RangeCase{"number", NumberRecord, 0, Result::INVALID_ARGUMENT, 15,
                  false},
        RangeCase{"number", NumberRecord, 0xFFFFFFFFu, Result::INVALID_ARGUMENT,
                  15, false},
        RangeCase{"enumeration", EnumRecord, 0, Result::OK, 0, false},
        RangeCase{"enumeration", EnumRecord, 2, Result::OK, 2, true},
        RangeCase{"enumeration", EnumRecord, 3, Result::INVALID_ARGUMENT, 0,
                  false},
        RangeCase{"enumeration", EnumRecord, 0xFFFFFFFFu,
                  Result::INVALID_ARGUMENT, 0, false}));

TEST(DeviceParameterValueTest, IntegerLiteralsAreNumbers) {
  DeviceParameter parameter = Number(0, 100, 50);
  // Plain 0 would otherwise be ambiguous between the number and the text.
  EXPECT_TRUE(parameter.SetValue(0).IsOK());
  EXPECT_EQ(parameter.GetValueDWord(), 0u);
  EXPECT_TRUE(parameter.SetValue(7L).IsOK());
  EXPECT_EQ(parameter.GetValueDWord(), 7u);
  EXPECT_TRUE(parameter.SetValue(static_cast<short>(8)).IsOK());
  EXPECT_EQ(parameter.GetValueDWord(), 8u);
  EXPECT_TRUE(parameter.SetValue(9ull).IsOK());
  EXPECT_EQ(parameter.GetValueDWord(), 9u);
  // Converted as the number form converts: -1 is 0xFFFFFFFF, out of range.
  EXPECT_EQ(parameter.SetValue(-1).GetCode(), Result::INVALID_ARGUMENT);
  EXPECT_EQ(parameter.GetValueDWord(), 9u);

  DeviceParameter text = Text(L"abc");
  EXPECT_EQ(text.SetValue(0).GetCode(), Result::INVALID_DATA_FORMAT);
  EXPECT_STREQ(text.GetValueString(), L"abc");
}

// SetValue with integers of other types: nothing is cut to 32 bits on the
// way. `set` makes one call; a refused call leaves every byte as it was.
struct WideIntegerCase {
  const char* what;
  DeviceParameter (*make)();
  Result (*set)(DeviceParameter&);
  unsigned long code;
  std::uint32_t valueAfter;
};

void PrintTo(const WideIntegerCase& c, std::ostream* os) { *os << c.what; }

// Count 0: the range is 0..0xFFFFFFFF, so only a value that does not fit
// 32 bits can lie outside it.
DeviceParameter AnyIndexRecord() { return Enumeration(0); }

class DeviceParameterWideIntegers
    : public ::testing::TestWithParam<WideIntegerCase> {};

TEST_P(DeviceParameterWideIntegers, AreNeverCutTo32Bits) {
  const WideIntegerCase& c = GetParam();
  DeviceParameter parameter = c.make();
  const DeviceParameter before = parameter;
  const Result result = c.set(parameter);
  EXPECT_EQ(result.GetCode(), c.code);
  EXPECT_EQ(result.GetDescription(), nullptr);
  EXPECT_EQ(parameter.GetValueDWord(), c.valueAfter);
  if (c.code != Result::OK) {
    EXPECT_TRUE(SameBytes(parameter, before));
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryWidth, DeviceParameterWideIntegers,
    ::testing::Values(
        // 0x10000000F would be 15, the value already held.
        WideIntegerCase{
            "0x10000000F into 10..20", NumberRecord,
            [](DeviceParameter& p) { return p.SetValue(0x10000000FULL); },
            Result::INVALID_ARGUMENT, 15},
        WideIntegerCase{"0x100000010 into 10..20", NumberRecord,
                        [](DeviceParameter& p) {
                          return p.SetValue(std::int64_t{0x100000010LL});
                        },
                        Result::INVALID_ARGUMENT, 15},
        WideIntegerCase{"2^32 into any index", AnyIndexRecord,
                        [](DeviceParameter& p) {
                          return p.SetValue(std::uint64_t{1} << 32);
                        },
                        Result::INVALID_ARGUMENT, 0},
        WideIntegerCase{"-1 into any index", AnyIndexRecord,
                        [](DeviceParameter& p) { return p.SetValue(-1); },
                        Result::INVALID_ARGUMENT, 0},
        WideIntegerCase{"signed char -1 into any index", AnyIndexRecord,
                        [](DeviceParameter& p) {
                          return p.SetValue(static_cast<signed char>(-1));
                        },
                        Result::INVALID_ARGUMENT, 0},
        WideIntegerCase{"short -2 into any index", AnyIndexRecord,
                        [](DeviceParameter& p) {
                          return p.SetValue(static_cast<short>(-2));
                        },
                        Result::INVALID_ARGUMENT, 0},
        WideIntegerCase{
            "INT64_MIN into any index", AnyIndexRecord,
            [](DeviceParameter& p) { return p.SetValue(INT64_MIN); },
            Result::INVALID_ARGUMENT, 0},
        WideIntegerCase{"0xFFFFFFFF as 64 bits into any index", AnyIndexRecord,
                        [](DeviceParameter& p) {
                          return p.SetValue(std::uint64_t{0xFFFFFFFFu});
                        },
                        Result::OK, 0xFFFFFFFFu},
        WideIntegerCase{"long long 16 into 10..20", NumberRecord,
                        [](DeviceParameter& p) { return p.SetValue(16LL); },
                        Result::OK, 16},
        WideIntegerCase{"true into any index", AnyIndexRecord,
                        [](DeviceParameter& p) { return p.SetValue(true); },
                        Result::OK, 1},
        // The other types refuse every number with their own code.
        WideIntegerCase{"2^32 into a text", TextRecord,
                        [](DeviceParameter& p) {
                          return p.SetValue(std::uint64_t{1} << 32);
                        },
                        Result::INVALID_DATA_FORMAT, 0},
        WideIntegerCase{"-1 into a fresh record", Fresh,
                        [](DeviceParameter& p) { return p.SetValue(-1LL); },
                        Result::NOT_INITIALIZED, 0}));

TEST(DeviceParameterValueTest, WideIntegersAreRefusedFromCxx11Too) {
  unsigned long tooWide = 0;
  unsigned long negative = 0;
  // The record 0..9 with default 5 after both calls.
  EXPECT_EQ(ValueAfterWideIntegersFromCxx11(&tooWide, &negative), 5u);
  EXPECT_EQ(tooWide, static_cast<unsigned long>(Result::INVALID_ARGUMENT));
  EXPECT_EQ(negative, static_cast<unsigned long>(Result::INVALID_ARGUMENT));
}

TEST(DeviceParameterValueTest, ChangedFlagOnceSetStaysSet) {
  DeviceParameter parameter = NumberRecord();
  const std::uint32_t initial = parameter.GetFlags();
  ASSERT_TRUE(parameter.SetValue(15u).IsOK());
  EXPECT_EQ(parameter.GetFlags(), initial);

  ASSERT_TRUE(parameter.SetValue(16u).IsOK());
  // Only the value-changed bit moves.
  EXPECT_EQ(parameter.GetFlags(), initial | DeviceParameter::VALUE_CHANGED);
  const std::uint32_t changed = parameter.GetFlags();

  ASSERT_TRUE(parameter.SetValue(15u).IsOK());  // back to the default
  EXPECT_EQ(parameter.GetFlags(), changed);
  EXPECT_EQ(parameter.SetValue(21u).GetCode(), Result::INVALID_ARGUMENT);
  EXPECT_EQ(parameter.GetFlags(), changed);
  parameter.SetDefault();
  parameter.InitDWord(0, 5, 1, "V");
  parameter.InitCommon(kId + 1, L"Other", "Other");
  EXPECT_EQ(parameter.GetFlags(), changed);
  // A copy is the same record, flags included.
  const DeviceParameter copy = parameter;
  EXPECT_EQ(copy.GetFlags(), changed);
}

// SetValue(text) on the text record "abc".
struct TextCase {
  std::wstring given;
  std::wstring stored;
  bool changed;
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.given.size() << " characters";
}

class DeviceParameterTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(DeviceParameterTexts, StoreAndMarkOnlyADifferentText) {
  const TextCase& c = GetParam();
  DeviceParameter parameter = TextRecord();
  const Result result = parameter.SetValue(c.given.c_str());
  EXPECT_EQ(result.GetCode(), Result::OK);
  EXPECT_EQ(result.GetDescription(), nullptr);
  EXPECT_EQ(std::wstring(parameter.GetValueString()), c.stored);
  EXPECT_EQ(ValueChanged(parameter), c.changed);
  EXPECT_STREQ(parameter.GetDefaultString(), L"abc");
}

INSTANTIATE_TEST_SUITE_P(
    FromAbc, DeviceParameterTexts,
    ::testing::Values(TextCase{L"abc", L"abc", false},
                      TextCase{L"abcd", L"abcd", true},
                      TextCase{L"ab", L"ab", true}, TextCase{L"", L"", true},
                      TextCase{WidePattern(300), WidePattern(255), true}));

TEST(DeviceParameterValueTest, LongTextSetAgainCountsAsAChange) {
  // The stored text is the first 255 characters, which differ from the
  // whole given text, so the same long text is a change every time.
  const std::wstring longText = WidePattern(300);
  DeviceParameter parameter = Text(longText.c_str());
  ASSERT_FALSE(ValueChanged(parameter));
  EXPECT_TRUE(parameter.SetValue(longText.c_str()).IsOK());
  EXPECT_TRUE(ValueChanged(parameter));
  EXPECT_EQ(std::wstring(parameter.GetValueString()), WidePattern(255));

  // A text of exactly 255 characters is kept whole and is no change.
  const std::wstring fits = WidePattern(255);
  DeviceParameter exact = Text(fits.c_str());
  EXPECT_TRUE(exact.SetValue(fits.c_str()).IsOK());
  EXPECT_FALSE(ValueChanged(exact));
}

// SetDefault after a change: the value returns to the default and the flags
// stay as they were.
struct DefaultCase {
  const char* record;
  DeviceParameter (*make)();
  void (*change)(DeviceParameter&);
  std::uint32_t valueDWord;
  const wchar_t* valueString;  // null for none
};

void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.record; }

class DeviceParameterDefaults : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(DeviceParameterDefaults, RestoreTheDefaultAndLeaveTheFlags) {
  const DefaultCase& c = GetParam();
  DeviceParameter parameter = c.make();
  c.change(parameter);
  const std::uint32_t flags = parameter.GetFlags();
  parameter.SetDefault();
  EXPECT_EQ(parameter.GetFlags(), flags);
  EXPECT_EQ(parameter.GetValueDWord(), c.valueDWord);
  if (c.valueString == nullptr) {
    EXPECT_EQ(parameter.GetValueString(), nullptr);
  } else {
    ASSERT_NE(parameter.GetValueString(), nullptr);
    EXPECT_STREQ(parameter.GetValueString(), c.valueString);
  }
  // Once at the default, SetDefault changes nothing more.
  const DeviceParameter atDefault = parameter;
  parameter.SetDefault();
  EXPECT_TRUE(SameBytes(parameter, atDefault));
}

INSTANTIATE_TEST_SUITE_P(
    EveryType, DeviceParameterDefaults,
    ::testing::Values(
        DefaultCase{"enumeration", EnumRecord,
                    [](DeviceParameter& p) { (void)p.SetValue(2u); }, 0,
                    L"Off"},
        DefaultCase{"number", NumberRecord,
                    [](DeviceParameter& p) { (void)p.SetValue(20u); }, 15,
                    nullptr},
        DefaultCase{"number, unchanged", NumberRecord, [](DeviceParameter&) {},
                    15, nullptr},
        DefaultCase{
            "text", TextRecord,
            [](DeviceParameter& p) { (void)p.SetValue(L"a longer text"); }, 0,
            L"abc"},
        DefaultCase{"identified, no value", IdentifiedOnly,
                    [](DeviceParameter&) {}, 0, nullptr}));

}  // namespace
}  // namespace kelvo_test
