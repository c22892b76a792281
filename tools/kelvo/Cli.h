// SPDX-License-Identifier: Apache-2.0
// Cli.h: what every kelvo command shares: exit statuses, the description of
// a command for its help and usage, number parsing and option parsing.
//
// Conventions: help goes to standard output with status 0; a bad argument
// gives a one-line message and the command's usage on standard error with
// status 2; a command that ran and found a failure exits with status 1.

#ifndef KELVO_TOOLS_KELVO_CLI_H_
#define KELVO_TOOLS_KELVO_CLI_H_

#include <cstdint>
#include <string>
#include <vector>

namespace kelvo {

enum ExitStatus { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

using Arguments = std::vector<std::string>;

struct Command {
  const char* name;
  const char* summary;  // one line, for the list of commands
  const char* usage;    // "kelvo NAME ...", the synopsis
  const char* details;  // what the command does and its options
  int (*run)(const Command& command, const Arguments& arguments);
};

// Parses an unsigned 32-bit number as it is written in a log or on a
// command line: decimal digits, or 0x (or 0X) followed by hexadecimal digits.
// Nothing else is accepted: no sign, no space, no suffix. False when the text
// is not such a number or is above 0xFFFFFFFF; `value` is then unchanged.
bool ParseNumber(const std::string& text, std::uint32_t* value);

bool IsHelpOption(const std::string& argument);

// The command's synopsis and details on standard output; returns kExitOk.
int PrintHelp(const Command& command);

// "kelvo NAME: message" and the command's synopsis on standard error;
// returns kExitUsage.
int UsageError(const Command& command, const std::string& message);

// A numeric option, "--name N" or "--name=N", with its accepted range.
struct NumberOption {
  const char* name;  // with its leading dashes
  std::uint32_t minimum;
  std::uint32_t maximum;
  std::uint32_t* value;  // receives the number; keeps its default otherwise
};

// Parses `arguments` as options of `options` only, each given once at most.
// Returns kExitOk when all were accepted, kExitOk with `*helpAsked` true on
// --help or -h, and kExitUsage after reporting the first bad argument (an
// option given twice is one: no value silently replaces another).
int ParseNumberOptions(const Command& command, const Arguments& arguments,
                       const std::vector<NumberOption>& options,
                       bool* helpAsked);

}  // namespace kelvo

#endif  // KELVO_TOOLS_KELVO_CLI_H_
