// Result.h: the library's status value.
//
// A Result carries a 32-bit code and, optionally, a formatted description of
// at most 1023 characters. Every operation of the library that can fail
// returns one by value, and callers use the class for their own statuses.
//
// Codes. The low 16 bits name a code of the table below. A code is read in
// three forms:
//   - GetCode(): the normalised code. 0 stays 0, a stored 0x103 reads as
//     PENDING (0xFFFF), every other value gives its low 16 bits.
//   - GetUserCode(): the low 16 bits, with no pending mapping.
//   - GetKernelCode(): the code in the layout of NT status values. A stored
//     value above 0xFFFF is returned as it is; 0 gives 0; 0xFFFF gives 0x103;
//     any other value gives value | 0xE8010000.
// Classification works on the normalised code n: OK when n is 0, pending when
// n is 0xFFFF, success when it is either, failure otherwise.
//
// Codes are passed as unsigned long and stored as 32 bits, so a 64-bit build
// behaves as the 32-bit one: the upper bits of a wider argument are dropped.
//
// Descriptions. The first formatting allocates one 1024-byte buffer; later
// formatting reuses it, so GetDescription() keeps returning the same pointer.
// A text longer than 1023 characters is cut at 1023 characters. If the
// buffer cannot be allocated the code is still set and the Result has no
// description. Nothing here throws.
//
// Copies. A copy stores the source's normalised code and a copy of its
// description in a buffer of its own. The one exception keeps a failure a
// failure: a stored code such as 0x10103 normalises to the failure 0x0103,
// which stored as such would read as pending, so the copy keeps the source's
// stored code instead.
//
// Thread safety: a Result is a plain value for one thread at a time. Callers
// that share one between threads synchronise around it. The name lookups
// read constant data and may run on any number of threads at once.

#ifndef KELVOBASELIB_RESULT_H_
#define KELVOBASELIB_RESULT_H_

#include <KelvoBaseLib/Export.h>

#include <cstdarg>
#include <cstdint>

namespace KelvoBaseLib {

class KELVOBASELIB_NODISCARD Result {
 public:
  // The table of named codes, in table order. The name of each code is its
  // symbolic name, except PENDING, whose name is "Pending".
  enum Code : unsigned long {
    OK = 0x0000,
    PENDING = 0xFFFF,
    ADAPTER_ALREADY_CONNECTED = 0x0100,
    BAD_INSTALLATION = 0x0200,
    BAD_VERSION = 0x0201,
    BUSY = 0x0202,
    COM_ERROR = 0x0300,
    CONFIG_MANAGER_ERROR = 0x0301,
    CONNECTOR_IS_NOT_PRESENT = 0x0302,
    CORRUPTED_DATA = 0x0303,
    CORRUPTED_NETWORK_CONFIG = 0x0304,
    CORRUPTED_PARAMETER = 0x0305,
    DELETED_RESULT = 0x0400,
    DLL_ERROR = 0x0401,
    DRIVER_KEY_DOES_NOT_EXIST = 0x0402,
    INSTALLATION_ERROR = 0x0500,
    INVALID_DATA_FORMAT = 0x0501,
    INVALID_DEVICE_ANSWER = 0x0502,
    INVALID_IO_CTL_CODE = 0x0503,
    IP_HELPER_ERROR = 0x0504,
    NETWORK_CONFIG_ERROR = 0x0600,
    NETWORK_LINK_DOWN = 0x0601,
    NO_MORE_ENTRY = 0x0603,
    NOT_IMPLEMENTED = 0x0604,
    NOT_INITIALIZED = 0x0605,
    PARAMETER_KEY_DOES_NOT_EXIST = 0x0700,
    REGISTRY_ACCESS_ERROR = 0x0801,
    REBOOT_NEEDED = 0x0800,
    SERVICE_CONTROL_ERROR = 0x0900,
    SETUP_API_ERROR = 0x0901,
    STREAM_RESET = 0x0902,
    NO_DRIVER = 0x0903,
    GENICAM_XML_ERROR = 0x0904,
    TODO = 0x0A00,
    TOO_MANY_RESENDS = 0x0B00,
    RESENDS_FAILURE = 0x0B01,
    AUTO_ABORTED = 0x0B02,
    TOO_MANY_CONSECUTIVE_RESENDS = 0x0B03,
    ABORTED = 0x0001,
    ARGUMENT_TOO_LONG = 0x0002,
    BAD_ADDRESS = 0x0003,
    BUFFER_TOO_SMALL = 0x0004,
    CANNOT_CREATE_EVENT = 0x0005,
    CANNOT_OPEN_FILE = 0x0006,
    CANNOT_SET_EVENT = 0x0007,
    CONSTRUCTOR_FAILED = 0x0008,
    CORRUPTED_FILE = 0x0009,
    D3D_ERROR = 0x000A,
    DD_ERROR = 0x000B,
    DEVICE_ERROR = 0x000C,
    DEVICE_RESET = 0x000D,
    DRIVER_ERROR = 0x000E,
    EMPTY_SEQUENCE = 0x000F,
    FILE_ERROR = 0x0010,
    INTERNAL_ERROR = 0x0011,
    INVALID_ARGUMENT = 0x0012,
    NETWORK_ERROR = 0x0013,
    NO_AVAILABLE_DATA = 0x0014,
    NO_MORE_ITEM = 0x0015,
    NO_SELECTED_ITEM = 0x0016,
    NOT_CONNECTED = 0x0017,
    NOT_ENOUGH_MEMORY = 0x0018,
    NOT_FOUND = 0x0019,
    NOT_SUPPORTED = 0x001A,
    ERR_OVERFLOW = 0x001B,
    STATE_ERROR = 0x001C,
    THREAD_ERROR = 0x001D,
    TIMEOUT = 0x001E,
    ERR_UNDERFLOW = 0x001F,
    UNEXPECTED_ERROR = 0x0020,
    UNEXPECTED_EXCEPTION = 0x0021,
    UNKNOWN_ERROR = 0x0022,
    UNSUPPORTED_CONVERSION = 0x0023,
    OPERATION_PENDING = 0x0024,
    IMAGE_ERROR = 0x0025,
    CORRUPTED_IMAGE = 0x0026,
    MISSING_PACKETS = 0x0027,
    GENERIC_ERROR = 0x4000,
    INVALID_PARAMETER = 0x4001,
    CANCEL = 0x4002
  };

  // Size in bytes of a description buffer, its terminating NUL included.
  enum { DESCRIPTION_CAPACITY = 1024 };

  // Code NOT_INITIALIZED, no description.
  KELVOBASELIB_API Result();
  // Stores `code` unchanged (its low 32 bits), no description.
  KELVOBASELIB_API Result(unsigned long code);  // NOLINT: implicit by design
  // Stores `code`, then formats the description printf-style.
  KELVOBASELIB_API Result(unsigned long code, const char* format, ...)
      KELVOBASELIB_PRINTF_FORMAT(3, 4);
  KELVOBASELIB_API Result(const Result& other);
  // Leaves the code DELETED_RESULT and releases the description.
  KELVOBASELIB_API ~Result();

  KELVOBASELIB_API Result& operator=(const Result& other);
  // A failure is never replaced by a success or pending result; in every
  // other case `other` is assigned.
  KELVOBASELIB_API const Result& operator|=(const Result& other);

  // Formats the description printf-style, reusing the buffer if there is
  // one. The code is untouched.
  KELVOBASELIB_API void SetDescription(const char* format, ...)
      KELVOBASELIB_PRINTF_FORMAT(2, 3);
  // Stores `code`, then formats the description as SetDescription does.
  KELVOBASELIB_API void Set(unsigned long code, const char* format, ...)
      KELVOBASELIB_PRINTF_FORMAT(3, 4);
  // The description text, or null when there is none. Owned by the Result.
  KELVOBASELIB_API const char* GetDescription() const;

  KELVOBASELIB_API unsigned long GetCode() const;
  KELVOBASELIB_API unsigned long GetUserCode() const;
  KELVOBASELIB_API unsigned long GetKernelCode() const;
  // The three setters store the value unchanged and leave the description.
  KELVOBASELIB_API void SetCode(unsigned long code);
  KELVOBASELIB_API void SetUserCode(unsigned long code);
  KELVOBASELIB_API void SetKernelCode(unsigned long code);

  KELVOBASELIB_API bool IsOK() const;
  KELVOBASELIB_API bool IsPending() const;
  KELVOBASELIB_API bool IsSuccess() const;
  KELVOBASELIB_API bool IsFailure() const;
  // The same rules applied to a raw code.
  KELVOBASELIB_API static bool IsOK(unsigned long code);
  KELVOBASELIB_API static bool IsPending(unsigned long code);
  KELVOBASELIB_API static bool IsSuccess(unsigned long code);
  KELVOBASELIB_API static bool IsFailure(unsigned long code);

  // True when the low 16 bits of the stored code equal `value` (no pending
  // mapping): a stored 0x103 equals 0x103, not 0xFFFF.
  KELVOBASELIB_API bool operator==(unsigned long value) const;
  KELVOBASELIB_API bool operator!=(unsigned long value) const;
  // Asymmetric: this Result's stored code against `other`'s normalised code.
  KELVOBASELIB_API bool operator==(const Result& other) const;
  KELVOBASELIB_API bool operator!=(const Result& other) const;

  // The name of the normalised code, or "Unknown result code". The texts are
  // constant and live as long as the library is loaded.
  KELVOBASELIB_API const char* GetCodeString() const;
  KELVOBASELIB_API static const char* GetCodeString(unsigned long code);
  KELVOBASELIB_API operator const char*() const;
  // The same name in wide characters; the key is the normalised code.
  KELVOBASELIB_API const wchar_t* GetKernelCodeString() const;

 private:
  void FormatDescription(const char* format, std::va_list arguments);
  void CopyFrom(const Result& other);

  std::uint32_t code_;
  char* description_;  // DESCRIPTION_CAPACITY bytes, or null
};

// Constructing a Result from a code, classifying it and destroying it are
// on every status path. Callers built with GCC or Clang on ELF targets
// inline them: the
// gnu_inline definitions below serve only for inlining and never emit a
// symbol, so every call that is not inlined still reaches the library's
// exported definitions, which are the same code. (A Windows DLL keeps its
// own heap behind delete[], so there the calls always go to the library.)
#if defined(__GNUC__) && !defined(_WIN32) && !defined(KELVOBASELIB_BUILDING)
#if defined(__clang__)
#pragma clang diagnostic push
// Externally available is what is meant here.
#pragma clang diagnostic ignored "-Wgnu-inline-cpp-without-extern"
#endif
inline __attribute__((gnu_inline)) Result::Result(unsigned long code)
    : code_(static_cast<std::uint32_t>(code)), description_(nullptr) {}

inline __attribute__((gnu_inline)) Result::~Result() {
  code_ = DELETED_RESULT;
  if (description_ != nullptr) {
    delete[] description_;
    description_ = nullptr;
  }
}

inline __attribute__((gnu_inline)) unsigned long Result::GetCode() const {
  return code_ == 0x103u ? 0xFFFFu : (code_ & 0xFFFFu);
}

inline __attribute__((gnu_inline)) bool Result::IsOK() const {
  return GetCode() == OK;
}

inline __attribute__((gnu_inline)) bool Result::IsPending() const {
  return GetCode() == PENDING;
}

inline __attribute__((gnu_inline)) bool Result::IsSuccess() const {
  return IsOK() || IsPending();
}

inline __attribute__((gnu_inline)) bool Result::IsFailure() const {
  return !IsSuccess();
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
#endif

}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_RESULT_H_
