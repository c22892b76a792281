// SPDX-License-Identifier: Apache-2.0
#include <KelvoBaseLib/Result.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>

#include "ResultCodeCases.h"

namespace KelvoBaseLib {
namespace {

// Tests Result itself: the stored 32-bit number, the normalised code read from it, and the
// optional description, which is null or a text of at most 1023 characters. The first tests fix
// how numbers are stored, compared and copied; the combine suite fixes what |= keeps; the
// description tests fix formatting, cutting and reuse of the buffer. Suites over kCodeCases and
// kCopiedCodeCases pass their rows to shared helpers that ResultExportedTest.cpp calls too, so a
// changed row or helper affects both sets of tests.
class ResultCodeForms : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ResultCodeForms, ReadsAsTheTableSays) {
  ExpectReadsAsTheTableSays(GetParam());
}

INSTANTIATE_TEST_SUITE_P(EdgeCodes, ResultCodeForms,
                         ::testing::ValuesIn(kCodeCases));

// A Result that nobody has set reads as a failure, so a forgotten assignment can't pass for
// success.
TEST(ResultTest, DefaultIsNotInitialisedFailure) {
  const Result r;
  EXPECT_EQ(r.GetCode(), 0x0605u);
  EXPECT_TRUE(r.IsFailure());
  EXPECT_EQ(r.GetDescription(), nullptr);
  EXPECT_STREQ(r.GetCodeString(), "NOT_INITIALIZED");
}

TEST(ResultTest, CodesAreKeptAs32BitsOnEveryTarget) {
  // On a 64-bit target unsigned long is wider; the upper half is dropped so
  // that both word sizes behave alike.
  const unsigned long wide = static_cast<unsigned long>(~0ull);
  const Result r(wide);
  EXPECT_EQ(r.GetKernelCode(), 0xFFFFFFFFu);
  EXPECT_TRUE(r == 0xFFFFu);
}

TEST(ResultTest, SettersStoreUnchangedAndLeaveTheDescription) {
  Result r(Result::OK, "kept %d", 7);
  const char* description = r.GetDescription();
  r.SetUserCode(0xE8010012);
  EXPECT_EQ(r.GetKernelCode(), 0xE8010012u);
  r.SetKernelCode(0x12);
  // 0x12 reads back in the same kernel form as 0xE8010012 did, so GetKernelCode does not tell
  // which of the two was set.
  EXPECT_EQ(r.GetKernelCode(), 0xE8010012u);
  EXPECT_TRUE(r == 0x12u);
  r.SetCode(0x103);
  EXPECT_TRUE(r.IsPending());
  // The same address shows that none of the three setters replaced the buffer.
  EXPECT_EQ(r.GetDescription(), description);
  EXPECT_STREQ(r.GetDescription(), "kept 7");
}

// The stored number is cut to its low 16 bits and the argument is not. Stored 0xE8010012 therefore
// equals 0x12 but not 0xE8010012, and stored 0x103 equals 0x103 although GetCode() gives 0xFFFF
// for it.
TEST(ResultTest, ComparisonWithNumberUsesLow16BitsWithoutPendingMapping) {
  const Result pending(0x103);
  EXPECT_TRUE(pending == 0x103u);
  EXPECT_FALSE(pending == 0xFFFFu);
  EXPECT_TRUE(pending != 0xFFFFu);
  const Result kernel(0xE8010012);
  EXPECT_TRUE(kernel == 0x12u);
  EXPECT_FALSE(kernel == 0xE8010012u);
}

// The two sides are treated differently: the left gives its stored number, the right its
// normalised code. Equality is thus neither reflexive nor symmetric, so code that compares Results
// by == must mind which side holds a raw 0x103 or 0xE8010012.
TEST(ResultTest, ComparisonWithResultIsStoredAgainstNormalised) {
  const Result pending(0x103);
  EXPECT_FALSE(pending == pending);  // stored 0x103 against normalised 0xFFFF
  EXPECT_TRUE(pending != pending);
  const Result normalised(0xFFFF);
  EXPECT_TRUE(normalised == pending);
  EXPECT_FALSE(pending == normalised);
  const Result kernel(0xE8010012);
  EXPECT_TRUE(Result(0x12) == kernel);
  EXPECT_FALSE(kernel == Result(0x12));
}

TEST(ResultTest, CopyStoresTheNormalisedCode) {
  const Result pending(0x103);
  const Result pendingCopy(pending);
  // Reading the kernel form turns the held 0xFFFF back into 0x103, so this line alone can't show
  // what the copy stores; the comparison with 0xFFFF does.
  EXPECT_EQ(pendingCopy.GetKernelCode(), 0x103u);  // held as 0xFFFF
  EXPECT_TRUE(pendingCopy == 0xFFFFu);
  const Result kernel(0xE8010012);
  const Result kernelCopy(kernel);
  EXPECT_EQ(kernelCopy.GetKernelCode(), 0xE8010012u);
  // Passes because the copy holds 0x12; the source, with 0xE8010012 on the left, would not equal
  // Result(0x12).
  EXPECT_TRUE(kernelCopy == Result(0x12));
  EXPECT_TRUE(kernelCopy == 0x12u);
}

// The literal rule would store 0x103 for these sources, turning the failure
// 0x0103 into a pending success.
TEST(ResultTest, CopyNeverTurnsTheFailure0103IntoPending) {
  // Both have the low 16 bits 0x0103 but are not the number 0x103, so they are failures. Copying,
  // assigning and |= have to keep that distinction.
  for (unsigned long stored : {0x10103ul, 0xE8010103ul}) {
    SCOPED_TRACE(stored);
    const Result failure(stored);
    ASSERT_TRUE(failure.IsFailure());
    const Result copy(failure);
    EXPECT_TRUE(copy.IsFailure());
    EXPECT_EQ(copy.GetCode(), 0x0103u);
    Result assigned;
    assigned = failure;
    EXPECT_TRUE(assigned.IsFailure());
    EXPECT_EQ(assigned.GetCode(), 0x0103u);
    Result combined(Result::OK);
    combined |= failure;
    EXPECT_TRUE(combined.IsFailure());
  }
}

TEST(ResultTest, CopyHasADescriptionOfItsOwn) {
  const Result source(Result::TIMEOUT, "waited %u ms", 50u);
  const Result copy(source);
  ASSERT_NE(copy.GetDescription(), nullptr);
  // Formatting reuses a Result's buffer, so a shared one would let a change to the source rewrite
  // the copy's text.
  EXPECT_NE(copy.GetDescription(), source.GetDescription());
  EXPECT_STREQ(copy.GetDescription(), "waited 50 ms");
  EXPECT_EQ(copy.GetCode(), Result::TIMEOUT);
}

class ResultCopiedCodes : public ::testing::TestWithParam<CopiedCodeCase> {};

TEST_P(ResultCopiedCodes, CopiesAndMovesStoreTheCopiedCode) {
  ExpectCopiesAndMovesStoreTheCopiedCode(GetParam());
}

TEST_P(ResultCopiedCodes, SelfAssignmentChangesNothing) {
  ExpectSelfAssignmentChangesNothing(GetParam());
}

INSTANTIATE_TEST_SUITE_P(EdgeCodes, ResultCopiedCodes,
                         ::testing::ValuesIn(kCopiedCodeCases));

// Containers move results rather than copy them (std::vector copies
// whatever may throw while it moves).
static_assert(std::is_nothrow_move_constructible<Result>::value &&
                  std::is_nothrow_move_assignable<Result>::value,
              "results move without throwing");
// A copy must not throw even when memory runs out, so it may lack the description its source has;
// callers can't take null as proof that there was none.
static_assert(std::is_nothrow_copy_constructible<Result>::value &&
                  std::is_nothrow_copy_assignable<Result>::value,
              "a copy that cannot get its buffer has no description");

TEST(ResultTest, SelfAssignmentChangesNothing) {
  Result r(0x103, "self");
  const char* description = r.GetDescription();
  Result& alias = r;
  r = alias;
  EXPECT_EQ(r.GetDescription(), description);
  EXPECT_STREQ(r.GetDescription(), "self");
  EXPECT_TRUE(r == 0x103u);  // stored code kept, not normalised
}

struct CombineCase {
  unsigned long left;
  const char* leftText;
  unsigned long right;
  const char* rightText;
  // Normalised, as GetCode() returns it: a right side of 0xE8010012 is expected as 0x12.
  unsigned long expectedCode;
  const char* expectedText;  // null: no description
};

void PrintTo(const CombineCase& c, std::ostream* os) {
  *os << "0x" << std::hex << c.left << " |= 0x" << c.right;
}

class ResultCombine : public ::testing::TestWithParam<CombineCase> {};

// The left side stays as it is, text included, when it is a failure and the right side is not.
// Otherwise it takes over the right side's code and description, even if that description is null.
TEST_P(ResultCombine, FailureIsNeverReplacedBySuccess) {
  const CombineCase& c = GetParam();
  Result left = c.leftText ? Result(c.left, "%s", c.leftText) : Result(c.left);
  const Result right =
      c.rightText ? Result(c.right, "%s", c.rightText) : Result(c.right);
  const Result& returned = (left |= right);
  EXPECT_EQ(&returned, &left);
  EXPECT_EQ(left.GetCode(), c.expectedCode);
  if (c.expectedText == nullptr) {
    EXPECT_EQ(left.GetDescription(), nullptr);
  } else {
    ASSERT_NE(left.GetDescription(), nullptr);
    EXPECT_STREQ(left.GetDescription(), c.expectedText);
  }
}

// BUSY with "first" survives OK and the pending 0x103. BUSY followed by TIMEOUT without a text
// ends as TIMEOUT with none, so "first" is lost; OK with "ok text" loses its text to a plain OK in
// the same way. Pending (0xFFFF) gives way to a failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResultCombine,
    ::testing::Values(CombineCase{Result::BUSY, "first", Result::OK, nullptr,
                                  Result::BUSY, "first"},
                      CombineCase{Result::BUSY, "first", 0x103, "pending",
                                  Result::BUSY, "first"},
                      CombineCase{Result::OK, nullptr, 0xE8010012, "bad", 0x12,
                                  "bad"},
                      CombineCase{Result::OK, "ok text", Result::OK, nullptr,
                                  Result::OK, nullptr},
                      CombineCase{Result::BUSY, "first", Result::TIMEOUT,
                                  nullptr, Result::TIMEOUT, nullptr},
                      CombineCase{0xFFFF, nullptr, Result::TIMEOUT, "late",
                                  Result::TIMEOUT, "late"}));

// A pointer from GetDescription() survives later formatting, but the text behind it changes; keep
// a copy of the text if the old one is needed.
TEST(ResultDescriptionTest, ReformattingReusesTheBuffer) {
  Result r(Result::OK);
  r.SetDescription("first %s", "text");
  const char* buffer = r.GetDescription();
  ASSERT_NE(buffer, nullptr);
  r.SetDescription("second");
  EXPECT_EQ(r.GetDescription(), buffer);
  EXPECT_STREQ(r.GetDescription(), "second");
  r.Set(Result::TIMEOUT, "third %d", 3);
  EXPECT_EQ(r.GetDescription(), buffer);
  EXPECT_STREQ(r.GetDescription(), "third 3");
  EXPECT_EQ(r.GetCode(), Result::TIMEOUT);
}

TEST(ResultDescriptionTest, SetMatchesTheFormattedConstructor) {
  const Result constructed(0x1E, "%s=%d (%x)", "value", 42, 255u);
  Result set;
  set.Set(0x1E, "%s=%d (%x)", "value", 42, 255u);
  EXPECT_STREQ(set.GetDescription(), constructed.GetDescription());
  EXPECT_STREQ(set.GetDescription(), "value=42 (ff)");
  EXPECT_EQ(set.GetCode(), constructed.GetCode());
}

TEST(ResultDescriptionTest, HoldsExactly1023CharactersAndCutsLongerTexts) {
  const std::string exact(1023, 'x');
  const Result full(Result::OK, "%s", exact.c_str());
  EXPECT_EQ(std::strlen(full.GetDescription()), 1023u);
  EXPECT_EQ(full.GetDescription(), exact);

  // These are 1025 characters: the cut at 1023 keeps the 1022 y's and the a, and drops "bc".
  const std::string longer = std::string(1022, 'y') + "abc";
  const Result cut(Result::OK, "%s", longer.c_str());
  EXPECT_EQ(std::string(cut.GetDescription()), longer.substr(0, 1023));

  // A format whose expansion is far longer than the buffer.
  const std::string huge(100000, 'z');
  Result huge_result(Result::OK);
  huge_result.SetDescription("%s%s", huge.c_str(), huge.c_str());
  EXPECT_EQ(std::strlen(huge_result.GetDescription()), 1023u);
}

// Reformatting goes through a scratch buffer copied into the description
// buffer it has: the copy is cut at 1023 characters and the NUL too, with
// an ordinary format that the C runtime formats at once.
TEST(ResultDescriptionTest, ReformattingWithALongTextCutsAt1023Characters) {
  const std::string longText(3000, 'r');
  // Set and SetDescription are separate ways in, and both must cut the text without leaving the
  // buffer.
  for (bool viaSet : {false, true}) {
    SCOPED_TRACE(viaSet ? "Set" : "SetDescription");
    Result r(Result::BUSY, "first");
    const char* buffer = r.GetDescription();
    if (viaSet) {
      r.Set(Result::TIMEOUT, "%s and more", longText.c_str());
    } else {
      r.SetDescription("%s and more", longText.c_str());
    }
    ASSERT_EQ(r.GetDescription(), buffer);
    EXPECT_EQ(std::strlen(r.GetDescription()), 1023u);
    EXPECT_EQ(std::string(r.GetDescription()), longText.substr(0, 1023));
  }
}

// Arguments taken from the Result's own description give the text they say,
// and the buffer stays the same one.
TEST(ResultDescriptionTest, ArgumentsMayComeFromTheOwnDescription) {
  struct Case {
    const char* name;
    std::string initial;
    void (*reformat)(Result& r);
    std::string expected;
    unsigned long code;
  };
  const std::string longText(1000, 'a');
  const Case cases[] = {
      {"context appended", "open failed",
       [](Result& r) {
         // The argument points into the buffer that is to be rewritten, so the new text must be
         // complete before that buffer is touched.
         r.SetDescription("%s (after 3 retries)", r.GetDescription());
       },
       "open failed (after 3 retries)", Result::TIMEOUT},
      {"context prepended by Set", "camera-0",
       [](Result& r) { r.Set(Result::BUSY, "open: %s", r.GetDescription()); },
       "open: camera-0", Result::BUSY},
      {"pieces of the text, out of order", "abcdef",
       [](Result& r) {
         // Written straight into the buffer, "def|" would replace the start of "abcdef", and the
         // second %s would find "def|ef" there instead.
         r.SetDescription("%s|%s", r.GetDescription() + 3, r.GetDescription());
       },
       "def|abcdef", Result::TIMEOUT},
      {"a precision over the text", "xyz12",
       [](Result& r) {
         r.SetDescription("%.3s%s", r.GetDescription(), r.GetDescription());
       },
       "xyzxyz12", Result::TIMEOUT},
      {"twice a long text, cut", longText,
       [](Result& r) {
         // 1000 and 1000 characters make 2000, of which 1023 are kept: the whole first copy and 23
         // characters of the second.
         r.SetDescription("%s%s", r.GetDescription(), r.GetDescription());
       },
       (longText + longText).substr(0, 1023), Result::TIMEOUT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r(Result::TIMEOUT, "%s", c.initial.c_str());
    const char* buffer = r.GetDescription();
    c.reformat(r);
    EXPECT_EQ(r.GetDescription(), buffer);
    EXPECT_EQ(std::string(r.GetDescription()), c.expected);
    EXPECT_EQ(r.GetCode(), c.code);
  }
}

// These formats overflow an int on purpose.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-overflow"
#endif
// A text longer than an int counts is cut at 1023 characters like any other
// long text; the C runtime's formatter fails on it, after writing the start.
TEST(ResultDescriptionTest, TextBeyondWhatAnIntCountsIsCutNotBlanked) {
  struct Case {
    const char* name;
    void (*format)(Result& r);
    std::string expected;
  };
  const std::string spaces(1023, ' ');
  // Padding counts as text. In "abc%2147483647s" the spaces come before the x, so 3 characters and
  // 1020 spaces fill the buffer and the x is lost. With a minus the x comes first, leaving room
  // for 1019 spaces. A negative width passed for * means the same as the minus flag.
  const Case cases[] = {
      {"widest field after text",
       [](Result& r) { r.SetDescription("abc%2147483647s", "x"); },
       "abc" + spaces.substr(3)},
      {"left-justified widest field",
       [](Result& r) { r.SetDescription("abc%-2147483647s", "x"); },
       "abcx" + spaces.substr(4)},
      {"width from an argument",
       [](Result& r) { r.SetDescription("%s%*s", "abc", 2147483647, "x"); },
       "abc" + spaces.substr(3)},
      {"negative width from an argument",
       [](Result& r) { r.SetDescription("%s%*s", "abc", -2147483647, "x"); },
       "abcx" + spaces.substr(4)},
      {"two fields that overflow together",
       [](Result& r) {
         // Each width fits an int, but the sum, 4294966000, does not; the first field alone
         // already fills the 1023 characters.
         r.SetDescription("%2147483000s%2147483000s|", "a", "b");
       },
       spaces},
      {"widest precision",
       [](Result& r) { r.SetDescription("[%.2147483647d]", 5); },
       "[" + std::string(1022, '0')},
      {"characters",
       [](Result& r) { r.SetDescription("%c%2147483647c", 'a', 'b'); },
       "a" + spaces.substr(1)},
      {"by Set", [](Result& r) { r.Set(Result::BUSY, "abc%2147483647s", "x"); },
       "abc" + spaces.substr(3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r(Result::BUSY, "previous text");
    const char* buffer = r.GetDescription();
    c.format(r);
    ASSERT_EQ(r.GetDescription(), buffer);
    EXPECT_EQ(std::string(r.GetDescription()), c.expected);
    EXPECT_EQ(r.GetCode(), Result::BUSY);
  }
  // Here no description exists beforehand, so the constructor has to cut the text the same way
  // without an earlier buffer.
  const Result constructed(Result::TIMEOUT, "abc%2147483647s", "x");
  ASSERT_NE(constructed.GetDescription(), nullptr);
  EXPECT_EQ(std::string(constructed.GetDescription()),
            "abc" + spaces.substr(3));
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// A character that the C runtime cannot convert is an encoding error: the
// only case that leaves the empty text.
TEST(ResultDescriptionTest, EncodingErrorGivesTheEmptyText) {
  // 0xD800 is half of a surrogate pair; without its other half it stands for no character and
  // can't be converted.
  const wchar_t unpaired[] = {L'a', static_cast<wchar_t>(0xD800), L'\0'};
  Result r(Result::BUSY, "previous text");
  r.SetDescription("abc%ls", unpaired);
  // The old text is gone and "abc", though written before the bad character, is not kept; still
  // the description is not null.
  ASSERT_NE(r.GetDescription(), nullptr);
  EXPECT_STREQ(r.GetDescription(), "");
  EXPECT_EQ(r.GetCode(), Result::BUSY);
}

// Null means there is no description; a format that yields nothing still gives one, of length
// zero. Code that looks for a text has to check both.
TEST(ResultDescriptionTest, EmptyDescriptionIsNotNone) {
  const Result r(Result::OK, "%s", "");
  ASSERT_NE(r.GetDescription(), nullptr);
  EXPECT_STREQ(r.GetDescription(), "");
}

}  // namespace
}  // namespace KelvoBaseLib
