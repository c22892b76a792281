// SPDX-License-Identifier: Apache-2.0
// FuzzInput.h: reads typed values off the fuzzer's bytes; past the end every
// read gives zeros, so a target never reads outside its input.

#ifndef KELVOBASELIB_FUZZ_FUZZINPUT_H_
#define KELVOBASELIB_FUZZ_FUZZINPUT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size)
      : data_(data), size_(size) {}

  bool Empty() const { return position_ >= size_; }

  template <typename T>
  T Take() {
    T value{};
    const std::size_t n = Available(sizeof(T));
    std::memcpy(&value, data_ + position_, n);
    position_ += n;
    return value;
  }

  // Up to `limit` bytes, as raw bytes (may hold NULs).
  std::vector<std::uint8_t> TakeBytes(std::size_t limit) {
    const std::size_t n = Available(limit);
    std::vector<std::uint8_t> bytes(data_ + position_, data_ + position_ + n);
    position_ += n;
    return bytes;
  }

  // A text of a length chosen by the input, cut at its first NUL by users
  // that pass it on as a C string.
  std::string TakeString(std::size_t maxLength) {
    const std::size_t length = Take<std::uint16_t>() % (maxLength + 1);
    const std::vector<std::uint8_t> bytes = TakeBytes(length);
    return std::string(bytes.begin(), bytes.end());
  }

 private:
  std::size_t Available(std::size_t wanted) const {
    const std::size_t left = position_ < size_ ? size_ - position_ : 0;
    return wanted < left ? wanted : left;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

#endif  // KELVOBASELIB_FUZZ_FUZZINPUT_H_
