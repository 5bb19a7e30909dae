// A chained hash table whose buckets are lists, and additive text hashes.
//
// CHashBase maps key pointers to value pointers; it owns neither. A derived
// class gives the hash of a key and the equality of keys. The table grows
// (to the first prime at or above twice its bucket count) when it holds
// grow-factor times as many elements as buckets, and shrinks (to the first
// prime at or above half, never below 43 buckets) when it holds fewer than
// shrink-factor times as many, but only through AjouteDYN and bSupprimeDYN.
// Equal keys are not refused: the newest is found first.
//
// Concurrency: none; a table belongs to its owner.
#pragma once

#include "runtime/Liste.h"
#include "runtime/WinTypes.h"

class CHashBase {
 public:
  // n buckets (none for 0 or when memory runs out), grow factor 3, shrink
  // factor 1.
  explicit CHashBase(int n);
  virtual ~CHashBase();
  CHashBase(const CHashBase&) = delete;
  CHashBase& operator=(const CHashBase&) = delete;

  virtual DWORD dwHashVal(const void* key) const = 0;
  // Nonzero when the stored key and the searched key are equal.
  virtual int bCleEgale(const void* storedKey, const void* searchedKey) const = 0;

  void SetNiveau(int grow, int shrink);

  // 0 when the table has no bucket or memory ran out.
  int Ajoute(void* key, void* value);
  int AjouteDYN(void* key, void* value);
  // 1 and the outputs (each optional) when the key is present. The
  // non-const form leaves its bucket's cursor on the element found.
  int bRecherche(void* key, void** value, void** storedKey);
  int bRechercheConst(void* key, void** value, void** storedKey) const;
  int bSupprime(void* key);
  int bSupprimeDYN(void* key);
  // Removes the first element of the first non-empty bucket from *bucket
  // on (advancing *bucket) and hands back its value and key; the value is
  // null when no element is left.
  void SupprimeCourant(int* bucket, void** value, void** key);
  void SupprimeTout();
  // Spreads the elements over n buckets; 0 when the buckets could not be
  // allocated (nothing changed).
  int RedimensionneTable(int n);

  int nGetNbElement() const { return m_nNbElement; }
  int nGetNbListe() const { return m_nNbListe; }
  // Whether every bucket is sound, every element sits in the bucket of its
  // hash and the count is the sum of the buckets.
  bool bVerifieCoherence() const;

 protected:
  int m_nFacteurAgrandissement = 3;
  int m_nFacteurReduction = 1;
  int m_nNbListe = 0;
  CListeDeBuffer* m_pListes = nullptr;
  int m_nNbElement = 0;

 private:
  struct STPaire {
    void* pKey;
    void* pValue;
  };
  CListeDeBuffer* _pListeDe(const void* key) const;
  void _RedimentionneTablePlus();
  void _RedimentionneTableMoins();
  static CListeDeBuffer* _s_pCreeListes(int n);
  static void _s_DetruitListes(CListeDeBuffer* lists, int n);
};

// Additive hashes: 32-bit sums of the character codes; 0 for a null or
// empty text. The narrow forms take each byte as a signed value; the "i"
// forms add the upper-case forms.
DWORD dwHashValT(const wchar_t* text);
DWORD dwHashValTA(const char* text);
DWORD dwHashValTi(const wchar_t* text);
DWORD dwHashValTiA(const char* text);
