/*
 * Turns a wide text into code-page bytes in two passes, the first measuring and the second
 * writing.
 */
#include "mariadb/MySQLText.h"

#include "runtime/GestionMultilangue.h"

CMySQLText::CMySQLText(const wchar_t* text, unsigned codePage) : m_bNull(text == nullptr) {
  if (text == nullptr || text[0] == 0) return;
  const int size = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return;
  m_sBytes.resize(static_cast<size_t>(size));
  WideCharToMultiByte(codePage, 0, text, -1, m_sBytes.data(), size, nullptr, nullptr);
  // The measured size counts the terminator: "abc" in code page 1252 gives 4, cut to 3.
  m_sBytes.resize(static_cast<size_t>(size) - 1);
}
