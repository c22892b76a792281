// SPDX-License-Identifier: Apache-2.0
// Commands.h: the commands of the kelvo tool, each defined in its own file.

#ifndef KELVO_TOOLS_KELVO_COMMANDS_H_
#define KELVO_TOOLS_KELVO_COMMANDS_H_

#include "Cli.h"

namespace kelvo {

extern const Command kCodesCommand;     // CodesCommand.cpp
extern const Command kDecodeCommand;    // CodesCommand.cpp
extern const Command kMemoryCommand;    // MemoryCommand.cpp
extern const Command kPipelineCommand;  // PipelineCommand.cpp

}  // namespace kelvo

#endif  // KELVO_TOOLS_KELVO_COMMANDS_H_
