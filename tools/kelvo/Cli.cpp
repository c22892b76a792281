// SPDX-License-Identifier: Apache-2.0
// Argument handling shared by the kelvo commands.

#include "Cli.h"

#include <cstdio>

namespace kelvo {

namespace {

// Turns command-line text into range-checked numbers and prints help and usage errors.
// ParseNumberOptions matches each argument to an option, has ParseNumber read its value digit by
// digit, and stores it through the option's pointer. Failures go through UsageError, whose exit
// status is passed back to the caller.
int DigitValue(char c, bool hexadecimal) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hexadecimal) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Accepts digits only, without sign or spaces; a leading zero stays decimal, so "010" is 10. On
// failure *value is left untouched.
bool ParseNumber(const std::string& text, std::uint32_t* value) {
  const bool hexadecimal =
      text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::size_t first = hexadecimal ? 2 : 0;
  // Rejects both the empty string and a bare "0x".
  if (text.size() == first) return false;
  const std::uint64_t base = hexadecimal ? 16 : 10;
  std::uint64_t number = 0;
  for (std::size_t i = first; i < text.size(); ++i) {
    const int digit = DigitValue(text[i], hexadecimal);
    if (digit < 0) return false;
    number = number * base + static_cast<std::uint64_t>(digit);
    // Checked after each digit, so number stays below 2^36 even in hexadecimal. "4294967296" fails
    // on its last digit.
    if (number > 0xFFFFFFFFu) return false;  // before it can overflow 64 bits
  }
  *value = static_cast<std::uint32_t>(number);
  return true;
}

bool IsHelpOption(const std::string& argument) {
  return argument == "--help" || argument == "-h";
}

// The details are printed as they are, so they must bring their own final newline.
int PrintHelp(const Command& command) {
  std::printf("usage: %s\n\n%s\n\n%s", command.usage, command.summary,
              command.details);
  return kExitOk;
}

int UsageError(const Command& command, const std::string& message) {
  std::fprintf(stderr, "kelvo %s: %s\nusage: %s\nTry 'kelvo %s --help'.\n",
               command.name, message.c_str(), command.usage, command.name);
  return kExitUsage;
}

int ParseNumberOptions(const Command& command, const Arguments& arguments,
                       const std::vector<NumberOption>& options,
                       bool* helpAsked) {
  *helpAsked = false;
  std::vector<bool> given(options.size(), false);
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (IsHelpOption(argument)) {
      *helpAsked = true;
      return kExitOk;
    }
    const NumberOption* option = nullptr;
    std::string text;
    bool hasText = false;
    for (const NumberOption& candidate : options) {
      const std::string name = candidate.name;
      if (argument == name) {
        option = &candidate;
      } else if (argument.compare(0, name.size() + 1, name + "=") == 0) {
        option = &candidate;
        text = argument.substr(name.size() + 1);
        hasText = true;
      }
      if (option != nullptr) break;
    }
    if (option == nullptr) {
      return UsageError(command, "unknown argument '" + argument + "'");
    }
    const std::size_t index = static_cast<std::size_t>(option - &options[0]);
    if (given[index]) {
      return UsageError(command,
                        std::string(option->name) + " is given more than once");
    }
    given[index] = true;
    if (!hasText) {
      if (i + 1 == arguments.size()) {
        return UsageError(command,
                          std::string(option->name) + " needs a value");
      }
      text = arguments[++i];
    }
    std::uint32_t number = 0;
    if (!ParseNumber(text, &number) || number < option->minimum ||
        number > option->maximum) {
      return UsageError(command, std::string(option->name) +
                                     " takes a number from " +
                                     std::to_string(option->minimum) + " to " +
                                     std::to_string(option->maximum) +
                                     ", not '" + text + "'");
    }
    *option->value = number;
  }
  return kExitOk;
}

}  // namespace kelvo
