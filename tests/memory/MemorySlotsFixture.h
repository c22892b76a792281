// SPDX-License-Identifier: Apache-2.0
// A fixture for white-box tests that register routines: every slot starts
// and ends at its default with every best time 0, whatever the load-time
// registration or an earlier test left.

#ifndef KELVOBASELIB_TESTS_MEMORY_MEMORYSLOTSFIXTURE_H_
#define KELVOBASELIB_TESTS_MEMORY_MEMORYSLOTSFIXTURE_H_

#include <gtest/gtest.h>

#include "memory/MemoryInternal.h"

namespace KelvoBaseLib {

class MemorySlotsFixture : public testing::Test {
 protected:
  void SetUp() override { memory_internal::ResetForTesting(); }
  void TearDown() override { memory_internal::ResetForTesting(); }
};

}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_TESTS_MEMORY_MEMORYSLOTSFIXTURE_H_
