// Profile (INI) files under the Windows names, for the Linux build.
//
// A profile file is a text of lines. A line that starts, after blanks, with
// '[' opens a section named up to ']'; in a section, a line "key = value"
// gives a key (the key is followed by a tab, a space or '='; the value runs
// from after the first '=' and its following blanks to the end of the
// line); lines that begin with ':' are comments. Section and key names match
// ignoring case as the C library folds it (wcscasecmp). A file that begins
// with the bytes FF FE is UTF-16LE text, any other file text of code page 0;
// a rewrite keeps the file's form.
//
// A file name holding no '/' or '\' names a file in the user's home
// directory (from the password database); '\' reads as '/'. A name of more
// than MAX_PATH characters is refused. The default profile is the home
// directory's ".KVR.conf".
//
// Files are read whole and rewritten in place without a lock: concurrent
// writers of one file, in this process or another, lose each other's changes.
#pragma once

#include "runtime/WinTypes.h"

#ifndef _WIN32
// The value of `key` in `section`, cut to size - 1 characters and
// terminated; returns the characters written. A found key with an empty
// value gives 0. A null key lists the section's keys, a null section the
// file's sections, each name followed by CR LF, as far as the room allows.
// When the file, section or key is missing the default is copied instead
// (an empty text for a null default).
DWORD GetPrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue, wchar_t* out,
                               DWORD size, const wchar_t* file);
// The same with texts of code page 0.
DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* out, DWORD size,
                               const char* file);
DWORD GetPrivateProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue, wchar_t* out,
                              DWORD size, const wchar_t* file);
// The value read as a decimal number (wcstol), the default when absent.
UINT GetPrivateProfileInt(const wchar_t* section, const wchar_t* key, int defaultValue, const wchar_t* file);

// Sets the key's value: the key's line is replaced, or added to the section
// (before its first empty line), or the section is added at the end with it.
// A null value removes the key's line; a null key removes the whole section.
// The file is created when absent. 1 on success.
BOOL WritePrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* value, const wchar_t* file);
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* file);
BOOL WritePrivateProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* value, const wchar_t* file);

// The same on the default profile.
DWORD GetProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue, wchar_t* out,
                       DWORD size);
UINT GetProfileInt(const wchar_t* section, const wchar_t* key, int defaultValue);
BOOL WriteProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* value);

// The default profile's path into out of `size` characters; 0 when the home
// directory is unknown or the path does not fit.
BOOL bGetKVRCONFPath(wchar_t* out, int size);
#endif
