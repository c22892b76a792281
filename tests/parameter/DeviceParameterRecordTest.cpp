// SPDX-License-Identifier: Apache-2.0
// The record itself: its fresh state, its text fields and their bounds, the
// initialisation of each layout and the list of value names.

#include <KelvoBaseLib/DeviceParameter.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "Cxx11Consumer.h"
#include "ParameterRecords.h"

namespace kelvo_test {
namespace {

using KelvoBaseLib::Result;

static_assert(sizeof(DeviceParameter::Type) == 4, "32-bit type word");
static_assert(std::is_trivially_copyable<DeviceParameter>::value &&
                  !std::is_polymorphic<DeviceParameter>::value,
              "a plain value: copied as bytes, no virtual operations");
static_assert(DeviceParameter::INVALID_ID == 0xFFFFFFFFu,
              "usable as a constant expression");

std::wstring Widen(const char* text) {
  return std::wstring(text, text + std::strlen(text));
}

TEST(DeviceParameterTest, FreshRecordIsUndefinedAndEmpty) {
  DeviceParameter parameter;
  EXPECT_EQ(parameter.GetType(), DeviceParameter::TYPE_UNDEFINED);
  EXPECT_EQ(parameter.GetId(), 0xFFFFFFFFu);
  EXPECT_STREQ(parameter.GetDescription(), "");
  EXPECT_STREQ(parameter.GetName(), L"");
  EXPECT_FALSE(parameter.IsValid());
  EXPECT_EQ(parameter.GetValueString(), nullptr);
  EXPECT_EQ(parameter.GetUnit(), nullptr);
  EXPECT_EQ(parameter.GetValueDWord(), 0u);
  // Bit 3 set, the rest clear: in particular not marked as changed.
  EXPECT_EQ(parameter.GetFlags(), 0x8u);
  // The value area starts cleared, so the layout getters agree on nothing.
  EXPECT_EQ(parameter.GetDefaultDWord(), 0u);
  EXPECT_EQ(parameter.GetMin(), 0u);
  EXPECT_EQ(parameter.GetMax(), 0u);
  EXPECT_STREQ(parameter.GetDefaultString(), L"");
  EXPECT_STREQ(parameter.GetValueName(0), L"");
  EXPECT_EQ(parameter.GetValueName(1), nullptr);

  const DeviceParameter before = parameter;
  EXPECT_EQ(parameter.SetValue(1u).GetCode(), Result::NOT_INITIALIZED);
  EXPECT_EQ(parameter.SetValue(L"x").GetCode(), Result::NOT_INITIALIZED);
  parameter.SetDefault();
  EXPECT_TRUE(SameBytes(parameter, before));
}

TEST(DeviceParameterTest, InvalidIdHasOneDefinitionForEveryStandard) {
  // The C++11 unit binds the constant to a reference, as a C++11 caller
  // passing it to a function taking const std::uint32_t& does.
  EXPECT_EQ(&InvalidIdSeenFromCxx11(), &DeviceParameter::INVALID_ID);
  EXPECT_EQ(InvalidIdSeenFromCxx11(), 0xFFFFFFFFu);
  unsigned long code = 0xFFFF;
  EXPECT_EQ(ValueAfterSetZeroFromCxx11(&code), 0u);
  EXPECT_EQ(code, static_cast<unsigned long>(Result::OK));
}

// Every text field keeps at most its capacity less one characters. `store`
// puts a text of the given length into one field and returns what the field
// then holds.
struct BoundCase {
  const char* field;
  std::wstring (*store)(std::size_t length);
  std::size_t given;
  std::size_t kept;
};

void PrintTo(const BoundCase& c, std::ostream* os) {
  *os << c.field << " of " << c.given;
}

std::wstring StoreDescription(std::size_t length) {
  DeviceParameter parameter;
  parameter.InitCommon(kId, L"Gain", NarrowPattern(length).c_str());
  return Widen(parameter.GetDescription());
}

std::wstring StoreName(std::size_t length) {
  DeviceParameter parameter;
  parameter.InitCommon(kId, WidePattern(length).c_str(), "Analog gain");
  return parameter.GetName();
}

std::wstring StoreUnit(std::size_t length) {
  DeviceParameter parameter;
  parameter.InitDWord(0, 10, 5, NarrowPattern(length).c_str());
  return Widen(parameter.GetUnit());
}

std::wstring StoreDefaultText(std::size_t length) {
  DeviceParameter parameter;
  parameter.InitString(WidePattern(length).c_str());
  return parameter.GetDefaultString();
}

std::wstring StoreInitialText(std::size_t length) {
  DeviceParameter parameter;
  parameter.InitString(WidePattern(length).c_str());
  return parameter.GetValueString();
}

std::wstring StoreSetText(std::size_t length) {
  DeviceParameter parameter;
  parameter.InitString(L"");
  EXPECT_TRUE(parameter.SetValue(WidePattern(length).c_str()).IsOK());
  return parameter.GetValueString();
}

class DeviceParameterBounds : public ::testing::TestWithParam<BoundCase> {};

TEST_P(DeviceParameterBounds, KeepsTheFirstCharactersThatFit) {
  const BoundCase& c = GetParam();
  EXPECT_EQ(c.store(c.given), WidePattern(c.kept)) << c.field;
}

INSTANTIATE_TEST_SUITE_P(
    EveryField, DeviceParameterBounds,
    ::testing::Values(BoundCase{"description", StoreDescription, 0, 0},
                      BoundCase{"description", StoreDescription, 127, 127},
                      BoundCase{"description", StoreDescription, 128, 127},
                      BoundCase{"description", StoreDescription, 200, 127},
                      BoundCase{"name", StoreName, 31, 31},
                      BoundCase{"name", StoreName, 32, 31},
                      BoundCase{"name", StoreName, 40, 31},
                      BoundCase{"unit", StoreUnit, 2, 2},
                      BoundCase{"unit", StoreUnit, 63, 63},
                      BoundCase{"unit", StoreUnit, 64, 63},
                      BoundCase{"unit", StoreUnit, 100, 63},
                      BoundCase{"default text", StoreDefaultText, 255, 255},
                      BoundCase{"default text", StoreDefaultText, 256, 255},
                      BoundCase{"default text", StoreDefaultText, 300, 255},
                      BoundCase{"initial text", StoreInitialText, 300, 255},
                      BoundCase{"set text", StoreSetText, 255, 255},
                      BoundCase{"set text", StoreSetText, 256, 255},
                      BoundCase{"set text", StoreSetText, 300, 255}));

TEST(DeviceParameterTest, NullTextsCountAsEmpty) {
  DeviceParameter identity;
  identity.InitCommon(kId, nullptr, nullptr);
  EXPECT_STREQ(identity.GetName(), L"");
  EXPECT_STREQ(identity.GetDescription(), "");
  EXPECT_EQ(identity.GetId(), kId);

  DeviceParameter number = Number(0, 10, 5, nullptr);
  EXPECT_STREQ(number.GetUnit(), "");

  DeviceParameter text = Text(nullptr);
  EXPECT_STREQ(text.GetDefaultString(), L"");
  EXPECT_STREQ(text.GetValueString(), L"");
  EXPECT_TRUE(text.IsValid());

  // A null list is the list of no names.
  DeviceParameter enumeration = Enumeration(3, nullptr);
  EXPECT_STREQ(enumeration.GetValueName(0), L"");
  EXPECT_EQ(enumeration.GetValueName(1), nullptr);
  EXPECT_FALSE(enumeration.IsValid());

  // nullptr picks the text form, which clears the text.
  DeviceParameter set = Text(L"abc");
  EXPECT_TRUE(set.SetValue(nullptr).IsOK());
  EXPECT_STREQ(set.GetValueString(), L"");
  EXPECT_TRUE(ValueChanged(set));
}

TEST(DeviceParameterTest, NumberKeepsRangeDefaultAndUnit) {
  const DeviceParameter parameter = Number(10, 20, 15, "ms");
  EXPECT_EQ(parameter.GetType(), DeviceParameter::TYPE_DWORD);
  EXPECT_EQ(parameter.GetMin(), 10u);
  EXPECT_EQ(parameter.GetMax(), 20u);
  EXPECT_EQ(parameter.GetDefaultDWord(), 15u);
  EXPECT_EQ(parameter.GetValueDWord(), 15u);
  EXPECT_STREQ(parameter.GetUnit(), "ms");
  EXPECT_EQ(parameter.GetValueString(), nullptr);
  EXPECT_TRUE(parameter.IsValid());
}

TEST(DeviceParameterTest, GettersPointIntoTheRecord) {
  DeviceParameter parameter = Text(L"first");
  const wchar_t* current = parameter.GetValueString();
  ASSERT_TRUE(parameter.SetValue(L"second").IsOK());
  EXPECT_EQ(parameter.GetValueString(), current);
  EXPECT_STREQ(current, L"second");
  const wchar_t* name = parameter.GetName();
  parameter.InitCommon(kId, L"Other", "Other");
  EXPECT_STREQ(name, L"Other");
}

// GetValueName over a list of three names, for several counts: the count
// sets the range only and never limits the walk over the names.
struct NameCase {
  std::uint32_t count;
  std::uint32_t index;
  const wchar_t* name;  // null for none
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << "count " << c.count << ", index " << c.index;
}

class DeviceParameterValueNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(DeviceParameterValueNames, BelowAtAndAboveTheNumberOfNames) {
  const NameCase& c = GetParam();
  const DeviceParameter parameter = Enumeration(c.count);
  const wchar_t* name = parameter.GetValueName(c.index);
  if (c.name == nullptr) {
    EXPECT_EQ(name, nullptr);
  } else {
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, c.name);
  }
}

INSTANTIATE_TEST_SUITE_P(
    ThreeNames, DeviceParameterValueNames,
    ::testing::Values(NameCase{3, 0, L"Off"}, NameCase{3, 1, L"Low"},
                      NameCase{3, 2, L"High"}, NameCase{3, 3, L""},
                      NameCase{3, 4, nullptr}, NameCase{3, 5, nullptr},
                      NameCase{3, 0xFFFFFFFFu, nullptr},
                      NameCase{1, 2, L"High"}, NameCase{0, 3, L""},
                      NameCase{0, 4, nullptr}));

TEST(DeviceParameterTest, EnumerationRangeFollowsTheCount) {
  const DeviceParameter three = Enumeration(3);
  EXPECT_EQ(three.GetType(), DeviceParameter::TYPE_ENUM);
  EXPECT_EQ(three.GetMin(), 0u);
  EXPECT_EQ(three.GetMax(), 2u);
  EXPECT_EQ(three.GetUnit(), nullptr);
  // The empty text after the last name is the list's final NUL.
  EXPECT_EQ(three.GetValueName(3), three.GetValueName(2) + 5);

  // A count of 0 wraps to the whole range: any value is accepted, and the
  // value's name is the empty text just past the names, none beyond it.
  DeviceParameter any = Enumeration(0);
  EXPECT_EQ(any.GetMax(), 0xFFFFFFFFu);
  EXPECT_TRUE(any.SetValue(1000u).IsOK());
  EXPECT_EQ(any.GetValueString(), nullptr);
  EXPECT_TRUE(any.SetValue(3u).IsOK());
  EXPECT_STREQ(any.GetValueString(), L"");
  EXPECT_TRUE(any.SetValue(1u).IsOK());
  EXPECT_STREQ(any.GetValueString(), L"Low");
  EXPECT_EQ(any.GetValueDWord(), 1u);
}

TEST(DeviceParameterTest, ListMeasuredToItsFirstDoubleNul) {
  // No names at all.
  const DeviceParameter none = Enumeration(1, L"\0");
  EXPECT_STREQ(none.GetValueName(0), L"");
  EXPECT_EQ(none.GetValueName(1), nullptr);
  // A NUL followed by a name does not end the list, but the walk over the
  // names stops at the empty first one.
  const DeviceParameter emptyFirst = Enumeration(2, L"\0Name\0");
  EXPECT_STREQ(emptyFirst.GetValueName(0), L"");
  EXPECT_EQ(emptyFirst.GetValueName(1), nullptr);
  // A second list replaces the first entirely, longer names included.
  DeviceParameter replaced = Enumeration(3, L"Alpha\0Beta\0Gamma\0");
  replaced.InitEnum(1, L"X\0", 0);
  EXPECT_STREQ(replaced.GetValueName(0), L"X");
  EXPECT_STREQ(replaced.GetValueName(1), L"");
  EXPECT_EQ(replaced.GetValueName(2), nullptr);
}

// Lists of a given total length (both final NULs included) against the 504
// characters of the field. The names are `nameLength` characters long, the
// first one longer so that the total comes out exact.
struct ListCase {
  std::size_t total;
  std::size_t nameLength;
  std::size_t keptNames;
};

void PrintTo(const ListCase& c, std::ostream* os) {
  *os << c.total << " characters, names of " << c.nameLength;
}

std::vector<std::wstring> NamesOfList(std::size_t total,
                                      std::size_t nameLength) {
  const std::size_t count = (total - 1) / (nameLength + 1);
  std::vector<std::wstring> names;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t extra = i == 0 ? (total - 1) % (nameLength + 1) : 0;
    std::wstring name = WidePattern(nameLength + extra);
    name[0] = static_cast<wchar_t>(L'A' + i % 26);  // tell the names apart
    names.push_back(name);
  }
  return names;
}

class DeviceParameterLongLists : public ::testing::TestWithParam<ListCase> {};

TEST_P(DeviceParameterLongLists, KeepTheWholeNamesThatFit) {
  const ListCase& c = GetParam();
  const std::vector<std::wstring> names = NamesOfList(c.total, c.nameLength);
  std::vector<wchar_t> list;
  for (const std::wstring& name : names) {
    list.insert(list.end(), name.begin(), name.end());
    list.push_back(L'\0');
  }
  list.push_back(L'\0');
  ASSERT_EQ(list.size(), c.total);

  const DeviceParameter parameter =
      Enumeration(static_cast<std::uint32_t>(names.size()), list.data());
  for (std::size_t i = 0; i < c.keptNames; ++i) {
    ASSERT_NE(parameter.GetValueName(static_cast<std::uint32_t>(i)), nullptr);
    EXPECT_EQ(
        std::wstring(parameter.GetValueName(static_cast<std::uint32_t>(i))),
        names[i])
        << "name " << i;
  }
  const std::uint32_t kept = static_cast<std::uint32_t>(c.keptNames);
  ASSERT_NE(parameter.GetValueName(kept), nullptr);
  EXPECT_STREQ(parameter.GetValueName(kept), L"");
  EXPECT_EQ(parameter.GetValueName(kept + 1), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    AroundTheCapacity, DeviceParameterLongLists,
    ::testing::Values(
        ListCase{504, 9, 50},  // exactly fills the field
        ListCase{505, 9, 49},  // last NUL pair would need 505: drop a name
        ListCase{600, 9, 49},
        ListCase{2000, 1, 251},   // the most names the field holds
        ListCase{602, 600, 0}));  // a single name longer than the field

// Records move between types freely; identity and flags stay.
TEST(DeviceParameterTest, InitStringAfterInitDWordKeepsIdentityAndFlags) {
  DeviceParameter parameter = Number(10, 20, 15, "ms");
  ASSERT_TRUE(parameter.SetValue(16u).IsOK());
  const std::uint32_t flags = parameter.GetFlags();
  parameter.InitString(L"text");
  EXPECT_EQ(parameter.GetType(), DeviceParameter::TYPE_STRING);
  EXPECT_EQ(parameter.GetId(), kId);
  EXPECT_STREQ(parameter.GetName(), L"Gain");
  EXPECT_STREQ(parameter.GetDescription(), "Analog gain");
  EXPECT_EQ(parameter.GetFlags(), flags);
  EXPECT_STREQ(parameter.GetValueString(), L"text");
  EXPECT_EQ(parameter.GetUnit(), nullptr);
  EXPECT_EQ(parameter.GetValueDWord(), 0u);

  parameter.InitEnum(3, kThreeNames, 1);
  EXPECT_EQ(parameter.GetFlags(), flags);
  EXPECT_STREQ(parameter.GetValueString(), L"Low");
}

TEST(DeviceParameterTest, InitCommonLeavesTheValue) {
  DeviceParameter parameter;
  parameter.InitEnum(3, kThreeNames, 2);
  parameter.InitCommon(kId, L"Mode", "Operating mode");
  EXPECT_EQ(parameter.GetType(), DeviceParameter::TYPE_ENUM);
  EXPECT_STREQ(parameter.GetValueString(), L"High");
  EXPECT_TRUE(parameter.IsValid());
}

// The getters that read the value area as their own layout stay inside the
// record on a record of another type.
TEST(DeviceParameterTest, LayoutGettersOnAnotherTypeStayInTheRecord) {
  // A number record: the names overlay the unit and what follows it.
  const DeviceParameter number = Number(1, 2, 1, "volt");
  const wchar_t* first = number.GetValueName(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(number.GetValueName(0xFFFFFFFFu), nullptr);

  // A text record filled to the last character of both texts: no name of
  // the overlaid list is left unended inside it.
  const std::wstring full = WidePattern(300);
  const DeviceParameter text = Text(full.c_str());
  const char* begin = reinterpret_cast<const char*>(&text);
  const char* end = begin + sizeof text;
  for (std::uint32_t i = 0; i < 600; ++i) {
    const wchar_t* name = text.GetValueName(i);
    if (name == nullptr) continue;
    const char* at = reinterpret_cast<const char*>(name);
    ASSERT_GE(at, begin);
    ASSERT_LE(at + (std::wcslen(name) + 1) * sizeof(wchar_t), end);
  }
}

}  // namespace
}  // namespace kelvo_test
