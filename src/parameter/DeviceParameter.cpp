// SPDX-License-Identifier: Apache-2.0
#include <KelvoBaseLib/DeviceParameter.h>

#include <cstring>
#include <cwchar>

#include "parameter/TextFields.h"

namespace KelvoBaseLib {

namespace {

// Bit 3 starts set; every other bit of the flags word starts clear.
constexpr std::uint32_t kConstructedFlags = 0x8u;

const wchar_t kEmptyWide[] = L"";

}  // namespace

// The one definition of the constant, exported for callers that bind it to a
// reference; its value is in the header.
const std::uint32_t DeviceParameter::INVALID_ID;

DeviceParameter::DeviceParameter() noexcept
    : flags_(kConstructedFlags), id_(INVALID_ID), type_(TYPE_UNDEFINED) {
  static_assert(std::is_standard_layout<DeviceParameter>::value,
                "the record is laid out as declared");
  static_assert(offsetof(DeviceParameter, description_) == 4 &&
                    offsetof(DeviceParameter, id_) == 132 &&
                    offsetof(DeviceParameter, name_) == 136 &&
                    offsetof(DeviceParameter, type_) ==
                        136 + NAME_CAPACITY * sizeof(wchar_t) &&
                    offsetof(DeviceParameter, value_) ==
                        140 + NAME_CAPACITY * sizeof(wchar_t),
                "fields in the documented order, without padding");
  static_assert(
      offsetof(EnumLayout, valueNames) == offsetof(NumberLayout, unit),
      "the names take the place of the unit");
  std::memset(description_, 0, sizeof description_);
  std::memset(name_, 0, sizeof name_);
  // Not needed by any layout before its Init*, but it gives the getters that
  // read the value area a defined answer on a fresh record.
  std::memset(&value_, 0, sizeof value_);
}

void DeviceParameter::InitCommon(std::uint32_t identifier,
                                 const wchar_t* nameText,
                                 const char* descriptionText) noexcept {
  id_ = identifier;
  parameter_internal::Fill(description_, descriptionText);
  parameter_internal::Fill(name_, nameText);
}

void DeviceParameter::InitDWord(std::uint32_t minimum, std::uint32_t maximum,
                                std::uint32_t defaultValue,
                                const char* unitText) noexcept {
  NumberLayout& number = value_.number;
  number.defaultDWord = defaultValue;
  number.valueDWord = defaultValue;
  type_ = TYPE_DWORD;
  number.max = maximum;
  number.min = minimum;
  parameter_internal::Fill(number.unit, unitText);
}

void DeviceParameter::InitEnum(std::uint32_t count, const wchar_t* names,
                               std::uint32_t defaultIndex) noexcept {
  EnumLayout& enumeration = value_.enumeration;
  const std::size_t kept =
      parameter_internal::MeasureNames(names, VALUE_NAMES_CAPACITY);
  // The list may lie in this record (a name it returned, or the text of a
  // text record): move it first and clear only what it does not cover.
  if (kept != 0) {
    std::memmove(enumeration.valueNames, names, kept * sizeof(wchar_t));
  }
  std::memset(enumeration.valueNames + kept, 0,
              (VALUE_NAMES_CAPACITY - kept) * sizeof(wchar_t));
  type_ = TYPE_ENUM;
  enumeration.defaultDWord = defaultIndex;
  enumeration.max = count - 1u;
  enumeration.min = 0;
  enumeration.valueDWord = defaultIndex;
}

void DeviceParameter::InitString(const wchar_t* text) noexcept {
  type_ = TYPE_STRING;
  TextLayout& texts = value_.text;
  // `text` may lie in the value area (a value name of the enumeration this
  // record was): filling the default may overwrite it, so the current text
  // is copied from the default, which holds the same cut text.
  parameter_internal::Fill(texts.defaultString, text);
  parameter_internal::Fill(texts.valueString, texts.defaultString);
}

const char* DeviceParameter::GetDescription() const noexcept {
  return description_;
}

std::uint32_t DeviceParameter::GetId() const noexcept { return id_; }

const wchar_t* DeviceParameter::GetName() const noexcept { return name_; }

DeviceParameter::Type DeviceParameter::GetType() const noexcept {
  return type_;
}

std::uint32_t DeviceParameter::GetFlags() const noexcept { return flags_; }

std::uint32_t DeviceParameter::GetDefaultDWord() const noexcept {
  return value_.number.defaultDWord;
}

std::uint32_t DeviceParameter::GetMax() const noexcept {
  return value_.number.max;
}

std::uint32_t DeviceParameter::GetMin() const noexcept {
  return value_.number.min;
}

const wchar_t* DeviceParameter::GetDefaultString() const noexcept {
  return value_.text.defaultString;
}

const char* DeviceParameter::GetUnit() const noexcept {
  return type_ == TYPE_DWORD ? value_.number.unit : nullptr;
}

std::uint32_t DeviceParameter::GetValueDWord() const noexcept {
  return type_ <= TYPE_ENUM ? value_.number.valueDWord : 0;
}

const wchar_t* DeviceParameter::GetValueName(
    std::uint32_t index) const noexcept {
  parameter_internal::NameCursor cursor(value_.enumeration.valueNames,
                                        VALUE_NAMES_CAPACITY);
  // Once the walk is over it stays over, so this ends within one pass over
  // the list whatever the index.
  for (std::uint32_t i = 0; i < index && cursor.Current() != nullptr; ++i) {
    cursor.Next();
  }
  return cursor.Current();
}

const wchar_t* DeviceParameter::GetValueString() const noexcept {
  switch (type_) {
    case TYPE_ENUM:
      return GetValueName(value_.enumeration.valueDWord);
    case TYPE_STRING:
      return value_.text.valueString;
    default:
      return nullptr;
  }
}

bool DeviceParameter::IsValid() const noexcept {
  if (description_[0] == 0) return false;
  if (id_ == INVALID_ID) return false;
  if (name_[0] == 0) return false;
  switch (type_) {
    case TYPE_DWORD:
      break;
    case TYPE_ENUM:
      if (value_.enumeration.valueNames[0] == 0) return false;
      break;
    case TYPE_STRING:
      return true;
    default:
      return false;
  }
  const NumberLayout& number = value_.number;
  return number.defaultDWord <= number.max &&
         number.min <= number.defaultDWord && number.min <= number.max &&
         number.valueDWord <= number.max && number.valueDWord >= number.min;
}

bool DeviceParameter::CompareInfo(const DeviceParameter& other) const noexcept {
  if (!IsValid() || !other.IsValid()) return false;
  if (std::strcmp(description_, other.description_) != 0) return false;
  if (id_ != other.id_) return false;
  if (std::wcscmp(name_, other.name_) != 0) return false;
  if (type_ != other.type_) return false;
  if (type_ != TYPE_ENUM) return true;
  // Name by name, as GetValueName gives them for 0, 1, 2, ...: equal lists
  // run out together.
  parameter_internal::NameCursor mine(value_.enumeration.valueNames,
                                      VALUE_NAMES_CAPACITY);
  parameter_internal::NameCursor theirs(other.value_.enumeration.valueNames,
                                        VALUE_NAMES_CAPACITY);
  for (;;) {
    const wchar_t* a = mine.Current();
    const wchar_t* b = theirs.Current();
    if (a == nullptr) return b == nullptr;
    if (b == nullptr || std::wcscmp(a, b) != 0) return false;
    mine.Next();
    theirs.Next();
  }
}

void DeviceParameter::SetDefault() noexcept {
  switch (type_) {
    case TYPE_DWORD:
    case TYPE_ENUM:
      value_.number.valueDWord = value_.number.defaultDWord;
      break;
    case TYPE_STRING:
      std::memcpy(value_.text.valueString, value_.text.defaultString,
                  sizeof value_.text.valueString);
      break;
    default:
      break;
  }
}

Result DeviceParameter::SetValue(std::uint32_t number) noexcept {
  switch (type_) {
    case TYPE_DWORD:
    case TYPE_ENUM: {
      NumberLayout& words = value_.number;
      if (number < words.min || number > words.max) {
        return Result(Result::INVALID_ARGUMENT);
      }
      if (number != words.valueDWord) {
        words.valueDWord = number;
        flags_ |= VALUE_CHANGED;
      }
      return Result(Result::OK);
    }
    case TYPE_STRING:
      return Result(Result::INVALID_DATA_FORMAT);
    default:
      return Result(Result::NOT_INITIALIZED);
  }
}

Result DeviceParameter::SetValue(const wchar_t* text) noexcept {
  switch (type_) {
    case TYPE_STRING: {
      const wchar_t* given = text != nullptr ? text : kEmptyWide;
      // Against the whole given text: a text cut on the way in never equals
      // its stored form, so setting it again counts as a change.
      if (std::wcscmp(value_.text.valueString, given) != 0) {
        parameter_internal::Fill(value_.text.valueString, given);
        flags_ |= VALUE_CHANGED;
      }
      return Result(Result::OK);
    }
    case TYPE_DWORD:
    case TYPE_ENUM:
      return Result(Result::INVALID_DATA_FORMAT);
    default:
      return Result(Result::NOT_INITIALIZED);
  }
}

}  // namespace KelvoBaseLib
