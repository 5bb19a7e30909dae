// The doubly linked list with its cursor.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/ContainerMemory.h"
#include "runtime/Liste.h"

namespace {

// Exercises a doubly linked list of fixed-size elements: adding on either side of the current
// node, removing, moving, and cutting a run out into another list. A copy of a list is a second
// cursor over the same nodes with a position of its own, so this reader can walk the elements and
// leave the list's position alone. ExtraitListe takes such copies as the two ends of a run. Most
// tests check contents and position together, since a change must leave both right.
std::vector<int> Contents(const CListeDeBuffer& list) {
  EXPECT_TRUE(list.bVerifieCoherence());
  CListeDeBuffer cursor(list);
  std::vector<int> values;
  for (void* element = cursor.pVaSurNumero(0); element != nullptr; element = cursor.pVaSuivant()) {
    values.push_back(*static_cast<int*>(element));
  }
  return values;
}

// Returns -999 when there is no current node, a number that none of these tests stores.
int Current(const CListeDeBuffer& list) {
  void* element = list.pCourant();
  return element == nullptr ? -999 : *static_cast<int*>(element);
}

// Adding with 0 puts the element after the current node and moves onto it, so the values keep
// their order and the cursor ends on the last one.
void Append(CListeDeBuffer* list, std::vector<int> values) {
  for (int value : values) ASSERT_EQ(list->Ajoute(&value, 0), 1);
}

TEST(ListeTest, AddBeforeAndAfterTheCurrentNode) {
  CListeDeBuffer list(sizeof(int));
  EXPECT_EQ(list.nGetPosition(), -1);
  EXPECT_EQ(list.pCourant(), nullptr);
  int value = 1;
  list.Ajoute(&value, 1);
  EXPECT_EQ(list.nGetPosition(), 0);
  value = 2;
  list.Ajoute(&value, 0);
  EXPECT_EQ(list.nGetPosition(), 1);
  value = 3;
  // The new node takes index 1 and becomes current, while the element 2 moves on to index 2.
  list.Ajoute(&value, 1);
  EXPECT_EQ(list.nGetPosition(), 1) << "inserted before: the position stays";
  EXPECT_EQ(Contents(list), (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(Current(list), 3);
}

// After a removal the previous node becomes current, or the new first node when the first was
// removed. Taking 20 out of 10, 20, 30 leaves the cursor on 10 at position 0.
TEST(ListeTest, RemovingTheCurrentNodeTable) {
  struct {
    int at;
    std::vector<int> expected;
    int current;
    int position;
  } cases[] = {
      {0, {20, 30}, 20, 0},
      {1, {10, 30}, 10, 0},
      {2, {10, 20}, 20, 1},
  };
  for (const auto& c : cases) {
    CListeDeBuffer list(sizeof(int));
    Append(&list, {10, 20, 30});
    list.pVaSurNumero(c.at);
    ASSERT_EQ(list.SupprimeCourant(), 1);
    EXPECT_EQ(Contents(list), c.expected);
    EXPECT_EQ(Current(list), c.current);
    EXPECT_EQ(list.nGetPosition(), c.position);
  }
  CListeDeBuffer single(sizeof(int));
  Append(&single, {1});
  single.SupprimeCourant();
  EXPECT_EQ(single.nGetPosition(), -1);
  EXPECT_EQ(single.SupprimeCourant(), 0);
}

TEST(ListeTest, CursorMoves) {
  CListeDeBuffer list(sizeof(int));
  Append(&list, {1, 2, 3, 4, 5, 6, 7});
  // At the last node pVaSuivant returns null and stays there, while VaSuivant steps off the end,
  // where the position equals the number of elements.
  EXPECT_EQ(list.pVaSuivant(), nullptr) << "on the last node";
  EXPECT_EQ(Current(list), 7);
  list.VaSuivant();
  EXPECT_EQ(list.pCourant(), nullptr);
  EXPECT_EQ(list.nGetPosition(), 7);
  list.VaPrecedent();
  EXPECT_EQ(Current(list), 7) << "back onto the end";
  for (int n : {0, 6, 3, 2, 5}) {
    ASSERT_NE(list.pVaSurNumero(n), nullptr);
    EXPECT_EQ(Current(list), n + 1);
    EXPECT_EQ(list.nGetPosition(), n);
  }
  EXPECT_EQ(list.pVaSurNumero(7), nullptr);
  EXPECT_EQ(list.pVaSurNumero(-1), nullptr);
  // A refused pVaSurNumero leaves the cursor where the last successful one put it.
  EXPECT_EQ(list.nGetPosition(), 5);
  list.pVaSurNumero(0);
  EXPECT_EQ(list.pVaPrecedent(), nullptr);
  // Steps off the front, so that adding "after" the cursor has no node to follow.
  list.VaPrecedent();
  int value = 0;
  list.Ajoute(&value, 0);
  EXPECT_EQ(Contents(list), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7})) << "before the start: added first";
  EXPECT_EQ(list.nGetPosition(), 0);
}

// The run goes from `from` up to but not including `to`. A source cursor behind the run keeps its
// node: position 4 becomes 2 when two nodes leave. One inside the run lands on the node after it,
// as in the last case, and emptying the source gives -1.
TEST(ListeTest, ExtractARun) {
  struct {
    int from;
    int to;  // -1: to the end
    int sourceCursor;
    std::vector<int> run;
    std::vector<int> rest;
    int sourcePosition;
  } cases[] = {
      {1, 3, 4, {1, 2}, {0, 3, 4, 5}, 2},
      {2, -1, 0, {2, 3, 4, 5}, {0, 1}, 0},
      {0, 6, 3, {0, 1, 2, 3, 4, 5}, {}, -1},
      {1, 4, 2, {1, 2, 3}, {0, 4, 5}, 1},
  };
  for (const auto& c : cases) {
    CListeDeBuffer source(sizeof(int));
    Append(&source, {0, 1, 2, 3, 4, 5});
    source.pVaSurNumero(c.from);
    CListeDeBuffer from(source);
    if (c.to >= 0 && c.to < 6) {
      source.pVaSurNumero(c.to);
    } else {
      // No element has index 6, so the end position is reached by stepping past the last node.
      source.pVaSurNumero(5);
      source.VaSuivant();
    }
    CListeDeBuffer to(source);
    source.pVaSurNumero(c.sourceCursor);
    CListeDeBuffer target(sizeof(int));
    ASSERT_EQ(target.ExtraitListe(source, from, to), 1);
    EXPECT_EQ(Contents(target), c.run);
    EXPECT_EQ(target.nGetPosition(), 0);
    EXPECT_EQ(Contents(source), c.rest);
    EXPECT_EQ(source.nGetPosition(), c.sourcePosition);
    EXPECT_TRUE(from.bVerifieCoherence());
    EXPECT_TRUE(to.bVerifieCoherence());
  }
}

TEST(ListeTest, ExtractRefusals) {
  CListeDeBuffer source(sizeof(int));
  Append(&source, {0, 1, 2});
  source.pVaSurNumero(1);
  CListeDeBuffer same(source);
  CListeDeBuffer target(sizeof(int));
  EXPECT_EQ(target.ExtraitListe(source, same, same), 0) << "an empty run";
  source.pVaSurNumero(0);
  CListeDeBuffer before(source);
  EXPECT_EQ(target.ExtraitListe(source, same, before), 0) << "the end lies before the start";
  CListeDeBuffer other(sizeof(int));
  Append(&other, {9});
  CListeDeBuffer foreign(other);
  EXPECT_EQ(target.ExtraitListe(source, foreign, before), 0) << "not a node of source";
  EXPECT_EQ(same.Ajoute(&same, 0), 0) << "a cursor copy changes nothing";
  EXPECT_EQ(Contents(source), (std::vector<int>{0, 1, 2}));
}

TEST(ListeTest, FailedNodeAllocationAddsNothing) {
  CListeDeBuffer list(sizeof(int));
  Append(&list, {1, 2});
  // Zero makes the very next allocation fail, and -1 turns the injection off again before the
  // contents are read.
  CContainerMemory::SetFailAfter(0);
  int value = 3;
  EXPECT_EQ(list.Ajoute(&value, 0), 0);
  CContainerMemory::SetFailAfter(-1);
  EXPECT_EQ(Contents(list), (std::vector<int>{1, 2}));
}

}  // namespace
