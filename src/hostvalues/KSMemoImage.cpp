/*
 * Gathers the possible sources of an image (a file name, a save callback, a host image object) and
 * turns one of them into bytes. The setters replace owned texts and references, and SetBinData and
 * SetKSImage keep the flags in step with them. pclGetBinDataEx leaves the file name and image
 * object in place, while bConvertToBIN gives up the one it has used. s_pclBinFromMemoImage
 * therefore converts a copy, and the caller's holder keeps its own.
 */
#include "hostvalues/KSMemoImage.h"

#include <new>

#include "hostvalues/Any.h"
#include "hostvalues/DiskFile.h"
#include "runtime/STR.h"

CKSMemoImage::~CKSMemoImage() {
  for (wchar_t** slot :
       {&m_pszNomImage, &m_pszNomTable, &m_pszNomRubrique, &m_pszNomTableNumEnr, &m_pszNomRubriqueNumEnr}) {
    _SetText(slot, nullptr);
  }
  SetKSImage(nullptr);
}

void CKSMemoImage::_SetText(wchar_t** slot, const wchar_t* text) {
  // The copy first: the text may be the slot's own.
  wchar_t* copy = text != nullptr ? STR_pszCreate(text) : nullptr;
  if (*slot != nullptr) STR_Delete(*slot);
  *slot = copy;
}

void CKSMemoImage::SetNomImage(const wchar_t* name) { _SetText(&m_pszNomImage, name); }
void CKSMemoImage::SetNomTable(const wchar_t* name) { _SetText(&m_pszNomTable, name); }
void CKSMemoImage::SetNomRubrique(const wchar_t* name) { _SetText(&m_pszNomRubrique, name); }
void CKSMemoImage::SetNomTableNumEnr(const wchar_t* name) { _SetText(&m_pszNomTableNumEnr, name); }
void CKSMemoImage::SetNomRubriqueNumEnr(const wchar_t* name) { _SetText(&m_pszNomRubriqueNumEnr, name); }

void CKSMemoImage::SetBinData(const CKSBIN& data) {
  m_clBinData = data;
  m_dwFlags |= kBinDataSet;
}

void CKSMemoImage::SetLoadType(eLOADTYPE type) {
  switch (type) {
    case eLOADTYPE_DEFAULT:
    case eLOADTYPE_MEMORY:
      m_dwFlags &= ~kLoadDirect;
      break;
    case eLOADTYPE_DIRECT:
      m_dwFlags |= kLoadDirect;
      break;
    case eLOADTYPE_IMAGE:
      // The image type drops the direct mark and adds the held mark in one step: flags 0x8001
      // become 0x11.
      m_dwFlags = (m_dwFlags & ~kLoadDirect) | kImageHeld;
      break;
    case eLOADTYPE_LINK:
      m_dwFlags |= kLoadLink;
      break;
    default:
      break;
  }
}

void CKSMemoImage::SetKSImage(IImageKS* image) {
  // The new reference is taken before the old one is released, so setting the image already held
  // cannot destroy it in between.
  if (image != nullptr) image->AddRef();
  if (m_piImage != nullptr) m_piImage->Release();
  m_piImage = image;
  if (image != nullptr) {
    m_dwFlags |= kImageHeld;
  } else {
    m_dwFlags &= ~kImageHeld;
  }
}

IImageKS* CKSMemoImage::piGetSourceImage() {
  return m_pfGetSourceImage != nullptr ? m_pfGetSourceImage(this) : nullptr;
}

const CKSBIN& CKSMemoImage::pclGetBinDataEx() {
  if ((m_dwFlags & kBinDataSet) == 0) {
    if (m_pfSauveKSBin != nullptr) {
      m_pfSauveKSBin(this);
    } else if (m_piImage != nullptr && m_piImage->nGetState() > 7) {
      CKSBIN binary;
      // The buffer is replaced only after a successful save, so a failure returns the data held
      // before.
      if (m_piImage->bSaveToBIN(&binary)) m_clBinData = binary;
    }
  }
  return m_clBinData;
}

void CKSMemoImage::CopieFrom(const CKSMemoImage& source) {
  if (&source == this) return;
  SetNomImage(source.m_pszNomImage);
  SetNomTable(source.m_pszNomTable);
  SetNomRubrique(source.m_pszNomRubrique);
  SetNomTableNumEnr(source.m_pszNomTableNumEnr);
  SetNomRubriqueNumEnr(source.m_pszNomRubriqueNumEnr);
  m_pChamp = source.m_pChamp;
  m_pCallback = source.m_pCallback;
  m_pContexteZB = source.m_pContexteZB;
  m_llNumEnr = source.m_llNumEnr;
  m_clBinData = source.m_clBinData;
  m_pfSauveKSBin = source.m_pfSauveKSBin;
  m_pfGetSourceImage = source.m_pfGetSourceImage;
  SetKSImage(source.m_piImage);
  // The flags come last because SetKSImage has just changed kImageHeld; the source's exact value
  // must win.
  m_dwFlags = source.m_dwFlags;
}

int CKSMemoImage::bConvertToBIN(IVM* /*vm*/) {
  if ((m_dwFlags & kBinDataSet) != 0) return 1;
  if (m_pszNomImage != nullptr && m_pszNomImage[0] != 0) {
    CKSBIN loaded;
    // A file that does not load is not final: its name is kept and the next sources are tried.
    if (CDiskFile::bChargeFichier(loaded, m_pszNomImage, nullptr)) {
      SetNomImage(nullptr);
      m_clBinData = loaded;
      return 1;
    }
  }
  if (m_pfSauveKSBin != nullptr) {
    // The callback returns nothing, so its outcome cannot be tested here and the conversion counts
    // as done.
    m_pfSauveKSBin(this);
    return 1;
  }
  if (m_piImage != nullptr) {
    CKSBIN binary;
    // A failed save returns before the release, so the image object stays held.
    if (!m_piImage->bSaveToBIN(&binary)) return 0;
    SetKSImage(nullptr);
    m_clBinData = binary;
    return 1;
  }
  return 0;
}

CAny* CKSMemoImage::s_pclBinFromMemoImage(CKSMemoImage* holder) {
  if (holder == nullptr) return nullptr;
  CKSMemoImage copy;
  // The copy takes its own texts and image reference, and its destructor gives them back on every
  // return below.
  copy.CopieFrom(*holder);
  if (!copy.bConvertToBIN(nullptr)) return nullptr;
  CAny* value = new (std::nothrow) CAny();
  if (value == nullptr) return nullptr;
  // SetBIN leaves the NULL and 0x400 flags cleared.
  value->SetBIN(copy.m_clBinData.pbyGet(), copy.m_clBinData.nGetLongueur());
  return value;
}
