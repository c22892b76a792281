// SPDX-License-Identifier: Apache-2.0
// How a stored code reads, in every form: the cases shared by the test that
// inlines Result's members from the header and the one that calls the
// library's exported definitions. Everything here has internal linkage, so
// that each test keeps its own copy, compiled the way that test is.

#ifndef KELVOBASELIB_TESTS_RESULT_RESULTCODECASES_H_
#define KELVOBASELIB_TESTS_RESULT_RESULTCODECASES_H_

#include <KelvoBaseLib/Result.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>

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

// The stored code word itself, which GetCode normalises and GetKernelCode
// maps: stored codes that read alike there (0xE8010012 and 0x0012, 0x103
// and 0xFFFF) differ here. It is the first member of the Result.
std::uint32_t StoredCode(const Result& r) {
  static_assert(std::is_standard_layout<Result>::value,
                "the code word lies at the start of a Result");
  std::uint32_t code;
  std::memcpy(&code, reinterpret_cast<const unsigned char*>(&r), sizeof code);
  return code;
}

// What a copy or a move stores for a stored code.
struct CopiedCodeCase {
  unsigned long stored;
  std::uint32_t copied;
};

void PrintTo(const CopiedCodeCase& c, std::ostream* os) {
  *os << "stored 0x" << std::hex << c.stored;
}

const CopiedCodeCase kCopiedCodeCases[] = {
    CopiedCodeCase{0xE8010012, 0x0012}, CopiedCodeCase{0x103, 0xFFFF},
    CopiedCodeCase{0x0001FFFF, 0xFFFF}, CopiedCodeCase{0x10000, 0x0},
    CopiedCodeCase{0x001E, 0x001E},
    // The failure 0x0103 keeps its stored code, which stays a failure.
    CopiedCodeCase{0x10103, 0x10103}, CopiedCodeCase{0xE8010103, 0xE8010103}};

Result Made(unsigned long code, const char* text) {
  return text != nullptr ? Result(code, "%s", text) : Result(code);
}

// Every way a Result takes another's code, with and without a description on
// either side (with one, copies and moves leave the path inlined into
// callers): the stored code is the copy rule's, not the source's as it is
// stored nor as GetCode reads it; a moved-from source keeps its stored code
// and has no description.
void ExpectCopiesAndMovesStoreTheCopiedCode(const CopiedCodeCase& c) {
  for (const char* sourceText : {static_cast<const char*>(nullptr), "source"}) {
    for (const char* targetText : {static_cast<const char*>(nullptr), "old"}) {
      SCOPED_TRACE(std::string("source ") + (sourceText ? "with" : "without") +
                   " a description, target " +
                   (targetText ? "with" : "without"));
      const auto expectTaken = [&](const Result& r, const char* how) {
        SCOPED_TRACE(how);
        EXPECT_EQ(StoredCode(r), c.copied);
        if (sourceText == nullptr) {
          EXPECT_EQ(r.GetDescription(), nullptr);
        } else {
          EXPECT_STREQ(r.GetDescription(), sourceText);
        }
      };
      const auto expectMovedFrom = [&](const Result& r) {
        EXPECT_EQ(StoredCode(r), c.stored);
        EXPECT_EQ(r.GetDescription(), nullptr);
      };
      const Result source = Made(c.stored, sourceText);
      ASSERT_EQ(StoredCode(source), c.stored);

      const Result copy(source);
      expectTaken(copy, "copy construction");
      Result assigned = Made(Result::BUSY, targetText);
      assigned = source;
      expectTaken(assigned, "assignment");
      // A success takes any result, a failure any failure.
      Result combined = Made(Result::OK, targetText);
      combined |= source;
      expectTaken(combined, "|= on a success");
      if (source.IsFailure()) {
        Result failed = Made(Result::BUSY, targetText);
        failed |= source;
        expectTaken(failed, "|= on a failure");
      }

      Result moving = Made(c.stored, sourceText);
      const char* buffer = moving.GetDescription();
      const Result moved(std::move(moving));
      expectTaken(moved, "move construction");
      EXPECT_EQ(moved.GetDescription(), buffer);  // taken over, not copied
      expectMovedFrom(moving);

      Result movingAgain = Made(c.stored, sourceText);
      buffer = movingAgain.GetDescription();
      Result moveAssigned = Made(Result::BUSY, targetText);
      moveAssigned = std::move(movingAgain);
      expectTaken(moveAssigned, "move assignment");
      EXPECT_EQ(moveAssigned.GetDescription(), buffer);
      expectMovedFrom(movingAgain);
    }
  }
}

// Assigning, combining or moving a Result into itself changes neither its
// stored code nor its description, without one (the path inlined into
// callers) as with one.
void ExpectSelfAssignmentChangesNothing(const CopiedCodeCase& c) {
  for (const char* text : {static_cast<const char*>(nullptr), "self"}) {
    SCOPED_TRACE(text ? "with a description" : "without a description");
    Result r = Made(c.stored, text);
    const char* buffer = r.GetDescription();
    Result& alias = r;
    r = alias;
    EXPECT_EQ(StoredCode(r), c.stored) << "assignment";
    r |= alias;
    EXPECT_EQ(StoredCode(r), c.stored) << "|=";
    r = std::move(alias);
    EXPECT_EQ(StoredCode(r), c.stored) << "move assignment";
    EXPECT_EQ(r.GetDescription(), buffer);
    if (text != nullptr) {
      EXPECT_STREQ(r.GetDescription(), text);
    }
  }
}

}  // namespace
}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_TESTS_RESULT_RESULTCODECASES_H_
