// Append buffer for text built a bit at a time: SQL text, literals, error
// details and dumps.
//
// CXYStringConcat<wchar_t> holds wide text, CXYStringConcat<char> the bytes
// of an ANSI or UTF-8 text. The owner chooses the grow step when it creates
// the builder and may empty the text at any time by setting m_nLength to 0:
// the buffer stays for reuse, and length 0 means empty whatever the buffer
// still holds. The buffer is allocated on the first append that needs room
// and belongs to the builder, which frees it when destroyed.
//
// Growth: before n more units are copied, when m_nLength + n exceeds
// m_nCapacity the capacity becomes the next multiple of the step strictly
// above m_nLength + n and the buffer is reallocated to capacity + 1 units
// (the terminator has its own unit). So one reallocation serves a whole step
// of appends. Converting appends reserve four units per source unit and keep
// only what the conversion wrote.
//
// Failures: appends report nothing. When the heap refuses to grow the buffer,
// or a conversion writes nothing, the append adds nothing and the text stays
// as it was. After every append the text is terminated at m_nLength.
//
// Concurrency: none; a builder belongs to one thread.
#pragma once

#include <cstddef>
#include <type_traits>

template <typename T>
class CXYStringConcat {
  static_assert(std::is_same_v<T, char> || std::is_same_v<T, wchar_t>);

 public:
  static constexpr bool kWide = std::is_same_v<T, wchar_t>;

  // The empty text that readers of an empty builder hand out.
  static const T ChaineVide[1];

  explicit CXYStringConcat(size_t step) : m_nStep(step) {}
  ~CXYStringConcat();
  CXYStringConcat(const CXYStringConcat&) = delete;
  CXYStringConcat& operator=(const CXYStringConcat&) = delete;

  // ---- Reading and editing ----
  // Exact comparison; an empty builder equals an empty or null text.
  bool bEstEgal(const T* text) const;
  // Upper case in place through the host locale; nothing when empty.
  void Majuscule();
  // First occurrence at or after `from` (a negative start counts as 0); -1
  // when absent, when the builder is empty or the text is null or empty.
  long nPos(const T* text, long from) const;
  long nPos(T ch, long from) const;

  // ---- Plain appends ----
  // n units as they are; nothing when src is null or n <= 0.
  void Add(const T* src, long n);
  // A terminated wide text; nothing when null or empty.
  void Add(const wchar_t* text)
    requires kWide;
  // Wide builder: the n characters as they are. Narrow builder: the n
  // characters converted into the code page.
  void AddWide(const wchar_t* src, long n, unsigned codePage);
  // Narrow builder: the n bytes as they are. Wide builder: the n bytes
  // converted from the code page.
  void AddAnsi(const char* src, long n, unsigned codePage);
  // Narrow builder: the n bytes of the code page converted to UTF-8. Wide
  // builder: as AddAnsi.
  void AddAnsiToUTF8(const char* src, long n, unsigned codePage);
  // Conversion step of the SQL text builder: the n UTF-8 bytes of src into
  // dst, which has room for n units; wide characters for the wide builder,
  // bytes of the code page for the narrow one. Returns the units written.
  static long _nUTF8ToX(const char* src, long n, T* dst, int codePage);
  // Grows the buffer so that it holds `needed` bytes and a terminator, by
  // the growth rule; never shrinks it. For owners that write into the buffer
  // themselves. False when the heap refuses (the buffer then unchanged).
  bool _AugmenteTaille(size_t needed)
    requires(!kWide);
  // Replaces the `removed` units at pos by the n units of src, which may lie
  // in the builder's own buffer, and terminates the text. For the SQL text
  // builder's editors. REQUIRES: pos + removed <= m_nLength. False when the
  // heap refuses to grow the buffer (the text then unchanged).
  bool _bRemplaceZone(size_t pos, size_t removed, const T* src, size_t n);

  // ---- Number appends ----
  // The decimal text, left-padded with '0' to `width` characters when width
  // is not -1, the value is above 0 and its text is shorter; never cut.
  void AddNumber(int value, int width);
  void AddNumber(long value, int width);
  // Upper-case hexadecimal digits: 2, 4, 8 or 16 of them.
  void AddNumberHexa(unsigned char value);
  void AddNumberHexa(unsigned short value);
  void AddNumberHexa(unsigned int value);
  void AddNumberHexa(unsigned long value);
  // 8 characters '0' or '1', most significant bit first when msbFirst is
  // not 0.
  void AddNumberBinary(unsigned char value, int msbFirst);

  // Pads the terminated text in `text` on the left with '0' to exactly
  // `width` characters when it is shorter. REQUIRES: text has room for
  // width + 1 units.
  static void _AddPrefix0(T* text, int width);

  T* m_pszBuffer = nullptr;  // terminated after every append; null before the first
  size_t m_nLength = 0;      // units in use
  size_t m_nCapacity = 0;    // units the buffer holds, terminator not counted
  size_t m_nStep;            // grow step, set by the owner

 private:
  // Makes room for n more units by the growth rule; false when it cannot.
  bool _bReserve(size_t n);
  // Grows the buffer to hold `needed` units and a terminator.
  bool _bGrowTo(size_t needed);
  // Adds n units that the caller wrote at the end of the text.
  void _Commit(size_t n);
  void _AddDecimal(long value, int width);
  void _AddHexa(unsigned long long value, int digits);
};

extern template class CXYStringConcat<char>;
extern template class CXYStringConcat<wchar_t>;
