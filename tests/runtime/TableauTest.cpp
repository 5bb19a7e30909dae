// Growable arrays: growth and compaction rules, reordering, bounds, memory
// failures and the reference-holding templates.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "RefElements.h"
#include "runtime/ContainerMemory.h"
#include "runtime/Tableau.h"

namespace {

// Makes every container allocation fail while it lives.
class AllocationsFail {
 public:
  // The setting goes through a static call, so it reaches every container and not just one array.
  // The default of 0 leaves no allocation that may still succeed, so declare the guard after any
  // setup that needs memory.
  explicit AllocationsFail(int succeeding = 0) { CContainerMemory::SetFailAfter(succeeding); }
  // Handing back -1 lifts the failure at the end of the enclosing block. The tests that add
  // elements again right after such a block depend on it.
  ~AllocationsFail() { CContainerMemory::SetFailAfter(-1); }
};

// Runs the array's own coherence check before copying, so each comparison made through this helper
// also checks the internal state. An array without a buffer gives an empty vector.
std::vector<int> Contents(const CTTableau<int>& array) {
  EXPECT_TRUE(array.bVerifieCoherence());
  const int* elements = array.pGetTableau();
  return elements == nullptr ? std::vector<int>{} : std::vector<int>(elements, elements + array.nGetNbElement());
}

// Appends 0 to n-1 after whatever the array already holds, so in a fresh array each value equals
// its index. A failed ASSERT_EQ leaves only this helper, not the calling test, and it compiles
// only because the return type is void.
void Fill(CTTableau<int>* array, int n) {
  for (int i = 0; i < n; ++i) ASSERT_EQ(array->Ajoute(&i), 1);
}

struct Big {
  int value;
  char padding[296];
};
// The size must stay above 256: the growth table below shows 256-byte elements gaining spare room
// where 300-byte ones do not. Shrinking the padding would move the tests that use this type onto
// the path for small elements.
static_assert(sizeof(Big) == 300);

TEST(TableauTest, NewArrayHasNoBufferAndFirstAddAllocatesAStep) {
  CTTableau<int> array(7);
  EXPECT_EQ(array.nGetNbAlloue(), 0);
  EXPECT_EQ(array.pGetTableau(), nullptr);
  int value = 42;
  ASSERT_EQ(array.Ajoute(&value), 1);
  EXPECT_EQ(array.nGetNbAlloue(), 7);
  EXPECT_EQ(Contents(array), (std::vector<int>{42}));
}

// With step 1 and small elements, growth is exact up to 101 elements and then adds 20 slots at a
// time: the 102nd add goes from 101 to 121, the 122nd to 141. At 300 bytes growth stays one by
// one, and a step of 10 is kept even past 200.
TEST(TableauTest, GrowthStepTable) {
  // Capacity after each of the given adds, counted from an empty array.
  struct {
    int elementSize;
    int step;
    std::vector<std::pair<int, int>> addsToCapacity;
  } cases[] = {
      {8, 1, {{1, 1}, {100, 100}, {101, 101}, {102, 121}, {121, 121}, {122, 141}}},
      {256, 1, {{101, 101}, {102, 121}}},
      {300, 1, {{101, 101}, {102, 102}, {150, 150}}},
      {8, 10, {{1, 10}, {11, 20}, {200, 200}, {201, 210}}},
  };
  for (const auto& c : cases) {
    CTableauDeBuffer array(c.elementSize, c.step, 30);
    // The untyped buffer learns its element size only at run time, so the source block must hold
    // exactly that many bytes for Ajoute to read.
    std::vector<char> element(c.elementSize, 'x');
    int added = 0;
    // The count of adds carries over from one pair to the next on the same array, so the pairs of
    // a row must be in ascending order.
    for (auto [adds, capacity] : c.addsToCapacity) {
      for (; added < adds; ++added) ASSERT_EQ(array.Ajoute(element.data()), 1);
      EXPECT_EQ(array.nGetNbAlloue(), capacity) << "size " << c.elementSize << " step " << c.step << " adds " << adds;
    }
    EXPECT_EQ(array.nGetPas(), c.step) << "a growth never changes the step";
  }
}

TEST(TableauTest, SizingOperations) {
  CTTableau<int> array(10);
  // An explicit reservation is taken as given: 35 is not rounded up to a multiple of the step, 10.
  ASSERT_EQ(array.AlloueMemoire(35), 1);
  EXPECT_EQ(array.nGetNbAlloue(), 35);
  EXPECT_EQ(array.AlloueMemoire(20), 1);
  EXPECT_EQ(array.nGetNbAlloue(), 35) << "never shrinks";
  Fill(&array, 30);
  // 30 + 12 - 35 = 7 more slots needed, rounded up to the step.
  ASSERT_EQ(array.AgranditMemoire(12), 1);
  EXPECT_EQ(array.nGetNbAlloue(), 45);
  EXPECT_EQ(array.AgranditMemoire(0), 1);
  // 30 elements plus 15 make exactly the 45 slots present, the largest request that needs no
  // growth.
  EXPECT_EQ(array.AgranditMemoire(15), 1);
  EXPECT_EQ(array.nGetNbAlloue(), 45) << "room already there";
  EXPECT_EQ(array.nGetPas(), 10);
}

TEST(TableauTest, CompactionThreshold) {
  CTTableau<int> array(100);
  // The step of 100 gives 100 slots on the first add, so the 72 elements leave 28 spare and each
  // removal adds one more.
  Fill(&array, 72);
  ASSERT_EQ(array.nGetNbAlloue(), 100);
  ASSERT_EQ(array.SupprimeCompacte(0), 1);
  EXPECT_EQ(array.nGetNbAlloue(), 100) << "71 left, 29 spare";
  ASSERT_EQ(array.SupprimeCompacte(0), 1);
  EXPECT_EQ(array.nGetNbAlloue(), 100) << "70 left, 30 spare is not above the threshold";
  // With 69 elements left, 31 slots are spare, the first number above the threshold of 30.
  // Compaction then cuts the capacity to the element count, not to a multiple of the step.
  ASSERT_EQ(array.SupprimeCompacte(0), 1);
  EXPECT_EQ(array.nGetNbAlloue(), 69);
  std::vector<int> expected;
  for (int i = 3; i < 72; ++i) expected.push_back(i);
  EXPECT_EQ(Contents(array), expected);
}

TEST(TableauTest, CompactingAnEmptyArrayFreesItsBuffer) {
  CTTableau<int> array(5);
  Fill(&array, 3);
  array.SupprimeDernier(3);
  EXPECT_EQ(array.nGetNbAlloue(), 5) << "removal keeps the capacity";
  array.Compacter();
  EXPECT_EQ(array.nGetNbAlloue(), 0);
  EXPECT_EQ(array.pGetTableau(), nullptr);
  // The step outlives the freed buffer, so a single add allocates 5 slots again.
  Fill(&array, 1);
  EXPECT_EQ(array.nGetNbAlloue(), 5);
}

TEST(TableauTest, ExtendPastTheEnd) {
  CTTableau<int> array(5);
  int element = 99, filler = -1;
  // Index 10 needs 11 slots, which the step of 5 rounds up to 15. The filler goes into the gap,
  // positions 0 to 9, and the element itself into position 10.
  ASSERT_EQ(array.Etend(10, &element, &filler), 1);
  EXPECT_EQ(array.nGetNbAlloue(), 15);
  EXPECT_EQ(Contents(array), (std::vector<int>{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 99}));
  element = 7;
  // An index inside the array overwrites that position; neither the count nor the filled
  // neighbours change.
  ASSERT_EQ(array.Etend(3, &element, &filler), 1);
  EXPECT_EQ(array.tGetAt(3), 7);
  ASSERT_EQ(array.Etend(11, &element, &filler), 1) << "at the end: an append";
  EXPECT_EQ(array.nGetNbElement(), 12);
  // The array holds 12 elements, so position 12 takes the filler and 13 the element. That makes 14
  // elements, still within the 15 slots.
  ASSERT_EQ(array.Etend(13, &element, &filler), 1) << "within the capacity";
  EXPECT_EQ(array.nGetNbAlloue(), 15);
  EXPECT_EQ(array.tGetAt(12), -1);
}

TEST(TableauTest, RemoveAndInsert) {
  CTTableau<int> array(4);
  Fill(&array, 6);
  // Removing zero elements is a success that changes nothing, unlike a negative count, which is
  // refused.
  ASSERT_EQ(array.Supprime(2, 0), 1);
  EXPECT_EQ(Contents(array), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  ASSERT_EQ(array.Supprime(1, 2), 1);
  EXPECT_EQ(Contents(array), (std::vector<int>{0, 3, 4, 5}));
  ASSERT_EQ(array.Supprime(2, 2), 1) << "up to the end";
  int value = 9;
  ASSERT_EQ(array.Insere(&value, 0), 1);
  // The array holds 9, 0, 3 at this point, so index 3 equals the count and the insertion acts as
  // an append.
  ASSERT_EQ(array.Insere(&value, 3), 1);
  EXPECT_EQ(Contents(array), (std::vector<int>{9, 0, 3, 9}));
  EXPECT_EQ(array.nGetNbAlloue(), 8);
}

// The second index is where the element ends up once it has been taken out. Moving 5 to 2 shifts
// 2, 3 and 4 up by one; moving 2 to 5 shifts 3, 4 and 5 down.
TEST(TableauTest, MoveTable) {
  struct {
    int from, to;
    std::vector<int> expected;
  } cases[] = {
      {5, 2, {0, 1, 5, 2, 3, 4, 6, 7}},
      {2, 5, {0, 1, 3, 4, 5, 2, 6, 7}},
      {3, 3, {0, 1, 2, 3, 4, 5, 6, 7}},
      {0, 7, {1, 2, 3, 4, 5, 6, 7, 0}},
      {7, 0, {7, 0, 1, 2, 3, 4, 5, 6}},
  };
  for (const auto& c : cases) {
    CTTableau<int> array(8);
    Fill(&array, 8);
    ASSERT_EQ(array.Deplace(c.from, c.to), 1);
    EXPECT_EQ(Contents(array), c.expected) << c.from << " -> " << c.to;
  }
  CTTableau<Big> big(1);
  for (int i = 0; i < 4; ++i) {
    Big element{};
    element.value = i;
    big.Ajoute(&element);
  }
  // Moving the last element to the front turns 0, 1, 2, 3 into 3, 0, 1, 2; the swap of positions 1
  // and 2 then gives 3, 1, 0, 2.
  ASSERT_EQ(big.Deplace(3, 0), 1);
  ASSERT_EQ(big.Swap(1, 2), 1);
  int expected[] = {3, 1, 0, 2};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(big.pGetAt(i)->value, expected[i]);
}

TEST(TableauTest, PermuteMultipleTable) {
  struct {
    int firstRun;
    // Each block is a start index and a length. The blocks are laid end to end from firstRun, and
    // together they must cover exactly the range they are written to. With firstRun 2, {5,1} and
    // {2,3} cover 2 to 5 and yield 5, 2, 3, 4; {3,2} alone would lose element 2. An empty block is
    // accepted.
    std::vector<_STBlocATrier> blocks;
    bool accepted;
    std::vector<int> expected;
  } cases[] = {
      {2, {{5, 1}, {2, 3}}, true, {0, 1, 5, 2, 3, 4, 6, 7}},
      {0, {{4, 4}, {0, 4}}, true, {4, 5, 6, 7, 0, 1, 2, 3}},
      {3, {{3, 2}}, true, {0, 1, 2, 3, 4, 5, 6, 7}},
      {1, {{3, 2}, {1, 2}, {5, 0}}, true, {0, 3, 4, 1, 2, 5, 6, 7}},
      // Refused: overlap, a gap, past the end, negative.
      {2, {{2, 3}, {4, 1}}, false, {}},
      {2, {{3, 2}}, false, {}},
      {6, {{6, 3}}, false, {}},
      {-1, {{0, 1}}, false, {}},
      {0, {{-1, 1}}, false, {}},
  };
  for (const auto& c : cases) {
    CTTableau<int> array(10);
    Fill(&array, 8);
    // The elements equal their original indices, so the expected lists read directly as the old
    // position of each element.
    EXPECT_EQ(array.PermuteMultiple(c.firstRun, c.blocks.data(), c.blocks.size()), c.accepted ? 1 : 0);
    const std::vector<int> unchanged = {0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(Contents(array), c.accepted ? c.expected : unchanged);
    EXPECT_EQ(array.nGetNbAlloue(), 10) << "same capacity";
  }
}

// The calls run while the table is being initialised, in the order written and all on one array. A
// single look at the contents afterwards therefore shows that no refused call left a trace. With 3
// elements, index 3 is valid for an insertion but not for SetAt, removal or a move.
TEST(TableauTest, IndicesOutsideTheArrayAreRefused) {
  CTTableau<int> array(4);
  Fill(&array, 3);
  int value = 5;
  struct {
    const char* what;
    int result;
  } cases[] = {
      {"Insere -1", array.Insere(&value, -1)},
      {"Insere past count", array.Insere(&value, 4)},
      {"SetAt count", array.SetAt(&value, 3)},
      {"SetAt -1", array.SetAt(&value, -1)},
      {"Etend -1", array.Etend(-1, &value, &value)},
      {"Etend huge", array.Etend(INT_MAX, &value, &value)},
      {"Supprime past end", array.Supprime(2, 2)},
      {"Supprime negative n", array.Supprime(0, -1)},
      {"Supprime -1", array.Supprime(-1, 1)},
      {"Supprime overflow", array.Supprime(INT_MAX, INT_MAX)},
      {"SupprimeDernier too many", array.SupprimeDernier(4)},
      {"SupprimeDernier negative", array.SupprimeDernier(-1)},
      {"SupprimeCompacte count", array.SupprimeCompacte(3)},
      {"Deplace", array.Deplace(0, 3)},
      {"Swap", array.Swap(-1, 0)},
      {"Ajoute null", array.Ajoute(nullptr)},
      {"Initialise negative", array.Initialise(value, -2)},
      {"AgranditMemoire overflow", array.AgranditMemoire(INT_MAX)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, 0) << c.what;
  EXPECT_EQ(Contents(array), (std::vector<int>{0, 1, 2}));
  // A refused access by pointer gives null, while one by value gives a zero element.
  EXPECT_EQ(array.pGetAt(3), nullptr);
  EXPECT_EQ(array.tGetAt(-1), 0);
}

TEST(TableauTest, AddingAnElementOfTheArrayToItselfWhileItGrows) {
  CTTableau<int> array(1);
  Fill(&array, 3);
  ASSERT_EQ(array.nGetNbAlloue(), 3);
  // The argument points into the buffer that this add has to enlarge. Its value must be saved
  // before the buffer moves or its elements shift, or the copy would read freed or overwritten
  // memory.
  ASSERT_EQ(array.Ajoute(array.pGetAt(1)), 1);
  ASSERT_EQ(array.Insere(array.pGetAt(3), 0), 1);
  ASSERT_EQ(array.Insere(array.pGetAt(0), 2), 1);
  ASSERT_EQ(array.SetAt(array.pGetAt(1), 1), 1);
  // Both the filler and the element lie in the old buffer, and both are 1. Growing from 6 to 41
  // elements must preserve both values, so positions 6 to 40 all become 1.
  int* filler = array.pGetAt(2);
  ASSERT_EQ(array.Etend(40, array.pGetAt(0), filler), 1);
  std::vector<int> expected = {1, 0, 1, 1, 2, 1};
  expected.resize(40, 1);
  expected.push_back(1);
  EXPECT_EQ(Contents(array), expected);

  // Elements too large for the stack copy.
  CTTableau<Big> big(1);
  Big first{};
  first.value = 17;
  std::memset(first.padding, 'p', sizeof first.padding);
  big.Ajoute(&first);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(big.Ajoute(big.pGetAt(0)), 1);
  ASSERT_EQ(big.Insere(big.pGetAt(5), 0), 1);
  for (int i = 0; i < big.nGetNbElement(); ++i) {
    EXPECT_EQ(big.pGetAt(i)->value, 17);
    EXPECT_EQ(std::memcmp(big.pGetAt(i)->padding, first.padding, sizeof first.padding), 0);
  }
  // Initialise replaces seven elements with four, so the referenced value has to survive the loss
  // of the contents it came from.
  ASSERT_EQ(big.Initialise(*big.pGetAt(3), 4), 1) << "a value taken from the array itself";
  EXPECT_EQ(big.nGetNbAlloue(), 4);
  EXPECT_EQ(big.pGetAt(3)->value, 17);
}

TEST(TableauTest, FailedGrowthKeepsTheElements) {
  struct {
    const char* what;
    // The lambdas capture nothing, which lets them convert to plain function pointers.
    int (*operation)(CTTableau<int>*);
  } cases[] = {
      {"Ajoute", [](CTTableau<int>* a) { int v = 100; return a->Ajoute(&v); }},
      {"Insere", [](CTTableau<int>* a) { int v = 100; return a->Insere(&v, 1); }},
      {"Etend", [](CTTableau<int>* a) { int v = 100; return a->Etend(20, &v, &v); }},
      {"AlloueMemoire", [](CTTableau<int>* a) { return a->AlloueMemoire(50); }},
      {"AgranditMemoire", [](CTTableau<int>* a) { return a->AgranditMemoire(3); }},
      {"Initialise", [](CTTableau<int>* a) { return a->Initialise(7, 9); }},
      {"PermuteMultiple", [](CTTableau<int>* a) {
         // The block keeps elements 2 and 3 where they are and is valid, so only the failed
         // allocation can explain the refusal. Even a permutation that moves nothing asks for
         // memory.
         _STBlocATrier block{2, 2};
         return a->PermuteMultiple(2, &block, 1);
       }},
      {"Ajoute of itself", [](CTTableau<int>* a) { return a->Ajoute(a->pGetAt(2)); }},
  };
  for (const auto& c : cases) {
    CTTableau<int> array(4);
    // Four elements fill the four slots of the step, so each operation in the table has to
    // allocate and meets the failure.
    Fill(&array, 4);
    {
      // The inner block ends the failure before the checks, since the Ajoute that follows must be
      // able to grow the full array.
      AllocationsFail failing;
      EXPECT_EQ(c.operation(&array), 0) << c.what;
    }
    EXPECT_EQ(Contents(array), (std::vector<int>{0, 1, 2, 3})) << c.what;
    EXPECT_EQ(array.nGetNbAlloue(), 4) << c.what;
    int value = 4;
    EXPECT_EQ(array.Ajoute(&value), 1) << "usable afterwards: " << c.what;
  }
  CTTableau<int> empty(4);
  {
    AllocationsFail failing;
    int value = 1;
    // A first allocation that fails must leave the capacity at 0, not at the step that was asked
    // for.
    EXPECT_EQ(empty.Ajoute(&value), 0);
  }
  EXPECT_EQ(empty.nGetNbAlloue(), 0);
  EXPECT_TRUE(empty.bVerifieCoherence());
}

TEST(TableauTest, CopyAndTransfer) {
  CTTableau<int> source(3), copy(7);
  Fill(&source, 5);
  ASSERT_EQ(copy._Duplique(source), 1);
  EXPECT_EQ(Contents(copy), Contents(source));
  // The source has 6 slots for its 5 elements with a step of 3; the copy takes room for the
  // elements only.
  EXPECT_EQ(copy.nGetNbAlloue(), 5);
  {
    CTTableau<int> other(2);
    Fill(&other, 2);
    // Declared after Fill, so that the small source can still allocate and only the copy fails.
    AllocationsFail failing;
    EXPECT_EQ(copy._Duplique(other), 0);
  }
  EXPECT_EQ(Contents(copy), Contents(source)) << "a failed copy leaves the array as it was";

  CTTableau<int> taker(9);
  // The buffer changes hands instead of being copied, which leaves the source empty and without
  // one.
  ASSERT_EQ(taker.Recupere(source), 1);
  EXPECT_EQ(Contents(taker), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(source.nGetNbAlloue(), 0);
  EXPECT_EQ(source.pGetTableau(), nullptr);
  EXPECT_EQ(taker.nGetPas(), 9) << "the step is not taken";
  EXPECT_EQ(taker.Recupere(taker), 1);
  EXPECT_EQ(taker.nGetNbElement(), 5) << "taking from itself changes nothing";

  // Elements of another size cannot be taken over or copied, and the refusal must leave the five
  // integers in place for the exchange below.
  CTTableau<double> other(1);
  EXPECT_EQ(taker._RecupereDonnees(&other), 0) << "element sizes differ";
  EXPECT_EQ(taker._Duplique(other), 0);

  // Unlike Recupere, the exchange carries the step along with the buffer: the taker ends up with
  // the source's 3.
  EchangeTableau(&taker, &source);
  EXPECT_EQ(taker.nGetNbElement(), 0);
  EXPECT_EQ(taker.nGetPas(), 3);
  EXPECT_EQ(Contents(source), (std::vector<int>{0, 1, 2, 3, 4}));
}

// Follows the comparison convention in which 0 means a match, so the search stops at the first
// element for which this returns 0.
int IsTarget(DWORD_PTR target, void* element) { return reinterpret_cast<void*>(target) == element ? 0 : 1; }

TEST(TableauTest, LinearSearchOverPointers) {
  int a = 0, b = 0, c = 0;
  CTTableauPtr<int> array(2);
  EXPECT_EQ(array.nRechercheLineaireCriterePointeur(reinterpret_cast<DWORD_PTR>(&a), IsTarget), -1);
  int* elements[] = {&a, &b, &c, &b};
  // Ajoute takes the address of an element, and here the element is itself a pointer, hence the
  // address of the loop variable.
  for (int* element : elements) array.Ajoute(&element);
  // The address of b sits at positions 1 and 3; the search returns the lower one.
  EXPECT_EQ(array.nRechercheLineaireCriterePointeur(reinterpret_cast<DWORD_PTR>(&b), IsTarget), 1);
  EXPECT_EQ(array.pRechercheLineaireCriterePointeur(reinterpret_cast<DWORD_PTR>(&c), IsTarget), &c);
  int missing = 0;
  EXPECT_EQ(array.pRechercheLineaireCriterePointeur(reinterpret_cast<DWORD_PTR>(&missing), IsTarget), nullptr);
  // An array whose elements are not pointer-sized is never searched, though
  // it holds a 0 that the criterion would take for the null target. The
  // element size differs from a pointer's on every build.
  static_assert(sizeof(int16_t) != sizeof(void*));
  CTTableau<int16_t> notPointers(1);
  for (int16_t value : {int16_t{1}, int16_t{0}}) ASSERT_EQ(notPointers.Ajoute(&value), 1);
  EXPECT_EQ(notPointers.nRechercheLineaireCriterePointeur(0, IsTarget), -1);
}

// Random operations against std::vector, with the checker after each one.
TEST(TableauTest, RandomModel) {
  // The fixed seed makes a run repeat the same operations, so the step number in a failure message
  // is enough to find it again.
  std::mt19937 random(20240513);
  CTTableau<int> array(3);
  std::vector<int> model;
  for (int step = 0; step < 4000; ++step) {
    int value = static_cast<int>(random() % 1000);
    int size = static_cast<int>(model.size());
    // Gives an index from 0 to bound - 1, and 0 for an empty range, where the modulo would divide
    // by zero.
    auto position = [&](int bound) { return bound == 0 ? 0 : static_cast<int>(random() % bound); };
    switch (random() % 8) {
      case 0:
      case 1:
        ASSERT_EQ(array.Ajoute(&value), 1);
        model.push_back(value);
        break;
      case 2: {
        // The count itself is a valid insertion index, hence size + 1 choices.
        int at = position(size + 1);
        ASSERT_EQ(array.Insere(&value, at), 1);
        model.insert(model.begin() + at, value);
        break;
      }
      case 3:
        if (size > 0) {
          int at = position(size);
          // Keeps the run inside the array: at index 7 of 10, n is between 1 and 3.
          int n = 1 + position(size - at);
          ASSERT_EQ(array.Supprime(at, n), 1);
          model.erase(model.begin() + at, model.begin() + at + n);
        }
        break;
      case 4:
        if (size > 0) {
          int from = position(size), to = position(size);
          ASSERT_EQ(array.Deplace(from, to), 1);
          // Erasing first and then inserting at the target mirrors Deplace, whose target index
          // counts positions after the removal.
          int moved = model[from];
          model.erase(model.begin() + from);
          model.insert(model.begin() + to, moved);
        }
        break;
      case 5:
        if (size > 0) {
          int at = position(size);
          ASSERT_EQ(array.SupprimeCompacte(at), 1);
          model.erase(model.begin() + at);
        }
        break;
      case 6: {
        // Reaches up to three positions past an append, so overwriting, appending and filling a
        // gap all occur.
        int at = position(size + 4);
        int filler = -1;
        ASSERT_EQ(array.Etend(at, &value, &filler), 1);
        if (at >= size) model.resize(at + 1, -1);
        model[at] = value;
        break;
      }
      case 7:
        if (size > 1) {
          int i = position(size), j = position(size);
          ASSERT_EQ(array.Swap(i, j), 1);
          std::swap(model[i], model[j]);
        }
        break;
    }
    ASSERT_EQ(Contents(array), model) << "step " << step;
  }
}

TEST(RefArrayTest, DestructionReleasesFromTheLast) {
  reftest::Reset();
  {
    CRefArray<reftest::Shared> array(1);
    for (int id = 1; id <= 4; ++id) {
      auto* element = new reftest::Shared(id);
      // Ajoute stores only the pointer, so the reference the array will later give back has to be
      // taken beforehand.
      array._AddRef(element);
      ASSERT_EQ(array.Ajoute(&element), 1);
    }
    reftest::Shared* none = nullptr;
    // An empty slot in the middle must be skipped when the references are released, without
    // disturbing the order of the others.
    array.Insere(&none, 2);
    EXPECT_EQ(reftest::gLive, 4);
  }
  EXPECT_EQ(reftest::gLive, 0);
  EXPECT_EQ(reftest::gDeaths, (std::vector<int>{4, 3, 2, 1}));
}

TEST(RefArrayTest, RemovalAndEmptyingGiveReferencesBack) {
  reftest::Reset();
  auto* kept = new reftest::Internal(9);
  kept->m_nExternal = 1;  // the host still holds it
  {
    CRefArray<reftest::Internal> array(2);
    for (int id = 1; id <= 3; ++id) {
      auto* element = new reftest::Internal(id);
      array._AddRef(element);
      array.Ajoute(&element);
    }
    array._AddRef(kept);
    array.Ajoute(&kept);
    // The owner's removal of position 1.
    array._Release(array.tGetAt(1));
    array.Supprime(1, 1);
    EXPECT_EQ(reftest::gDeaths, (std::vector<int>{2}));
    int capacity = array.nGetNbAlloue();
    // The array now holds 1, 3 and the kept object, and is emptied from the end. The kept object
    // loses its internal reference but survives on the external one, so the recorded deaths go on
    // with 3, then 1.
    array.SupprimeTout();
    EXPECT_EQ(array.nGetNbElement(), 0);
    EXPECT_EQ(array.nGetNbAlloue(), capacity) << "the buffer stays";
    EXPECT_EQ(reftest::gDeaths, (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(kept->m_nInternal, 0);
  }
  EXPECT_EQ(reftest::gLive, 1) << "an object the host holds survives";
  delete kept;
}

TEST(RefArrayTest, SharedArrayDiesWithItsLastReference) {
  reftest::Reset();
  // The array is itself counted and is ended by its last dwRelease, so there is no delete here.
  auto* array = new CGVRefArray<reftest::Shared>(20);
  array->AddRef();
  array->AddRef();
  auto* element = new reftest::Shared(1);
  array->_AddRef(element);
  array->Ajoute(&element);
  element->AddRef();  // a holder outside the array
  EXPECT_EQ(array->dwRelease(), 1u);
  EXPECT_EQ(array->dwRelease(), 0u);
  EXPECT_EQ(reftest::gLive, 1);
  // Two references were taken, one for the array and one for the outside holder. The dying array
  // gives back only its own.
  EXPECT_EQ(element->nGetRefCount(), 1);
  EXPECT_EQ(element->dwRelease(), 0u);
  EXPECT_EQ(reftest::gLive, 0);
}

}  // namespace
