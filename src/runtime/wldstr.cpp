#include "runtime/wldstr.h"

// Constant-initialised: usable from any other static initialiser.
constinit CNomStandardStatique CNomStandardStatique::ChaineVide(L"", L"");
