// SPDX-License-Identifier: Apache-2.0
// The stream's description through its DeviceParameter records.

#include <KelvoBaseLib/Result.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "StreamParameters.h"

namespace kelvo {
namespace {

using KelvoBaseLib::Result;

// Checks how StreamParameters turns a payload size into an image geometry, and what it reports
// when it refuses one. A fresh object must already be valid; Configure then either sets payload,
// width and height together or returns INVALID_ARGUMENT and keeps the default payload.
TEST(StreamParametersTest, DescriptionsAreValidBeforeAnyValueIsSet) {
  const StreamParameters parameters;
  EXPECT_EQ(parameters.FirstInvalid(), nullptr);
  EXPECT_EQ(parameters.DeviceName(), "unnamed device");
  EXPECT_EQ(parameters.PixelFormat(), "Mono8");
}

struct GeometryCase {
  std::uint32_t payload;
  std::uint32_t width;
  std::uint32_t height;
};

std::ostream& operator<<(std::ostream& stream, const GeometryCase& c) {
  return stream << c.payload << " bytes";
}

class StreamGeometryTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(StreamGeometryTest, WholeLinesFitThePayload) {
  const GeometryCase& c = GetParam();
  StreamParameters parameters;
  const Result configured = parameters.Configure(c.payload);
  ASSERT_TRUE(configured.IsOK()) << configured.GetDescription();
  EXPECT_EQ(parameters.FirstInvalid(), nullptr);
  EXPECT_EQ(parameters.PayloadSize(), c.payload);
  EXPECT_EQ(parameters.Width(), c.width);
  EXPECT_EQ(parameters.Height(), c.height);
  // Lines need not fill the payload: 4097 bytes give 1024 x 4 = 4096, with one byte left over. The
  // cast keeps the product from wrapping at 32 bits.
  EXPECT_LE(static_cast<std::uint64_t>(c.width) * c.height, c.payload);
  EXPECT_EQ(parameters.PixelFormat(), "Mono8");
  EXPECT_EQ(parameters.DeviceName(), "kelvo synthetic camera");
}

// Below 1024 bytes the payload is a single line of its own width; from there on the width stays
// 1024 and the height is payload / 1024, rounded down.
INSTANTIATE_TEST_SUITE_P(
    Sizes, StreamGeometryTest,
    ::testing::Values(GeometryCase{16, 16, 1}, GeometryCase{1023, 1023, 1},
                      GeometryCase{1024, 1024, 1}, GeometryCase{4097, 1024, 4},
                      GeometryCase{1u << 20, 1024, 1024},
                      GeometryCase{64u << 20, 1024, 65536}));

TEST(StreamParametersTest, APayloadOutsideItsRangeIsRefusedByItsRecord) {
  // Zero, then the values just outside both ends of the accepted 16 to 64 << 20.
  for (std::uint32_t payload : {0u, 15u, (64u << 20) + 1}) {
    StreamParameters parameters;
    const Result configured = parameters.Configure(payload);
    EXPECT_EQ(configured.GetCode(), Result::INVALID_ARGUMENT) << payload;
    // Fatal, because the next check builds a std::string from this pointer, which must not be
    // null.
    ASSERT_NE(configured.GetDescription(), nullptr);
    EXPECT_EQ(std::string(configured.GetDescription()).find("PayloadSize"), 0u)
        << configured.GetDescription();
    EXPECT_EQ(parameters.PayloadSize(), 1u << 20) << "the default stays";
  }
}

}  // namespace
}  // namespace kelvo
