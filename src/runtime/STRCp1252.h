// Windows-1252 and 7-bit ANSI: tests and maps of single characters and the
// table conversion of whole texts. No locale is involved: the tables are the
// code page's own (ov/Windows1252.h).
#pragma once

#include <array>
#include <cstdint>

// Windows-1252 byte to the byte of its upper-case letter without accent
// (a-z to A-Z, accented letters to their base capital, ligatures to their
// capital form); every other byte to itself.
extern const std::array<unsigned char, 256> pToNoAccentUpper_Latin1;

// True, with the byte, when the character has a Windows-1252 byte.
bool STR_bIsCp1252(wchar_t ch, unsigned char& byte);
bool STR_bIsCp1252(wchar_t ch);
bool STR_bIsCp1252(const wchar_t* text);  // every character; null: true
// True, with the byte, when the character has a byte in a MariaDB server's
// latin1: Windows-1252, whose five unassigned bytes (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) the server reads as the C1 controls of the same value.
bool STR_bIsServerLatin1(wchar_t ch, unsigned char& byte);
// Every character (of the first n) below 128; null: true.
bool STR_bIsANSI7(const wchar_t* text);
bool STR_bIsANSI7(const wchar_t* text, int n);
bool STR_bIsANSI7(const char* text);
bool STR_bIsANSI7(const char* text, int n);
bool STR_bIsANSI7(wchar_t ch);
bool STR_bIsANSI7(char ch);
// The Windows-1252 byte, or defaultByte with *usedDefault = 1 (when given).
char STR_ToCP1252(wchar_t ch, char defaultByte, int* usedDefault);
// ch when below 128, else defaultByte.
char STR_ToAnsi7(wchar_t ch, char defaultByte);
// The character of a Windows-1252 byte.
wchar_t STR_FromCP1252(unsigned char byte);
// The byte when below 0x80, else defaultCharacter.
wchar_t STR_FromAnsi7(char byte, wchar_t defaultCharacter);
// Windows-1252 bytes (length -1: up to and including the terminator) to at
// most count characters; returns the number written, or the number needed
// without a destination or with a count of 0.
int STR_CP1252ToWideChar(const char* source, int length, wchar_t* destination, int count);
// The reverse, with WideCharToMultiByte's rules: a character without a byte
// becomes defaultText ("?" when null; cut when it does not fit) and sets
// *usedDefault (when given). Returns the bytes written (or needed).
int STR_WideCharToCP1252(const wchar_t* source, int length, char* destination, int size,
                         const char* defaultText, int* usedDefault);
