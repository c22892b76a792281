// SPDX-License-Identifier: Apache-2.0
// DeviceParameter operation sequences with arbitrary texts, checked against
// a plain model of two records.
//
// Every text is built from the input's bytes in a heap buffer exactly as
// long as the contract needs (the text and its NUL, a list and its two
// NULs), so AddressSanitizer catches any read past what the caller gave.
// The texts may hold NULs of their own, may be far longer than their fields,
// may be null, and may point into the record being written (a name it
// returned, its own text), which must copy them all the same. After every
// operation the fuzzer checks that each getter points into the record and that
// every text it returns ends inside the record, that the record matches the
// model (cut texts, type, words, flags, value names), that SetValue follows its
// table and that a failed SetValue leaves every byte of the record as it was.

#include <KelvoBaseLib/DeviceParameter.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "FuzzInput.h"

using KelvoBaseLib::DeviceParameter;
using KelvoBaseLib::Result;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr std::size_t kMaxText = 700;  // well past the longest field (504)

// What the caller passes: an owned buffer of exactly the needed length, or
// null when the input asked for a null pointer, or a pointer into the
// record itself, with `buffer` a copy of what it pointed to beforehand.
template <typename Char>
struct Text {
  std::unique_ptr<Char[]> buffer;
  const Char* own = nullptr;
  const Char* Get() const { return own != nullptr ? own : buffer.get(); }
  // The text up to its first NUL, as the library reads it.
  std::basic_string<Char> AsString() const {
    return buffer ? std::basic_string<Char>(buffer.get())
                  : std::basic_string<Char>();
  }
};

// The texts a record hands out, of one character type.
void OwnTexts(const DeviceParameter& p, std::uint8_t pick,
              std::vector<const wchar_t*>* texts) {
  texts->push_back(p.GetName());
  texts->push_back(p.GetDefaultString());
  texts->push_back(p.GetValueString());
  texts->push_back(p.GetValueName(pick % 4));
}
void OwnTexts(const DeviceParameter& p, std::uint8_t,
              std::vector<const char*>* texts) {
  texts->push_back(p.GetDescription());
  texts->push_back(p.GetUnit());
}

// A text from one of `record`'s own fields, a few characters into it, for
// the Init* or SetValue that then writes the record: it must copy the text
// as it copies any other. A list (`terminators` 2) must end with two NULs
// inside the record, as the caller's contract has it; where the chosen
// field holds none, the text is null instead.
template <typename Char>
Text<Char> TakeOwnText(FuzzInput& input, std::size_t terminators,
                       const DeviceParameter& record) {
  Text<Char> text;
  const std::uint8_t pick = input.Take<std::uint8_t>();
  const std::uint8_t skip = input.Take<std::uint8_t>() % 8;
  std::vector<const Char*> texts;
  OwnTexts(record, pick, &texts);
  const Char* chosen = texts[(pick >> 2) % texts.size()];
  if (chosen == nullptr) return text;
  const Char* end = reinterpret_cast<const Char*>(
      reinterpret_cast<const char*>(&record) + sizeof record);
  for (std::size_t i = 0; i < skip && chosen[0] != 0; ++i) ++chosen;
  // The copy runs to the text's NUL, or for a list to its second NUL.
  std::size_t length = 0;
  for (;;) {
    if (chosen + length >= end) return text;  // no list ends in the record
    if (chosen[length] == 0 &&
        (terminators == 1 ||
         (chosen + length + 1 < end && chosen[length + 1] == 0))) {
      break;
    }
    ++length;
  }
  text.buffer.reset(new Char[length + terminators]);
  std::copy(chosen, chosen + length + terminators, text.buffer.get());
  text.own = chosen;
  return text;
}

// `terminators` NULs after the data (1 for a text, 2 for a list of names).
// Wide characters take 16 bits of input each, as on Windows. Mode bits 5
// and 6 together take the text from `record` itself.
template <typename Char>
Text<Char> TakeText(FuzzInput& input, std::size_t terminators,
                    const DeviceParameter& record) {
  Text<Char> text;
  const std::uint8_t mode = input.Take<std::uint8_t>();
  if (mode % 16 == 0) return text;  // null
  if ((mode & 0x60) == 0x60) {
    return TakeOwnText<Char>(input, terminators, record);
  }
  const std::size_t length = input.Take<std::uint16_t>() % (kMaxText + 1);
  text.buffer.reset(new Char[length + terminators]);
  for (std::size_t i = 0; i < length; ++i) {
    // Mode bit 4 asks for no NUL inside the data: one long name.
    Char c = sizeof(Char) == 1 ? static_cast<Char>(input.Take<std::uint8_t>())
                               : static_cast<Char>(input.Take<std::uint16_t>());
    if ((mode & 0x10) != 0 && c == 0) c = 'x';
    text.buffer[i] = c;
  }
  for (std::size_t i = 0; i < terminators; ++i) text.buffer[length + i] = 0;
  return text;
}

template <typename Char>
std::basic_string<Char> Cut(const std::basic_string<Char>& text,
                            std::size_t capacity) {
  return text.substr(0, capacity - 1);
}

// The model of one record, in the terms of its documented behaviour.
struct Model {
  std::uint32_t flags = 0x8;
  std::string description;
  std::uint32_t id = DeviceParameter::INVALID_ID;
  std::wstring name;
  DeviceParameter::Type type = DeviceParameter::TYPE_UNDEFINED;
  std::uint32_t defaultDWord = 0, max = 0, min = 0, valueDWord = 0;
  std::string unit;
  std::vector<wchar_t> valueNames =
      std::vector<wchar_t>(DeviceParameter::VALUE_NAMES_CAPACITY, 0);
  std::wstring defaultString, valueString;
};

// How much of a list of names the record keeps: the whole list when it fits
// with both NULs, otherwise the whole names that leave room for the closing
// NUL.
std::size_t KeptLength(const wchar_t* names) {
  if (names == nullptr) return 0;
  const std::size_t capacity = DeviceParameter::VALUE_NAMES_CAPACITY;
  std::size_t kept = 0;
  for (std::size_t i = 0; i + 1 < capacity; ++i) {
    if (names[i] != 0) continue;
    kept = i + 1;
    if (names[i + 1] == 0) return i + 2;
  }
  return kept;
}

// Where the texts that GetValueName gives for 0, 1, 2, ... start in the
// model's list: every name, then the empty text after the last one. An
// empty text ends the list, so nothing follows it.
std::vector<std::size_t> ModelTextStarts(const Model& m) {
  const std::size_t capacity = m.valueNames.size();
  std::vector<std::size_t> starts(1, 0);
  std::size_t p = 0;
  while (m.valueNames[p] != 0) {
    while (p < capacity && m.valueNames[p] != 0) ++p;
    if (++p >= capacity) break;
    starts.push_back(p);
  }
  return starts;
}

const wchar_t* ModelValueName(const Model& m,
                              const std::vector<std::size_t>& starts,
                              std::uint32_t index) {
  return index < starts.size() ? &m.valueNames[starts[index]] : nullptr;
}

bool ModelRangeHolds(const Model& m) {
  return m.defaultDWord <= m.max && m.min <= m.defaultDWord && m.min <= m.max &&
         m.valueDWord <= m.max && m.valueDWord >= m.min;
}

bool ModelIsValid(const Model& m) {
  if (m.description.empty() || m.id == DeviceParameter::INVALID_ID ||
      m.name.empty()) {
    return false;
  }
  switch (m.type) {
    case DeviceParameter::TYPE_DWORD:
      return ModelRangeHolds(m);
    case DeviceParameter::TYPE_ENUM:
      return m.valueNames[0] != 0 && ModelRangeHolds(m);
    case DeviceParameter::TYPE_STRING:
      return true;
    default:
      return false;
  }
}

bool ModelCompareInfo(const Model& a, const Model& b) {
  if (!ModelIsValid(a) || !ModelIsValid(b)) return false;
  if (a.description != b.description || a.id != b.id || a.name != b.name ||
      a.type != b.type) {
    return false;
  }
  if (a.type != DeviceParameter::TYPE_ENUM) return true;
  const std::vector<std::size_t> startsA = ModelTextStarts(a);
  const std::vector<std::size_t> startsB = ModelTextStarts(b);
  for (std::uint32_t i = 0;; ++i) {
    const wchar_t* x = ModelValueName(a, startsA, i);
    const wchar_t* y = ModelValueName(b, startsB, i);
    if (x == nullptr) return y == nullptr;
    if (y == nullptr || std::wcscmp(x, y) != 0) return false;
  }
}

// A pointer into `record`, with its text ended before the record's end.
template <typename Char>
void CheckInside(const DeviceParameter& record, const Char* text) {
  const char* begin = reinterpret_cast<const char*>(&record);
  const char* end = begin + sizeof record;
  const char* at = reinterpret_cast<const char*>(text);
  Check(at >= begin && at < end);
  Check((at - begin) % alignof(Char) == 0);
  const std::size_t room = static_cast<std::size_t>(end - at) / sizeof(Char);
  bool ended = false;
  for (std::size_t i = 0; i < room && !ended; ++i) ended = text[i] == 0;
  Check(ended);
}

void CheckRecord(const DeviceParameter& p, const Model& m) {
  Check(p.GetFlags() == m.flags);
  Check(p.GetId() == m.id);
  Check(p.GetType() == m.type);

  CheckInside(p, p.GetDescription());
  Check(m.description == p.GetDescription());
  CheckInside(p, p.GetName());
  Check(m.name == p.GetName());

  // Read as their layout whatever the type: inside the record in any case.
  CheckInside(p, p.GetDefaultString());
  for (std::uint32_t i = 0; i < 4; ++i) {
    if (const wchar_t* name = p.GetValueName(i)) CheckInside(p, name);
  }
  Check(p.GetValueName(0xFFFFFFFFu) == nullptr);

  const bool words = m.type == DeviceParameter::TYPE_DWORD ||
                     m.type == DeviceParameter::TYPE_ENUM;
  Check(p.GetValueDWord() == (words ? m.valueDWord : 0));
  if (words) {
    Check(p.GetDefaultDWord() == m.defaultDWord);
    Check(p.GetMax() == m.max);
    Check(p.GetMin() == m.min);
  }

  const char* unit = p.GetUnit();
  if (m.type == DeviceParameter::TYPE_DWORD) {
    Check(unit != nullptr);
    CheckInside(p, unit);
    Check(m.unit == unit);
  } else {
    Check(unit == nullptr);
  }

  const wchar_t* value = p.GetValueString();
  switch (m.type) {
    case DeviceParameter::TYPE_ENUM: {
      // Every index up to one past the end would cost the square of the
      // list's length; the first few and the last few say as much.
      const std::vector<std::size_t> starts = ModelTextStarts(m);
      const std::uint32_t last = static_cast<std::uint32_t>(starts.size());
      for (std::uint32_t i = 0; i <= last; ++i) {
        if (i == 8 && last > 12) i = last - 3;
        const wchar_t* expected = ModelValueName(m, starts, i);
        const wchar_t* got = p.GetValueName(i);
        Check((expected == nullptr) == (got == nullptr));
        if (got != nullptr) {
          CheckInside(p, got);
          Check(std::wcscmp(expected, got) == 0);
        }
      }
      const wchar_t* expected = ModelValueName(m, starts, m.valueDWord);
      Check((expected == nullptr) == (value == nullptr));
      if (value != nullptr) Check(std::wcscmp(expected, value) == 0);
      break;
    }
    case DeviceParameter::TYPE_STRING:
      Check(value != nullptr);
      CheckInside(p, value);
      Check(m.valueString == value);
      Check(m.defaultString == p.GetDefaultString());
      break;
    default:
      Check(value == nullptr);
      break;
  }
  Check(p.IsValid() == ModelIsValid(m));
  Check(p.CompareInfo(p) == p.IsValid());
}

// Checks a SetValue result against the table; a failure leaves the record.
void CheckSetValue(const Result& result, unsigned long expected,
                   const DeviceParameter& before,
                   const DeviceParameter& after) {
  Check(result.GetCode() == expected);
  Check(result.GetDescription() == nullptr);
  if (expected != Result::OK) {
    Check(std::memcmp(&before, &after, sizeof before) == 0);
  }
}

void SetNumber(DeviceParameter& p, Model& m, std::uint32_t number) {
  const DeviceParameter before = p;
  const Result result = p.SetValue(number);
  unsigned long expected = Result::NOT_INITIALIZED;
  switch (m.type) {
    case DeviceParameter::TYPE_DWORD:
    case DeviceParameter::TYPE_ENUM:
      if (number < m.min || number > m.max) {
        expected = Result::INVALID_ARGUMENT;
      } else {
        expected = Result::OK;
        if (number != m.valueDWord) {
          m.valueDWord = number;
          m.flags |= DeviceParameter::VALUE_CHANGED;
        }
      }
      break;
    case DeviceParameter::TYPE_STRING:
      expected = Result::INVALID_DATA_FORMAT;
      break;
    default:
      break;
  }
  CheckSetValue(result, expected, before, p);
}

void SetText(DeviceParameter& p, Model& m, const Text<wchar_t>& text) {
  const DeviceParameter before = p;
  const Result result = p.SetValue(text.Get());
  unsigned long expected = Result::NOT_INITIALIZED;
  switch (m.type) {
    case DeviceParameter::TYPE_STRING: {
      expected = Result::OK;
      const std::wstring given = text.AsString();
      if (given != m.valueString) {
        m.valueString = Cut(given, DeviceParameter::TEXT_CAPACITY);
        m.flags |= DeviceParameter::VALUE_CHANGED;
      }
      break;
    }
    case DeviceParameter::TYPE_DWORD:
    case DeviceParameter::TYPE_ENUM:
      expected = Result::INVALID_DATA_FORMAT;
      break;
    default:
      break;
  }
  CheckSetValue(result, expected, before, p);
}

// A number near the interesting edges of the record's range, or any number.
std::uint32_t TakeNumber(FuzzInput& input, const Model& m) {
  const std::uint8_t pick = input.Take<std::uint8_t>();
  const std::uint32_t raw = input.Take<std::uint32_t>();
  switch (pick % 6) {
    case 0:
      return m.min;
    case 1:
      return m.min - 1u;
    case 2:
      return m.max;
    case 3:
      return m.max + 1u;
    case 4:
      return m.valueDWord;
    default:
      return raw;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  FuzzInput input(data, size);
  DeviceParameter records[2];
  Model models[2];
  for (int i = 0; i < 2; ++i) CheckRecord(records[i], models[i]);

  for (int step = 0; step < 64 && !input.Empty(); ++step) {
    const std::uint8_t op = input.Take<std::uint8_t>();
    DeviceParameter& p = records[op & 1];
    Model& m = models[op & 1];
    switch ((op >> 1) % 10) {
      case 0: {
        const std::uint32_t id = input.Take<std::uint8_t>() % 4 == 0
                                     ? DeviceParameter::INVALID_ID
                                     : input.Take<std::uint8_t>();
        const Text<wchar_t> name = TakeText<wchar_t>(input, 1, p);
        const Text<char> description = TakeText<char>(input, 1, p);
        p.InitCommon(id, name.Get(), description.Get());
        m.id = id;
        m.name = Cut(name.AsString(), DeviceParameter::NAME_CAPACITY);
        m.description =
            Cut(description.AsString(), DeviceParameter::DESCRIPTION_CAPACITY);
        break;
      }
      case 1: {
        const std::uint32_t minimum = input.Take<std::uint8_t>();
        const std::uint32_t maximum = input.Take<std::uint8_t>();
        const std::uint32_t fallback = input.Take<std::uint8_t>();
        const Text<char> unit = TakeText<char>(input, 1, p);
        p.InitDWord(minimum, maximum, fallback, unit.Get());
        m.type = DeviceParameter::TYPE_DWORD;
        m.min = minimum;
        m.max = maximum;
        m.defaultDWord = m.valueDWord = fallback;
        m.unit = Cut(unit.AsString(), DeviceParameter::UNIT_CAPACITY);
        break;
      }
      case 2: {
        const std::uint32_t count = input.Take<std::uint8_t>() % 8;
        const std::uint32_t fallback = input.Take<std::uint8_t>() % 10;
        const Text<wchar_t> names = TakeText<wchar_t>(input, 2, p);
        p.InitEnum(count, names.Get(), fallback);
        m.type = DeviceParameter::TYPE_ENUM;
        m.min = 0;
        m.max = count - 1u;
        m.defaultDWord = m.valueDWord = fallback;
        std::fill(m.valueNames.begin(), m.valueNames.end(), 0);
        // From the copy: a list of the record's own has been written over.
        const wchar_t* given = names.buffer.get();
        const std::size_t kept = KeptLength(given);
        std::copy(given, given + kept, m.valueNames.begin());
        break;
      }
      case 3: {
        const Text<wchar_t> text = TakeText<wchar_t>(input, 1, p);
        p.InitString(text.Get());
        m.type = DeviceParameter::TYPE_STRING;
        m.defaultString = m.valueString =
            Cut(text.AsString(), DeviceParameter::TEXT_CAPACITY);
        break;
      }
      case 4:
        SetNumber(p, m, TakeNumber(input, m));
        break;
      case 5:
        SetText(p, m, TakeText<wchar_t>(input, 1, p));
        break;
      case 6: {
        const std::uint32_t flagsBefore = p.GetFlags();
        p.SetDefault();
        Check(p.GetFlags() == flagsBefore);
        if (m.type == DeviceParameter::TYPE_DWORD ||
            m.type == DeviceParameter::TYPE_ENUM) {
          m.valueDWord = m.defaultDWord;
        } else if (m.type == DeviceParameter::TYPE_STRING) {
          m.valueString = m.defaultString;
        }
        break;
      }
      case 7:
        // A plain value: copies and assignment give the same bytes.
        records[op & 1] = records[(op & 1) ^ 1];
        models[op & 1] = models[(op & 1) ^ 1];
        Check(std::memcmp(&records[0], &records[1], sizeof records[0]) == 0);
        break;
      case 8: {
        const DeviceParameter copy(p);
        Check(std::memcmp(&copy, &p, sizeof p) == 0);
        Check(copy.CompareInfo(p) == p.IsValid());
        break;
      }
      default:
        // Any index, over-long lists included, stays inside the record.
        if (const wchar_t* name = p.GetValueName(input.Take<std::uint32_t>())) {
          CheckInside(p, name);
        }
        break;
    }
    CheckRecord(p, m);
    const bool same = records[0].CompareInfo(records[1]);
    Check(same == records[1].CompareInfo(records[0]));
    Check(same == ModelCompareInfo(models[0], models[1]));
  }
  return 0;
}
