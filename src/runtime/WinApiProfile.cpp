/*
 * Reads and edits profile files by loading them whole as a list of lines. A read finds the section
 * with FindSection, picks the answer in ReadProfileString and lets the public function cut it to
 * the caller's buffer. A write goes through the same load, changes the list in bEdit and encodes
 * all of it back over the open file. Lines keep their line ends in memory, so Content strips them
 * before parsing. The public functions turn an exhausted memory into a failure result or an empty
 * text rather than letting the exception out.
 */
#include "runtime/WinApiProfile.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "runtime/GestionMultilangue.h"
#include "runtime/STR.h"
#include "runtime/STRGetLine.h"
#include "runtime/UTF8Text.h"
#include "runtime/WinApiDirectory.h"
#include "runtime/xEmulUnicode.h"

namespace {

constexpr size_t kNotFound = static_cast<size_t>(-1);

// The user's home directory from the password database, in UTF-8.
bool bHomeDirectory(std::string* home) {
  struct passwd entry;
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  // The strings of entry live in buffer, so the directory must be copied out before the function
  // returns. No entry for the user is not an error of getpwuid_r: it returns 0 and leaves found
  // null.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr)
    return false;
  *home = found->pw_dir;
  return true;
}

// The file a profile name stands for, in UTF-8; false for a null, empty or
// too long name, or a bare name without a home directory.
bool bProfilePath(const wchar_t* name, std::string* path) {
  // The limit applies to the name as given, before a home directory is put in front.
  if (name == nullptr || *name == 0 || wcslen(name) > static_cast<size_t>(MAX_PATH)) return false;
  std::wstring unixName(name);
  // Any separator makes the name a path of its own: app.ini lands in the home directory, while
  // conf\app.ini becomes conf/app.ini, relative to the current directory.
  bool bare = true;
  for (wchar_t& ch : unixName) {
    if (ch == L'\\') ch = L'/';
    if (ch == L'/') bare = false;
  }
  if (!bare) {
    *path = Utf8Of(unixName.c_str());
    return true;
  }
  if (!bHomeDirectory(path)) return false;
  *path += '/';
  *path += Utf8Of(unixName.c_str());
  return true;
}

// A profile file in memory: its form and its lines, each with the line end
// it was read with.
struct SProfileText {
  // The two mark bytes are not part of lines; Encode puts them back when this is set.
  bool utf16 = false;
  std::vector<std::wstring> lines;
};

// Joins the surrogate pairs that the UTF-16 line reader widened one unit at
// a time.
std::wstring JoinSurrogates(const wchar_t* units, size_t count) {
  std::wstring text;
  text.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const wchar_t unit = units[i];
    // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A half without its
    // partner is copied as it is, and the test of i + 1 keeps the look ahead inside the units.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      text += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      text += unit;
    }
  }
  return text;
}

// Converts in two passes, the first with no output buffer to learn the length. A length of 0 or
// less gives an empty text. The explicit count means that bytes needs no terminator.
std::wstring WideOfCodePage0(const char* bytes, int count) {
  const int characters = MultiByteToWideChar(0, 0, bytes, count, nullptr, 0);
  std::wstring text(characters > 0 ? static_cast<size_t>(characters) : 0, L'\0');
  if (characters > 0) MultiByteToWideChar(0, 0, bytes, count, text.data(), characters);
  return text;
}

// Reads the whole file; false on a read error or when memory runs out.
bool bLoad(FILE* file, SProfileText* text) {
  unsigned char mark[2];
  text->utf16 = fread(mark, 1, 2, file) == 2 && mark[0] == 0xFF && mark[1] == 0xFE;
  // Without the mark, the bytes just read belong to the first line. The seek also clears the
  // end-of-file state left by a file shorter than two bytes.
  if (!text->utf16 && fseek(file, 0, SEEK_SET) != 0) return false;
  char* bytes = nullptr;
  wchar_t* wide = nullptr;
  size_t capacity = 0;
  bool ok = true;
  for (;;) {
    // A negative count means end of file as well as failure. Clearing errno first makes sure that
    // an ENOMEM seen below comes from this call and not from an earlier one.
    errno = 0;
    const int n = text->utf16 ? __STRG_nGetLine<wchar_t, unsigned short>(&wide, &capacity, file)
                              : STRG_nGetLine<char>(&bytes, &capacity, file);
    if (n < 0) {
      ok = errno != ENOMEM && !ferror(file);
      break;
    }
    text->lines.push_back(text->utf16 ? JoinSurrogates(wide, static_cast<size_t>(n) / 2) : WideOfCodePage0(bytes, n));
  }
  // The line reader takes the same buffer back for every line, so it is freed once after the loop.
  // The buffer of the form not in use is still null, which free accepts.
  free(bytes);
  free(wide);
  return ok;
}

// The text written back in the file's form.
std::string Encode(const SProfileText& text) {
  std::wstring all;
  for (const std::wstring& line : text.lines) all += line;
  std::string out;
  if (text.utf16) {
    const int units = WideCharToUTF16(all.c_str(), static_cast<int>(all.size()), nullptr, 0);
    std::vector<unsigned short> utf16(static_cast<size_t>(units));
    WideCharToUTF16(all.c_str(), static_cast<int>(all.size()), utf16.data(), units);
    // The mark is written even when no lines are left, so a UTF-16 file that has been emptied is
    // still recognised as UTF-16 at the next load.
    out = "\xFF\xFE";
    for (unsigned short unit : utf16) {
      // Low byte first: the unit 0x0041 is stored as 41 00, whatever the byte order of the
      // machine.
      out += static_cast<char>(unit & 0xFF);
      out += static_cast<char>(unit >> 8);
    }
  } else if (!all.empty()) {
    const int bytes = WideCharToMultiByte(0, 0, all.c_str(), static_cast<int>(all.size()), nullptr, 0, nullptr,
                                          nullptr);
    out.resize(static_cast<size_t>(bytes));
    WideCharToMultiByte(0, 0, all.c_str(), static_cast<int>(all.size()), out.data(), bytes, nullptr, nullptr);
  }
  return out;
}

bool bBlank(wchar_t ch) { return ch == L' ' || ch == L'\t'; }

// The line without its line end.
std::wstring Content(const std::wstring& line) {
  size_t end = line.size();
  // At most one LF and then one CR go, in that order: a=1 CR LF becomes a=1. Blanks before the
  // line end remain part of the content.
  if (end > 0 && line[end - 1] == L'\n') --end;
  if (end > 0 && line[end - 1] == L'\r') --end;
  return line.substr(0, end);
}

// Gives text.size() for an empty or all-blank text, so callers must compare before indexing; bEdit
// uses that result to recognise an empty line.
size_t FirstNonBlank(const std::wstring& text) {
  size_t i = 0;
  while (i < text.size() && bBlank(text[i])) ++i;
  return i;
}

// The section name when the line opens a section.
bool bSectionHeader(const std::wstring& content, std::wstring* name) {
  const size_t open = FirstNonBlank(content);
  if (open >= content.size() || content[open] != L'[') return false;
  // A header without its closing bracket names the rest of the line: [abc gives abc. Text after
  // the bracket is ignored, and blanks inside the brackets belong to the name.
  const size_t close = content.find(L']', open + 1);
  *name = content.substr(open + 1, close == std::wstring::npos ? std::wstring::npos : close - open - 1);
  return true;
}

bool bSameName(const std::wstring& a, const wchar_t* b) { return wcscasecmp(a.c_str(), b) == 0; }

// The line gives the key: the key's name, then a tab, a space or '='.
bool bKeyLine(const std::wstring& content, const wchar_t* key) {
  const size_t start = FirstNonBlank(content);
  const size_t length = wcslen(key);
  // The length test guarantees a character after the key, which is read below. The key Port thus
  // matches port=80 but neither Ports=80 nor a line holding Port alone.
  if (start >= content.size() || content[start] == L':' || content.size() - start <= length) return false;
  if (wcsncasecmp(content.c_str() + start, key, length) != 0) return false;
  const wchar_t next = content[start + length];
  return next == L'\t' || next == L' ' || next == L'=';
}

// The first '=' splits the line, so path = a=b gives a=b. Trailing blanks stay in the value. A
// line that bKeyLine accepted on a blank may have no '=' and then has an empty value.
std::wstring ValueOf(const std::wstring& content) {
  const size_t equal = content.find(L'=');
  if (equal == std::wstring::npos) return std::wstring();
  size_t start = equal + 1;
  while (start < content.size() && bBlank(content[start])) ++start;
  return content.substr(start);
}

// The key of a line of a section, trailing blanks removed; empty for an
// empty line or a comment.
std::wstring KeyNameOf(const std::wstring& content) {
  const size_t start = FirstNonBlank(content);
  if (start >= content.size() || content[start] == L':') return std::wstring();
  size_t end = content.find(L'=', start);
  // A line without '=' counts as a key name from its first non-blank to its last.
  if (end == std::wstring::npos) end = content.size();
  while (end > start && bBlank(content[end - 1])) --end;
  return content.substr(start, end - start);
}

// The first line of the section and the line after its last; kNotFound when
// the file has no such section.
void FindSection(const SProfileText& text, const wchar_t* section, size_t* header, size_t* end) {
  *header = kNotFound;
  *end = text.lines.size();
  std::wstring name;
  for (size_t i = 0; i < text.lines.size(); ++i) {
    if (!bSectionHeader(Content(text.lines[i]), &name)) continue;
    // Once the section is found, the next header ends it, even one of the same name. Of several
    // sections with one name, reads and edits therefore see the first.
    if (*header != kNotFound) {
      *end = i;
      return;
    }
    if (bSameName(name, section)) *header = i;
  }
}

// Reads the profile; false when it cannot be opened or read.
bool bReadProfile(const wchar_t* name, SProfileText* text) {
  std::string path;
  if (!bProfilePath(name, &path)) return false;
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  const bool ok = bLoad(file, text);
  fclose(file);
  return ok;
}

// What a read answers before it is cut to the caller's buffer: the value,
// the list, or the default.
std::wstring ReadProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                               const wchar_t* file) {
  SProfileText text;
  if (bReadProfile(file, &text)) {
    std::wstring list;
    // Names come in file order, and a section that occurs twice is listed twice. A readable file
    // without sections gives an empty list; the default is for a file that cannot be read.
    if (section == nullptr) {
      std::wstring name;
      for (const std::wstring& line : text.lines)
        if (bSectionHeader(Content(line), &name)) list += name + L"\r\n";
      return list;
    }
    size_t header, end;
    FindSection(text, section, &header, &end);
    if (header != kNotFound) {
      for (size_t i = header + 1; i < end; ++i) {
        const std::wstring content = Content(text.lines[i]);
        if (key == nullptr) {
          const std::wstring name = KeyNameOf(content);
          if (!name.empty()) list += name + L"\r\n";
        } else if (bKeyLine(content, key)) {
          // The first matching line decides. An empty value is returned as such and does not fall
          // through to the default.
          return ValueOf(content);
        }
      }
      // A section that exists but has no keys answers with an empty list, whereas a key that was
      // not found goes on to the default.
      if (key == nullptr) return list;
    }
  }
  return defaultValue != nullptr ? defaultValue : L"";
}

// Sizes above INT32_MAX would turn negative as an int; the clamp keeps the cut working with a huge
// stated size.
int ClampedSize(DWORD size) { return size > INT32_MAX ? INT32_MAX : static_cast<int>(size); }

// Gives the last line its line end, so that a line can follow it.
void EndLastLine(SProfileText* text) {
  // Without this, a header appended to a file ending in a=1 would join that line as a=1[B] and be
  // lost as a header.
  if (!text->lines.empty() && (text->lines.back().empty() || text->lines.back().back() != L'\n'))
    text->lines.back() += L'\n';
}

// Applies one write to the text; false when nothing changes.
bool bEdit(SProfileText* text, const wchar_t* section, const wchar_t* key, const wchar_t* value) {
  size_t header, end;
  FindSection(*text, section, &header, &end);
  // An empty keyLine stands for a removal. An empty value is still a write, since the line then
  // holds the key and the equals sign.
  const std::wstring keyLine = key != nullptr && value != nullptr ? std::wstring(key) + L" = " + value + L"\n" : L"";
  if (header == kNotFound) {
    // A removal from a section that does not exist has nothing to do, and must not create the
    // section.
    if (keyLine.empty()) return false;
    EndLastLine(text);
    text->lines.push_back(L"[" + std::wstring(section) + L"]\n");
    text->lines.push_back(keyLine);
    return true;
  }
  auto first = text->lines.begin() + static_cast<std::ptrdiff_t>(header);
  // Takes out the header and all lines up to the next header, comments and empty lines included.
  if (key == nullptr) {
    text->lines.erase(first, text->lines.begin() + static_cast<std::ptrdiff_t>(end));
    return true;
  }
  size_t insertAt = kNotFound;
  for (size_t i = header + 1; i < end; ++i) {
    const std::wstring content = Content(text->lines[i]);
    if (bKeyLine(content, key)) {
      if (value == nullptr) {
        // Erasing shifts the later lines, so i and end are stale from here; the return below
        // leaves before they are used again.
        text->lines.erase(text->lines.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        text->lines[i] = keyLine;
      }
      return true;
    }
    // Remembers the first blank line so that a new key joins the keys above it. With the lines
    // [A], x = 1, an empty one and [B], the key goes in at index 2 and the empty line still
    // separates the sections.
    if (insertAt == kNotFound && FirstNonBlank(content) == content.size()) insertAt = i;
  }
  if (value == nullptr) return false;
  // With no blank line the key goes in front of the next header, or at the end of the file. The
  // last line of the file is the one place where the line before may lack its line end.
  if (insertAt == kNotFound) insertAt = end;
  if (insertAt == text->lines.size()) EndLastLine(text);
  text->lines.insert(text->lines.begin() + static_cast<std::ptrdiff_t>(insertAt), keyLine);
  return true;
}

BOOL WriteProfile(const wchar_t* section, const wchar_t* key, const wchar_t* value, const wchar_t* name) {
  std::string path;
  if (section == nullptr || !bProfilePath(name, &path)) return 0;
  // No O_TRUNC: the old contents must survive the open, as they are loaded and edited first. A new
  // file simply loads as no lines.
  const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (descriptor < 0) return 0;
  FILE* file = fdopen(descriptor, "r+b");
  if (file == nullptr) {
    // fdopen takes over the descriptor when it succeeds; after a failure it must still be closed
    // here.
    close(descriptor);
    return 0;
  }
  SProfileText text;
  bool ok = bLoad(file, &text);
  // When bEdit changes nothing the file is not rewritten, and the call still succeeds: removing a
  // key that is absent gives 1.
  if (ok && bEdit(&text, section, key, value)) {
    const std::string bytes = Encode(text);
    // The seek goes back to the start and is also what C requires between reading and writing on
    // one stream. The flush must precede the truncation so that the bytes are in the file when its
    // length is set; the truncation drops the old tail when the new text is shorter.
    ok = fseek(file, 0, SEEK_SET) == 0 && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
         fflush(file) == 0 && ftruncate(fileno(file), static_cast<off_t>(bytes.size())) == 0;
  }
  // fclose stands first so that the file is closed even when ok is false, and so that an error on
  // closing counts as a failure.
  return fclose(file) == 0 && ok;
}

// A narrow argument of code page 0 widened; null stays null.
class CWideArgument {
 public:
  // Null is remembered apart from the text because the two differ: a null key lists or removes a
  // section, an empty one does not.
  explicit CWideArgument(const char* text) : m_bNull(text == nullptr) {
    if (text != nullptr) m_text = WideOfCodePage0(text, static_cast<int>(strlen(text)));
  }
  const wchar_t* psz() const { return m_bNull ? nullptr : m_text.c_str(); }

 private:
  bool m_bNull;
  std::wstring m_text;
};

}  // namespace

DWORD GetPrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue, wchar_t* out,
                               DWORD size, const wchar_t* file) {
  if (out == nullptr || size == 0) return 0;
  out[0] = 0;
  try {
    const std::wstring answer = ReadProfileString(section, key, defaultValue, file);
    return static_cast<DWORD>(STR_nCut(out, ClampedSize(size), answer.c_str()));
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* out, DWORD size,
                               const char* file) {
  if (out == nullptr || size == 0) return 0;
  out[0] = 0;
  try {
    const CWideArgument wideSection(section), wideKey(key), wideDefault(defaultValue), wideFile(file);
    const std::wstring answer = ReadProfileString(wideSection.psz(), wideKey.psz(), wideDefault.psz(), wideFile.psz());
    // Code page 0 holds every character in one byte: the cut keeps whole
    // characters.
    const int written = WideCharToMultiByteWhileFits(0, answer.c_str(), answer.size(), out, size - 1, nullptr, nullptr);
    out[written] = 0;
    return static_cast<DWORD>(written);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

DWORD GetPrivateProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue, wchar_t* out,
                              DWORD size, const wchar_t* file) {
  return GetPrivateProfileStringW(section, key, defaultValue, out, size, file);
}

UINT GetPrivateProfileInt(const wchar_t* section, const wchar_t* key, int defaultValue, const wchar_t* file) {
  // The default travels as text through the same path as a stored value. The longest, -2147483648,
  // takes 11 characters, so 20 leave room for it and the terminator.
  wchar_t text[20];
  swprintf(text, 20, L"%d", defaultValue);
  wchar_t value[20];
  GetPrivateProfileStringW(section, key, text, value, 20, file);
  // A stored value that is not a number gives 0, not the default, and 80abc gives 80. A negative
  // number wraps: -1 comes back as 4294967295.
  return static_cast<UINT>(wcstol(value, nullptr, 10));
}

BOOL WritePrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* value, const wchar_t* file) {
  try {
    return WriteProfile(section, key, value, file);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* file) {
  // Widening the arguments allocates memory too, before the wide function's own handler is
  // entered, so it needs this one.
  try {
    const CWideArgument wideSection(section), wideKey(key), wideValue(value), wideFile(file);
    return WritePrivateProfileStringW(wideSection.psz(), wideKey.psz(), wideValue.psz(), wideFile.psz());
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

BOOL WritePrivateProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* value, const wchar_t* file) {
  return WritePrivateProfileStringW(section, key, value, file);
}

BOOL bGetKVRCONFPath(wchar_t* out, int size) {
  if (out == nullptr || size <= 0) return 0;
  out[0] = 0;
  try {
    std::string home;
    if (!bHomeDirectory(&home)) return 0;
    home += "/.KVR.conf";
    std::vector<wchar_t> wide(home.size() + 1);
    UTF8ToWide(wide.data(), static_cast<int>(wide.size()), home.c_str());
    // The terminator needs a place as well, so a path of exactly size characters is refused rather
    // than cut.
    if (wcslen(wide.data()) >= static_cast<size_t>(size)) return 0;
    wcscpy(out, wide.data());
    return 1;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

DWORD GetProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue, wchar_t* out,
                       DWORD size) {
  wchar_t path[MAX_PATH + 1];
  // Without a home directory the path is empty. bProfilePath refuses an empty name, so the read
  // answers with the default.
  if (!bGetKVRCONFPath(path, MAX_PATH + 1)) path[0] = 0;
  return GetPrivateProfileStringW(section, key, defaultValue, out, size, path);
}

UINT GetProfileInt(const wchar_t* section, const wchar_t* key, int defaultValue) {
  wchar_t path[MAX_PATH + 1];
  if (!bGetKVRCONFPath(path, MAX_PATH + 1)) path[0] = 0;
  return GetPrivateProfileInt(section, key, defaultValue, path);
}

BOOL WriteProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
  wchar_t path[MAX_PATH + 1];
  // The empty path makes the write fail with 0, where the reads above fall back to the default.
  if (!bGetKVRCONFPath(path, MAX_PATH + 1)) path[0] = 0;
  return WritePrivateProfileStringW(section, key, value, path);
}
