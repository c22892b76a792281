// SPDX-License-Identifier: Apache-2.0
// Cxx11Consumer.h: what the C++11 translation unit hands the tests.

#ifndef KELVOBASELIB_TESTS_PARAMETER_CXX11CONSUMER_H_
#define KELVOBASELIB_TESTS_PARAMETER_CXX11CONSUMER_H_

#include <cstdint>

namespace kelvo_test {

// DeviceParameter::INVALID_ID bound to a reference in C++11, which needs the
// library's one definition of the constant.
const std::uint32_t& InvalidIdSeenFromCxx11();

// A number record 0..9 (default 5) after SetValue(0), compiled as C++11:
// its value, and the code SetValue returned.
std::uint32_t ValueAfterSetZeroFromCxx11(unsigned long* code);

// The same record after SetValue(0x100000005LL) and SetValue(-1), compiled
// as C++11: its value, and the codes the two calls returned.
std::uint32_t ValueAfterWideIntegersFromCxx11(unsigned long* tooWide,
                                              unsigned long* negative);

}  // namespace kelvo_test

#endif  // KELVOBASELIB_TESTS_PARAMETER_CXX11CONSUMER_H_
