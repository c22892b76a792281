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

DeviceParameter::DeviceParameter()
    : flags(kConstructedFlags), id(INVALID_ID), type(TYPE_UNDEFINED) {
  static_assert(std::is_standard_layout<DeviceParameter>::value,
                "the record is laid out as declared");
  static_assert(offsetof(DeviceParameter, description) == 4 &&
                    offsetof(DeviceParameter, id) == 132 &&
                    offsetof(DeviceParameter, name) == 136 &&
                    offsetof(DeviceParameter, type) ==
                        136 + NAME_CAPACITY * sizeof(wchar_t) &&
                    offsetof(DeviceParameter, value) ==
                        140 + NAME_CAPACITY * sizeof(wchar_t),
                "fields in the documented order, without padding");
  static_assert(
      offsetof(EnumLayout, valueNames) == offsetof(NumberLayout, unit),
      "the names take the place of the unit");
  std::memset(description, 0, sizeof description);
  std::memset(name, 0, sizeof name);
  // Not needed by any layout before its Init*, but it gives the getters that
  // read the value area a defined answer on a fresh record.
  std::memset(&value, 0, sizeof value);
}

void DeviceParameter::InitCommon(std::uint32_t identifier,
                                 const wchar_t* nameText,
                                 const char* descriptionText) {
  id = identifier;
  text_fields::Fill(description, descriptionText);
  text_fields::Fill(name, nameText);
}

void DeviceParameter::InitDWord(std::uint32_t minimum, std::uint32_t maximum,
                                std::uint32_t defaultValue,
                                const char* unitText) {
  NumberLayout& number = value.number;
  number.defaultDWord = defaultValue;
  number.valueDWord = defaultValue;
  type = TYPE_DWORD;
  number.max = maximum;
  number.min = minimum;
  text_fields::Fill(number.unit, unitText);
}

void DeviceParameter::InitEnum(std::uint32_t count, const wchar_t* names,
                               std::uint32_t defaultIndex) {
  EnumLayout& enumeration = value.enumeration;
  const std::size_t kept =
      text_fields::MeasureNames(names, VALUE_NAMES_CAPACITY);
  std::memset(enumeration.valueNames, 0, sizeof enumeration.valueNames);
  type = TYPE_ENUM;
  if (kept != 0) {
    std::memcpy(enumeration.valueNames, names, kept * sizeof(wchar_t));
  }
  enumeration.defaultDWord = defaultIndex;
  enumeration.max = count - 1u;
  enumeration.min = 0;
  enumeration.valueDWord = defaultIndex;
}

void DeviceParameter::InitString(const wchar_t* text) {
  type = TYPE_STRING;
  text_fields::Fill(value.text.defaultString, text);
  text_fields::Fill(value.text.valueString, text);
}

const char* DeviceParameter::GetDescription() const { return description; }

std::uint32_t DeviceParameter::GetId() const { return id; }

const wchar_t* DeviceParameter::GetName() const { return name; }

DeviceParameter::Type DeviceParameter::GetType() const { return type; }

std::uint32_t DeviceParameter::GetFlags() const { return flags; }

std::uint32_t DeviceParameter::GetDefaultDWord() const {
  return value.number.defaultDWord;
}

std::uint32_t DeviceParameter::GetMax() const { return value.number.max; }

std::uint32_t DeviceParameter::GetMin() const { return value.number.min; }

const wchar_t* DeviceParameter::GetDefaultString() const {
  return value.text.defaultString;
}

const char* DeviceParameter::GetUnit() const {
  return type == TYPE_DWORD ? value.number.unit : nullptr;
}

std::uint32_t DeviceParameter::GetValueDWord() const {
  return type <= TYPE_ENUM ? value.number.valueDWord : 0;
}

const wchar_t* DeviceParameter::GetValueName(std::uint32_t index) const {
  text_fields::NameCursor cursor(value.enumeration.valueNames,
                                 VALUE_NAMES_CAPACITY);
  // Once the walk is over it stays over, so this ends within one pass over
  // the list whatever the index.
  for (std::uint32_t i = 0; i < index && cursor.Current() != nullptr; ++i) {
    cursor.Next();
  }
  return cursor.Current();
}

const wchar_t* DeviceParameter::GetValueString() const {
  switch (type) {
    case TYPE_ENUM:
      return GetValueName(value.enumeration.valueDWord);
    case TYPE_STRING:
      return value.text.valueString;
    default:
      return nullptr;
  }
}

bool DeviceParameter::IsValid() const {
  if (description[0] == 0) return false;
  if (id == INVALID_ID) return false;
  if (name[0] == 0) return false;
  switch (type) {
    case TYPE_DWORD:
      break;
    case TYPE_ENUM:
      if (value.enumeration.valueNames[0] == 0) return false;
      break;
    case TYPE_STRING:
      return true;
    default:
      return false;
  }
  const NumberLayout& number = value.number;
  return number.defaultDWord <= number.max &&
         number.min <= number.defaultDWord && number.min <= number.max &&
         number.valueDWord <= number.max && number.valueDWord >= number.min;
}

bool DeviceParameter::CompareInfo(const DeviceParameter& other) const {
  if (!IsValid() || !other.IsValid()) return false;
  if (std::strcmp(description, other.description) != 0) return false;
  if (id != other.id) return false;
  if (std::wcscmp(name, other.name) != 0) return false;
  if (type != other.type) return false;
  if (type != TYPE_ENUM) return true;
  // Name by name, as GetValueName gives them for 0, 1, 2, ...: equal lists
  // run out together.
  text_fields::NameCursor mine(value.enumeration.valueNames,
                               VALUE_NAMES_CAPACITY);
  text_fields::NameCursor theirs(other.value.enumeration.valueNames,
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

void DeviceParameter::SetDefault() {
  switch (type) {
    case TYPE_DWORD:
    case TYPE_ENUM:
      value.number.valueDWord = value.number.defaultDWord;
      break;
    case TYPE_STRING:
      std::memcpy(value.text.valueString, value.text.defaultString,
                  sizeof value.text.valueString);
      break;
    default:
      break;
  }
}

Result DeviceParameter::SetValue(std::uint32_t number) {
  switch (type) {
    case TYPE_DWORD:
    case TYPE_ENUM: {
      NumberLayout& words = value.number;
      if (number < words.min || number > words.max) {
        return Result(Result::INVALID_ARGUMENT);
      }
      if (number != words.valueDWord) {
        words.valueDWord = number;
        flags |= VALUE_CHANGED;
      }
      return Result(Result::OK);
    }
    case TYPE_STRING:
      return Result(Result::INVALID_DATA_FORMAT);
    default:
      return Result(Result::NOT_INITIALIZED);
  }
}

Result DeviceParameter::SetValue(const wchar_t* text) {
  switch (type) {
    case TYPE_STRING: {
      const wchar_t* given = text != nullptr ? text : kEmptyWide;
      // Against the whole given text: a text cut on the way in never equals
      // its stored form, so setting it again counts as a change.
      if (std::wcscmp(value.text.valueString, given) != 0) {
        text_fields::Fill(value.text.valueString, given);
        flags |= VALUE_CHANGED;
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
