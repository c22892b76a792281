// SPDX-License-Identifier: Apache-2.0
// The library's exported definitions of the members that callers inline
// from the header. This file is compiled without inlining (see
// CMakeLists.txt), so every call below reaches the shared library, as it
// does from a Windows caller or from a caller built without optimisation.

#include <KelvoBaseLib/Result.h>

#include <gtest/gtest.h>

#include "ResultCodeCases.h"

namespace KelvoBaseLib {
namespace {

class ResultExportedCodeForms : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ResultExportedCodeForms, ReadsAsTheTableSays) {
  ExpectReadsAsTheTableSays(GetParam());
}

// Copying, assigning and combining keep the classification and store the
// normalised code (0x10103 keeps its stored code, which stays a failure).
TEST_P(ResultExportedCodeForms, CopiesReadAsTheSource) {
  const CodeCase& c = GetParam();
  const Result source(c.stored);
  const Result copy(source);
  Result assigned(Result::BUSY);
  assigned = source;
  Result combined(Result::OK);
  combined |= source;
  const Result* const copies[] = {&copy, &assigned, &combined};
  for (const Result* r : copies) {
    EXPECT_EQ(r->GetCode(), c.code);
    EXPECT_EQ(r->IsFailure(), c.failure);
    EXPECT_EQ(r->IsPending(), c.pending);
    EXPECT_TRUE(Result(c.code) == *r);
    EXPECT_FALSE(Result(c.code) != *r);
    EXPECT_TRUE(*r == c.code);
    EXPECT_EQ(r->GetDescription(), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(EdgeCodes, ResultExportedCodeForms,
                         ::testing::ValuesIn(kCodeCases));

class ResultExportedCopiedCodes
    : public ::testing::TestWithParam<CopiedCodeCase> {};

TEST_P(ResultExportedCopiedCodes, CopiesAndMovesStoreTheCopiedCode) {
  ExpectCopiesAndMovesStoreTheCopiedCode(GetParam());
}

TEST_P(ResultExportedCopiedCodes, SelfAssignmentChangesNothing) {
  ExpectSelfAssignmentChangesNothing(GetParam());
}

INSTANTIATE_TEST_SUITE_P(EdgeCodes, ResultExportedCopiedCodes,
                         ::testing::ValuesIn(kCopiedCodeCases));

TEST(ResultExportedTest, SettersAndComparisonsWithNumbers) {
  Result r;
  EXPECT_EQ(r.GetCode(), Result::NOT_INITIALIZED);
  r.SetCode(0x103);
  EXPECT_TRUE(r == 0x103u);
  EXPECT_TRUE(r != 0xFFFFu);
  r.SetUserCode(0xE8010012);
  EXPECT_EQ(r.GetKernelCode(), 0xE8010012u);
  r.SetKernelCode(0x12);
  EXPECT_EQ(r.GetKernelCode(), 0xE8010012u);
}

TEST(ResultExportedTest, DescriptionsTravelWithCopies) {
  const Result source(Result::TIMEOUT, "waited %d ms", 5);
  Result target(Result::BUSY, "old");
  target = source;
  ASSERT_NE(target.GetDescription(), nullptr);
  EXPECT_STREQ(target.GetDescription(), "waited 5 ms");
  EXPECT_NE(target.GetDescription(), source.GetDescription());
  const Result copy(target);
  EXPECT_STREQ(copy.GetDescription(), "waited 5 ms");
  target = Result(Result::OK);
  EXPECT_EQ(target.GetDescription(), nullptr);
}

}  // namespace
}  // namespace KelvoBaseLib
