/*
 * Spreads key and value pairs over an array of lists by hash modulo the bucket count, and sums
 * character codes to hash texts. Adding, searching and removing go through the same bucket choice,
 * so a key's hash must not change while it is stored. Removal relies on the cursor that a search
 * leaves in the bucket's list. Resizing relinks the existing nodes into a new array, and only the
 * DYN forms start it by themselves. The element count is kept apart from the lists and must follow
 * each change to them.
 */
#include "runtime/hashtable.h"

#include <cctype>
#include <cstdint>
#include <cwctype>
#include <new>

#include "runtime/ContainerMemory.h"
#include "runtime/XMath.h"

namespace {

// First prime at or above n, n being raised to 1 first: 86 gives 89. The search runs in 64 bits
// because doubling a large bucket count can pass the int range; the result is then held to
// INT32_MAX.
int PremierAuMoins(int64_t n) {
  if (n < 1) n = 1;
  while (!CXMath::bEstPremier(static_cast<uint64_t>(n))) ++n;
  return n > INT32_MAX ? INT32_MAX : static_cast<int>(n);
}

}  // namespace

CListeDeBuffer* CHashBase::_s_pCreeListes(int n) {
  auto* lists = static_cast<CListeDeBuffer*>(CContainerMemory::pNew(sizeof(CListeDeBuffer) * static_cast<size_t>(n)));
  if (lists == nullptr) return nullptr;
  // The memory is raw, so each list is constructed in place, with elements the size of one pair.
  for (int i = 0; i < n; ++i) new (&lists[i]) CListeDeBuffer(sizeof(STPaire));
  return lists;
}

// `n` must be the count given to _s_pCreeListes: the destructors are run by hand before the raw
// block is released.
void CHashBase::_s_DetruitListes(CListeDeBuffer* lists, int n) {
  if (lists == nullptr) return;
  for (int i = 0; i < n; ++i) lists[i].~CListeDeBuffer();
  CContainerMemory::Del(lists);
}

CHashBase::CHashBase(int n) {
  // The count is set only when the array exists. A failed allocation thus leaves 0 buckets, which
  // _pListeDe answers with null instead of dividing by zero.
  if (n > 0 && (m_pListes = _s_pCreeListes(n)) != nullptr) m_nNbListe = n;
}

CHashBase::~CHashBase() { _s_DetruitListes(m_pListes, m_nNbListe); }

void CHashBase::SetNiveau(int grow, int shrink) {
  m_nFacteurAgrandissement = grow;
  m_nFacteurReduction = shrink;
}

CListeDeBuffer* CHashBase::_pListeDe(const void* key) const {
  if (m_nNbListe <= 0) return nullptr;
  return &m_pListes[dwHashVal(key) % static_cast<DWORD>(m_nNbListe)];
}

int CHashBase::Ajoute(void* key, void* value) {
  CListeDeBuffer* list = _pListeDe(key);
  STPaire pair{key, value};
  if (list == nullptr || !list->Ajoute(&pair, 1)) return 0;
  ++m_nNbElement;
  return 1;
}

int CHashBase::AjouteDYN(void* key, void* value) {
  // Growing comes before adding, so the new pair is placed by the new bucket count. A failed
  // resize is ignored: the old table is intact and still takes the pair.
  _RedimentionneTablePlus();
  return Ajoute(key, value);
}

int CHashBase::bRecherche(void* key, void** value, void** storedKey) {
  CListeDeBuffer* list = _pListeDe(key);
  if (list == nullptr) return 0;
  for (auto* pair = static_cast<STPaire*>(list->pVaSurNumero(0)); pair != nullptr;
       pair = static_cast<STPaire*>(list->pVaSuivant())) {
    if (bCleEgale(pair->pKey, key)) {
      if (value != nullptr) *value = pair->pValue;
      if (storedKey != nullptr) *storedKey = pair->pKey;
      return 1;
    }
  }
  return 0;
}

int CHashBase::bRechercheConst(void* key, void** value, void** storedKey) const {
  const CListeDeBuffer* list = _pListeDe(key);
  if (list == nullptr) return 0;
  // Walking moves a list's cursor, so the const search walks a copy and leaves the bucket's own
  // cursor where it was.
  CListeDeBuffer cursor(*list);
  for (auto* pair = static_cast<STPaire*>(cursor.pVaSurNumero(0)); pair != nullptr;
       pair = static_cast<STPaire*>(cursor.pVaSuivant())) {
    if (bCleEgale(pair->pKey, key)) {
      if (value != nullptr) *value = pair->pValue;
      if (storedKey != nullptr) *storedKey = pair->pKey;
      return 1;
    }
  }
  return 0;
}

int CHashBase::bSupprime(void* key) {
  if (!bRecherche(key, nullptr, nullptr)) return 0;
  // bRecherche has just left this bucket's cursor on the pair found; nothing may move it in
  // between. With equal keys, one pair goes per call.
  _pListeDe(key)->SupprimeCourant();
  --m_nNbElement;
  return 1;
}

int CHashBase::bSupprimeDYN(void* key) {
  if (!bSupprime(key)) return 0;
  _RedimentionneTableMoins();
  return 1;
}

void CHashBase::SupprimeCourant(int* bucket, void** value, void** key) {
  if (value != nullptr) *value = nullptr;
  if (key != nullptr) *key = nullptr;
  if (bucket == nullptr) return;
  // `*bucket` stays on the bucket used, which may hold more pairs. A caller that starts at 0 and
  // passes the same variable again empties the table in one sweep.
  if (*bucket < 0) *bucket = 0;
  while (*bucket < m_nNbListe && m_pListes[*bucket].nGetNbElement() == 0) ++*bucket;
  if (*bucket >= m_nNbListe) return;
  CListeDeBuffer& list = m_pListes[*bucket];
  const auto* pair = static_cast<const STPaire*>(list.pVaSurNumero(0));
  // The pair lies inside the list's element, so it is read before the element is removed.
  if (value != nullptr) *value = pair->pValue;
  if (key != nullptr) *key = pair->pKey;
  list.SupprimeCourant();
  --m_nNbElement;
}

void CHashBase::SupprimeTout() {
  for (int i = 0; i < m_nNbListe; ++i) m_pListes[i].SupprimeTout();
  m_nNbElement = 0;
}

int CHashBase::RedimensionneTable(int n) {
  // A count below 1, or the present one, changes nothing and still answers 1.
  if (n < 1 || n == m_nNbListe) return 1;
  CListeDeBuffer* lists = _s_pCreeListes(n);
  if (lists == nullptr) return 0;
  // The nodes are moved, not copied: nothing can fail half-way.
  for (int i = 0; i < m_nNbListe; ++i) {
    while (CListeDeBuffer::CLinkedElement* node = m_pListes[i]._pDelieLePremier()) {
      const auto* pair = static_cast<const STPaire*>(CListeDeBuffer::pGetElem(node));
      // The bucket is worked out again from the hash, since the modulus is now n: hash 100 moves
      // from bucket 14 of 43 to bucket 11 of 89.
      lists[dwHashVal(pair->pKey) % static_cast<DWORD>(n)]._Lie(node, 1);
    }
  }
  _s_DetruitListes(m_pListes, m_nNbListe);
  m_pListes = lists;
  m_nNbListe = n;
  return 1;
}

void CHashBase::_RedimentionneTablePlus() {
  // With 43 buckets and factor 3, growth comes when 129 elements are held: 86 leads to 89 buckets.
  // A table without buckets passes the test too (0 >= 0) and gets its first ones here.
  if (m_nNbElement >= static_cast<int64_t>(m_nNbListe) * m_nFacteurAgrandissement) {
    RedimensionneTable(PremierAuMoins(2 * static_cast<int64_t>(m_nNbListe)));
  }
}

void CHashBase::_RedimentionneTableMoins() {
  if (m_nNbElement >= static_cast<int64_t>(m_nNbListe) * m_nFacteurReduction) return;
  // With 89 buckets, factor 1 and 88 elements, the half is 44 and the target 47. At 43 buckets the
  // target is raised to 43, so nothing happens.
  int target = PremierAuMoins(m_nNbListe / 2);
  if (target < 43) target = 43;
  // The floor of 43 must not turn a shrink into a growth.
  if (target < m_nNbListe) RedimensionneTable(target);
}

bool CHashBase::bVerifieCoherence() const {
  int64_t total = 0;
  for (int i = 0; i < m_nNbListe; ++i) {
    CListeDeBuffer cursor(m_pListes[i]);
    if (!m_pListes[i].bVerifieCoherence()) return false;
    for (auto* pair = static_cast<const STPaire*>(cursor.pVaSurNumero(0)); pair != nullptr;
         pair = static_cast<const STPaire*>(cursor.pVaSuivant())) {
      if (dwHashVal(pair->pKey) % static_cast<DWORD>(m_nNbListe) != static_cast<DWORD>(i)) return false;
    }
    total += m_pListes[i].nGetNbElement();
  }
  // The array pointer must be null exactly when there are no buckets.
  return total == m_nNbElement && (m_nNbListe == 0) == (m_pListes == nullptr);
}

namespace {

template <typename Char, typename Fold>
DWORD SommeAdditive(const Char* text, Fold fold) {
  // The sum wraps at 32 bits and ignores order: "ab" and "ba" both give 97 + 98 = 195, so key
  // equality must tell them apart.
  DWORD sum = 0;
  if (text == nullptr) return 0;
  for (; *text != 0; ++text) sum += fold(*text);
  return sum;
}

// A byte counts as a signed value, sign-extended into the sum.
DWORD OctetSigne(char c) { return static_cast<DWORD>(static_cast<int32_t>(static_cast<signed char>(c))); }

}  // namespace

DWORD dwHashValT(const wchar_t* text) {
  return SommeAdditive(text, [](wchar_t c) { return static_cast<DWORD>(c); });
}

DWORD dwHashValTA(const char* text) { return SommeAdditive(text, OctetSigne); }

DWORD dwHashValTi(const wchar_t* text) {
  return SommeAdditive(text, [](wchar_t c) { return static_cast<DWORD>(std::towupper(static_cast<wint_t>(c))); });
}

DWORD dwHashValTiA(const char* text) {
  // toupper needs an unsigned char value, as a negative one is undefined; the result is then
  // sign-extended, so byte 0xE9 left unchanged adds 0xFFFFFFE9.
  return SommeAdditive(
      text, [](char c) { return OctetSigne(static_cast<char>(std::toupper(static_cast<unsigned char>(c)))); });
}
