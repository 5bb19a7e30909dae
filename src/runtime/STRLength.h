// Lengths of terminated texts, shared by the text library's own sources.
#pragma once

#include <cstddef>

namespace strlength {

// The length of text, at most max, reading nothing past either; 0 for null.
template <typename Char>
size_t Bounded(const Char* text, size_t max) {
  size_t length = 0;
  if (text != nullptr) {
    while (length < max && text[length] != 0) ++length;
  }
  return length;
}

// The length of text; 0 for null.
template <typename Char>
size_t Of(const Char* text) {
  return Bounded(text, static_cast<size_t>(-1));
}

}  // namespace strlength
