/*
 * Keeps up to eight open converters per thread in a small table. s_Get asks the calling thread's
 * own table, so no lock is needed; a miss opens a converter in place of the least recently used
 * entry. s_pszWideEncoding tries each name with a converter it closes at once.
 */
#include "runtime/IconvConverterCache.h"

#include <initializer_list>

namespace {

const iconv_t kRefused = reinterpret_cast<iconv_t>(-1);

// A handful of pairs covers a thread's work: the connection's code page and
// the host's, each way. The least recently used pair makes room for a new one.
class ThreadConverters {
 public:
  ThreadConverters() = default;
  ThreadConverters(const ThreadConverters&) = delete;
  ThreadConverters& operator=(const ThreadConverters&) = delete;
  ~ThreadConverters() {
    for (Entry& e : m_entries) {
      if (e.from != nullptr) iconv_close(e.cd);
    }
  }

  iconv_t Get(const char* from, const char* to) {
    ++m_clock;
    Entry* oldest = &m_entries[0];
    for (Entry& e : m_entries) {
      // The null test keeps an unused entry, whose names are null, from matching.
      if (e.from == from && e.to == to && from != nullptr) {
        e.lastUse = m_clock;
        return e.cd;
      }
      // Unused entries have lastUse 0 and used ones at least 1, so free slots fill before a pair
      // is evicted.
      if (e.lastUse < oldest->lastUse) oldest = &e;
    }
    // Opened before the old converter is closed, so a refused pair evicts nothing.
    iconv_t cd = iconv_open(to, from);
    if (cd == kRefused) return kRefused;
    if (oldest->from != nullptr) iconv_close(oldest->cd);
    *oldest = Entry{from, to, cd, m_clock};
    return cd;
  }

 private:
  struct Entry {
    const char* from = nullptr;
    const char* to = nullptr;
    iconv_t cd = kRefused;
    unsigned long lastUse = 0;
  };

  Entry m_entries[8];
  unsigned long m_clock = 0;
};

}  // namespace

iconv_t CIconvConverterCache::s_Get(const char* from, const char* to) {
  thread_local ThreadConverters converters;
  return converters.Get(from, to);
}

const char* CIconvConverterCache::s_pszWideEncoding() {
  static const char* const name = [] {
    for (const char* candidate : {"UCS4LE", "UTF32LE", "UCS-4LE", "UTF-32LE"}) {
      iconv_t cd = iconv_open(candidate, "UTF-8");
      if (cd != kRefused) {
        iconv_close(cd);
        return candidate;
      }
    }
    return static_cast<const char*>(nullptr);
  }();
  return name;
}
