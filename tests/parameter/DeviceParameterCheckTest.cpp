// SPDX-License-Identifier: Apache-2.0
// Checking records: IsValid and the identity comparison CompareInfo.

#include <KelvoBaseLib/DeviceParameter.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "ParameterRecords.h"

namespace kelvo_test {
namespace {

// Each row breaks at most one of the checks of a valid record.
struct ValidityCase {
  const char* record;
  // Captureless lambdas convert to this pointer type, so a row stores how to build its record. The
  // record is built only when the test body runs, and an expectation that fails inside a helper is
  // then reported against that row.
  DeviceParameter (*make)();
  bool valid;
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside the
// struct. Without it a row would be printed as raw bytes.
void PrintTo(const ValidityCase& c, std::ostream* os) { *os << c.record; }

class DeviceParameterValidity : public ::testing::TestWithParam<ValidityCase> {
};

TEST_P(DeviceParameterValidity, HoldsOnlyForAConsistentRecord) {
  const ValidityCase& c = GetParam();
  EXPECT_EQ(c.make().IsValid(), c.valid) << c.record;
}

// The value part is fixed at 15 within 10..20, which is consistent, so the verdict on such a
// record depends only on the three identity arguments. Comparisons use it too, to vary one
// identity field at a time.
DeviceParameter WithIdentity(std::uint32_t id, const wchar_t* name,
                             const char* description) {
  DeviceParameter parameter;
  parameter.InitCommon(id, name, description);
  parameter.InitDWord(10, 20, 15, "ms");
  return parameter;
}

// Takes the record by value and returns the changed copy. The number must lie in the record's
// range, or the expectation fails: Number(10, 20, 9) accepts 10 although its default is 9. An
// EXPECT is used because ASSERT macros need a function returning void.
DeviceParameter WithValue(DeviceParameter parameter, std::uint32_t number) {
  EXPECT_TRUE(parameter.SetValue(number).IsOK());
  return parameter;
}

// Both ends of a range belong to it: with 10..20 the defaults 10 and 20 pass, 9 and 21 fail. An
// enumeration's maximum is its count less one, so count 3 refuses default 3 and count 5 accepts 4.
// Count 0 wraps to 0xFFFFFFFF, which is why default 7 passes there.
INSTANTIATE_TEST_SUITE_P(
    EveryCheck, DeviceParameterValidity,
    ::testing::Values(
        ValidityCase{"number in range", [] { return Number(10, 20, 15); },
                     true},
        ValidityCase{"default at min", [] { return Number(10, 20, 10); }, true},
        ValidityCase{"default at max", [] { return Number(10, 20, 20); }, true},
        ValidityCase{"min equals max", [] { return Number(7, 7, 7); }, true},
        ValidityCase{"whole range",
                     [] { return Number(0, 0xFFFFFFFFu, 0xFFFFFFFFu); }, true},
        ValidityCase{"default above max", [] { return Number(10, 20, 21); },
                     false},
        ValidityCase{"default below min", [] { return Number(10, 20, 9); },
                     false},
        ValidityCase{"min above max", [] { return Number(20, 10, 15); }, false},
        // The value moved into the range, the default left outside it.
        ValidityCase{"only the default below min",
                     [] { return WithValue(Number(10, 20, 9), 10); }, false},
        ValidityCase{"only the default above max",
                     [] { return WithValue(Number(10, 20, 21), 20); }, false},
        ValidityCase{
            "only the enumeration default beyond the count",
            [] { return WithValue(Enumeration(3, kThreeNames, 3), 2); }, false},
        ValidityCase{"empty description",
                     [] { return WithIdentity(kId, L"Gain", ""); }, false},
        ValidityCase{"no identifier",
                     [] {
                       // All ones is the one reserved identifier. The row after this one shows
                       // that 0 is an ordinary identifier, so a check for "not zero" would be
                       // wrong.
                       return WithIdentity(DeviceParameter::INVALID_ID, L"Gain",
                                           "Analog gain");
                     },
                     false},
        ValidityCase{"identifier 0",
                     [] { return WithIdentity(0, L"Gain", "G"); }, true},
        ValidityCase{"empty name", [] { return WithIdentity(kId, L"", "G"); },
                     false},
        ValidityCase{"no identity",
                     [] {
                       DeviceParameter parameter;
                       parameter.InitDWord(10, 20, 15, "ms");
                       return parameter;
                     },
                     false},
        ValidityCase{"identity, no value", [] { return Identified(); }, false},
        ValidityCase{"enumeration",
                     [] { return Enumeration(3, kThreeNames, 2); }, true},
        ValidityCase{"enumeration default beyond the count",
                     [] { return Enumeration(3, kThreeNames, 3); }, false},
        // The count sets the range and is not compared with the list.
        ValidityCase{"count above the names",
                     [] { return Enumeration(5, kThreeNames, 4); }, true},
        ValidityCase{"count 0, any default",
                     [] { return Enumeration(0, kThreeNames, 7); }, true},
        ValidityCase{"enumeration without names",
                     [] { return Enumeration(1, L"\0"); }, false},
        ValidityCase{"enumeration with an empty first name",
                     [] { return Enumeration(2, L"\0Name\0"); }, false},
        ValidityCase{"text with empty texts", [] { return Text(L""); }, true},
        ValidityCase{"text", [] { return Text(L"value"); }, true}));

TEST(DeviceParameterCheckTest, TextRecordIgnoresTheRangeWords) {
  // Read as the number layout, these characters give a default above the
  // maximum, with 16-bit and 32-bit wide characters alike.
  const DeviceParameter parameter = Text(L"zA  ");
  // Guards the premise: if the overlaid words happened to be in order, the next line would pass
  // even with a range check applied to text records. ASSERT stops the test there instead of
  // letting it pass for nothing.
  ASSERT_GT(parameter.GetDefaultDWord(), parameter.GetMax());
  EXPECT_TRUE(parameter.IsValid());
}

// Two records compared both ways round.
struct CompareCase {
  const char* difference;
  DeviceParameter (*first)();
  DeviceParameter (*second)();
  bool equal;
};

void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.difference; }

class DeviceParameterCompare : public ::testing::TestWithParam<CompareCase> {};

// Running both directions catches a comparison that checks only one side. In the "validity" row,
// for example, the record with default 25 is the argument in the first call and the object in the
// second.
TEST_P(DeviceParameterCompare, ComparesTheIdentityOnly) {
  const CompareCase& c = GetParam();
  const DeviceParameter a = c.first();
  const DeviceParameter b = c.second();
  EXPECT_EQ(a.CompareInfo(b), c.equal) << c.difference;
  EXPECT_EQ(b.CompareInfo(a), c.equal) << c.difference;
}

// The new value 20 is the maximum and so still in range. It has to be, because a record that is
// not valid compares unequal whatever its identity, and the row expects equality.
DeviceParameter ChangedNumber() {
  DeviceParameter parameter = Number(10, 20, 15, "ms");
  (void)parameter.SetValue(20u);
  return parameter;
}

// The default text stays "abc" while the current text becomes "other", so the row covers a text
// record whose two texts differ.
DeviceParameter ChangedText() {
  DeviceParameter parameter = Text(L"abc");
  (void)parameter.SetValue(L"other");
  return parameter;
}

// Count and default stay fixed, leaving the list as the only difference between two such records.
// Lists of two or four names remain valid with count 3, since the count is not checked against the
// list. Each literal ends in an explicit NUL, and the compiler's own NUL after it closes the list.
DeviceParameter EnumWithNames(const wchar_t* names) {
  return Enumeration(3, names, 0);
}

// Rows expecting true differ only in values, ranges, units or texts; the others change identity,
// type, value names or validity. Near misses are deliberate: "Gaim" differs in its last letter,
// while "Analog gain!" and "Lowest" extend the other text, so a prefix comparison would fail. The
// "type" row gives both records range 0..2 and default 0, so the numbers cannot tell them apart.
INSTANTIATE_TEST_SUITE_P(
    Rules, DeviceParameterCompare,
    ::testing::Values(
        CompareCase{"nothing", [] { return Number(10, 20, 15); },
                    [] { return Number(10, 20, 15); }, true},
        CompareCase{"current value, flags",
                    [] { return Number(10, 20, 15, "ms"); }, ChangedNumber,
                    true},
        CompareCase{"default, range, unit",
                    [] { return Number(10, 20, 15, "ms"); },
                    [] { return Number(0, 100, 50, "V"); }, true},
        CompareCase{"texts", [] { return Text(L"abc"); }, ChangedText, true},
        CompareCase{"enumeration value",
                    [] { return Enumeration(3, kThreeNames, 0); },
                    [] { return Enumeration(3, kThreeNames, 2); }, true},
        CompareCase{"enumeration count, same names",
                    [] { return Enumeration(3, kThreeNames, 0); },
                    [] { return Enumeration(0, kThreeNames, 0); }, true},
        CompareCase{"description",
                    [] { return WithIdentity(kId, L"Gain", "Analog gain"); },
                    [] { return WithIdentity(kId, L"Gain", "Analog gain!"); },
                    false},
        CompareCase{"identifier", [] { return WithIdentity(1, L"Gain", "G"); },
                    [] { return WithIdentity(2, L"Gain", "G"); }, false},
        CompareCase{"name", [] { return WithIdentity(kId, L"Gain", "G"); },
                    [] { return WithIdentity(kId, L"Gaim", "G"); }, false},
        CompareCase{"type", [] { return Number(0, 2, 0); },
                    [] { return Enumeration(3, kThreeNames, 0); }, false},
        CompareCase{"one name", [] { return EnumWithNames(kThreeNames); },
                    [] { return EnumWithNames(L"Off\0Mid\0High\0"); }, false},
        CompareCase{
            "a name's length", [] { return EnumWithNames(kThreeNames); },
            [] { return EnumWithNames(L"Off\0Lowest\0High\0"); }, false},
        CompareCase{"one name more", [] { return EnumWithNames(kThreeNames); },
                    [] { return EnumWithNames(L"Off\0Low\0High\0Max\0"); },
                    false},
        CompareCase{"one name fewer", [] { return EnumWithNames(kThreeNames); },
                    [] { return EnumWithNames(L"Off\0Low\0"); }, false},
        CompareCase{"validity", [] { return Number(10, 20, 15); },
                    [] { return Number(10, 20, 25); }, false}));

// The four records fail for different reasons: nothing initialised, default 25 above 20, no value
// names, and an identity without a value.
TEST(DeviceParameterCheckTest, RecordThatIsNotValidEqualsNothingNotEvenItself) {
  const DeviceParameter fresh;
  const DeviceParameter outOfRange = Number(10, 20, 25);
  const DeviceParameter noNames = Enumeration(1, L"\0");
  const DeviceParameter undefined = Identified();
  // Iterating over pointers keeps the original objects, so the first check below really compares a
  // record with itself at the same address.
  for (const DeviceParameter* record :
       {&fresh, &outOfRange, &noNames, &undefined}) {
    EXPECT_FALSE(record->CompareInfo(*record));
    // An equal record at another address must be refused as well, so the result cannot hinge on a
    // shortcut for identical addresses.
    const DeviceParameter copy = *record;
    EXPECT_FALSE(record->CompareInfo(copy));
  }
  // The counterpart: a valid record does equal itself, so the refusals above come from validity
  // and not from comparing a record with itself.
  const DeviceParameter valid = Enumeration(3);
  EXPECT_TRUE(valid.CompareInfo(valid));
}

}  // namespace
}  // namespace kelvo_test
