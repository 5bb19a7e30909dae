// Captions of the value dumps: module messages loaded on request, with a
// built-in text for a message that cannot be loaded.
#pragma once

class COVVariant {
 public:
  // Each caption is null or a heap copy owned here.
  static wchar_t* s_pszDumpKSType;
  static wchar_t* s_pszDumpADOType;
  static wchar_t* s_pszDumpValue;
  static wchar_t* s_pszDumpTime;
  static wchar_t* s_pszDumpDate;
  static wchar_t* s_pszDumpConvFailed_Text;
  static wchar_t* s_pszDumpConvFailed_Date;
  static wchar_t* s_pszDumpConvFailed_Time;

  // Loads the eight captions; a failed allocation leaves that caption null.
  static void InitQueryDumpRessources();
  // Frees every caption and sets it to null.
  static void FreeQueryDumpRessources();
};
