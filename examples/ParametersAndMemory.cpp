// SPDX-License-Identifier: Apache-2.0
// Device parameters and the memory routine slots.

#include <KelvoBaseLib/KelvoBaseLib.h>

#include <cstring>

using namespace KelvoBaseLib;

int main() {
  DeviceParameter width;
  width.InitCommon(1, L"Width", "Width of the image");
  width.InitDWord(16, 4096, 640, "pixels");  // minimum, maximum, default, unit
  DeviceParameter format;
  format.InitCommon(2, L"PixelFormat", "Pixel format");
  format.InitEnum(2, L"Mono8\0RGB8\0",
                  0);  // names, each ended by NUL, then NUL

  Result r = width.SetValue(8000u);  // INVALID_ARGUMENT: out of range
  r |= format.SetValue(1u);          // RGB8
  const bool ok =
      width.IsValid() && format.IsValid() && r == Result::INVALID_ARGUMENT;

  // Copies and masked comparisons go through the replaceable routine slots.
  unsigned char frame[64] = {}, copy[64], mask[64];
  std::memset(mask, 0xFF, sizeof mask);
  Memory::Copy(copy, frame, sizeof frame);
  return ok && Memory::MaskAndCompare(copy, mask, frame, sizeof frame) ? 0 : 1;
}
