// SPDX-License-Identifier: Apache-2.0
// DeviceParameter.h: a self-describing record for one parameter of a device.
//
// A record carries an identifier, a short wide-character name, a longer
// narrow description and a typed value with what is needed to check it:
//   - TYPE_DWORD: an unsigned 32-bit number with default, range and unit;
//   - TYPE_ENUM: an index into a list of value names, with a default;
//   - TYPE_STRING: a wide-character text with a default.
// Fill it in two steps, InitCommon for the identity and one of InitDWord,
// InitEnum or InitString for the value (in either order; an Init* moves the
// record to its type from any type and keeps identity and flags), then check
// it with IsValid, compare identities with CompareInfo, return the value to
// its default with SetDefault and change it with SetValue.
//
// The record is a plain value of fixed size: every text lives in a fixed
// array inside it, it allocates nothing, has no virtual operations and may
// be copied and assigned like a struct. Texts too long for their field are
// cut without notice at 127 narrow characters (description), 31 wide (name),
// 63 narrow (unit) and 255 wide (each text). Text getters return pointers
// into the record, valid while it lives and showing later changes.
//
// Flags. GetFlags() returns the flags word. Bit 1 (VALUE_CHANGED) is set by
// the SetValue that first changes the stored value and is never cleared
// again; bit 3 is set at construction; every other bit is clear. Only
// construction and SetValue write the word: SetDefault and the Init*
// operations leave it alone.
//
// Safe forms, where callers may otherwise go wrong:
//   - A null pointer passed for a name, description, unit, list of names or
//     text counts as an empty text.
//   - A list of names for InitEnum that does not fit in its 504 wide
//     characters keeps the whole names that fit and stays ended by two NULs;
//     the list is read no further than that.
//   - The constructor clears the value area, so every getter has a defined
//     answer before any Init*. GetDefaultDWord, GetMax, GetMin,
//     GetDefaultString and GetValueName read the value area as their own
//     layout whatever the type; on a record of another type they give what
//     that layout's bytes hold, and GetValueName gives none rather than a
//     text that is not ended inside the list. No getter reads outside the
//     record.
//   - Texts and lists passed in are copied, never kept, and may point into
//     the record itself (p.InitEnum(2, p.GetValueName(0), 0), say): each is
//     read whole before the field it lies in is written.
//   - SetValue with an integer of another type never cuts it to 32 bits.
//
// Thread safety: plain data for one thread at a time; callers that share a
// record lock around it.

#ifndef KELVOBASELIB_DEVICEPARAMETER_H_
#define KELVOBASELIB_DEVICEPARAMETER_H_

#include <KelvoBaseLib/Export.h>
#include <KelvoBaseLib/Result.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace KelvoBaseLib {

// A self-describing device parameter record of fixed layout: a number with
// its range and unit, an enumeration or a text, as the top of this file
// describes.
class DeviceParameter {
 public:
  // The kind of value; selects the layout of the value area.
  enum Type : std::uint32_t {
    TYPE_DWORD = 0,
    TYPE_ENUM = 1,
    TYPE_STRING = 2,
    TYPE_UNDEFINED = 3
  };

  // The identifier of a record that has none.
  KELVOBASELIB_API static const std::uint32_t INVALID_ID = 0xFFFFFFFFu;

  // Bits of the flags word.
  enum Flag : std::uint32_t { VALUE_CHANGED = 0x2u };

  // Capacities in characters, terminating NULs included.
  enum Capacity : std::uint32_t {
    DESCRIPTION_CAPACITY = 128,
    NAME_CAPACITY = 32,
    UNIT_CAPACITY = 64,
    VALUE_NAMES_CAPACITY = 504,
    TEXT_CAPACITY = 256
  };

  // TYPE_UNDEFINED, identifier INVALID_ID, empty description and name.
  KELVOBASELIB_API DeviceParameter() noexcept;
  ~DeviceParameter() = default;

  // Sets the identity; type and value are untouched.
  // REQUIRES: each text NUL-terminated, or null.
  KELVOBASELIB_API void InitCommon(std::uint32_t identifier,
                                   const wchar_t* nameText,
                                   const char* descriptionText) noexcept;
  // A number: value := default. Nothing is checked here; IsValid reports a
  // default outside minimum..maximum.
  // REQUIRES: `unitText` NUL-terminated, or null.
  KELVOBASELIB_API void InitDWord(std::uint32_t minimum, std::uint32_t maximum,
                                  std::uint32_t defaultValue,
                                  const char* unitText) noexcept;
  // An enumeration over `names`: each name followed by one NUL, the last by a
  // second NUL (L"Off\0On\0" as a literal, whose own NUL is the second). The
  // range is 0..count-1 in unsigned arithmetic, so a count of 0 allows any
  // value; neither count nor default is compared with the list.
  // REQUIRES: `names` ended by two NULs within its first 504 characters, or
  // null; a longer list is read up to 504 characters (see above).
  KELVOBASELIB_API void InitEnum(std::uint32_t count, const wchar_t* names,
                                 std::uint32_t defaultIndex) noexcept;
  // A text: both the default and the current text := `text`.
  // REQUIRES: `text` NUL-terminated, or null.
  KELVOBASELIB_API void InitString(const wchar_t* text) noexcept;

  // The description; empty until InitCommon.
  KELVOBASELIB_API const char* GetDescription() const noexcept;
  // The identifier; INVALID_ID until InitCommon.
  KELVOBASELIB_API std::uint32_t GetId() const noexcept;
  // The name; empty until InitCommon.
  KELVOBASELIB_API const wchar_t* GetName() const noexcept;
  // The kind of value; TYPE_UNDEFINED until an InitDWord, InitEnum or
  // InitString.
  KELVOBASELIB_API Type GetType() const noexcept;
  // The flags word (see "Flags" above).
  KELVOBASELIB_API std::uint32_t GetFlags() const noexcept;

  // The default value or default index.
  // REQUIRES: a number or enumeration record; on another type, the bytes of
  // the value area.
  KELVOBASELIB_API std::uint32_t GetDefaultDWord() const noexcept;
  // The largest value allowed.
  // REQUIRES: a number or enumeration record; on another type, the bytes of
  // the value area.
  KELVOBASELIB_API std::uint32_t GetMax() const noexcept;
  // The smallest value allowed.
  // REQUIRES: a number or enumeration record; on another type, the bytes of
  // the value area.
  KELVOBASELIB_API std::uint32_t GetMin() const noexcept;
  // The default text.
  // REQUIRES: a text record; on another type, the bytes of the value area.
  KELVOBASELIB_API const wchar_t* GetDefaultString() const noexcept;

  // The unit of a number record; null for every other type.
  KELVOBASELIB_API const char* GetUnit() const noexcept;
  // The value of a number or enumeration record; 0 for every other type.
  KELVOBASELIB_API std::uint32_t GetValueDWord() const noexcept;
  // With N names: the name at `index` below N, the empty text at N, null
  // above N.
  // REQUIRES: an enumeration record; on another type, the value area read
  // as a list.
  KELVOBASELIB_API const wchar_t* GetValueName(
      std::uint32_t index) const noexcept;
  // The current text of a text record, the name of the current value of an
  // enumeration (as GetValueName), null for every other type.
  KELVOBASELIB_API const wchar_t* GetValueString() const noexcept;

  // True when description, identifier and name are filled in and the value
  // is consistent: for numbers and enumerations min <= default <= max and
  // min <= value <= max, and an enumeration names at least one value. A text
  // record with a filled identity is valid. TYPE_UNDEFINED is not.
  KELVOBASELIB_API bool IsValid() const noexcept;
  // True when both records are valid and have equal description,
  // identifier, name, type and, for enumerations, equal lists of names.
  // Values, defaults, ranges, units, texts and flags are not compared.
  KELVOBASELIB_API bool CompareInfo(
      const DeviceParameter& other) const noexcept;

  // Value := default for every initialised type; never sets VALUE_CHANGED.
  KELVOBASELIB_API void SetDefault() noexcept;

  // Number or enumeration records: OK, or INVALID_ARGUMENT outside
  // min..max with the record unchanged. Text records: INVALID_DATA_FORMAT.
  // TYPE_UNDEFINED: NOT_INITIALIZED. Sets VALUE_CHANGED when the value
  // changes.
  KELVOBASELIB_API Result SetValue(std::uint32_t number) noexcept;
  // Text records: OK; when the stored text differs from the whole of `text`,
  // stores its first 255 characters and sets VALUE_CHANGED. Number and
  // enumeration records: INVALID_DATA_FORMAT (a text is not looked up among
  // the value names). TYPE_UNDEFINED: NOT_INITIALIZED.
  // REQUIRES: `text` NUL-terminated, or null (the empty text).
  KELVOBASELIB_API Result SetValue(const wchar_t* text) noexcept;

  // Every other integer goes to the number form; this is what makes
  // SetValue(0) a number rather than an ambiguous call. Nothing is cut to
  // 32 bits on the way: a negative value, or one above 0xFFFFFFFF, lies
  // outside every range, so a number or enumeration record refuses it with
  // INVALID_ARGUMENT and stays unchanged; the other types give what the
  // number form gives them for any number.
  template <typename Integer>
  typename std::enable_if<std::is_integral<Integer>::value &&
                              !std::is_same<Integer, std::uint32_t>::value,
                          Result>::type
  SetValue(Integer number) noexcept {
    if (FitsDWord(number)) return SetValue(static_cast<std::uint32_t>(number));
    // A text or undefined record refuses every number alike, 0 included.
    return type_ <= TYPE_ENUM ? Result(Result::INVALID_ARGUMENT)
                              : SetValue(std::uint32_t{0});
  }

 private:
  // Whether an integer of any type is a value of the 32-bit number: chosen
  // by signedness and width, so no instantiation compares a value with a
  // bound its type cannot reach (which compilers warn about).
  template <typename Integer>
  static bool FitsDWord(Integer number) noexcept {
    return FitsDWord(
        number, std::integral_constant<bool, std::is_signed<Integer>::value>(),
        std::integral_constant<bool, (sizeof(Integer) > 4)>());
  }
  template <typename Integer>
  static bool FitsDWord(Integer, std::false_type, std::false_type) noexcept {
    return true;
  }
  template <typename Integer>
  static bool FitsDWord(Integer number, std::false_type,
                        std::true_type) noexcept {
    return (number >> 32) == 0;
  }
  template <typename Integer>
  static bool FitsDWord(Integer number, std::true_type,
                        std::false_type) noexcept {
    return number >= 0;
  }
  template <typename Integer>
  static bool FitsDWord(Integer number, std::true_type,
                        std::true_type) noexcept {
    return number >= 0 && (number >> 32) == 0;
  }

  struct NumberLayout {
    std::uint32_t defaultDWord;
    std::uint32_t max;
    std::uint32_t min;
    std::uint32_t valueDWord;
    char unit[UNIT_CAPACITY];
  };
  // The four words in the same places as in NumberLayout (a common initial
  // sequence, so either member reads them).
  struct EnumLayout {
    std::uint32_t defaultDWord;
    std::uint32_t max;
    std::uint32_t min;
    std::uint32_t valueDWord;
    wchar_t valueNames[VALUE_NAMES_CAPACITY];
  };
  struct TextLayout {
    wchar_t defaultString[TEXT_CAPACITY];
    wchar_t valueString[TEXT_CAPACITY];
  };
  union ValueArea {
    NumberLayout number;
    EnumLayout enumeration;
    TextLayout text;
  };

  static_assert(sizeof(Type) == 4, "the type is a 32-bit word");
  static_assert(sizeof(NumberLayout) == 16 + UNIT_CAPACITY,
                "four words and the unit, no padding");
  static_assert(sizeof(EnumLayout) ==
                    16 + VALUE_NAMES_CAPACITY * sizeof(wchar_t),
                "four words and the names, no padding");
  static_assert(sizeof(TextLayout) == 2 * sizeof(wchar_t) * TEXT_CAPACITY,
                "two texts, no padding");
  // With 16-bit wide characters (Windows) the enumeration and text layouts
  // both fill 1024 bytes; with 32-bit ones the text layout is 16 bytes
  // longer than the enumeration layout.
  static_assert(sizeof(wchar_t) != 2 ||
                    (sizeof(EnumLayout) == 1024 && sizeof(TextLayout) == 1024),
                "1024-byte value area with 16-bit wide characters");
  static_assert(sizeof(ValueArea) == sizeof(TextLayout),
                "the text layout covers the whole value area");

  std::uint32_t flags_;
  char description_[DESCRIPTION_CAPACITY];
  std::uint32_t id_;
  wchar_t name_[NAME_CAPACITY];
  Type type_;
  ValueArea value_;
};

// 1228 bytes with 16-bit wide characters, 2316 with 32-bit ones.
static_assert(sizeof(DeviceParameter) == 140 + 544 * sizeof(wchar_t),
              "the record has the documented fixed size");

}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_DEVICEPARAMETER_H_
