// SPDX-License-Identifier: Apache-2.0
#include "StreamParameters.h"

#include <algorithm>

namespace kelvo {

namespace {

using KelvoBaseLib::DeviceParameter;
using KelvoBaseLib::Result;

enum Id : std::uint32_t {
  DEVICE_NAME = 1,
  WIDTH = 2,
  HEIGHT = 3,
  PIXEL_FORMAT = 4,
  PAYLOAD_SIZE = 5
};

// The values are positions in the name list given to InitEnum in the constructor, so both must
// keep the same order.
enum PixelFormatIndex : std::uint32_t { MONO8 = 0, MONO16 = 1, RGB8 = 2 };

const wchar_t kDeviceName[] = L"kelvo synthetic camera";

// The records' texts are ASCII.
std::string Narrow(const wchar_t* text) {
  // A null text gives an empty string, and a character outside ASCII becomes a question mark.
  std::string narrow;
  for (; text != nullptr && *text != 0; ++text) {
    narrow += *text < 0x80 ? static_cast<char>(*text) : '?';
  }
  return narrow;
}

// A failure of SetValue carries no description: name the record.
Result Set(DeviceParameter& record, std::uint32_t value) {
  const Result result = record.SetValue(value);
  if (result.IsOK()) return result;
  // A refused payload size of 8 reads "PayloadSize 8 is outside 16 to 67108864 bytes". A record
  // without a unit gets an empty text, as %s must not be given null.
  return Result(result.GetCode(), "%s %u is outside %u to %u %s",
                Narrow(record.GetName()).c_str(), static_cast<unsigned>(value),
                static_cast<unsigned>(record.GetMin()),
                static_cast<unsigned>(record.GetMax()),
                record.GetUnit() != nullptr ? record.GetUnit() : "");
}

Result Set(DeviceParameter& record, const wchar_t* text) {
  const Result result = record.SetValue(text);
  if (result.IsOK()) return result;
  return Result(result.GetCode(), "%s cannot be set to a text",
                Narrow(record.GetName()).c_str());
}

}  // namespace

StreamParameters::StreamParameters() {
  deviceName_.InitCommon(DEVICE_NAME, L"DeviceName",
                         "Name of the device sending the stream");
  deviceName_.InitString(L"unnamed device");
  width_.InitCommon(WIDTH, L"Width", "Width of the image");
  width_.InitDWord(1, 16384, 1024, "pixels");
  height_.InitCommon(HEIGHT, L"Height", "Height of the image");
  // 65536 lines of kLineWidth pixels are 67108864 bytes, exactly kMaximumPayload; raising that
  // limit means raising this one too.
  height_.InitDWord(1, 65536, 1024, "lines");
  pixelFormat_.InitCommon(PIXEL_FORMAT, L"PixelFormat", "Format of each pixel");
  // The count must match the names, each of which ends with its own zero character.
  pixelFormat_.InitEnum(3, L"Mono8\0Mono16\0RGB8\0", MONO8);
  payloadSize_.InitCommon(PAYLOAD_SIZE, L"PayloadSize",
                          "Bytes of each frame: the image and its padding");
  payloadSize_.InitDWord(kMinimumPayload, kMaximumPayload, 1u << 20, "bytes");
}

const DeviceParameter* StreamParameters::FirstInvalid() const {
  for (const DeviceParameter* record :
       {&deviceName_, &width_, &height_, &pixelFormat_, &payloadSize_}) {
    if (!record->IsValid()) return record;
  }
  return nullptr;
}

Result StreamParameters::Configure(std::uint32_t payloadSize) {
  // A payload of 5000 bytes gives lines of 1024 pixels and 4 whole lines, leaving 904 bytes of
  // padding; one of 100 bytes gives a single line of 100 pixels.
  const std::uint32_t width = std::min(payloadSize, kLineWidth);
  // All five records are set, in this order, before any result is looked at, so a failure does not
  // undo or stop the others. The payload size comes first so that its own error is the one
  // returned when a bad size also spoils the width or height. The test for a zero width avoids
  // dividing by zero for an empty payload.
  const Result results[] = {
      Set(payloadSize_, payloadSize),
      Set(pixelFormat_, MONO8),
      Set(width_, width),
      Set(height_, width == 0 ? 0 : payloadSize / width),
      Set(deviceName_, kDeviceName),
  };
  for (const Result& result : results) {
    if (result.IsFailure()) return result;
  }
  return Result(Result::OK);
}

std::string StreamParameters::DeviceName() const {
  return Narrow(deviceName_.GetValueString());
}

std::string StreamParameters::PixelFormat() const {
  return Narrow(pixelFormat_.GetValueString());
}

}  // namespace kelvo
