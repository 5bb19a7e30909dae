// A keyed 64-bit digest (SipHash-2-4) under a key drawn at random once per
// process.
//
// It lets a text that must never be kept in clear, such as a password, still
// tell two values apart: equal texts give equal digests within the process,
// different texts differ except with negligible chance, and nothing outside
// the process can test a guess against a digest because the key never leaves
// it. Digests are not stable across processes and must never be stored.
//
// Concurrency: any thread; the key is drawn on first use.
#pragma once

#include <cstddef>
#include <cstdint>

uint64_t KeyedDigest_ll(const void* data, size_t size);
// The same under a key of the caller's; for checking the function itself.
uint64_t KeyedDigest_llWithKey(const void* data, size_t size, uint64_t k0, uint64_t k1);

// The digest of the wide text (its characters, no terminator) as 16
// upper-case hexadecimal digits and a terminator.
void KeyedDigest_Hexa(const wchar_t* text, wchar_t (&out)[17]);
