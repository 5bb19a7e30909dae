// The stand-in host's locale information: code page 1252, the Western
// character set and the French locale, as the host framework reports them on
// a Western installation.
#pragma once

#include <ov/HostServices.h>

namespace ovhost {

constexpr int kLocaleCodePage = 1252;
constexpr int kLocaleCharset = 0;     // the Western (ANSI) character set
constexpr int kLocaleLcid = 0x040C;   // French (France)

class HostLocaleInformation final : public IInfoLocale {
 public:
  void vReserved0() override {}
  void vReserved1() override {}
  int nGetCharset() override { return kLocaleCharset; }
  int nGetCodePage() override { return kLocaleCodePage; }
  int nGetLCID() override { return kLocaleLcid; }
  int nCompareA(int lcid, uint32_t flags, const char* a, int lengthA, const char* b, int lengthB) override;
  int nCompareW(int lcid, uint32_t flags, const wchar_t* a, int lengthA, const wchar_t* b,
                int lengthB) override;
  int nCompareCharsetA(uint32_t flags, const char* a, int lengthA, const char* b, int lengthB) override;
  int nCompareCharsetW(uint32_t flags, const wchar_t* a, int lengthA, const wchar_t* b,
                       int lengthB) override;
  int nSortKeyA(int lcid, unsigned char* destination, int destinationSize, const char* source,
                int sourceLength) override;
  void vReserved10() override {}
  int nMapA(int lcid, uint32_t flags, char* destination, int destinationSize, const char* source,
            int sourceLength) override;
  int nMapW(int lcid, uint32_t flags, wchar_t* destination, int destinationSize, const wchar_t* source,
            int sourceLength) override;
  int nMapCurrentA(uint32_t flags, char* destination, int destinationSize, const char* source,
                   int sourceLength) override;
  int nMapCurrentW(uint32_t flags, wchar_t* destination, int destinationSize, const wchar_t* source,
                   int sourceLength) override;
  int nGetSafeLCID() override { return kLocaleLcid; }
};

}  // namespace ovhost
