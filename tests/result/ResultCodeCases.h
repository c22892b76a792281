// SPDX-License-Identifier: Apache-2.0
// How a stored code reads, in every form: the cases shared by the test that
// inlines Result's members from the header and the one that calls the
// library's exported definitions. Everything here has internal linkage, so
// that each test keeps its own copy, compiled the way that test is.

#ifndef KELVOBASELIB_TESTS_RESULT_RESULTCODECASES_H_
#define KELVOBASELIB_TESTS_RESULT_RESULTCODECASES_H_

#include <KelvoBaseLib/Result.h>

#include <gtest/gtest.h>

#include <ostream>

namespace KelvoBaseLib {
namespace {

// The rows cover the boundaries of normalisation (0, 0x103, 0xFFFF, 0x10000
// and above) and of the kernel mapping.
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

const CodeCase kCodeCases[] = {
    CodeCase{0x0, 0x0, 0x0, 0x0, true, false, true, false, "OK"},
    CodeCase{0x103, 0xFFFF, 0x103, 0xE8010103, false, true, true, false,
             "Pending"},
    CodeCase{0xFFFF, 0xFFFF, 0xFFFF, 0x103, false, true, true, false,
             "Pending"},
    CodeCase{0x10000, 0x0, 0x0, 0x10000, true, false, true, false, "OK"},
    CodeCase{0x0001FFFF, 0xFFFF, 0xFFFF, 0x0001FFFF, false, true, true, false,
             "Pending"},
    CodeCase{0x0012, 0x0012, 0x0012, 0xE8010012, false, false, false, true,
             "INVALID_ARGUMENT"},
    CodeCase{0xE8010012, 0x0012, 0x0012, 0xE8010012, false, false, false, true,
             "INVALID_ARGUMENT"},
    // 0x10103 normalises to the failure 0x0103, not to pending.
    CodeCase{0x10103, 0x0103, 0x0103, 0x10103, false, false, false, true,
             "Unknown result code"},
    CodeCase{0x0028, 0x0028, 0x0028, 0xE8010028, false, false, false, true,
             "Unknown result code"},
    CodeCase{0xFFFFFFFF, 0xFFFF, 0xFFFF, 0xFFFFFFFF, false, true, true, false,
             "Pending"}};

void ExpectReadsAsTheTableSays(const CodeCase& c) {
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

}  // namespace
}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_TESTS_RESULT_RESULTCODECASES_H_
