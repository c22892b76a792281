// SPDX-License-Identifier: Apache-2.0
// Result as a std::error_code, and Result on a std::ostream.

#include <KelvoBaseLib/ResultStd.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <system_error>

namespace KelvoBaseLib {
namespace {

// Checks how a Result passes into the standard error types and onto a stream. make_error_code
// gives a std::error_code with the normalised code as value and ResultCategory as category, and
// that category supplies the message and the portable std::errc counterparts. Three parameterised
// suites take their rows from the INSTANTIATE lists: value and message, matching condition, and
// streamed text. The plain tests cover implicit conversion, std::system_error and codes without a
// counterpart. The standard types compare categories by address, which is why repeated calls must
// return the same object.
TEST(ResultCategoryTest, IsOneObjectNamedAfterTheLibrary) {
  EXPECT_STREQ(ResultCategory().name(), "KelvoBaseLib");
  EXPECT_EQ(&ResultCategory(), &ResultCategory());
  EXPECT_EQ(&make_error_code(Result(Result::TIMEOUT)).category(),
            &ResultCategory());
  // Same number, other category: a different error.
  EXPECT_NE(make_error_code(Result(Result::INVALID_ARGUMENT)),
            std::error_code(Result::INVALID_ARGUMENT, std::generic_category()));
}

// What make_error_code gives for a stored code: the normalised value, the
// code's name as message, and false only for OK.
struct ErrorCodeCase {
  // The number as given to Result, before normalisation.
  unsigned long stored;
  int value;
  const char* message;
};

// Printers of their own: gtest would dump the raw bytes, padding included.
void PrintTo(const ErrorCodeCase& c, std::ostream* os) { *os << c.message; }

class ResultErrorCode : public ::testing::TestWithParam<ErrorCodeCase> {};

TEST_P(ResultErrorCode, HoldsTheNormalisedCodeAndItsName) {
  const ErrorCodeCase& c = GetParam();
  const std::error_code error = make_error_code(Result(c.stored));
  EXPECT_EQ(error.value(), c.value);
  EXPECT_EQ(error.message(), c.message);
  // The bool looks at the value alone, so Pending (0xFFFF) counts as true here although a pending
  // Result is no failure.
  EXPECT_EQ(static_cast<bool>(error), c.value != 0);
  // A Result::Code holding the same stored code converts to the same error.
  const std::error_code fromCode = static_cast<Result::Code>(c.stored);
  // Equality needs the same category and the same value, so the conversion from the enum must
  // normalise too: 0xE8010012 has to arrive as 0x12.
  EXPECT_EQ(fromCode, error);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ResultErrorCode,
    ::testing::Values(ErrorCodeCase{0x0, 0x0, "OK"},
                      ErrorCodeCase{0x10000, 0x0, "OK"},
                      ErrorCodeCase{0x12, 0x12, "INVALID_ARGUMENT"},
                      ErrorCodeCase{0xE8010012, 0x12, "INVALID_ARGUMENT"},
                      ErrorCodeCase{0x103, 0xFFFF, "Pending"},
                      ErrorCodeCase{0xFFFF, 0xFFFF, "Pending"},
                      ErrorCodeCase{0x0B01, 0x0B01, "RESENDS_FAILURE"},
                      ErrorCodeCase{0x28, 0x28, "Unknown result code"}));

TEST(ResultErrorCodeTest, EnumeratorsConvertAndCompare) {
  std::error_code error = Result::TIMEOUT;
  EXPECT_EQ(error.value(), 0x1E);
  EXPECT_EQ(&error.category(), &ResultCategory());
  // The enumerator is converted to a std::error_code for the comparison; 0xE801001E has already
  // been cut to 0x1E, the value of TIMEOUT.
  EXPECT_TRUE(make_error_code(Result(0xE801001Eul)) == Result::TIMEOUT);
  EXPECT_FALSE(make_error_code(Result(Result::OK)) == Result::TIMEOUT);
  error = Result::OK;
  EXPECT_FALSE(error);
}

TEST(ResultErrorCodeTest, SystemErrorCarriesTheCodesName) {
  const std::system_error error(
      make_error_code(Result(Result::NOT_CONNECTED, "camera 2")), "opening");
  // The layout of what() is left to the standard library, so the test just searches for the name.
  // The description "camera 2" is not expected there: a std::error_code holds a number and a
  // category, no text.
  EXPECT_NE(std::string(error.what()).find("NOT_CONNECTED"), std::string::npos);
  EXPECT_EQ(error.code(), Result::NOT_CONNECTED);
}

// Codes with a portable counterpart compare equal to it, from any stored
// form of the code.
struct ConditionCase {
  unsigned long stored;
  std::errc condition;
};

// Two rows share invalid_argument, so the stored number is what tells them apart.
void PrintTo(const ConditionCase& c, std::ostream* os) {
  *os << "stored 0x" << std::hex << c.stored;
}

class ResultErrorCondition : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(ResultErrorCondition, MatchesThePortableCondition) {
  const ConditionCase& c = GetParam();
  const std::error_code error = make_error_code(Result(c.stored));
  // The std::errc becomes a std::error_condition here, so this comparison goes through the
  // category's equivalence check, not through equal numbers.
  EXPECT_TRUE(error == c.condition);
  EXPECT_EQ(error.default_error_condition(),
            std::make_error_condition(c.condition));
  // And only that one.
  const std::errc other = c.condition == std::errc::invalid_argument
                              ? std::errc::timed_out
                              : std::errc::invalid_argument;
  EXPECT_FALSE(error == other);
}

INSTANTIATE_TEST_SUITE_P(
    Counterparts, ResultErrorCondition,
    ::testing::Values(
        ConditionCase{Result::INVALID_ARGUMENT, std::errc::invalid_argument},
        ConditionCase{0xE8010012, std::errc::invalid_argument},
        ConditionCase{Result::NOT_ENOUGH_MEMORY, std::errc::not_enough_memory},
        ConditionCase{Result::TIMEOUT, std::errc::timed_out},
        ConditionCase{Result::NOT_SUPPORTED, std::errc::not_supported},
        ConditionCase{Result::NOT_IMPLEMENTED,
                      std::errc::function_not_supported},
        ConditionCase{Result::BUSY, std::errc::device_or_resource_busy},
        ConditionCase{Result::CANCEL, std::errc::operation_canceled},
        ConditionCase{Result::NOT_CONNECTED, std::errc::not_connected},
        ConditionCase{Result::NETWORK_LINK_DOWN, std::errc::network_down}));

// Without a counterpart, the default condition is the code's own number in ResultCategory.
// INVALID_PARAMETER (0x4001) belongs here: despite its name it does not match
// std::errc::invalid_argument.
TEST(ResultErrorConditionTest, OtherCodesAreConditionsOfTheirOwn) {
  for (const unsigned long code :
       {Result::OK, Result::PENDING, Result::INVALID_PARAMETER,
        Result::DEVICE_ERROR, Result::ABORTED}) {
    SCOPED_TRACE(code);
    const std::error_code error = make_error_code(Result(code));
    EXPECT_EQ(&error.default_error_condition().category(), &ResultCategory());
    EXPECT_EQ(error.default_error_condition().value(), error.value());
    EXPECT_FALSE(error == std::errc::invalid_argument);
  }
}

// operator<<: the name, then the description when there is a non-empty one.
struct StreamCase {
  unsigned long code;
  const char* description;  // null: no description
  const char* printed;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.printed; }

class ResultStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(ResultStream, PrintsNameAndDescription) {
  const StreamCase& c = GetParam();
  // The text goes in through "%s", so a percent sign in a row would not be read as a conversion. A
  // null text selects the constructor without a format, which leaves the description null.
  const Result result = c.description != nullptr
                            ? Result(c.code, "%s", c.description)
                            : Result(c.code);
  std::ostringstream out;
  // The bar marks the end of the output: an empty description must give "TIMEOUT|", with no colon
  // or space before the bar.
  out << result << '|';
  EXPECT_EQ(out.str(), std::string(c.printed) + '|');
}

INSTANTIATE_TEST_SUITE_P(
    Results, ResultStream,
    ::testing::Values(StreamCase{Result::OK, nullptr, "OK"},
                      StreamCase{Result::INVALID_ARGUMENT, "width 0",
                                 "INVALID_ARGUMENT: width 0"},
                      StreamCase{Result::TIMEOUT, "", "TIMEOUT"},
                      StreamCase{0x103, nullptr, "Pending"},
                      StreamCase{0x28, "from the device",
                                 "Unknown result code: from the device"}));

}  // namespace
}  // namespace KelvoBaseLib
