// SPDX-License-Identifier: Apache-2.0
// StreamParameters.h: the DeviceParameter records that describe the
// pipeline's stream, as a device would publish them: its name, the image's
// width and height (numbers with ranges and units), the pixel format (an
// enumeration) and the payload size of each frame.
//
// Thread safety: plain data, for one thread at a time.

#ifndef KELVO_TOOLS_KELVO_STREAMPARAMETERS_H_
#define KELVO_TOOLS_KELVO_STREAMPARAMETERS_H_

#include <KelvoBaseLib/DeviceParameter.h>
#include <KelvoBaseLib/Result.h>

#include <cstdint>
#include <string>

namespace kelvo {

class StreamParameters {
 public:
  // The range of the payload size, in bytes.
  static constexpr std::uint32_t kMinimumPayload = 16;
  static constexpr std::uint32_t kMaximumPayload = 64u << 20;
  // Lines are this wide when the payload has room for one.
  static constexpr std::uint32_t kLineWidth = 1024;

  // Describes every record and leaves each at its default value.
  StreamParameters();

  // The first record that is not valid, or null when all are.
  const KelvoBaseLib::DeviceParameter* FirstInvalid() const;

  // Sets the records for frames of `payloadSize` bytes of 8-bit monochrome
  // pixels: lines of kLineWidth pixels (or one line of `payloadSize` pixels
  // when that is less), as many whole lines as fit; the bytes after the
  // last whole line are padding. Each value is checked by its record; the
  // first failure is returned, with a description naming the record.
  KelvoBaseLib::Result Configure(std::uint32_t payloadSize);

  std::string DeviceName() const;
  std::uint32_t Width() const { return width_.GetValueDWord(); }
  std::uint32_t Height() const { return height_.GetValueDWord(); }
  std::string PixelFormat() const;
  std::uint32_t PayloadSize() const { return payloadSize_.GetValueDWord(); }

 private:
  KelvoBaseLib::DeviceParameter deviceName_;
  KelvoBaseLib::DeviceParameter width_;
  KelvoBaseLib::DeviceParameter height_;
  KelvoBaseLib::DeviceParameter pixelFormat_;
  KelvoBaseLib::DeviceParameter payloadSize_;
};

}  // namespace kelvo

#endif  // KELVO_TOOLS_KELVO_STREAMPARAMETERS_H_
