// How the host binds its value operators, conversion and factory: this
// program's copy of the library is bound directly, the built library through
// its exports the way the loader does it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <ovhost/DriverLoader.h>
#include <ovhost/HostValues.h>
#include <ovhost/HostVm.h>

#include <vector>

#include "hostvalues/AnyCalc.h"

namespace {

// The 30 operator bindings, in the order of their names.
std::vector<void*> BoundOperators() {
  // The casts to void* let this list be compared element by element with what dlsym returns. The
  // order has to follow gapszKSCalcNames, with gpfnModuloEx last: the test of a missing operator
  // drops the last entry of both lists and compares the rest.
  return {reinterpret_cast<void*>(gpfnCompareEx),          reinterpret_cast<void*>(gpfnGetTypeAjouteEx),
          reinterpret_cast<void*>(gpfnGetTypeSoustraitEx), reinterpret_cast<void*>(gpfnGetTypeMultiplieEx),
          reinterpret_cast<void*>(gpfnGetTypeDiviseEx),    reinterpret_cast<void*>(gpfnGetTypeModuloEx),
          reinterpret_cast<void*>(gpfnComparaisonEx),      reinterpret_cast<void*>(gpfnEgaliteEx),
          reinterpret_cast<void*>(gpfnSuperieurEx),        reinterpret_cast<void*>(gpfnInferieurEx),
          reinterpret_cast<void*>(gpfnPresqueEgalEx),      reinterpret_cast<void*>(gpfnSoupleEgalEx),
          reinterpret_cast<void*>(gpfnCommenceParEx),      reinterpret_cast<void*>(gpfnCommenceParSoupleEx),
          reinterpret_cast<void*>(gpfnCommenceParTresSoupleEx), reinterpret_cast<void*>(gpfnContientEx),
          reinterpret_cast<void*>(gpfnContientSoupleEx),   reinterpret_cast<void*>(gpfnContientTresSoupleEx),
          reinterpret_cast<void*>(gpfnTermineParEx),       reinterpret_cast<void*>(gpfnTermineParSoupleEx),
          reinterpret_cast<void*>(gpfnTermineParTresSoupleEx), reinterpret_cast<void*>(gpfnETLogiqueEx),
          reinterpret_cast<void*>(gpfnOULogiqueEx),        reinterpret_cast<void*>(gpfnNONLogiqueEx),
          reinterpret_cast<void*>(gpfnNegationEx),         reinterpret_cast<void*>(gpfnAdditionEx),
          reinterpret_cast<void*>(gpfnSoustractionEx),     reinterpret_cast<void*>(gpfnMultiplicationEx),
          reinterpret_cast<void*>(gpfnDivisionEx),         reinterpret_cast<void*>(gpfnModuloEx)};
}

// What each name gives in `library`, in the same order.
std::vector<void*> Exported(void* library) {
  std::vector<void*> symbols;
  // dlsym returns null for a name the library does not export. The null is kept, so the list
  // always has one entry per name and stays aligned with BoundOperators even for the partial
  // library.
  for (const char* name : gapszKSCalcNames) symbols.push_back(dlsym(library, name));
  return symbols;
}

// The bound pointers, handles and versions are globals that this fixture does not reset, so they
// carry over from one test to the next. A test that expects something to stay unbound has to clear
// it first.
class AnyCalcBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    values_ = ovhost::ValuesModuleHandle();
    ASSERT_NE(values_, nullptr);
    // RTLD_NOW resolves all undefined functions here, so an unusable library fails with dlerror's
    // text. RTLD_LOCAL keeps its exports, which bear the same names as those of the full library,
    // out of the lookups of libraries loaded later.
    partial_ = dlopen(ovhost::PartialValuesLibraryPath(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(partial_, nullptr) << dlerror();
  }
  void TearDown() override { dlclose(partial_); }

  void* values_ = nullptr;
  void* partial_ = nullptr;
};

TEST_F(AnyCalcBindingTest, TheNamesAreTheHostsInItsOrder) {
  const std::vector<std::string> expected = {
      "bCanCompareEx", "wAjouteEx", "wSoustraitEx", "wMultiplieEx", "wDiviseEx", "wModuloEx", "nComparaisonEx",
      "nEgaliteEx", "nSuperieurEx", "nInferieurEx", "nPresqueEgalEx", "nSoupleEgalEx", "nCommenceParEx",
      "nCommenceParSoupleEx", "nCommenceParTresSoupleEx", "nContientEx", "nContientSoupleEx",
      "nContientTresSoupleEx", "nTermineParEx", "nTermineParSoupleEx", "nTermineParTresSoupleEx", "nETLogiqueEx",
      "nOULogiqueEx", "nNONLogiqueEx", "nNegationEx", "nAdditionEx", "nSoustractionEx", "nMultiplicationEx",
      "nDivisionEx", "nModuloEx"};
  // Both sides are vectors of std::string, so the names are compared by their characters;
  // comparing the const char* entries would compare addresses.
  EXPECT_EQ(std::vector<std::string>(std::begin(gapszKSCalcNames), std::end(gapszKSCalcNames)), expected);
}

TEST_F(AnyCalcBindingTest, OperatorsBindEveryNameAndKeepHandleAndVersions) {
  // Version and compatibility differ, so storing them in each other's place would show below.
  ASSERT_EQ(bInitKSCalcFromVM(values_, 3, 2), 1);
  EXPECT_EQ(BoundOperators(), Exported(values_));
  EXPECT_EQ(ghCalcVM, values_);
  EXPECT_EQ(gnVersionCalcVM, 3);
  EXPECT_EQ(gnVersionCompatCalcVM, 2);
}

TEST_F(AnyCalcBindingTest, VersionsOutsideTheRuleBindNothing) {
  // In the first two pairs the version is below the compatibility. In 1/0 it is above and still
  // refused, so the order of the two numbers is not the whole rule. The pairs accepted in this
  // file are 3/2, 2/2 and 2/1.
  struct {
    int version, compatibility;
  } refused[] = {{1, 2}, {2, 3}, {1, 0}};
  for (const auto& c : refused) {
    // Earlier tests may have left these bound. Only because they are cleared on each round does a
    // null afterwards show that the refused call wrote nothing.
    gpfnEgaliteEx = nullptr;
    gpfnConvDepExt = nullptr;
    gpiVMFactory = nullptr;
    EXPECT_EQ(bInitKSCalcFromVM(values_, c.version, c.compatibility), 0) << c.version << "/" << c.compatibility;
    EXPECT_EQ(bInitKSConvFromVM(values_, c.version, c.compatibility), 0) << c.version << "/" << c.compatibility;
    EXPECT_EQ(gpfnEgaliteEx, nullptr);
    EXPECT_EQ(gpfnConvDepExt, nullptr);
    EXPECT_EQ(gpiVMFactory, nullptr);
  }
}

TEST_F(AnyCalcBindingTest, AMissingLastOperatorFailsAfterTheOthersAreBound) {
  // A failed lookup does not clear the old pointer, as the next test shows, so a modulo function
  // bound earlier has to be removed here for the null check to mean anything.
  gpfnModuloEx = nullptr;
  ghCalcVM = nullptr;
  EXPECT_EQ(bInitKSCalcFromVM(partial_, 2, 2), 0);
  std::vector<void*> bound = BoundOperators();
  std::vector<void*> exported = Exported(partial_);
  EXPECT_EQ(bound.back(), nullptr);
  EXPECT_EQ(exported.back(), nullptr);
  bound.pop_back();
  exported.pop_back();
  EXPECT_EQ(bound, exported) << "the 29 names found before the missing one stay bound";
  EXPECT_EQ(ghCalcVM, nullptr) << "the handle is kept only when every name was found";
}

TEST_F(AnyCalcBindingTest, ASecondBindingReplacesWhatItFinds) {
  ASSERT_EQ(bInitKSCalcFromVM(values_, 2, 2), 1);
  // The names are bound one after the other and the failure comes at the last one. The operators
  // are then a mixture: nEgaliteEx comes from partial_, nModuloEx still from values_, and the
  // handle is the one of the last complete binding.
  EXPECT_EQ(bInitKSCalcFromVM(partial_, 2, 2), 0);
  EXPECT_EQ(reinterpret_cast<void*>(gpfnEgaliteEx), dlsym(partial_, "nEgaliteEx"));
  EXPECT_EQ(reinterpret_cast<void*>(gpfnModuloEx), dlsym(values_, "nModuloEx")) << "not undone";
  EXPECT_EQ(ghCalcVM, values_);
  // A complete binding overwrites all the entries, which ends the mixture before TearDown closes
  // partial_.
  ASSERT_EQ(bInitKSCalcFromVM(values_, 2, 2), 1);
  EXPECT_EQ(BoundOperators(), Exported(values_));
}

TEST_F(AnyCalcBindingTest, ConversionBindsBothFunctionsAndTheFactory) {
  ASSERT_EQ(bInitKSConvFromVM(values_, 2, 1), 1);
  EXPECT_EQ(reinterpret_cast<void*>(gpfnConvDepExt), dlsym(values_, "nConversionDepassementExt"));
  EXPECT_EQ(reinterpret_cast<void*>(gpfnFinConv), dlsym(values_, "FinConversion"));
  auto queryProxy = reinterpret_cast<PFNQueryProxy>(dlsym(values_, "pQueryProxy"));
  ASSERT_NE(queryProxy, nullptr);
  // The factory is checked against a second query made directly, which relies on the library
  // answering both queries with the same object.
  EXPECT_EQ(gpiVMFactory, queryProxy(kQueryProxyValueFactory));
  EXPECT_NE(gpiVMFactory, nullptr);
  EXPECT_EQ(ghConvVM, values_);
  EXPECT_EQ(gnVersionConvVM, 2);
  EXPECT_EQ(gnVersionCompatConvVM, 1);
}

TEST_F(AnyCalcBindingTest, AModuleWithoutTheValueFunctionsBindsNothing) {
  // This handle is a loaded module and 2/2 is an accepted version pair, so the refusals below come
  // from the functions it does not export.
  void* vm = ovhost::VmModuleHandle();
  gpfnConvDepExt = nullptr;
  gpiVMFactory = nullptr;
  EXPECT_EQ(bInitKSConvFromVM(vm, 2, 2), 0);
  EXPECT_EQ(bInitFactory(vm), 0);
  EXPECT_EQ(gpfnConvDepExt, nullptr);
  EXPECT_EQ(gpiVMFactory, nullptr);
  EXPECT_EQ(bInitKSCalcFromVM(vm, 2, 2), 0);
}

TEST_F(AnyCalcBindingTest, BindingsPassOnToAnotherModule) {
  ASSERT_EQ(bInitKSCalcFromVM(values_, 2, 2), 1);
  ASSERT_EQ(bInitKSConvFromVM(values_, 2, 2), 1);
  ovhost::DriverLoader other(OV_DRIVER_LIBRARY_PATH);
  ASSERT_TRUE(other.IsLoaded()) << other.LoadError();
  // The call takes only the receiving module. The host's handle and versions come from the globals
  // that the two bindings above stored, so those must succeed first.
  EXPECT_EQ(bInitKSCalcFromServeur(other.Handle()), 1);
  EXPECT_EQ(bInitKSConvFromServeur_OBSOLETE(other.Handle()), 1);
  // A module without the binding functions has nothing to refuse.
  EXPECT_EQ(bInitKSCalcFromServeur(ovhost::VmModuleHandle()), 1);
  // What is passed on is what was bound: a refused version is refused there.
  gnVersionCalcVM = 1;
  // The pair passed on is now 1/2, one of those refused above, and the other module's 0 comes back
  // as the result.
  EXPECT_EQ(bInitKSCalcFromServeur(other.Handle()), 0);
}

TEST_F(AnyCalcBindingTest, TheBuiltLibraryIsBoundRightAfterTheStart) {
  ovhost::ResetVm();
  ovhost::DriverLoader loader(OV_DRIVER_LIBRARY_PATH);
  ASSERT_TRUE(loader.IsLoaded()) << loader.LoadError();
  ASSERT_EQ(loader.Start(), 1);
  // Start has already bound the values once, so this explicit call is the second binding.
  EXPECT_EQ(loader.BindValues(), 1) << "a second binding is accepted";
  EXPECT_EQ(loader.BindValues(partial_), 0);
  EXPECT_EQ(loader.BindValues(nullptr, 1, 2), 0);
  // The two refused bindings before this do not keep the component from ending normally.
  EXPECT_EQ(loader.End(), 1);
}

}  // namespace
