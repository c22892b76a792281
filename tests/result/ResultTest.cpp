#include <KelvoBaseLib/Result.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

namespace KelvoBaseLib {
namespace {

// How a stored code reads, in every form. The rows cover the boundaries of
// normalisation (0, 0x103, 0xFFFF, 0x10000 and above) and of the kernel
// mapping.
struct CodeCase {
  unsigned long stored;
  unsigned long code;
  unsigned long userCode;
  unsigned long kernelCode;
  bool ok, pending, success, failure;
  const char* name;
};

// Named printers: gtest would otherwise dump the raw bytes, padding included.
void PrintTo(const CodeCase& c, std::ostream* os) {
  *os << "stored 0x" << std::hex << c.stored;
}

class ResultCodeForms : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ResultCodeForms, ReadsAsTheTableSays) {
  const CodeCase& c = GetParam();
  const Result r(c.stored);
  EXPECT_EQ(r.GetCode(), c.code);
  EXPECT_EQ(r.GetUserCode(), c.userCode);
  EXPECT_EQ(r.GetKernelCode(), c.kernelCode);
  EXPECT_EQ(r.IsOK(), c.ok);
  EXPECT_EQ(r.IsPending(), c.pending);
  EXPECT_EQ(r.IsSuccess(), c.success);
  EXPECT_EQ(r.IsFailure(), c.failure);
  // The static classifications agree with the members for the raw code.
  EXPECT_EQ(Result::IsOK(c.stored), c.ok);
  EXPECT_EQ(Result::IsPending(c.stored), c.pending);
  EXPECT_EQ(Result::IsSuccess(c.stored), c.success);
  EXPECT_EQ(Result::IsFailure(c.stored), c.failure);
  EXPECT_STREQ(r.GetCodeString(), c.name);
  EXPECT_STREQ(Result::GetCodeString(c.stored), c.name);
  EXPECT_STREQ(static_cast<const char*>(r), c.name);
  EXPECT_EQ(r.GetDescription(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCodes, ResultCodeForms,
    ::testing::Values(
        CodeCase{0x0, 0x0, 0x0, 0x0, true, false, true, false, "OK"},
        CodeCase{0x103, 0xFFFF, 0x103, 0xE8010103, false, true, true, false,
                 "Pending"},
        CodeCase{0xFFFF, 0xFFFF, 0xFFFF, 0x103, false, true, true, false,
                 "Pending"},
        CodeCase{0x10000, 0x0, 0x0, 0x10000, true, false, true, false, "OK"},
        CodeCase{0x0001FFFF, 0xFFFF, 0xFFFF, 0x0001FFFF, false, true, true,
                 false, "Pending"},
        CodeCase{0x0012, 0x0012, 0x0012, 0xE8010012, false, false, false, true,
                 "INVALID_ARGUMENT"},
        CodeCase{0xE8010012, 0x0012, 0x0012, 0xE8010012, false, false, false,
                 true, "INVALID_ARGUMENT"},
        // 0x10103 normalises to the failure 0x0103, not to pending.
        CodeCase{0x10103, 0x0103, 0x0103, 0x10103, false, false, false, true,
                 "Unknown result code"},
        CodeCase{0x0028, 0x0028, 0x0028, 0xE8010028, false, false, false, true,
                 "Unknown result code"},
        CodeCase{0xFFFFFFFF, 0xFFFF, 0xFFFF, 0xFFFFFFFF, false, true, true,
                 false, "Pending"}));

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
  EXPECT_EQ(r.GetKernelCode(), 0xE8010012u);
  EXPECT_TRUE(r == 0x12u);
  r.SetCode(0x103);
  EXPECT_TRUE(r.IsPending());
  EXPECT_EQ(r.GetDescription(), description);
  EXPECT_STREQ(r.GetDescription(), "kept 7");
}

TEST(ResultTest, ComparisonWithNumberUsesLow16BitsWithoutPendingMapping) {
  const Result pending(0x103);
  EXPECT_TRUE(pending == 0x103u);
  EXPECT_FALSE(pending == 0xFFFFu);
  EXPECT_TRUE(pending != 0xFFFFu);
  const Result kernel(0xE8010012);
  EXPECT_TRUE(kernel == 0x12u);
  EXPECT_FALSE(kernel == 0xE8010012u);
}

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
  EXPECT_EQ(pendingCopy.GetKernelCode(), 0x103u);  // held as 0xFFFF
  EXPECT_TRUE(pendingCopy == 0xFFFFu);
  const Result kernel(0xE8010012);
  const Result kernelCopy(kernel);
  EXPECT_EQ(kernelCopy.GetKernelCode(), 0xE8010012u);
  EXPECT_TRUE(kernelCopy == Result(0x12));
  EXPECT_TRUE(kernelCopy == 0x12u);
}

// The literal rule would store 0x103 for these sources, turning the failure
// 0x0103 into a pending success.
TEST(ResultTest, CopyNeverTurnsTheFailure0103IntoPending) {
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
  EXPECT_NE(copy.GetDescription(), source.GetDescription());
  EXPECT_STREQ(copy.GetDescription(), "waited 50 ms");
  EXPECT_EQ(copy.GetCode(), Result::TIMEOUT);
}

TEST(ResultTest, AssignmentReplacesOrDropsTheDescription) {
  Result target(Result::BUSY, "old text");
  const char* oldBuffer = target.GetDescription();
  const Result withText(Result::TIMEOUT, "new text");
  target = withText;
  EXPECT_STREQ(target.GetDescription(), "new text");
  EXPECT_NE(target.GetDescription(), withText.GetDescription());
  EXPECT_EQ(target.GetCode(), Result::TIMEOUT);
  (void)oldBuffer;  // released; its address may be reused by the allocator

  target = Result(Result::OK);
  EXPECT_EQ(target.GetDescription(), nullptr);
  EXPECT_TRUE(target.IsOK());
}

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
  unsigned long expectedCode;
  const char* expectedText;  // null: no description
};

void PrintTo(const CombineCase& c, std::ostream* os) {
  *os << "0x" << std::hex << c.left << " |= 0x" << c.right;
}

class ResultCombine : public ::testing::TestWithParam<CombineCase> {};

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

  const std::string longer = std::string(1022, 'y') + "abc";
  const Result cut(Result::OK, "%s", longer.c_str());
  EXPECT_EQ(std::string(cut.GetDescription()), longer.substr(0, 1023));

  // A format whose expansion is far longer than the buffer.
  const std::string huge(100000, 'z');
  Result huge_result(Result::OK);
  huge_result.SetDescription("%s%s", huge.c_str(), huge.c_str());
  EXPECT_EQ(std::strlen(huge_result.GetDescription()), 1023u);
}

TEST(ResultDescriptionTest, EmptyDescriptionIsNotNone) {
  const Result r(Result::OK, "%s", "");
  ASSERT_NE(r.GetDescription(), nullptr);
  EXPECT_STREQ(r.GetDescription(), "");
}

}  // namespace
}  // namespace KelvoBaseLib
