// SPDX-License-Identifier: Apache-2.0
// What a Result does when its description buffer cannot be allocated, and
// which operations allocate at all.

#include <KelvoBaseLib/Result.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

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

// Counted here, where the library's allocations are seen on every target:
// the assignment releases the target's old buffer.
TEST(ResultTest, AssignmentReplacesOrDropsTheDescription) {
  AllocationProbe probe;
  Result target(Result::BUSY, "old text");
  const Result withText(Result::TIMEOUT, "new text");
  const long before = probe.Outstanding();
  target = withText;
  EXPECT_STREQ(target.GetDescription(), "new text");
  EXPECT_NE(target.GetDescription(), withText.GetDescription());
  EXPECT_EQ(target.GetCode(), Result::TIMEOUT);
  EXPECT_EQ(probe.Attempts(), 3u);  // the old text, the new one, the copy
  EXPECT_EQ(probe.Outstanding(), before) << "the old buffer is released";

  target = Result(Result::OK);
  EXPECT_EQ(target.GetDescription(), nullptr);
  EXPECT_TRUE(target.IsOK());
  EXPECT_EQ(probe.Outstanding(), before - 1);
}

// A growing vector moves its described results: their buffers change hands
// and nothing is allocated but the vector's own storage.
TEST(ResultAllocationTest, MovesAllocateNothingAndKeepTheBuffers) {
  std::vector<Result> results;
  results.reserve(1);
  for (int i = 0; i < 8; ++i) results.emplace_back(Result::TIMEOUT, "%d", i);
  std::vector<const char*> buffers;
  for (const Result& r : results) buffers.push_back(r.GetDescription());

  AllocationProbe probe;
  results.reserve(results.capacity() * 2);
  EXPECT_EQ(probe.Attempts(), 1u);  // the vector's storage alone
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].GetDescription(), buffers[i]);
    EXPECT_EQ(results[i].GetCode(), Result::TIMEOUT);
  }
  Result moved(std::move(results.back()));
  results.front() = std::move(moved);
  EXPECT_EQ(probe.Attempts(), 1u);
  EXPECT_EQ(results.front().GetDescription(), buffers.back());
  EXPECT_EQ(probe.Outstanding(), 1);  // the old front buffer went too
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

namespace KelvoBaseLib {
namespace {

// Every operation of Result that allocates, with each of its allocations
// failing in turn: the code is always set, the description is either whole
// or absent, and nothing leaks or throws.
TEST(ResultAllocationSweep, EveryAllocatingOperationDegradesToNoDescription) {
  struct Case {
    const char* name;
    void (*run)(Result& out);
    unsigned long code;
    const char* text;
  };
  const Case cases[] = {
      {"formatted constructor",
       [](Result& out) { out = Result(Result::BUSY, "busy %d", 1); },
       Result::BUSY, "busy 1"},
      {"SetDescription",
       [](Result& out) {
         Result r(Result::TIMEOUT);
         r.SetDescription("late by %u", 5u);
         out = r;
       },
       Result::TIMEOUT, "late by 5"},
      {"Set",
       [](Result& out) {
         Result r;
         r.Set(Result::NOT_FOUND, "%s", "camera");
         out = r;
       },
       Result::NOT_FOUND, "camera"},
      {"copy and |=",
       [](Result& out) {
         const Result failure(0xE8010012, "bad %s", "width");
         Result combined(Result::OK);
         combined |= Result(failure);
         out = combined;
       },
       Result::INVALID_ARGUMENT, "bad width"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    long leaked = 0;
    const std::size_t swept = kelvo_test::SweepAllocationFailures(
        [&](std::size_t) {
          Result out(Result::OK);
          c.run(out);
          EXPECT_EQ(out.GetCode(), c.code);
          if (out.GetDescription() != nullptr) {
            EXPECT_STREQ(out.GetDescription(), c.text);
          }
        },
        &leaked);
    EXPECT_GE(swept, 1u);
    EXPECT_EQ(leaked, 0);
    // With nothing failing, the description is there in full.
    Result out(Result::OK);
    c.run(out);
    ASSERT_NE(out.GetDescription(), nullptr);
    EXPECT_STREQ(out.GetDescription(), c.text);
  }
}

}  // namespace
}  // namespace KelvoBaseLib
