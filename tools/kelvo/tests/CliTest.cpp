// SPDX-License-Identifier: Apache-2.0
// Number and option parsing of the kelvo commands.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "Cli.h"

namespace kelvo {
namespace {

// Runs the two command-line parsers, ParseNumber and ParseNumberOptions, over tables of inputs.
// Each table row holds an input with its expected outcome, and one parameterized test per parser
// checks it. Both tests preset the output variables before the call, so they check what a parser
// leaves untouched as well as what it writes.
struct NumberCase {
  const char* text;
  bool accepted;
  // Compared only when accepted is true; rejected rows carry a 0 that is not read.
  std::uint32_t value;
};

// GoogleTest prints a failing parameter with this; the quotes make an empty text or a stray blank
// visible.
std::ostream& operator<<(std::ostream& stream, const NumberCase& c) {
  return stream << '"' << c.text << '"';
}

class ParseNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseNumberTest, ReadsDecimalAndHexadecimalOnly) {
  const NumberCase& c = GetParam();
  // No row expects this value, so a parser that writes its output before it rejects the text is
  // caught below.
  std::uint32_t value = 0xDEADBEEF;
  EXPECT_EQ(ParseNumber(c.text, &value), c.accepted) << c.text;
  EXPECT_EQ(value, c.accepted ? c.value : 0xDEADBEEF) << c.text;
}

// The limit is the value, not the digit count: 4294967295 (2^32 - 1) passes and 4294967296 does
// not, while sixteen hexadecimal digits pass when the leading ones are zeros.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseNumberTest,
    ::testing::Values(NumberCase{"0", true, 0}, NumberCase{"259", true, 259},
                      NumberCase{"0012", true, 12},  // decimal, not octal
                      NumberCase{"0x103", true, 0x103},
                      NumberCase{"0XE8010012", true, 0xE8010012},
                      NumberCase{"0xabcdef", true, 0xABCDEF},
                      NumberCase{"4294967295", true, 0xFFFFFFFF},
                      NumberCase{"0xFFFFFFFF", true, 0xFFFFFFFF},
                      NumberCase{"0x00000000FFFFFFFF", true, 0xFFFFFFFF},
                      NumberCase{"4294967296", false, 0},
                      NumberCase{"0x100000000", false, 0},
                      NumberCase{"99999999999999999999999", false, 0},
                      NumberCase{"", false, 0}, NumberCase{"0x", false, 0},
                      NumberCase{"-1", false, 0}, NumberCase{"+1", false, 0},
                      NumberCase{" 1", false, 0}, NumberCase{"1 ", false, 0},
                      NumberCase{"12a", false, 0}, NumberCase{"0x1G", false, 0},
                      NumberCase{"1e3", false, 0},
                      NumberCase{"0b101", false, 0}));

// The name and usage text must match the strings searched for in the test below.
const Command kTestCommand = {"test", "a command for tests",
                              "kelvo test [--count N]", "", nullptr};

struct OptionsCase {
  Arguments arguments;
  int status;
  bool help;
  std::uint32_t count;  // after parsing; the default is 7
};

std::ostream& operator<<(std::ostream& stream, const OptionsCase& c) {
  stream << '[';
  for (const std::string& argument : c.arguments) stream << ' ' << argument;
  return stream << " ]";
}

class ParseOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(ParseOptionsTest, AcceptsOnlyKnownOptionsInRange) {
  const OptionsCase& c = GetParam();
  std::uint32_t count = 7;
  // Starts as true, so a row that expects false also proves that the parser clears it, even on a
  // usage error.
  bool help = true;
  testing::internal::CaptureStderr();
  // Both bounds are inclusive: the rows take 1 and 100 and refuse 0 and 101.
  const int status = ParseNumberOptions(kTestCommand, c.arguments,
                                        {{"--count", 1, 100, &count}}, &help);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(help, c.help);
  EXPECT_EQ(count, c.count);
  if (status == kExitUsage) {
    EXPECT_NE(errors.find("kelvo test: "), std::string::npos) << errors;
    EXPECT_NE(errors.find("usage: kelvo test [--count N]"), std::string::npos)
        << errors;
  } else {
    // A request for help also lands here: the parser only sets the flag and writes nothing to
    // stderr.
    EXPECT_EQ(errors, "");
  }
}

// Options apply from left to right, and a later error does not undo earlier ones: "--count 1
// --count 100" stores 1, then fails on the repeat, so count ends at 1 and not at the default 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseOptionsTest,
    ::testing::Values(
        OptionsCase{{}, kExitOk, false, 7},
        OptionsCase{{"--count", "12"}, kExitOk, false, 12},
        OptionsCase{{"--count=0x10"}, kExitOk, false, 16},
        // Given twice, in either form: refused, the first value taken.
        OptionsCase{{"--count", "1", "--count", "100"}, kExitUsage, false, 1},
        OptionsCase{{"--count=3", "--count", "3"}, kExitUsage, false, 3},
        OptionsCase{{"--help"}, kExitOk, true, 7},
        OptionsCase{{"--count", "5", "-h"}, kExitOk, true, 5},
        OptionsCase{{"--count", "0"}, kExitUsage, false, 7},
        OptionsCase{{"--count", "101"}, kExitUsage, false, 7},
        OptionsCase{{"--count"}, kExitUsage, false, 7},
        OptionsCase{{"--count="}, kExitUsage, false, 7},
        OptionsCase{{"--count", "ten"}, kExitUsage, false, 7},
        OptionsCase{{"--counts=3"}, kExitUsage, false, 7},
        OptionsCase{{"count", "3"}, kExitUsage, false, 7},
        OptionsCase{{"--other", "3"}, kExitUsage, false, 7}));

}  // namespace
}  // namespace kelvo
