// SPDX-License-Identifier: Apache-2.0
// Bounded formatting of Result descriptions. The C runtimes count the
// length of the text in an int: glibc fails once it passes INT_MAX, after
// seconds of counting, and mingw-w64's formatter goes on writing at the
// wrapped count, outside the buffer. So where a text may grow that long,
// each conversion is formatted on its own, with its width and precision
// brought down to what shows the same first characters.

#include "result/ResultFormat.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string_view>

#include "platform/Config.h"

namespace KelvoBaseLib {
namespace result_internal {
namespace {

// Widths and precisions up to these are handed to the C runtime as they are.
// A conversion then gives at most about 70000 characters (a long double in
// %f holds up to 4933 digits before the point), far from INT_MAX.
constexpr long long kWidthLimit = 1 << 16;
// Above it, a precision is brought down to this: every double and long double
// has a finite decimal expansion shorter than that (16445 digits after the
// point at most), so more digits are only zeros, and an integer is padded
// with zeros alone.
constexpr long long kPrecisionLimit = 1 << 15;
// Saturation of the numbers read from a format: above INT_MAX in any case.
constexpr long long kNumberCeiling = 1LL << 40;

// One conversion as read from the format.
struct Conversion {
  char flags[16];
  std::size_t flagCount = 0;
  bool leftJustify = false;
  bool alternate = false;
  bool widthFromArgument = false;
  long long width = -1;  // -1: none
  bool precisionFromArgument = false;
  long long precision = -1;  // -1: none
  char length[4] = {};
  std::size_t lengthCount = 0;
  char letter = '\0';
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsFlag(char c) {
  switch (c) {
    case '-':
    case '+':
    case ' ':
    case '#':
    case '0':
    case '\'':
#if !KELVOBASELIB_PLATFORM_WIN32
    case 'I':  // glibc: locale digits (a length on Windows)
#endif
      return true;
    default:
      return false;
  }
}

// The conversions this reader knows the argument of.
bool IsConversion(char c) {
  switch (c) {
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
    case 'b':
    case 'B':
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
    case 'c':
    case 'C':
    case 's':
    case 'S':
    case 'p':
    case 'n':
    case '%':
#if !KELVOBASELIB_PLATFORM_WIN32
    case 'm':  // glibc: strerror(errno), no argument
#endif
      return true;
    default:
      return false;
  }
}

const char* ReadNumber(const char* p, long long* number) {
  long long value = 0;
  while (IsDigit(*p)) {
    if (value < kNumberCeiling) value = value * 10 + (*p - '0');
    ++p;
  }
  *number = value;
  return p;
}

// Reads the conversion that starts after a '%'. Returns the character after
// it, or null for a conversion this reader does not know.
const char* ReadConversion(const char* p, Conversion* c) {
  while (IsFlag(*p)) {
    if (*p == '-') c->leftJustify = true;
    if (*p == '#') c->alternate = true;
    if (c->flagCount < sizeof c->flags) c->flags[c->flagCount++] = *p;
    ++p;
  }
  if (c->flagCount == sizeof c->flags) return nullptr;
  if (*p == '*') {
    c->widthFromArgument = true;
    ++p;
  } else if (IsDigit(*p)) {
    p = ReadNumber(p, &c->width);
  }
  if (*p == '.') {
    ++p;
    if (*p == '*') {
      c->precisionFromArgument = true;
      ++p;
    } else {
      p = ReadNumber(p, &c->precision);
    }
  }
  std::size_t n = 0;
  switch (*p) {
    case 'h':
    case 'l':
      n = p[1] == *p ? 2 : 1;  // hh, ll
      break;
    case 'L':
    case 'q':
    case 'j':
    case 'z':
    case 'Z':
    case 't':
      n = 1;
      break;
#if KELVOBASELIB_PLATFORM_WIN32
    case 'I':  // I, I32, I64
      n = (p[1] == '3' && p[2] == '2') || (p[1] == '6' && p[2] == '4') ? 3 : 1;
      break;
#endif
    default:
      break;
  }
  std::memcpy(c->length, p, n);
  c->lengthCount = n;
  p += n;
  if (!IsConversion(*p)) return nullptr;
  c->letter = *p;
  return p + 1;
}

// A format with numbered arguments (%1$d) cannot be read one argument at a
// time.
bool HasNumberedArguments(const char* format) {
  for (const char* p = std::strchr(format, '%'); p != nullptr;
       p = std::strchr(p + 1, '%')) {
    const char* q = p + 1;
    while (IsDigit(*q)) ++q;
    if (*q == '$' && q != p + 1) return true;
    if (*q == '%') p = q;  // "%%"
  }
  return false;
}

class Writer {
 public:
  Writer(char* out, std::size_t capacity) : out_(out), limit_(capacity - 1) {
    out_[0] = '\0';
  }

  std::size_t Length() const { return length_; }
  // The length of the whole text so far, as %n reports it.
  unsigned long long Total() const { return total_; }
  char* End() { return out_ + length_; }
  // Bytes that a formatter may write at End(), its NUL included.
  std::size_t Room() const { return limit_ - length_ + 1; }

  void Append(const char* text, std::size_t n) {
    const std::size_t kept = n < limit_ - length_ ? n : limit_ - length_;
    std::memcpy(out_ + length_, text, kept);
    length_ += kept;
    out_[length_] = '\0';
    total_ += n;
  }

  // After a formatter wrote `count` characters' worth at End() (cut to
  // Room() - 1); `whole` is the length the conversion would have had.
  void Formatted(std::size_t count, unsigned long long whole) {
    const std::size_t kept =
        count < limit_ - length_ ? count : limit_ - length_;
    length_ += kept;
    out_[length_] = '\0';
    total_ += whole;
  }

  void Clear() {
    length_ = 0;
    out_[0] = '\0';
  }

 private:
  char* out_;
  std::size_t limit_;
  std::size_t length_ = 0;
  unsigned long long total_ = 0;
};

// The conversion written back as a format for one value, with the width and
// precision given.
void BuildSingleFormat(const Conversion& c, long long width,
                       long long precision, char* valueFormat,
                       std::size_t size) {
  char* p = valueFormat;
  *p++ = '%';
  std::memcpy(p, c.flags, c.flagCount);
  p += c.flagCount;
  // A width taken from a negative argument means left justification.
  if (c.widthFromArgument && c.leftJustify &&
      std::memchr(c.flags, '-', c.flagCount) == nullptr) {
    *p++ = '-';
  }
  const char* end = valueFormat + size;
  if (width >= 0) {
    p += std::snprintf(p, static_cast<std::size_t>(end - p), "%lld", width);
  }
  if (precision >= 0) {
    p +=
        std::snprintf(p, static_cast<std::size_t>(end - p), ".%lld", precision);
  }
  std::memcpy(p, c.length, c.lengthCount);
  p += c.lengthCount;
  *p++ = c.letter;
  *p = '\0';
}

// Whether digits beyond the precision limit lengthen the text (integers
// padded with zeros, %f %e %a with their digits after the point, %#g), as
// opposed to precisions that only bound it (%g drops trailing zeros).
bool PrecisionLengthens(const Conversion& c) {
  if (std::strchr("diouxXbBeEfFaA", c.letter) != nullptr) return true;
  if (c.letter == 'g' || c.letter == 'G') return c.alternate;
  return false;
}

template <typename T>
int Emit(char* out, std::size_t room, const char* valueFormat, T value) {
  return std::snprintf(out, room, valueFormat, value);
}

// Formats one value. Returns false on an encoding error.
template <typename T>
bool FormatValue(Writer* writer, const Conversion& c, long long width,
                 long long precision, T value) {
  char valueFormat[96];
  const bool numeric = std::strchr("sScCpm", c.letter) == nullptr;
  if (width <= kWidthLimit && (precision <= kPrecisionLimit || !numeric)) {
    BuildSingleFormat(c, width, precision, valueFormat, sizeof valueFormat);
    errno = 0;
    const int count = Emit(writer->End(), writer->Room(), valueFormat, value);
    if (count < 0 || errno == EILSEQ) return false;
    writer->Formatted(static_cast<std::size_t>(count),
                      static_cast<unsigned long long>(count));
    return true;
  }
  // The body without width, with a precision the C runtime can count; then
  // the padding the full width would put before or after it, as much of it
  // as can show.
  long long reduced = precision;
  long long shift = 0;
  if (numeric && precision > kPrecisionLimit) {
    reduced = kPrecisionLimit;
    if (PrecisionLengthens(c)) shift = precision - kPrecisionLimit;
  }
  BuildSingleFormat(c, -1, reduced, valueFormat, sizeof valueFormat);
  errno = 0;
  const int body = Emit(static_cast<char*>(nullptr), 0, valueFormat, value);
  if (body < 0 || errno == EILSEQ) return false;
  const long long whole = body + shift;
  const long long padding = width > whole ? width - whole : 0;
  const long long room = static_cast<long long>(writer->Room());
  const long long shown = padding < room ? padding : room;
  BuildSingleFormat(c, shown > 0 ? body + shown : -1, reduced, valueFormat,
                    sizeof valueFormat);
  errno = 0;
  const int count = Emit(writer->End(), writer->Room(), valueFormat, value);
  if (count < 0 || errno == EILSEQ) return false;
  writer->Formatted(static_cast<std::size_t>(count),
                    static_cast<unsigned long long>(whole + padding));
  return true;
}

// The analyzer does not follow the va_copy in FormatByConversion into the
// helpers that read the copy through a pointer; and on a given target some
// length modifiers name the same type, so their branches look alike.
// NOLINTBEGIN(clang-analyzer-valist.Uninitialized, bugprone-branch-clone)
template <typename T>
void StoreCount(T* target, unsigned long long total) {
  if (target != nullptr) *target = static_cast<T>(total);
}

void StoreCount(const Conversion& c, std::va_list* arguments,
                unsigned long long total) {
  const std::string_view length(c.length, c.lengthCount);
  if (length == "hh") {
    StoreCount(va_arg(*arguments, signed char*), total);
  } else if (length == "h") {
    StoreCount(va_arg(*arguments, short*), total);
  } else if (length == "l") {
    StoreCount(va_arg(*arguments, long*), total);
  } else if (length == "ll" || length == "q" || length == "L" ||
             length == "I64") {
    StoreCount(va_arg(*arguments, long long*), total);
  } else if (length == "j") {
    StoreCount(va_arg(*arguments, std::intmax_t*), total);
  } else if (length == "z" || length == "Z" || length == "t" || length == "I") {
    StoreCount(va_arg(*arguments, std::ptrdiff_t*), total);
  } else {
    StoreCount(va_arg(*arguments, int*), total);
  }
}

// What a wint_t becomes through "...": int where it is narrower (Windows).
using PromotedWint = decltype(+std::wint_t{});

// Reads the value of one conversion from the arguments and formats it.
bool FormatArgument(Writer* writer, const Conversion& c, long long width,
                    long long precision, std::va_list* arguments) {
  const std::string_view length(c.length, c.lengthCount);
  const bool isLong = length == "l";
  const bool isLongLong =
      length == "ll" || length == "q" || length == "L" || length == "I64";
  const bool isIntMax = length == "j";
  const bool isSize = length == "z" || length == "Z" || length == "I";
  const bool isPtrdiff = length == "t";
  switch (c.letter) {
    case 'd':
    case 'i':
      if (isLong) {
        return FormatValue(writer, c, width, precision,
                           va_arg(*arguments, long));
      }
      if (isLongLong) {
        return FormatValue(writer, c, width, precision,
                           va_arg(*arguments, long long));
      }
      if (isIntMax) {
        return FormatValue(writer, c, width, precision,
                           va_arg(*arguments, std::intmax_t));
      }
      if (isSize || isPtrdiff) {
        return FormatValue(writer, c, width, precision,
                           va_arg(*arguments, std::ptrdiff_t));
      }
      return FormatValue(writer, c, width, precision, va_arg(*arguments, int));
    case 'o':
    case 'u':
    case 'x':
    case 'X':
    case 'b':
    case 'B':
      if (isLong) {
        return FormatValue(writer, c, width, precision,
                           va_arg(*arguments, unsigned long));
      }
      if (isLongLong) {
        return FormatValue(writer, c, width, precision,
                           va_arg(*arguments, unsigned long long));
      }
      if (isIntMax) {
        return FormatValue(writer, c, width, precision,
                           va_arg(*arguments, std::uintmax_t));
      }
      if (isSize || isPtrdiff) {
        return FormatValue(writer, c, width, precision,
                           va_arg(*arguments, std::size_t));
      }
      return FormatValue(writer, c, width, precision,
                         va_arg(*arguments, unsigned int));
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      if (length == "L") {
        return FormatValue(writer, c, width, precision,
                           va_arg(*arguments, long double));
      }
      return FormatValue(writer, c, width, precision,
                         va_arg(*arguments, double));
    case 'c':
    case 'C':
      if (isLong || c.letter == 'C') {
        return FormatValue(writer, c, width, precision,
                           va_arg(*arguments, PromotedWint));
      }
      return FormatValue(writer, c, width, precision, va_arg(*arguments, int));
    case 's':
    case 'S':
      if (isLong || c.letter == 'S') {
        return FormatValue(writer, c, width, precision,
                           va_arg(*arguments, const wchar_t*));
      }
      return FormatValue(writer, c, width, precision,
                         va_arg(*arguments, const char*));
    case 'p':
      return FormatValue(writer, c, width, precision,
                         va_arg(*arguments, void*));
    default:
      return false;
  }
}

// NOLINTEND(clang-analyzer-valist.Uninitialized, bugprone-branch-clone)

// The whole format to the C runtime at once, for numbered arguments.
std::size_t Whole(char* out, std::size_t capacity, const char* format,
                  std::va_list arguments) {
  // A formatter that fails part way leaves no terminator of its own.
  std::memset(out, 0, capacity);
  errno = 0;
  const int written = std::vsnprintf(out, capacity, format, arguments);
  if (written < 0 && errno == EILSEQ) {
    out[0] = '\0';  // an encoding error: the empty text
    return 0;
  }
  // What was written stays, also when the text passed INT_MAX characters.
  out[capacity - 1] = '\0';
  return std::strlen(out);
}

#if !KELVOBASELIB_PLATFORM_WIN32
// Whether a width or precision of the format may be too large to hand to
// the C runtime: one taken from an argument, or one written with five
// digits or more (those that are not too large go one conversion at a time
// all the same, with the same text). Cheap, as it runs before every format.
bool HasLargeFields(const char* format) {
  // Most formats have no digit and no '*' at all: one fast search says so.
  if (std::strpbrk(format, "*0123456789") == nullptr) return false;
  for (const char* p = std::strchr(format, '%'); p != nullptr;
       p = std::strchr(p, '%')) {
    ++p;
    if (*p == '%') {
      ++p;
      continue;
    }
    while (IsFlag(*p)) ++p;
    for (int field = 0; field < 2; ++field) {
      if (*p == '*') return true;
      const char* digits = p;
      while (IsDigit(*p)) ++p;
      if (p - digits >= 5) return true;
      if (field == 0 && *p == '.') {
        ++p;
      } else {
        break;
      }
    }
  }
  return false;
}
#endif

}  // namespace

std::size_t FormatByConversion(char* out, std::size_t capacity,
                               const char* format, std::va_list arguments) {
  const int savedErrno = errno;
  if (HasNumberedArguments(format)) {
    const std::size_t length = Whole(out, capacity, format, arguments);
    errno = savedErrno;
    return length;
  }
  Writer writer(out, capacity);
  std::va_list rest;
  va_copy(rest, arguments);
  bool encodingError = false;
  const char* p = format;
  while (*p != '\0' && !encodingError) {
    const char* percent = std::strchr(p, '%');
    if (percent == nullptr) {
      writer.Append(p, std::strlen(p));
      break;
    }
    writer.Append(p, static_cast<std::size_t>(percent - p));
    Conversion c;
    const char* next = ReadConversion(percent + 1, &c);
    if (next == nullptr) {
      // A conversion this reader does not know: the rest goes to the C
      // runtime as it is, with the arguments not read yet.
      errno = 0;
      const int count =
          std::vsnprintf(writer.End(), writer.Room(), percent, rest);
      if (count < 0 && errno == EILSEQ) {
        encodingError = true;
      } else {
        writer.Formatted(std::strlen(writer.End()),
                         count < 0 ? 0u : static_cast<unsigned>(count));
      }
      break;
    }
    p = next;
    long long width = c.width;
    long long precision = c.precision;
    if (c.widthFromArgument) {
      width = va_arg(rest, int);
      if (width < 0) {
        c.leftJustify = true;
        width = -width;
      }
    }
    if (c.precisionFromArgument) {
      precision = va_arg(rest, int);
      if (precision < 0) precision = -1;  // as if none was given
    }
    if (c.letter == '%') {
      writer.Append("%", 1);
    } else if (c.letter == 'n') {
      StoreCount(c, &rest, writer.Total());
    } else if (c.letter == 'm') {
      errno = savedErrno;
      encodingError = !FormatValue(&writer, c, width, precision, 0);
    } else {
      encodingError = !FormatArgument(&writer, c, width, precision, &rest);
    }
  }
  va_end(rest);
  if (encodingError) writer.Clear();
  errno = savedErrno;
  return writer.Length();
}

std::size_t FormatBounded(char* out, std::size_t capacity, const char* format,
                          std::va_list arguments) {
#if KELVOBASELIB_PLATFORM_WIN32
  return FormatByConversion(out, capacity, format, arguments);
#else
  // glibc counts past INT_MAX only to fail, slowly (seconds for a width of
  // INT_MAX): large fields go one conversion at a time from the start.
  if (HasLargeFields(format)) {
    return FormatByConversion(out, capacity, format, arguments);
  }
  // Any failure is done again one conversion at a time, which tells an
  // encoding error from the rest (glibc does not always set errno).
  const int savedErrno = errno;
  std::va_list again;
  va_copy(again, arguments);
  const int written = std::vsnprintf(out, capacity, format, arguments);
  std::size_t length;
  if (written >= 0) {
    length = static_cast<std::size_t>(written) < capacity
                 ? static_cast<std::size_t>(written)
                 : capacity - 1;
  } else {
    length = FormatByConversion(out, capacity, format, again);
    errno = savedErrno;
  }
  va_end(again);
  return length;
#endif
}

}  // namespace result_internal
}  // namespace KelvoBaseLib
