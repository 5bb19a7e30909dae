// A file-system path value.
//
// CFSPath keeps a path of at most MAX_PATH (260) characters in its inline
// buffer and a longer one in a dynamic string (CXYString<wchar_t>, from the
// host's string allocator). When the long-path string exists it holds the
// text and the inline buffer is empty. A path assigned whole with at most
// 260 characters goes inline and the long-path string is released; a path
// that grows past 260 characters moves into one. Copies share the long-path
// string; every change first makes it exclusive.
//
// Lengths are in characters; -1 means up to the terminator. '/' and '\' are
// both separators when the path is taken apart.
//
// Memory: when the host's allocator refuses a long path the path is left
// empty (an assignment) or unchanged (an append), never cut.
//
// Concurrency: none; a path belongs to one thread.
#pragma once

#include "runtime/WinApiDirectory.h"
#include "runtime/WinTypes.h"
#include "runtime/XYString.h"

class CFSPath {
 public:
  static constexpr int kInline = MAX_PATH;  // characters the inline buffer holds

  CFSPath() = default;
  // REQUIRES: text is not null.
  explicit CFSPath(const wchar_t* text) { Assign(text); }
  CFSPath(const CFSPath& other) { Assign(other); }
  CFSPath& operator=(const CFSPath& other) {
    Assign(other);
    return *this;
  }
  ~CFSPath() = default;

  // ---- Reading ----
  const wchar_t* pszGet() const { return bIsLong() ? m_clLong.pszGet() : m_szInline; }
  int nGetLength() const;
  bool bIsEmpty() const { return pszGet()[0] == 0; }
  // Whether the text is in the long-path string (which has a buffer).
  bool bIsLong() const { return m_clLong.nGetCapacite() > 0; }
  // The last '.' of the last component, or the end of the text.
  const wchar_t* pszGetExtension() const;
  // The last component.
  const wchar_t* pszGetFileAndExtension() const;
  // The path in UTF-8.
  CXYString<char> GetStringUTF8() const;

  // ---- Assigning ----
  // Copies the inline text and shares the other's long-path string.
  void Assign(const CFSPath& other);
  // length characters of text (-1: to its terminator); a null text empties
  // the path. The path's own text only changes the length (when given).
  void Assign(const wchar_t* text, int length = -1);
  void Clear();
  // Sets the length to n characters (the characters beyond the old length
  // are whatever the caller wrote after __PrepareModification).
  void __SetSize(int n);
  // Shortens to n characters; never lengthens.
  void Truncate(int n);
  // Room for n characters, the text kept; a long-path string above 260.
  // The writable text, or null when the room cannot be made.
  wchar_t* __PrepareModification(int n);

  // ---- Editing ----
  void ConvertToUnix();
  void ConvertToWindows();
  void WithDirectorySeparator();
  void WithoutDirectorySeparator();
  void ExtractDirectory();
  void ExtractFileAndExtension();
  void ExtractFile();
  void ExtractExtension();
  // Replaces the extension and its '.' (or appends when there is none) by
  // ext as it is; null is the empty text.
  void ChangeExtension(const wchar_t* ext);
  void ChangeFileAndExtension(const wchar_t* name);
  // The absolute form of text (GetFullPathName); empty when it fails.
  void AssignAbsolutePath(const wchar_t* text);
  void ConvertToAbsolute();
  // The absolute name of the running executable; 0 when it cannot be read
  // (the path then empty).
  BOOL bGetModule();
  // The name of a new, empty temporary file with that prefix, made in the
  // temporary directory; empty when none could be made.
  void CreateTempPath(const wchar_t* prefix);
  // Appends the text (the path's own text too); empty text: nothing.
  void Append(const wchar_t* text, int length = -1);
  // Appends after a '/' when the path is not empty and ends with no
  // separator and the text begins with none.
  void AppendWithDirectorySeparator(const wchar_t* text, int length = -1);
  // directory + separator, file, '.' + extension (each when not empty).
  void MakePath(const wchar_t* directory, const wchar_t* file, const wchar_t* extension);
  // Directory (separator included) and last component; either may be null.
  void Split(CFSPath* directory, CFSPath* file) const;
  // Directory, last component without extension, extension with its '.'.
  void Split(CFSPath* directory, CFSPath* name, CFSPath* extension) const;

  // Whether a separator must follow the first `length` characters of text.
  static bool __bNeedSeparator(const wchar_t* text, int length);

 private:
  // Replaces `removed` characters at pos by n characters of src (which may
  // lie in the path's own text). False when the room cannot be made.
  bool _bReplace(int pos, int removed, const wchar_t* src, int n);
  bool _bContains(const wchar_t* p) const;
  int _nFileStart() const;       // position of the last component
  int _nExtensionStart() const;  // position of the extension's '.', or the length

  wchar_t m_szInline[kInline + 2] = {};
  CXYString<wchar_t> m_clLong;
};
