// SPDX-License-Identifier: Apache-2.0
// Terminal.h: whether standard error is a terminal, for progress lines.

#ifndef KELVO_TOOLS_KELVO_TERMINAL_H_
#define KELVO_TOOLS_KELVO_TERMINAL_H_

namespace kelvo {

bool StandardErrorIsTerminal();

}  // namespace kelvo

#endif  // KELVO_TOOLS_KELVO_TERMINAL_H_
