// SPDX-License-Identifier: Apache-2.0
// kelvo codes and kelvo decode: the result code table, and codes as the
// library reads them.

#include <KelvoBaseLib/Result.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Cli.h"
#include "Commands.h"
#include "result/ResultCodeTable.h"

namespace kelvo {

namespace {

using KelvoBaseLib::Result;

// Prints result codes as table rows for two commands: one walks the library's code table, the
// other takes codes from its arguments. Both measure the name column with NameWidth and then pass
// each code to PrintReading, which wraps it in a Result, so the two listings agree on a code's
// name, kernel code and class. RunDecode parses every argument before it prints a row, so a bad
// one gives the usage message and no partial table.
const char* Classification(unsigned long code) {
  if (Result::IsOK(code)) return "OK";
  if (Result::IsPending(code)) return "pending";
  return "failure";
}

int NameWidth() {
  // decode can be given a code that has no row, so the width starts from the name such a code gets
  // and not from zero.
  std::size_t width =
      std::strlen(Result::GetCodeString(0x0028));  // an unknown code
  for (std::size_t i = 0; i < KelvoBaseLib::result_internal::kResultCodeCount;
       ++i) {
    width = std::max(
        width,
        std::strlen(KelvoBaseLib::result_internal::kResultCodeTable[i].name));
  }
  return static_cast<int>(width);
}

// The code, name, kernel code and classification of a stored code, as a
// Result holding it gives them.
void PrintReading(unsigned long stored, int nameWidth) {
  const Result result(stored);
  // The class comes from the stored value and not from GetCode(), because normalising may drop
  // what tells the classes apart.
  std::printf("0x%04lX  %-*s  0x%08lX   %s\n", result.GetCode(), nameWidth,
              result.GetCodeString(), result.GetKernelCode(),
              Classification(stored));
}

int RunCodes(const Command& command, const Arguments& arguments) {
  // Only the first argument is looked at: "codes --help x" prints the help, "codes x --help" is a
  // usage error.
  if (!arguments.empty()) {
    if (IsHelpOption(arguments[0])) return PrintHelp(command);
    return UsageError(command, "takes no arguments");
  }
  const int nameWidth = NameWidth();
  std::printf("code    %-*s  kernel code  class\n", nameWidth, "name");
  for (std::size_t i = 0; i < KelvoBaseLib::result_internal::kResultCodeCount;
       ++i) {
    PrintReading(KelvoBaseLib::result_internal::kResultCodeTable[i].code,
                 nameWidth);
  }
  return kExitOk;
}

int RunDecode(const Command& command, const Arguments& arguments) {
  if (arguments.empty()) return UsageError(command, "no code given");
  std::vector<std::uint32_t> codes;
  std::size_t inputWidth = std::strlen("input");
  for (const std::string& argument : arguments) {
    // Arguments are taken in order, so "decode 5 --help" prints the help while "decode 5x --help"
    // stops at 5x with a usage error.
    if (IsHelpOption(argument)) return PrintHelp(command);
    std::uint32_t code = 0;
    if (!ParseNumber(argument, &code)) {
      return UsageError(command,
                        "'" + argument +
                            "' is not a 32-bit code (decimal, or hexadecimal "
                            "with 0x)");
    }
    codes.push_back(code);
    inputWidth = std::max(inputWidth, argument.size());
  }
  const int nameWidth = NameWidth();
  const int width = static_cast<int>(inputWidth);
  std::printf("%-*s  stored      code    %-*s  kernel code  class\n", width,
              "input", nameWidth, "name");
  // The loop above adds one code per argument or returns, so codes[i] belongs to arguments[i] and
  // the row can show the text as it was typed.
  for (std::size_t i = 0; i < codes.size(); ++i) {
    std::printf("%-*s  0x%08lX  ", width, arguments[i].c_str(),
                static_cast<unsigned long>(codes[i]));
    PrintReading(codes[i], nameWidth);
  }
  return kExitOk;
}

}  // namespace

const Command kCodesCommand = {
    "codes", "list the result code table in its order", "kelvo codes",
    "Prints every row of the code table in table order, which is also the "
    "order\n"
    "in which a code's name is looked up: the code, its name, the kernel code "
    "a\n"
    "Result holding it gives, and whether it reads as OK, pending or "
    "failure.\n",
    RunCodes};

const Command kDecodeCommand = {
    "decode", "show codes as the library reads them", "kelvo decode CODE...",
    "Reads each CODE, decimal or hexadecimal with 0x (a code copied from a "
    "log),\n"
    "as a Result holding it: the stored 32-bit value, the normalised code, "
    "its\n"
    "name, the kernel code, and OK, pending or failure. A stored 0x103 reads "
    "as\n"
    "pending; a kernel code such as 0xE8010012 reads as its low 16 bits.\n",
    RunDecode};

}  // namespace kelvo
