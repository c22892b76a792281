// What a Result does when its description buffer cannot be allocated, and
// which operations allocate at all.

#include <KelvoBaseLib/Result.h>

#include <gtest/gtest.h>

#include "AllocationControl.h"

namespace KelvoBaseLib {
namespace {

using kelvo_test::AllocationProbe;

TEST(ResultAllocationTest, FailedBufferLeavesTheCodeAndNoDescription) {
  AllocationProbe probe(/*failAt=*/1, /*failEveryLater=*/true);
  const Result formatted(Result::TIMEOUT, "lost %d", 1);
  EXPECT_EQ(formatted.GetCode(), Result::TIMEOUT);
  EXPECT_EQ(formatted.GetDescription(), nullptr);

  Result set;
  set.Set(Result::BUSY, "lost too");
  EXPECT_EQ(set.GetCode(), Result::BUSY);
  EXPECT_EQ(set.GetDescription(), nullptr);
  EXPECT_GE(probe.Failures(), 2u);
}

TEST(ResultAllocationTest, FailedCopyKeepsTheCode) {
  const Result source(0xE8010012, "source text");
  AllocationProbe probe(/*failAt=*/1, /*failEveryLater=*/true);
  const Result copy(source);
  EXPECT_EQ(copy.GetCode(), 0x12u);
  EXPECT_EQ(copy.GetDescription(), nullptr);

  Result assigned;
  assigned = source;
  EXPECT_EQ(assigned.GetCode(), 0x12u);
  EXPECT_EQ(assigned.GetDescription(), nullptr);
  EXPECT_EQ(probe.Outstanding(), 0);
}

TEST(ResultAllocationTest, OnlyDescriptionsAllocateOneBufferEach) {
  AllocationProbe probe;
  {
    Result plain(Result::BUSY);
    Result copy(plain);
    copy = plain;
    copy |= Result(Result::TIMEOUT);
    EXPECT_TRUE(copy.IsFailure());
    (void)copy.GetCodeString();
    (void)copy.GetKernelCodeString();
  }
  EXPECT_EQ(probe.Attempts(), 0u);
  {
    Result described(Result::BUSY, "one");
    described.SetDescription("still %s", "one");
    described.Set(Result::OK, "and again");
  }
  EXPECT_EQ(probe.Attempts(), 1u);
  EXPECT_EQ(probe.Outstanding(), 0);
}

}  // namespace
}  // namespace KelvoBaseLib
