// Query parameters: clones, equality, directions, the file bit that only the
// host's own description gives, and the bind variables' directions.
#include <gtest/gtest.h>
#include <ovhost/SQLEngine.h>

#include <cstdio>
#include <string>

#include "model/GVCnvVariant.h"
#include "model/DriverValueFixture.h"
#include "runtime/TStringConcat.h"
#include "sql/GVParameter.h"
#include "support/TempFolder.h"

namespace {

// Builds parameters through the driver around a variant and checks what they report. A test makes
// the variant with Value, wraps it with Parameter, then changes or queries the parameter. The
// variant is shared state: a clone points to it too, and loading a file changes what it holds.
// Each helper takes a reference for its caller, so a test ends by calling nRelease on what it was
// given.
class ParameterTest : public DriverValueTest {
 protected:
  // The type is set before the text goes in. Returns with one reference held, which the caller
  // gives back.
  CGVConvertVariant* Value(const wchar_t* text) {
    CGVConvertVariant* value = driver_->pclAllocVariant(error, nullptr);
    value->AddRef();
    value->InitTypeVariantAny(KSTYPE_DSTRW, 0);
    CAny any;
    Text(any, text);
    EXPECT_TRUE(value->bSetValue(&any));
    return value;
  }
  // The fixed position 12 is a recognisable number that the clone test looks for again.
  CGVParameter* Parameter(CGVConvertVariant* value, unsigned kind = 0, const wchar_t* name = L"p") {
    CGVParameter* parameter = driver_->pclAllocParameter(value, 12, kind, name);
    parameter->AddRef();
    return parameter;
  }
  // Built from the counted length, so the comparison doesn't depend on a terminating NUL.
  static std::wstring Directions(const CGVParameter* parameter) {
    CXYStringConcat<wchar_t> text(64);
    parameter->TypeParam2String(&text);
    return std::wstring(text.m_pszBuffer, text.m_nLength);
  }

};

TEST_F(ParameterTest, AClonedOutParameterKeepsItsDirectionAndSharesTheValue) {
  CGVConvertVariant* value = Value(L"x");
  CGVParameter* parameter = Parameter(value, CGVParameter::KIND_LIKE);
  parameter->SetDirection(CGVParameter::PARAM_OUT);
  parameter->SetComparison(OPEXP_EQUAL);
  parameter->SetLikeEscape(L'!');
  CGVParameter* clone = parameter->pclGetClone();
  ASSERT_NE(clone, nullptr);
  clone->AddRef();
  EXPECT_EQ(clone->nGetDirection(), CGVParameter::PARAM_OUT);
  // The comparison isn't carried over: the source has OPEXP_EQUAL, the clone reads -1.
  EXPECT_EQ(clone->nGetComparison(), -1);
  EXPECT_EQ(clone->pclGetValueNoRef(), value);
  EXPECT_EQ(clone->cGetLikeEscape(), L'!');
  EXPECT_EQ(clone->nGetPosition(), 12u);
  // Parameters differing only in their comparison are equal.
  EXPECT_TRUE(parameter->bEqualsParameter(clone));
  clone->SetDirection(CGVParameter::PARAM_IN);
  EXPECT_FALSE(parameter->bEqualsParameter(clone));
  clone->nRelease();
  parameter->nRelease();
  value->nRelease();
}

TEST_F(ParameterTest, DirectionsAsText) {
  CGVConvertVariant* value = Value(L"x");
  CGVParameter* parameter = Parameter(value);
  EXPECT_EQ(Directions(parameter), L"(IN)");
  // Directions are bits: 5 is 1 + 4 and gives two words, 7 adds 2 and with it OUT, and 0 leaves
  // empty brackets.
  parameter->SetDirection(5);
  EXPECT_EQ(Directions(parameter), L"(IN|RETURN)");
  parameter->SetDirection(0);
  EXPECT_EQ(Directions(parameter), L"()");
  parameter->SetDirection(7);
  EXPECT_EQ(Directions(parameter), L"(IN|OUT|RETURN)");
  parameter->nRelease();
  value->nRelease();
}

TEST_F(ParameterTest, OnlyTheHostsDescriptionMakesAValueReadAFile) {
  CTempFolder folder;
  std::string path = folder.File("content.bin");
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("file content", file);
  std::fclose(file);
  std::wstring widePath(path.begin(), path.end());

  CGVConvertVariant* value = Value(widePath.c_str());
  // Both bits are asked for, but only the constant bit survives creation; SetHostFileOptions is
  // the way to get the file bit in.
  CGVParameter* parameter = Parameter(value, CGVParameter::KIND_FILE | CGVParameter::KIND_QUERY_CONSTANT);
  EXPECT_EQ(parameter->nGetKind() & CGVParameter::KIND_FILE, 0u) << "a kind from query text never reads a file";
  EXPECT_EQ(parameter->nGetKind() & CGVParameter::KIND_QUERY_CONSTANT, CGVParameter::KIND_QUERY_CONSTANT);
  parameter->SetHostFileOptions(CGVParameter::KIND_FILE);
  EXPECT_EQ(parameter->nGetKind() & CGVParameter::KIND_FILE, CGVParameter::KIND_FILE);
  ASSERT_TRUE(parameter->bLoadFile(error)) << Report();
  EXPECT_EQ(parameter->nGetKind() & CGVParameter::KIND_FILE, 0u) << "the bit is cleared once the file is read";
  CAny content;
  // Read through the variant, not the parameter: loading replaced the path text in it with the
  // file's bytes, hence the binary type.
  ASSERT_TRUE(value->bGetValue(&content));
  EXPECT_EQ(content.nGetTypeCode(), KSTYPE_BIN);
  parameter->nRelease();
  value->nRelease();
}

TEST_F(ParameterTest, OutputDirectionComesFromTheBindVariables) {
  ovhost::QueryParameters* values = ovhost::QueryParameters::Create();
  CAny any;
  any.SetI4(1);
  values->Set(L"in", any, 1);
  values->Set(L"out", any, 2);
  values->Set(L"both", any, 3);
  CGVConvertVariant* value = Value(L"x");
  // Only the first pair names its type; the others convert to it. A name without a bind variable
  // counts as not OUT.
  for (const auto& [name, out] : {std::pair{L"in", false}, {L"out", true}, {L"both", true}, {L"unknown", false}}) {
    CGVParameter* parameter = Parameter(value, 0, name);
    EXPECT_EQ(parameter->bIsParamOUT(values), out ? TRUE : FALSE);
    parameter->nRelease();
  }
  value->nRelease();
  values->nExternalRelease();
}

}  // namespace
