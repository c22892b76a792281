// SPDX-License-Identifier: Apache-2.0
// The formatter that reads a format one conversion at a time (what Windows
// descriptions go through) against the C runtime's own vsnprintf, and the
// bounded formatter on texts longer than an int counts.

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "result/ResultFormat.h"

namespace KelvoBaseLib {
namespace {

std::string ByConversion(std::size_t capacity, const char* format, ...) {
  std::vector<char> out(capacity, 'Q');
  std::va_list arguments;
  va_start(arguments, format);
  const std::size_t length = result_internal::FormatByConversion(
      out.data(), capacity, format, arguments);
  va_end(arguments);
  EXPECT_EQ(out[length], '\0');
  return std::string(out.data(), length);
}

std::string Bounded(std::size_t capacity, const char* format, ...) {
  std::vector<char> out(capacity, 'Q');
  std::va_list arguments;
  va_start(arguments, format);
  const std::size_t length =
      result_internal::FormatBounded(out.data(), capacity, format, arguments);
  va_end(arguments);
  EXPECT_EQ(out[length], '\0');
  return std::string(out.data(), length);
}

std::string ByRuntime(std::size_t capacity, const char* format, ...) {
  std::vector<char> out(capacity, 'Q');
  std::va_list arguments;
  va_start(arguments, format);
  const int written = std::vsnprintf(out.data(), capacity, format, arguments);
  va_end(arguments);
  if (written < 0) return std::string();
  const std::size_t length = static_cast<std::size_t>(written) < capacity
                                 ? static_cast<std::size_t>(written)
                                 : capacity - 1;
  return std::string(out.data(), length);
}

// Both formatters with the same arguments; the texts must be the same.
#define EXPECT_AGREES(capacity, ...)               \
  EXPECT_EQ(ByConversion((capacity), __VA_ARGS__), \
            ByRuntime((capacity), __VA_ARGS__))    \
      << "format " << #__VA_ARGS__ << ", capacity " << (capacity)

TEST(ResultFormatTest, OrdinaryFormatsGiveTheRuntimesText) {
  for (std::size_t capacity :
       {std::size_t{1024}, std::size_t{9}, std::size_t{1}}) {
    EXPECT_AGREES(capacity, "plain text, no conversion");
    EXPECT_AGREES(capacity, "%d|%5d|%-5d|%05d|%+d|% d|%.3d", -42, 42, 42, -42,
                  7, 7, 7);
    EXPECT_AGREES(capacity, "%hhd %hd %ld %lld %jd %zd %td", 300, 70000, -5L,
                  -6LL, static_cast<std::intmax_t>(-7), std::ptrdiff_t{8},
                  std::ptrdiff_t{-9});
    EXPECT_AGREES(capacity, "%u %o %x %X %#x %#o %lu %llx %zu", 1u, 8u, 255u,
                  255u, 255u, 8u, 4000000000ul, 0xFFFFFFFFFFull,
                  std::size_t{12});
    EXPECT_AGREES(capacity, "%f %.3f %e %g %#g %10.2f|%-10.2e|%G", 3.25,
                  1.0 / 3, 12345.678, 0.0001, 2.0, 3.14159, 2.5e10, 1e-10);
    EXPECT_AGREES(capacity, "%Lf %.2Le", 1.5L, 12345.0L);
    EXPECT_AGREES(capacity, "%c%5c%-3c|", 'a', 'b', 'c');
    EXPECT_AGREES(capacity, "%s %.2s %10s %-10s|", "one", "two", "three",
                  "four");
    EXPECT_AGREES(capacity, "%ls|%5ls", L"wide", L"w");
    EXPECT_AGREES(capacity, "%p", static_cast<void*>(&capacity));
    EXPECT_AGREES(capacity, "100%% done, %s%%", "really");
    EXPECT_AGREES(capacity, "%*d|%-*d|%.*f|%*.*s|%*d", 6, 1, 6, 2, 2, 3.14159,
                  8, 3, "abcdef", -6, 3);
    EXPECT_AGREES(capacity, "%.*s|", -1, "negative precision: none");
    EXPECT_AGREES(capacity, "%2$s %1$s", "world", "hello");
  }
}

TEST(ResultFormatTest, CountsReportTheWholeTextSoFar) {
  int byConversion = -1;
  int byRuntime = -1;
  EXPECT_EQ(ByConversion(4, "abcdef%n|%s", &byConversion, "x"), "abc");
  EXPECT_EQ(ByRuntime(4, "abcdef%n|%s", &byRuntime, "x"), "abc");
  EXPECT_EQ(byConversion, byRuntime);
  EXPECT_EQ(byConversion, 6);
}

// Widths and precisions above what is handed to the C runtime as it is: the
// same text as the C runtime's, which can still count these.
TEST(ResultFormatTest, LargeWidthsAndPrecisionsGiveTheRuntimesText) {
  EXPECT_AGREES(1024, "%.40000f", 1.0);
  EXPECT_AGREES(1024, "%.40000e|", 0.1);
  EXPECT_AGREES(1024, "%#.40000g|", 0.1);
  EXPECT_AGREES(1024, "%.40000g|", 0.1);
  EXPECT_AGREES(1024, "%.40000Lf", 1e4000L);
  EXPECT_AGREES(1024, "x%70000d|", 5);
  EXPECT_AGREES(1024, "x%-70000d|", 5);
  EXPECT_AGREES(1024, "x%070000d|", -5);
  EXPECT_AGREES(1024, "%40500.40000d|", 5);
  EXPECT_AGREES(1024, "%-40500.40000d|", 5);
  EXPECT_AGREES(1024, "%40500.40000f|", 1.5);
  EXPECT_AGREES(1024, "%+040500.40000f|", -1.5);
  EXPECT_AGREES(1024, "%40500.40000g|", 0.1);
  EXPECT_AGREES(1024, "%40500.40000s|", "text");
  EXPECT_AGREES(1024, "%70000c|", 'c');
  EXPECT_AGREES(1024, "%*d|", -70000, 5);
  EXPECT_AGREES(1024, "%.*d|", 40000, 5);
}

// Past INT_MAX the C runtime cannot say the length (glibc fails, mingw-w64
// writes out of bounds); both formatters keep the first characters.
TEST(ResultFormatTest, TextsBeyondWhatAnIntCountsAreCut) {
  const std::string spaces(1023, ' ');
  for (auto format : {&ByConversion, &Bounded}) {
    EXPECT_EQ(format(1024, "abc%2147483647s", "x"), "abc" + spaces.substr(3));
    EXPECT_EQ(format(1024, "abc%-2147483647s", "x"), "abcx" + spaces.substr(4));
    EXPECT_EQ(format(1024, "%s%*s", "abc", INT_MAX, "x"),
              "abc" + spaces.substr(3));
    EXPECT_EQ(format(1024, "%2147483000s%2147483000s", "a", "b"), spaces);
    EXPECT_EQ(format(1024, "[%.2147483647d]", 5), "[" + std::string(1022, '0'));
    EXPECT_EQ(format(8, "abc%2147483647s", "x"), "abc    ");
  }
  // Precisions the C runtime would need gigabytes of digits for.
  EXPECT_EQ(ByConversion(16, "%.2147483647f", 1.5), "1.5000000000000");
  EXPECT_EQ(ByConversion(16, "%2147483647.2147483646f", 1.5),
            "1.5000000000000");
  EXPECT_EQ(ByConversion(16, "%2147483647.2147483640d", 1),
            std::string(7, ' ') + std::string(8, '0'));
}

// An ordinary format goes to the C runtime at once; its text, however long,
// is cut one short of the capacity, which leaves the NUL inside it.
TEST(ResultFormatTest, LongOrdinaryTextsAreCutOneShortOfTheCapacity) {
  const std::string longText(3000, 'o');
  for (std::size_t capacity :
       {std::size_t{1024}, std::size_t{9}, std::size_t{2}}) {
    SCOPED_TRACE(capacity);
    EXPECT_EQ(Bounded(capacity, "%s", longText.c_str()),
              longText.substr(0, capacity - 1));
    EXPECT_EQ(Bounded(capacity, "%s|%d", longText.c_str(), 5),
              longText.substr(0, capacity - 1));
  }
}

// Widths and precisions of 20 digits and more do not fit the number they are
// read into: they count as the largest, not as what is left after an
// overflow (2^64 + 5 would be a width of 5).
TEST(ResultFormatTest, WidthsAndPrecisionsOfManyDigitsStayHuge) {
  const std::string spaces(1023, ' ');
  const std::string zeros(1022, '0');
  for (const char* digits :
       {"99999999999", "9999999999999999999", "18446744073709551621",
        "36893488147419103237", "100000000000000000000000000000"}) {
    SCOPED_TRACE(digits);
    const std::string width = std::string("%") + digits + "s";
    const std::string precision = std::string("[%.") + digits + "d]";
    for (auto format : {&ByConversion, &Bounded}) {
      EXPECT_EQ(format(1024, width.c_str(), "x"), spaces);
      EXPECT_EQ(format(1024, precision.c_str(), 5), "[" + zeros);
    }
  }
}

TEST(ResultFormatTest, EncodingErrorGivesTheEmptyTextAndErrnoStays) {
  const wchar_t unpaired[] = {L'a', static_cast<wchar_t>(0xD800), L'\0'};
  for (auto format : {&ByConversion, &Bounded}) {
    errno = EDOM;
    EXPECT_EQ(format(1024, "abc%ls", unpaired), "");
    EXPECT_EQ(errno, EDOM);
    EXPECT_EQ(format(1024, "abc%2147483647s", "x").size(), 1023u);
    EXPECT_EQ(errno, EDOM);
  }
}

}  // namespace
}  // namespace KelvoBaseLib
