// SPDX-License-Identifier: Apache-2.0
// ParameterRecords.h: records in the states the DeviceParameter tests start
// from, and small helpers to look at them.

#ifndef KELVOBASELIB_TESTS_PARAMETER_PARAMETERRECORDS_H_
#define KELVOBASELIB_TESTS_PARAMETER_PARAMETERRECORDS_H_

#include <KelvoBaseLib/DeviceParameter.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace kelvo_test {

using KelvoBaseLib::DeviceParameter;

// Three value names; the literal's own NUL is the list's second one.
constexpr wchar_t kThreeNames[] = L"Off\0Low\0High\0";
constexpr std::uint32_t kId = 7;

// A record with an identity and no value yet.
inline DeviceParameter Identified(std::uint32_t id = kId,
                                  const wchar_t* name = L"Gain",
                                  const char* description = "Analog gain") {
  DeviceParameter parameter;
  parameter.InitCommon(id, name, description);
  return parameter;
}

inline DeviceParameter Number(std::uint32_t minimum, std::uint32_t maximum,
                              std::uint32_t defaultValue,
                              const char* unit = "dB") {
  DeviceParameter parameter = Identified();
  parameter.InitDWord(minimum, maximum, defaultValue, unit);
  return parameter;
}

inline DeviceParameter Enumeration(std::uint32_t count,
                                   const wchar_t* names = kThreeNames,
                                   std::uint32_t defaultIndex = 0) {
  DeviceParameter parameter = Identified();
  parameter.InitEnum(count, names, defaultIndex);
  return parameter;
}

inline DeviceParameter Text(const wchar_t* text) {
  DeviceParameter parameter = Identified();
  parameter.InitString(text);
  return parameter;
}

inline bool ValueChanged(const DeviceParameter& parameter) {
  return (parameter.GetFlags() & DeviceParameter::VALUE_CHANGED) != 0;
}

// The record has no padding, so equal bytes mean an unchanged record.
inline bool SameBytes(const DeviceParameter& a, const DeviceParameter& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// `length` characters that differ from their neighbours, so a cut at the
// wrong place shows.
inline std::wstring WidePattern(std::size_t length) {
  std::wstring text;
  for (std::size_t i = 0; i < length; ++i) {
    text += static_cast<wchar_t>(L'a' + i % 26);
  }
  return text;
}

inline std::string NarrowPattern(std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    text += static_cast<char>('a' + i % 26);
  }
  return text;
}

}  // namespace kelvo_test

#endif  // KELVOBASELIB_TESTS_PARAMETER_PARAMETERRECORDS_H_
