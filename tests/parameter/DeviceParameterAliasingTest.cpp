// SPDX-License-Identifier: Apache-2.0
// Texts and lists fed to a record from its own fields: every Init* and the
// text form of SetValue must copy them as if they came from elsewhere.

#include <KelvoBaseLib/DeviceParameter.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>

#include "ParameterRecords.h"

namespace kelvo_test {
namespace {

// Longer than the four words in front of the list, so a copy that clears
// the field before it reads shows in any layout.
constexpr wchar_t kLongText[] = L"Gain control of the second stage";

DeviceParameter EnumRecord() { return Enumeration(3); }
DeviceParameter TextRecord() { return Text(kLongText); }
DeviceParameter NumberRecord() { return Number(0, 10, 5, "millivolts"); }

// `feed` hands `target` a text or list taken from `from`. The test runs it
// twice: with `from` the target itself, and with `from` an equal record
// elsewhere. Both must leave the same bytes; `look` then reads the field
// written, which must hold `expected`.
struct AliasCase {
  const char* what;
  DeviceParameter (*make)();
  void (*feed)(DeviceParameter& target, const DeviceParameter& from);
  std::wstring (*look)(const DeviceParameter&);
  std::wstring expected;
};

void PrintTo(const AliasCase& c, std::ostream* os) { *os << c.what; }

std::wstring Widen(const char* text) {
  return text == nullptr ? L"(null)"
                         : std::wstring(text, text + std::strlen(text));
}
std::wstring Wide(const wchar_t* text) {
  return text == nullptr ? L"(null)" : std::wstring(text);
}
// The list of names up to its closing NUL, each name's NUL shown as '|'.
std::wstring List(const DeviceParameter& p) {
  std::wstring names;
  for (std::uint32_t i = 0;
       p.GetValueName(i) != nullptr && *p.GetValueName(i) != 0; ++i) {
    names += p.GetValueName(i);
    names += L'|';
  }
  return names;
}
std::wstring BothTexts(const DeviceParameter& p) {
  return Wide(p.GetDefaultString()) + L" / " + Wide(p.GetValueString());
}

class DeviceParameterAliasing : public ::testing::TestWithParam<AliasCase> {};

TEST_P(DeviceParameterAliasing, CopiesAsFromAnotherRecord) {
  const AliasCase& c = GetParam();
  DeviceParameter self = c.make();
  const DeviceParameter elsewhere = self;
  DeviceParameter twin = self;
  c.feed(self, self);
  c.feed(twin, elsewhere);
  EXPECT_EQ(c.look(twin), c.expected) << "fed from another record";
  EXPECT_EQ(c.look(self), c.expected) << "fed from itself";
  EXPECT_TRUE(SameBytes(self, twin));
}

INSTANTIATE_TEST_SUITE_P(
    EveryTextArgument, DeviceParameterAliasing,
    ::testing::Values(
        // InitEnum over a list inside the record.
        AliasCase{"InitEnum from its own first name", EnumRecord,
                  [](DeviceParameter& p, const DeviceParameter& from) {
                    p.InitEnum(2, from.GetValueName(0), 1);
                  },
                  List, L"Off|Low|High|"},
        AliasCase{"InitEnum from its own second name", EnumRecord,
                  [](DeviceParameter& p, const DeviceParameter& from) {
                    p.InitEnum(2, from.GetValueName(1), 0);
                  },
                  List, L"Low|High|"},
        AliasCase{"InitEnum from its own current name", EnumRecord,
                  [](DeviceParameter& p, const DeviceParameter& from) {
                    p.InitEnum(1, from.GetValueString(), 0);
                  },
                  List, L"Off|Low|High|"},
        AliasCase{"InitEnum from the default text of a text record", TextRecord,
                  [](DeviceParameter& p, const DeviceParameter& from) {
                    p.InitEnum(1, from.GetDefaultString(), 0);
                  },
                  List, std::wstring(kLongText) + L"|"},
        AliasCase{"InitEnum from the current text of a text record", TextRecord,
                  [](DeviceParameter& p, const DeviceParameter& from) {
                    p.InitEnum(1, from.GetValueString(), 0);
                  },
                  List, std::wstring(kLongText) + L"|"},
        // InitString over a text inside the record.
        AliasCase{"InitString from its own first value name", EnumRecord,
                  [](DeviceParameter& p, const DeviceParameter& from) {
                    p.InitString(from.GetValueName(0));
                  },
                  BothTexts, L"Off / Off"},
        AliasCase{"InitString from its own last value name", EnumRecord,
                  [](DeviceParameter& p, const DeviceParameter& from) {
                    p.InitString(from.GetValueName(2));
                  },
                  BothTexts, L"High / High"},
        AliasCase{"InitString from its own current text", TextRecord,
                  [](DeviceParameter& p, const DeviceParameter& from) {
                    p.InitString(from.GetValueString() + 5);
                  },
                  BothTexts,
                  std::wstring(kLongText + 5) + L" / " + (kLongText + 5)},
        AliasCase{"InitString from its own default text", TextRecord,
                  [](DeviceParameter& p, const DeviceParameter& from) {
                    p.InitString(from.GetDefaultString() + 1);
                  },
                  BothTexts,
                  std::wstring(kLongText + 1) + L" / " + (kLongText + 1)},
        AliasCase{"InitString from its own name", EnumRecord,
                  [](DeviceParameter& p, const DeviceParameter& from) {
                    p.InitString(from.GetName());
                  },
                  BothTexts, L"Gain / Gain"},
        // SetValue(text) over a text inside the record.
        AliasCase{"SetValue from its own default text", TextRecord,
                  [](DeviceParameter& p, const DeviceParameter& from) {
                    (void)p.SetValue(L"x");
                    (void)p.SetValue(from.GetDefaultString() + 2);
                  },
                  BothTexts,
                  std::wstring(kLongText) + L" / " + (kLongText + 2)},
        AliasCase{"SetValue from its own current text", TextRecord,
                  [](DeviceParameter& p, const DeviceParameter& from) {
                    (void)p.SetValue(from.GetValueString() + 3);
                  },
                  BothTexts,
                  std::wstring(kLongText) + L" / " + (kLongText + 3)},
        // InitCommon and InitDWord over their own fields.
        AliasCase{
            "InitCommon from its own name and description", NumberRecord,
            [](DeviceParameter& p, const DeviceParameter& from) {
              p.InitCommon(kId, from.GetName() + 1, from.GetDescription() + 7);
            },
            [](const DeviceParameter& p) {
              return Wide(p.GetName()) + L" / " + Widen(p.GetDescription());
            },
            L"ain / gain"},
        AliasCase{"InitDWord from its own unit", NumberRecord,
                  [](DeviceParameter& p, const DeviceParameter& from) {
                    p.InitDWord(1, 9, 2, from.GetUnit() + 5);
                  },
                  [](const DeviceParameter& p) { return Widen(p.GetUnit()); },
                  L"volts"},
        AliasCase{"InitDWord from its own description", NumberRecord,
                  [](DeviceParameter& p, const DeviceParameter& from) {
                    p.InitDWord(1, 9, 2, from.GetDescription());
                  },
                  [](const DeviceParameter& p) { return Widen(p.GetUnit()); },
                  L"Analog gain"}));

// The example as a user writes it, without the twin: the list survives
// being given back to its own record.
TEST(DeviceParameterAliasingTest, EnumerationKeepsItsListFedBackToIt) {
  DeviceParameter p = Enumeration(3);
  p.InitEnum(2, p.GetValueName(0), 1);
  EXPECT_STREQ(p.GetValueName(0), L"Off");
  EXPECT_STREQ(p.GetValueName(2), L"High");
  EXPECT_EQ(p.GetMax(), 1u);
  EXPECT_EQ(p.GetValueDWord(), 1u);
  EXPECT_TRUE(p.IsValid());

  DeviceParameter e = Enumeration(3);
  e.InitString(e.GetValueName(0));
  EXPECT_STREQ(e.GetDefaultString(), L"Off");
  EXPECT_STREQ(e.GetValueString(), L"Off");
}

}  // namespace
}  // namespace kelvo_test
