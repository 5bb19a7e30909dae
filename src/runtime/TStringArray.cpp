/*
 * Keeps an array of separately allocated strings in step with a base array that stores bare
 * pointers. Additions build the new string first, then offer its pointer to the base and delete it
 * if refused; removals read the pointer before the base drops the slot, and delete the string
 * afterwards. Splitting, filling and joining are built on these operations. Several of them accept
 * text that belongs to the array itself, so source text is copied, or the old string deleted, in
 * an order that keeps it readable.
 */
#include "runtime/TStringArray.h"
#include "runtime/CrtCompat.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

namespace {

// The text of a slot's string; a string without buffer reads as empty.
const wchar_t* SlotText(const void* slot) {
  const CTString* text = *static_cast<CTString* const*>(slot);
  return text == nullptr ? L"" : text->pszGet();
}

size_t TextLength(const wchar_t* text) { return text == nullptr ? 0 : std::wcslen(text); }

}  // namespace

// The base holds only pointers, so the strings must be deleted here, before its destructor runs.
CTStringArray::~CTStringArray() { SupprimeTout(); }

int CTStringArray::_nAjouteNouveau(CTString* created) {
  // Accepting null lets callers pass the result of a nothrow new directly.
  if (created == nullptr) return 0;
  // The base copies an element from the address it is given, and the element is the pointer
  // itself, hence &created.
  const int result = CTableauDeBuffer::Ajoute(&created);
  if (!result) delete created;
  return result;
}

int CTStringArray::_nRemplitCopies(const CTString* model, int n) {
  if (n < 0) return 0;
  // The model may be one of the strings about to be deleted.
  const CTString text(model == nullptr ? L"" : model->pszGet());
  SupprimeTout();
  if (n > 0 && !AlloueMemoire(n)) return 0;
  // Picks the plain-text overload, which appends n copies; the array therefore had to be emptied
  // first.
  return Initialise(text.pszGet(), n);
}

int CTStringArray::Initialise(const void* value, int n) {
  // value points to a slot, not to a string, so it is dereferenced once to get the CTString
  // pointer.
  return _nRemplitCopies(value == nullptr ? nullptr : *static_cast<CTString* const*>(value), n);
}

int CTStringArray::Initialise(CTString* const& value, int n) { return _nRemplitCopies(value, n); }

// The conditional has type const wchar_t*, so this reaches the plain-text overload even for null.
// Insere and SetAt forward in the same way.
int CTStringArray::Ajoute(const CTString* text) { return Ajoute(text == nullptr ? nullptr : text->pszGet()); }

int CTStringArray::Ajoute(const wchar_t* text) { return _nAjouteNouveau(new (std::nothrow) CTString(text)); }

int CTStringArray::Ajoute(const CTTableau<CTString*>& other) {
  // Counted first, so that appending an array to itself copies it once.
  const int count = other.nGetNbElement();
  for (int i = 0; i < count; ++i) {
    // A failure stops the copy, and the strings appended so far stay in the array.
    if (!Ajoute(other.tGetAt(i))) return 0;
  }
  return 1;
}

int CTStringArray::Insere(const CTString* text, int pos) {
  return Insere(text == nullptr ? nullptr : text->pszGet(), pos);
}

int CTStringArray::Insere(const wchar_t* text, int pos) {
  // Checked before allocating, so a bad position costs no copy.
  if (pos < 0 || pos > m_nNbElement) return 0;
  CTString* created = new (std::nothrow) CTString(text);
  if (created == nullptr) return 0;
  const int result = CTableauDeBuffer::Insere(&created, pos);
  if (!result) delete created;
  return result;
}

int CTStringArray::SetAt(const CTString* text, int pos) {
  return SetAt(text == nullptr ? nullptr : text->pszGet(), pos);
}

int CTStringArray::SetAt(const wchar_t* text, int pos) {
  if (pos < 0 || pos >= m_nNbElement) return 0;
  // The copy is made before the slot is touched, so a failed allocation leaves the old string in
  // place.
  CTString* created = new (std::nothrow) CTString(text);
  if (created == nullptr) return 0;
  CTString* replaced = tGetAt(pos);
  CTableauDeBuffer::SetAt(&created, pos);
  // Deleted last: text may have been the replaced string's own buffer.
  delete replaced;
  return 1;
}

int CTStringArray::Supprime(int pos) {
  if (pos < 0 || pos >= m_nNbElement) return 0;
  // Once the gap is closed, this position holds the following string, so the pointer has to be
  // fetched first.
  CTString* removed = tGetAt(pos);
  CTableauDeBuffer::Supprime(pos, 1);
  delete removed;
  return 1;
}

void CTStringArray::SupprimeTout() {
  while (m_nNbElement > 0) SupprimeDernier(1);
}

CTString* CTStringArray::operator[](int pos) const { return tGetAt(pos); }

int CTStringArray::nRecherche(const wchar_t* text, int exact, int start) const {
  // A negative start searches from the beginning; one past the end skips the loop and gives -1.
  if (start < 0) start = 0;
  const wchar_t* wanted = text == nullptr ? L"" : text;
  for (int i = start; i < m_nNbElement; ++i) {
    const CTString* candidate = tGetAt(i);
    // A null slot never matches here, not even an empty text, although sorting and joining read it
    // as empty.
    if (candidate == nullptr) continue;
    const bool equal = exact != 0 ? std::wcscmp(candidate->pszGet(), wanted) == 0 : candidate->bEstEgalI(wanted);
    if (equal) return i;
  }
  return -1;
}

int CTStringArray::__nCompare(const void* a, const void* b) { return std::wcscmp(SlotText(a), SlotText(b)); }

int CTStringArray::__nCompareI(const void* a, const void* b) { return wcscasecmp(SlotText(a), SlotText(b)); }

// Swapping the arguments reverses the order.
int CTStringArray::__nCompareInverse(const void* a, const void* b) { return std::wcscmp(SlotText(b), SlotText(a)); }

void CTStringArray::_Trie(int (*compare)(const void*, const void*)) {
  // The sort swaps the pointers and leaves the strings where they are, so a CTString* obtained
  // earlier stays valid but may be at another position. qsort promises no order among equal
  // elements, such as "a" and "A" when case is ignored.
  if (m_nNbElement > 1) std::qsort(pGetTableau(), static_cast<size_t>(m_nNbElement), sizeof(CTString*), compare);
}

void CTStringArray::TrieCroisssant() { _Trie(__nCompare); }

void CTStringArray::TrieCroisssantI() { _Trie(__nCompareI); }

void CTStringArray::TrieDecroisssant() { _Trie(__nCompareInverse); }

BOOL CTStringArray::bFusion(CTString* out, const wchar_t* sep) const {
  if (out == nullptr) return FALSE;
  // Returning here also protects the count - 1 below, which would turn into a huge size_t for an
  // empty array.
  if (m_nNbElement == 0) return TRUE;
  const size_t sepLength = TextLength(sep);
  // For "ab", "" and "c" joined with ", ", the separators take 4 characters and the texts 3, so 8
  // are allocated with the terminator.
  size_t total = sepLength * static_cast<size_t>(m_nNbElement - 1);
  for (int i = 0; i < m_nNbElement; ++i) total += TextLength(SlotText(pGetElement(i)));
  wchar_t* joined = static_cast<wchar_t*>(std::malloc((total + 1) * sizeof(wchar_t)));
  if (joined == nullptr) return FALSE;
  wchar_t* end = joined;
  for (int i = 0; i < m_nNbElement; ++i) {
    if (i > 0 && sepLength > 0) {
      std::wmemcpy(end, sep, sepLength);
      end += sepLength;
    }
    const wchar_t* text = SlotText(pGetElement(i));
    // The copy loop must measure the same texts as the sizing loop; nothing between the two
    // changes the array, so the lengths agree with total.
    const size_t length = std::wcslen(text);
    std::wmemcpy(end, text, length);
    end += length;
  }
  *end = 0;
  // out may be one of this array's strings: it takes the joined text last.
  out->SetBuffer(joined);
  return TRUE;
}

void CTStringArray::Decoupe(const CTString& text, const wchar_t* sep) {
  // Field 0 exists unless the string has no buffer (an allocated empty text
  // has one empty field).
  const wchar_t* start = nullptr;
  long length = 0;
  // Only the result matters: it tells a string without a buffer from an allocated empty one, which
  // the plain-text overload below cannot do. The position and length are not used.
  if (!text.bExtraitChainePos(0L, sep, &start, &length)) {
    SupprimeTout();
    return;
  }
  _DecoupeTexte(text.pszGet(), sep);
}

void CTStringArray::Decoupe(const wchar_t* text, const wchar_t* sep) {
  if (text == nullptr || text[0] == 0) {
    SupprimeTout();
    return;
  }
  _DecoupeTexte(text, sep);
}

void CTStringArray::_DecoupeTexte(const wchar_t* text, const wchar_t* sep) {
  // The text may be one of the strings about to be deleted.
  const CTString source(text);
  SupprimeTout();
  const wchar_t* field = source.pszGet();
  const size_t sepLength = TextLength(sep);
  for (;;) {
    // An empty separator must not reach wcsstr, which would match at field itself, and the loop
    // would never advance.
    const wchar_t* next = sepLength == 0 ? nullptr : std::wcsstr(field, sep);
    if (next == nullptr) {
      // Whatever follows the last separator is a field, even when empty: "a;;b" split at ";" gives
      // "a", "" and "b", and ";" alone gives two empty fields.
      Ajoute(field);
      return;
    }
    // Adjacent separators give a length of 0, for which vAjoute appends an empty string.
    vAjoute(field, next - field);
    field = next + sepLength;
  }
}

int CTStringArray::Initialise(const wchar_t* text, int n) {
  // Zero or a negative n adds nothing and still succeeds. A failure midway keeps the copies
  // already added.
  for (int i = 0; i < n; ++i) {
    if (!Ajoute(text)) return 0;
  }
  return 1;
}

int CTStringArray::vAjoute(const wchar_t* text, long n) {
  CTString* created = new (std::nothrow) CTString;
  if (created == nullptr) return 0;
  // A null text or a length of 0 or less leaves the new string empty, but it is still appended.
  if (text != nullptr && n > 0) created->Set(text, static_cast<unsigned long>(n));
  return _nAjouteNouveau(created);
}

int CTStringArray::SupprimeDernier(int n) {
  if (n < 0 || n > m_nNbElement) return 0;
  for (int i = 0; i < n; ++i) {
    // The count shrinks with each pass, so this is the current last string each time. Its pointer
    // is read before the base drops the slot.
    CTString* removed = tGetAt(m_nNbElement - 1);
    CTableauDeBuffer::SupprimeDernier(1);
    delete removed;
  }
  return 1;
}

int CTStringArray::AjouteRecupere(CTString* text) {
  CTString* created = new (std::nothrow) CTString;
  if (created == nullptr) return 0;
  // The buffer changes owner without the text being copied. If the allocation above fails, text
  // has not been touched.
  if (text != nullptr) created->Transfert(*text);
  const int result = CTableauDeBuffer::Ajoute(&created);
  if (!result) {
    // Refused: the text goes back to its owner.
    if (text != nullptr) text->Transfert(*created);
    delete created;
  }
  return result;
}

int CTStringArray::AjoutePrintf(const wchar_t* format, ...) {
  CTString* created = new (std::nothrow) CTString;
  // A refused string has already been deleted by _nAjouteNouveau, so created must not be used
  // after a failure. Once accepted it belongs to the array, and a failed format leaves it there as
  // an element.
  if (created == nullptr || !_nAjouteNouveau(created)) return -1;
  va_list args;
  va_start(args, format);
  const int result = created->FormatV(format, args);
  va_end(args);
  return result;
}

DWORD CTStringArray::AjouteFormatMessageWin(const wchar_t* text, ...) {
  CTString* created = new (std::nothrow) CTString;
  if (created == nullptr || !_nAjouteNouveau(created)) return 0;
  va_list args;
  va_start(args, text);
  // The arguments are passed by address, the form FormatMessageW takes its va_list in.
  const DWORD result = created->FormatMessageV(text, &args);
  va_end(args);
  return result;
}

BOOL CTStringArray::g_bTrieCroissantI(CTString* out, const wchar_t* text, const wchar_t* sep) {
  CTStringArray fields;
  // The fields are copies, so out is written only after text has been fully read. "b;A;c" becomes
  // "A;b;c"; an empty text gives no fields, and bFusion then leaves out unchanged and returns
  // TRUE.
  fields.Decoupe(text, sep);
  fields.TrieCroisssantI();
  return fields.bFusion(out, sep);
}
