// An array of owned wide strings.
//
// CTStringArray holds pointers to CTString objects that it allocates one by
// one: every text it is given is copied into a new string, every string it
// removes or replaces is deleted, and each string is held by exactly one
// slot. Strings read through operator[] stay owned by the array. Its base,
// CTTableau<CTString*>, is the plain pointer array, which owns nothing.
//
// The virtual operations keep the host's slot order: the four of
// CTableauDeBuffer, Initialise(value, n) of CTTableau, then the string
// operations in the order declared below.
//
// Positions are 0-based: 0 to count for an insertion, 0 to count - 1
// otherwise. A position outside the array changes nothing (the copy made for
// it is deleted) and the operation answers 0. When memory runs out the text
// is not added and the array keeps what it held.
//
// Concurrency: none; an array belongs to one thread.
#pragma once

#include "runtime/Tableau.h"
#include "runtime/Tstring.h"

class CTStringArray : public CTTableau<CTString*> {
 public:
  // Grows by 1 (by 20 past 100 slots), compaction threshold 30.
  CTStringArray() : CTTableau<CTString*>(1, 30) {}
  // Deletes every string, then frees the array.
  ~CTStringArray() override;
  CTStringArray(const CTStringArray&) = delete;
  CTStringArray& operator=(const CTStringArray&) = delete;

  // The base fills would put one pointer in several slots: here they delete
  // the strings held and fill the array with n separate copies of the text
  // of *value (a CTString* slot value; null copies as empty).
  int Initialise(const void* value, int n) override;
  int Initialise(CTString* const& value, int n) override;

  // ---- Adding: each appends a new copy; the base append's result ----
  virtual int Ajoute(const CTString* text);
  // Null gives an empty string.
  virtual int Ajoute(const wchar_t* text);
  // A copy of every string of other, in order (other may be this array).
  virtual int Ajoute(const CTTableau<CTString*>& other);
  // A new copy inserted before pos (0 <= pos <= count).
  virtual int Insere(const CTString* text, int pos);
  virtual int Insere(const wchar_t* text, int pos);
  // Replaces the string at pos by a new copy and deletes the one replaced.
  virtual int SetAt(const CTString* text, int pos);
  virtual int SetAt(const wchar_t* text, int pos);
  // Deletes the string at pos and closes the gap.
  virtual int Supprime(int pos);
  // Deletes every string; the storage stays for reuse.
  virtual void SupprimeTout();
  // The string at pos, still owned by the array; null outside the array.
  virtual CTString* operator[](int pos) const;
  // First position at or after start whose string equals text, exactly when
  // exact is not 0, otherwise ignoring case and accents (host locale); a null
  // text is the empty text. -1 when absent or start is outside the array.
  virtual int nRecherche(const wchar_t* text, int exact, int start) const;
  // Ascending by binary comparison.
  virtual void TrieCroisssant();
  // Ascending ignoring case with the platform's wcscasecmp.
  virtual void TrieCroisssantI();
  // Descending by binary comparison.
  virtual void TrieDecroisssant();
  // out becomes every string joined with sep between two of them (none when
  // sep is null or empty), in one exactly sized buffer. An empty array
  // leaves out unchanged. 0 when the buffer cannot be allocated.
  virtual BOOL bFusion(CTString* out, const wchar_t* sep) const;
  // Empties the array, then appends every field of text split at the
  // separator text, in order, empty fields included. A string without buffer
  // (or an empty plain text) gives no field; a null or empty separator gives
  // the whole text as one field.
  virtual void Decoupe(const CTString& text, const wchar_t* sep);
  virtual void Decoupe(const wchar_t* text, const wchar_t* sep);
  // Appends n copies of text; the array is not emptied first.
  virtual int Initialise(const wchar_t* text, int n);
  // Appends a copy of at most n characters of text (up to its terminator).
  virtual int vAjoute(const wchar_t* text, long n);
  // Deletes the last n strings; n outside 0..count changes nothing (0).
  virtual int SupprimeDernier(int n);

  // ---- Non-virtual helpers ----
  // Appends a new string that takes text's buffer; text is left empty.
  int AjouteRecupere(CTString* text);
  // Appends an empty string, then formats into it as CTString::FormatV;
  // the formatter's result (-1 on failure, the string then stays empty).
  int AjoutePrintf(const wchar_t* format, ...);
  // Appends an empty string, then sets it to the module message formatter's
  // output (FormatMessageW) when that is not empty; that output's length.
  DWORD AjouteFormatMessageWin(const wchar_t* text, ...);

  // Splits text at sep, sorts the fields with TrieCroisssantI and joins them
  // back into out with sep; bFusion's result.
  static BOOL g_bTrieCroissantI(CTString* out, const wchar_t* text, const wchar_t* sep);

 private:
  // Comparisons over two array slots; a string without buffer is empty.
  static int __nCompare(const void* a, const void* b);
  static int __nCompareI(const void* a, const void* b);
  static int __nCompareInverse(const void* a, const void* b);

  // Appends a string the caller allocated; deletes it when refused.
  int _nAjouteNouveau(CTString* created);
  // Deletes every string and fills with n copies of the text of model.
  int _nRemplitCopies(const CTString* model, int n);
  void _Trie(int (*compare)(const void*, const void*));
  // Empties the array and appends the fields of text (an empty text is one
  // empty field).
  void _DecoupeTexte(const wchar_t* text, const wchar_t* sep);
};
