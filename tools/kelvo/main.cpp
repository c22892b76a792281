// SPDX-License-Identifier: Apache-2.0
// kelvo: look at what KelvoBaseLib does, from the command line.
//
//   kelvo codes                 the result code table
//   kelvo decode CODE...        a code as the library reads it
//   kelvo memory                the memory routines and their throughput
//   kelvo pipeline [OPTIONS]    a device stream through the library
//   kelvo help [COMMAND]        the commands, or one command and its options
//                               (also kelvo --help, kelvo COMMAND --help)
//   kelvo --version             the version of the library it was built with

#include <cstdio>
#include <string>

#include "Cli.h"
#include "Commands.h"

namespace {

using kelvo::Command;

const Command* const kCommands[] = {
    &kelvo::kCodesCommand, &kelvo::kDecodeCommand, &kelvo::kMemoryCommand,
    &kelvo::kPipelineCommand};

const Command* FindCommand(const std::string& name) {
  for (const Command* command : kCommands) {
    if (name == command->name) return command;
  }
  return nullptr;
}

void PrintUsage(std::FILE* stream) {
  std::fprintf(stream, "usage: kelvo COMMAND [ARGUMENTS]\n\ncommands:\n");
  for (const Command* command : kCommands) {
    std::fprintf(stream, "  %-10s %s\n", command->name, command->summary);
  }
  std::fprintf(stream,
               "\n'kelvo help COMMAND' (or 'kelvo COMMAND --help') describes a "
               "command and its\noptions; 'kelvo --version' prints the "
               "version. Numbers are decimal, or\nhexadecimal after 0x: "
               "--frames 0x10 is 16 frames.\n");
}

// The project's version, from CMake (tools/kelvo/CMakeLists.txt).
int PrintVersion() {
  std::printf("kelvo (KelvoBaseLib) %s\n", KELVO_VERSION);
  return kelvo::kExitOk;
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "kelvo: %s\n", message.c_str());
  PrintUsage(stderr);
  return kelvo::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return UsageError("no command given");
  const std::string first = argv[1];
  if (first == "--version") {
    if (argc > 2) return UsageError("--version takes no argument");
    return PrintVersion();
  }
  if (kelvo::IsHelpOption(first) || first == "help") {
    if (argc > 3) return UsageError(first + " takes one command at most");
    if (argc > 2) {
      const Command* command = FindCommand(argv[2]);
      if (command == nullptr) {
        return UsageError("unknown command '" + std::string(argv[2]) + "'");
      }
      return kelvo::PrintHelp(*command);
    }
    PrintUsage(stdout);
    return kelvo::kExitOk;
  }
  const Command* command = FindCommand(first);
  if (command == nullptr) return UsageError("unknown command '" + first + "'");
  const kelvo::Arguments arguments(argv + 2, argv + argc);
  const int status = command->run(*command, arguments);
  // Output that cannot be written (a closed pipe, a full disk) is a failure.
  if (std::fflush(stdout) != 0 && status == kelvo::kExitOk)
    return kelvo::kExitFailure;
  return status;
}
