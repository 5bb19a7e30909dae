// The system converters (iconv) that the code-page conversions use, kept open
// per thread between calls: opening one costs far more than a short
// conversion, and a converter must never be used by two threads at once.
#pragma once

#include <iconv.h>

class CIconvConverterCache {
 public:
  // The calling thread's converter from the encoding `from` to `to`;
  // (iconv_t)-1 when the system refuses the pair (nothing is kept then). It
  // is in its initial shift state, and the caller must leave it so (finish
  // the conversion or reset it). The converter stays owned by the cache and
  // is closed when the thread ends; the caller must not close it. The names
  // are the constants of the code-page table and are compared by address.
  static iconv_t s_Get(const char* from, const char* to);

  // The name under which the system converts the platform's wide characters
  // (UTF-32 little-endian): the first of the names the system accepts, found
  // once per process; null when it accepts none.
  static const char* s_pszWideEncoding();
};
