// SPDX-License-Identifier: Apache-2.0
// TextFields.h: the bounded text operations behind DeviceParameter's fields.
//
// A field is a fixed array that counts its terminator. Filling one copies at
// most capacity - 1 characters, pads the rest with NUL and keeps the last
// position NUL, so the field always holds a terminated text. A list of names
// is a run of NUL-ended names closed by a second NUL; it is never read past
// its capacity.

#ifndef KELVOBASELIB_SRC_PARAMETER_TEXTFIELDS_H_
#define KELVOBASELIB_SRC_PARAMETER_TEXTFIELDS_H_

#include <cstddef>
#include <cstring>

namespace KelvoBaseLib {
namespace parameter_internal {

// Copies `source` into `field`, cut at capacity - 1 characters; a null
// source is the empty text. The source may overlap the field (a text taken
// from the same record): it is measured before anything is written, and
// moved as memmove moves.
template <typename Char, std::size_t kCapacity>
void Fill(Char (&field)[kCapacity], const Char* source) {
  std::size_t length = 0;
  if (source != nullptr) {
    while (length + 1 < kCapacity && source[length] != 0) ++length;
    if (length != 0) std::memmove(field, source, length * sizeof(Char));
  }
  std::memset(field + length, 0, (kCapacity - length) * sizeof(Char));
}

// How many leading characters of `names` to keep in a list field of
// `capacity` characters: the whole list up to and including its second NUL
// when that fits, otherwise the whole names (each with its NUL) that leave
// room for a closing NUL. Reads no further than the list's second NUL and
// no further than `capacity` characters. A null list keeps nothing.
std::size_t MeasureNames(const wchar_t* names, std::size_t capacity);

// Walks a list field one name at a time. Current() is null once the walk has
// passed the list's end (the empty text after the last name) or reached a
// text that does not end inside the field.
class NameCursor {
 public:
  NameCursor(const wchar_t* names, std::size_t capacity)
      : names_(names), capacity_(capacity), start_(0), end_(EndOf(0)) {}

  const wchar_t* Current() const {
    return end_ < capacity_ ? names_ + start_ : nullptr;
  }

  // Moves past the current text; from the empty text, or from no text, the
  // walk is over.
  void Next() {
    if (end_ == start_ || end_ >= capacity_) {
      start_ = end_ = capacity_;
      return;
    }
    start_ = end_ + 1;
    end_ = EndOf(start_);
  }

 private:
  std::size_t EndOf(std::size_t position) const {
    while (position < capacity_ && names_[position] != 0) ++position;
    return position;
  }

  const wchar_t* names_;
  std::size_t capacity_;
  std::size_t start_;  // first character of the current text
  std::size_t end_;    // its NUL, or capacity_ when there is none
};

}  // namespace parameter_internal
}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_SRC_PARAMETER_TEXTFIELDS_H_
