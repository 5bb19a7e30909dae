// A wide text in the form a client-library call takes it: the bytes of the
// text in a code page, made for one call and freed with this object.
//
// A null text stays null; an empty text becomes "". Characters that the
// code page cannot hold become '?'.
#pragma once

#include <string>

class CMySQLText {
 public:
  CMySQLText(const wchar_t* text, unsigned codePage);
  CMySQLText(const CMySQLText&) = delete;
  CMySQLText& operator=(const CMySQLText&) = delete;

  // Null when the text was null.
  const char* pszGet() const { return m_bNull ? nullptr : m_sBytes.c_str(); }
  // The length in bytes, without the terminator.
  unsigned long nLength() const { return static_cast<unsigned long>(m_sBytes.size()); }

 private:
  std::string m_sBytes;
  bool m_bNull;
};
