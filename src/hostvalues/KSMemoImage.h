// An image memo of the host language: where the image comes from (a file
// name, a table, an item, a record number), the host objects that can
// produce it, and its binary form once known.
//
// The holder owns its name texts, one reference on its binary buffer and
// one on the host image object it holds; the other host pointers are only
// stored and handed back. It is reference counted (COVUnknown) and belongs
// to one caller at a time.
#pragma once

#include <cstdint>

#include "ov/ImageKS.h"
#include "runtime/KSBIN.h"
#include "runtime/OVUnknown.h"

class CAny;
class IVM;

// How an image memo is to be loaded.
enum eLOADTYPE : int {
  eLOADTYPE_DEFAULT = 0,
  eLOADTYPE_DIRECT = 1,
  eLOADTYPE_MEMORY = 2,
  eLOADTYPE_IMAGE = 3,
  eLOADTYPE_LINK = 4,
};

class CKSMemoImage : public COVUnknown {
 public:
  // Flags.
  static constexpr uint32_t kBinDataSet = 0x1;     // the binary data is set
  static constexpr uint32_t kImageHeld = 0x10;     // a source image object is held
  static constexpr uint32_t kLoadLink = 0x40;      // load-type mark
  static constexpr uint32_t kLoadDirect = 0x8000;  // load-type mark

  using PFSAUVEKSBIN = void (*)(CKSMemoImage* holder);
  using PFGETSOURCEIMAGE = IImageKS* (*)(CKSMemoImage* holder);

  CKSMemoImage() = default;
  CKSMemoImage(const CKSMemoImage&) = delete;
  CKSMemoImage& operator=(const CKSMemoImage&) = delete;
  ~CKSMemoImage() override;

  // Each replaces the owned copy of the text; null clears it.
  virtual void SetNomImage(const wchar_t* name);
  virtual void SetNomTable(const wchar_t* name);
  virtual void SetNomRubrique(const wchar_t* name);
  virtual void SetChamp(void* field) { m_pChamp = field; }
  virtual void SetCallback(void* callback) { m_pCallback = callback; }
  virtual void SetContexteZB(void* context) { m_pContexteZB = context; }
  virtual void SetNumEnr(int64_t record) { m_llNumEnr = record; }
  virtual void SetNomTableNumEnr(const wchar_t* name);
  virtual void SetNomRubriqueNumEnr(const wchar_t* name);
  // Shares the buffer and marks the binary data as set.
  virtual void SetBinData(const CKSBIN& data);
  virtual void SetCallbackSauveKSBin(PFSAUVEKSBIN callback) { m_pfSauveKSBin = callback; }
  virtual void SetCallbackGetSourceImage(PFGETSOURCEIMAGE callback) { m_pfGetSourceImage = callback; }

  void SetLoadType(eLOADTYPE type);
  // Releases the held image object and holds `image` (a reference taken).
  void SetKSImage(IImageKS* image);
  // The source-image callback's result; null without a callback.
  IImageKS* piGetSourceImage();
  // The binary data; unless it is set, first produced by the save callback
  // or, without one, by the held image object when it can give it.
  const CKSBIN& pclGetBinDataEx();
  // Copies every name and pointer, the record number, the binary data, both
  // callbacks, the image object and the flags.
  void CopieFrom(const CKSMemoImage& source);
  // Makes the binary data: already set; else the image file loaded whole
  // (the name is then cleared); else the save callback; else the held image
  // object's binary form (the object is then released). 0 when there is no
  // source or it fails.
  int bConvertToBIN(IVM* vm);
  // A new host value of type 28 holding the binary form of a copy of
  // `holder`, owned by the caller; null when there is none.
  static CAny* s_pclBinFromMemoImage(CKSMemoImage* holder);

  const wchar_t* pszGetNomImage() const { return m_pszNomImage; }
  const wchar_t* pszGetNomTable() const { return m_pszNomTable; }
  const wchar_t* pszGetNomRubrique() const { return m_pszNomRubrique; }
  const wchar_t* pszGetNomTableNumEnr() const { return m_pszNomTableNumEnr; }
  const wchar_t* pszGetNomRubriqueNumEnr() const { return m_pszNomRubriqueNumEnr; }
  void* pGetChamp() const { return m_pChamp; }
  void* pGetCallback() const { return m_pCallback; }
  void* pGetContexteZB() const { return m_pContexteZB; }
  int64_t llGetNumEnr() const { return m_llNumEnr; }
  uint32_t dwGetFlags() const { return m_dwFlags; }
  const CKSBIN& clGetBinData() const { return m_clBinData; }
  IImageKS* piGetKSImage() const { return m_piImage; }

 private:
  static void _SetText(wchar_t** slot, const wchar_t* text);

  wchar_t* m_pszNomImage = nullptr;
  wchar_t* m_pszNomTable = nullptr;
  wchar_t* m_pszNomRubrique = nullptr;
  void* m_pChamp = nullptr;
  void* m_pCallback = nullptr;
  void* m_pContexteZB = nullptr;
  int64_t m_llNumEnr = -1;
  wchar_t* m_pszNomTableNumEnr = nullptr;
  wchar_t* m_pszNomRubriqueNumEnr = nullptr;
  uint32_t m_dwFlags = 0;
  CKSBIN m_clBinData;
  PFSAUVEKSBIN m_pfSauveKSBin = nullptr;
  PFGETSOURCEIMAGE m_pfGetSourceImage = nullptr;
  IImageKS* m_piImage = nullptr;  // one reference held
  int32_t m_nUnused = 0;
};
