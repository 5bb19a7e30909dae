// Record identifiers, memo sets and record values: hashing, identity over
// the record bytes, serialised keys, copy flags, sharing and comparison.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hostvalues/AnyTexts.h"
#include "model/GVCnvVariant.h"
#include "model/GVItemDescription.h"
#include "model/GVRecordId.h"
#include "model/GVRecordMemo.h"
#include "model/GVRecordValue.h"
#include "model/GVZBRecord.h"
#include "model/DriverValueFixture.h"
#include "runtime/HashTableBounce.h"
#include "runtime/XYString.h"

namespace {

// Exercises record identifiers, memo sets and record values with objects that are built by hand,
// copied or shared, and then compared. Data starts as a serialised form that becomes a record, is
// copied into a record value and gets an identifier over the value's own bytes; memo variants go
// into numbered slots beside it. The objects are reference counted: the helpers that make values
// and memos return them with one reference, which the test gives up at its end. The later tests
// follow which memo set each value holds through a series of copies, since a set may have several
// holders.
class RecordValueTest : public DriverValueTest {
 protected:

  // A record of `values` value bytes and `items` NULL-flag bits, filled
  // with `fill` after the flag field.
  static std::unique_ptr<CGVZBRecord> Record(uint32_t values, uint32_t items, uint8_t fill = 0) {
    // Flag bits are rounded up to whole bytes: 8 items need (8 + 7) / 8 = 1 byte, 9 items need 2.
    const uint32_t flags = (items + 7) / 8;
    std::vector<uint8_t> form(CGVZBRecord::kSerializeHeaderSize + values + flags, fill);
    // The first length counts the flag field as well as the value bytes, so Record(8, 3) gives {9,
    // 3, 1}: a block of 9 bytes, 3 items, 1 flag byte.
    const uint32_t header[3] = {values + flags, items, flags};
    std::memcpy(form.data(), header, sizeof header);
    // The flag field leads the block and is cleared after the fill; otherwise a fill byte such as
    // 0x41 would also set NULL flags.
    std::memset(form.data() + CGVZBRecord::kSerializeHeaderSize, 0, flags);
    auto record = std::make_unique<CGVZBRecord>();
    EXPECT_NE(record->Deserialize(form.data(), static_cast<uint32_t>(form.size())), nullptr);
    return record;
  }
  // A record value holding a copy of the record, with an identifier on its
  // own bytes.
  CGVRecordValue* Value(const CGVZBRecord& record) {
    // The reference taken here belongs to the caller, who must match it with nRelease().
    auto* value = new CGVRecordValue(error);
    value->AddRef();
    EXPECT_TRUE(value->bCopyGVZBRecord(&record));
    // Made after the record is in place, because the identifier refers to the value's bytes. It is
    // handed over without a reference of its own, so no release follows here.
    auto* id = new CGVRecordId_RecordValues(value);
    EXPECT_TRUE(value->bShareRecordID(id));
    return value;
  }
  // Returns a number variant carrying one reference for the caller. A set that shares the variant
  // takes its own reference, so the caller still has to release this one.
  CGVConvertVariant* Memo(int number, bool null = false) {
    auto* value = driver_->pclAllocVariant(error, nullptr);
    value->AddRef();
    value->InitTypeVariantAny(KSTYPE_I4, 0);
    CAny any;
    any.SetI4(number);
    EXPECT_TRUE(value->bSetValue(&any));
    // NULL is set after the number, so the variant keeps its I4 type and differs from a slot that
    // holds no value.
    if (null) value->SetNull();
    return value;
  }

};

TEST_F(RecordValueTest, TheHashSumsLittleEndianWordsThenTheBytesLeft) {
  const unsigned char six[6] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  // The first four bytes form the word 0x04030201; 5 and 6 do not fill a word and are added one by
  // one, giving 0x0403020C.
  EXPECT_EQ(CGVRecordId_RecordValues::g_dwHash(six, 6), 0x04030201u + 5u + 6u);
  const unsigned char three[3] = {0xFF, 0xFF, 0xFF};
  // With no full word, the sum is 3 * 255 = 765, which also shows that the bytes left are added as
  // unsigned.
  EXPECT_EQ(CGVRecordId_RecordValues::g_dwHash(three, 3), 3u * 0xFFu);
  const unsigned char wrap[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00};
  // The words are 0xFFFFFFFF and 2; their sum wraps round at 32 bits to 1.
  EXPECT_EQ(CGVRecordId_RecordValues::g_dwHash(wrap, 8), 1u);
}

TEST_F(RecordValueTest, RowsDifferingOnlyInANullBitAreDifferentRows) {
  auto record = Record(8, 3, 0x41);
  CGVRecordValue* a = Value(*record);
  // The highest bit of the first flag byte belongs to the first item. The value made before this
  // line holds a copy of the record and keeps the bit clear, while the two made after it have it
  // set.
  record->pbyGetNullValuesFlags()[0] ^= 0x80;
  CGVRecordValue* b = Value(*record);
  CGVRecordValue* c = Value(*record);
  EXPECT_FALSE(a->pclGetRecordId()->bEqualRecordId(b->pclGetRecordId()));
  EXPECT_NE(a->pclGetRecordId()->dwGetHashVal(), b->pclGetRecordId()->dwGetHashVal());
  EXPECT_TRUE(b->pclGetRecordId()->bEqualRecordId(c->pclGetRecordId()));
  // The second argument says whether memo sets take part: 0 compares without them, 1 includes
  // them. Neither row has memos here, so the record bytes decide.
  EXPECT_FALSE(a->bEquals(b, 0));
  EXPECT_TRUE(b->bEquals(c, 1));

  // Serialised keys: a hash table finds a row by its bytes.
  ASSERT_EQ(a->pclGetRecordId()->nGetSerializedSize(), 4u + 3u * sizeof(void*));
  std::vector<unsigned char> keyA(a->pclGetRecordId()->nGetSerializedSize());
  std::vector<unsigned char> keyB(keyA.size()), keyC(keyA.size());
  // A key carries the address of the row's bytes, so the record values must stay alive as long as
  // their keys or the table are in use.
  a->pclGetRecordId()->Serialize(keyA.data(), keyA.size());
  b->pclGetRecordId()->Serialize(keyB.data(), keyB.size());
  c->pclGetRecordId()->Serialize(keyC.data(), keyC.size());
  EXPECT_EQ(CGVRecordId::g_dwPtrHashVal(keyA.data()), a->pclGetRecordId()->dwGetHashVal());
  EXPECT_NE(CGVRecordId_RecordValues::g_nCompare_CGVRecordId_RecordValues(keyA.data(), keyB.data()), 0);
  EXPECT_EQ(CGVRecordId_RecordValues::g_nCompare_CGVRecordId_RecordValues(keyB.data(), keyC.data()), 0);
  CHashTableBounce table(7);
  // The table gets the functions for this kind of key before the first element goes in, since
  // adding already has to hash and compare keys.
  a->pclGetRecordId()->SetHashTableFct_SerializedObject(&table);
  ASSERT_TRUE(table.bAddElement(keyA.data(), a));
  ASSERT_TRUE(table.bAddElement(keyB.data(), b));
  void* found = nullptr;
  // This key was never added. It leads to the second row because both keys refer to equal bytes,
  // even though the bytes lie at different addresses.
  EXPECT_TRUE(table.bGetElement(keyC.data(), &found, nullptr));
  EXPECT_EQ(found, b);

  // A key taken back refers to the same bytes.
  CGVRecordId_RecordValues back(nullptr, 0, nullptr);
  back.DeSerialize(keyB.data(), keyB.size());
  EXPECT_EQ(back.pbyGetRecord(), b->pbyGetRecordBytes());
  EXPECT_EQ(back.nGetLength(), b->nGetRecordLength());
  // Released after the last use of the keys, which refer to these values' bytes.
  for (CGVRecordValue* value : {a, b, c}) value->nRelease();
}

// Rows compare by the NULL flags of their items and their value bytes: a
// flag bit past the last item never makes two rows differ, every other
// bit and value byte does (item counts across several flag bytes).
TEST_F(RecordValueTest, OnlyTheFlagBitsOfItemsMakeRowsDiffer) {
  // From 1 to 25 items the flag field grows from one byte to four, passing the counts that fill it
  // exactly (8, 16, 24) and those that leave bits over.
  for (uint32_t items = 1; items <= 25; ++items) {
    SCOPED_TRACE(items);
    const uint32_t flags = (items + 7) / 8;
    auto a = Record(5, items, 0x33);
    auto b = Record(5, items, 0x33);
    ASSERT_TRUE(a->bEquals(b.get()));
    // The value bytes follow the flags directly, so one index runs over both: the first `flags`
    // bytes are flags, the next 5 are values.
    for (uint32_t byte = 0; byte < flags + 5; ++byte) {
      for (int bit = 0; bit < 8; ++bit) {
        b->pbyGetNullValuesFlags()[byte] ^= static_cast<uint8_t>(1u << bit);
        // Items count from the highest bit down. With 9 items, byte 1 bit 7 is item 1 * 8 + 0 = 8
        // and counts; bit 6 would be item 9, which does not exist, so it must not matter.
        const bool flagOfAnItem = byte < flags && byte * 8 + (7 - bit) < items;
        const bool differ = byte >= flags || flagOfAnItem;
        EXPECT_EQ(a->bEquals(b.get()), differ ? FALSE : TRUE) << "byte " << byte << " bit " << bit;
        EXPECT_EQ(b->bEquals(a.get()), a->bEquals(b.get()));
        // The same XOR again restores the bit, so each round differs from the first record in
        // exactly one bit.
        b->pbyGetNullValuesFlags()[byte] ^= static_cast<uint8_t>(1u << bit);
      }
    }
  }
}

TEST_F(RecordValueTest, ComparisonsNeverReadPastTheShorterRecord) {
  // With one flag byte each, the blocks are 5 and 13 bytes long and agree over the first 5, so the
  // length alone has to tell them apart.
  auto shortRecord = Record(4, 1, 0x22);
  auto longRecord = Record(12, 1, 0x22);
  CGVRecordValue* s = Value(*shortRecord);
  CGVRecordValue* l = Value(*longRecord);
  EXPECT_FALSE(s->pclGetRecordId()->bEqualRecordId(l->pclGetRecordId()));
  std::vector<unsigned char> keyS(s->pclGetRecordId()->nGetSerializedSize()), keyL(keyS.size());
  s->pclGetRecordId()->Serialize(keyS.data(), keyS.size());
  l->pclGetRecordId()->Serialize(keyL.data(), keyL.size());
  // When the common bytes agree, the shorter record sorts first, and swapping the keys must turn
  // the sign round.
  EXPECT_LT(CGVRecordId_RecordValues::g_nCompare_CGVRecordId_RecordValues(keyS.data(), keyL.data()), 0);
  EXPECT_GT(CGVRecordId_RecordValues::g_nCompare_CGVRecordId_RecordValues(keyL.data(), keyS.data()), 0);
  s->nRelease();
  l->nRelease();
}

TEST_F(RecordValueTest, CopyFlagsChooseTheParts) {
  auto record = Record(8, 2, 0x10);
  CGVRecordValue* source = Value(*record);
  CGVConvertVariant* memo = Memo(7);
  // Slot 1 is filled and slot 0 left without a value; the target will fill slot 0 instead, so the
  // two memo sets differ.
  ASSERT_TRUE(source->bShareMemoValue(1, memo));
  source->SetState(GV_RECORDSTATE_DELETED);

  auto other = Record(8, 2, 0x20);
  CGVRecordValue* target = Value(*other);
  // The address is kept so that the test can tell whether a copy reuses the block. Both records
  // have the same layout, 8 value bytes and 2 items.
  const unsigned char* targetBytes = target->pbyGetRecordBytes();
  CGVConvertVariant* kept = Memo(9);
  ASSERT_TRUE(target->bShareMemoValue(0, kept));
  CGVRecordMemo* targetMemos = target->pclGetTabMemoValue();

  // Flags 5: bytes and identifier, the memo set left as it was.
  ASSERT_TRUE(target->bCopyRecordValue(source, CGVRecordValue::COPY_RECORD | CGVRecordValue::COPY_RECORDID));
  // The state comes along although no flag asks for it and memos are left out.
  EXPECT_EQ(target->eGetState(), GV_RECORDSTATE_DELETED);
  EXPECT_EQ(target->pbyGetRecordBytes(), targetBytes) << "the block keeps its address";
  EXPECT_TRUE(target->bEquals(source, 0));
  // The records are equal now, but one set holds 7 in slot 1 and the other 9 in slot 0, so the
  // comparison that includes memos fails.
  EXPECT_FALSE(target->bEquals(source, 1));
  EXPECT_EQ(target->pclGetTabMemoValue(), targetMemos);
  EXPECT_EQ(targetMemos->pclGetValueNoRef(0), kept);
  // The cast holds because the source's identifier, made by Value(), is one over record values,
  // and the copy is of the same kind.
  auto* id = static_cast<CGVRecordId_RecordValues*>(target->pclGetRecordId());
  EXPECT_EQ(id->pbyGetRecord(), targetBytes) << "the identifier refers to the value's own bytes again";
  EXPECT_EQ(id->pclGetMemos(), targetMemos);

  // Every part: the memo values are copied, not shared.
  ASSERT_TRUE(target->bCopyRecordValue(source, CGVRecordValue::COPY_ALL));
  EXPECT_TRUE(target->bEquals(source, 1));
  EXPECT_NE(target->pclGetTabMemoValue()->pclGetValueNoRef(1), memo);

  // The identity follows the memo set the value holds: one made for a first
  // memo value, none once the set is dropped.
  auto bare = Record(8, 2);
  CGVRecordValue* fresh = Value(*bare);
  auto* freshId = static_cast<CGVRecordId_RecordValues*>(fresh->pclGetRecordId());
  EXPECT_EQ(freshId->pclGetMemos(), nullptr);
  // Sharing the first memo makes the value create a set, and the identifier must learn of it, or
  // it would go on describing the row as having no memos.
  ASSERT_TRUE(fresh->bShareMemoValue(0, kept));
  ASSERT_NE(fresh->pclGetTabMemoValue(), nullptr);
  EXPECT_EQ(freshId->pclGetMemos(), fresh->pclGetTabMemoValue());
  // The identifier has to let go of the set together with the value, or it would refer to a set
  // the value no longer has.
  fresh->_FreeTabMemoValue();
  EXPECT_EQ(freshId->pclGetMemos(), nullptr);
  fresh->nRelease();

  // A clone has its own parts.
  CGVRecordValue* clone = source->pclGetClone(CGVRecordValue::COPY_ALL);
  ASSERT_NE(clone, nullptr);
  // The clone is treated like a newly made object: the caller takes the first reference and
  // releases it below.
  clone->AddRef();
  EXPECT_TRUE(clone->bEquals(source, 1));
  EXPECT_NE(clone->pbyGetRecordBytes(), source->pbyGetRecordBytes());
  EXPECT_NE(clone->pclGetRecordId(), source->pclGetRecordId());
  clone->nRelease();
  for (CGVConvertVariant* value : {memo, kept}) value->nRelease();
  source->nRelease();
  target->nRelease();
}

TEST_F(RecordValueTest, MemoSetsCompareAndCopySlotBySlot) {
  CGVRecordMemo* two = new CGVRecordMemo();
  two->AddRef();
  CGVRecordMemo* three = new CGVRecordMemo();
  three->AddRef();
  CGVConvertVariant* one = Memo(1);
  CGVConvertVariant* nullValue = Memo(3, true);
  ASSERT_TRUE(two->bCopyMemoValue(0, one));
  ASSERT_TRUE(two->bCopyMemoValue(1, one));
  ASSERT_TRUE(three->bCopyMemoValue(0, one));
  ASSERT_TRUE(three->bCopyMemoValue(1, one));
  // A slot holding a NULL variant is set against a set that ends before it, with counts of 3 and
  // 2.
  ASSERT_TRUE(three->bCopyMemoValue(2, nullValue));
  EXPECT_TRUE(CGVRecordMemo::g_bEqualsGVRecordMemo(two, three)) << "a NULL third slot equals a missing one";
  CGVConvertVariant* four = Memo(4);
  // The same slot now holds a real value, which a missing slot cannot equal.
  ASSERT_TRUE(three->bCopyMemoValue(2, four));
  EXPECT_FALSE(CGVRecordMemo::g_bEqualsGVRecordMemo(two, three));
  EXPECT_TRUE(CGVRecordMemo::g_bEqualsGVRecordMemo(nullptr, nullptr));

  // Copying from fewer slots makes the rest NULL without removing them.
  ASSERT_TRUE(three->bCopyRecordMemo(two));
  // The two slots of the source overwrite slots 0 and 1; slot 2 keeps its variant and becomes
  // NULL, so the count stays 3.
  EXPECT_EQ(three->nGetCount(), 3);
  ASSERT_NE(three->pclGetValueNoRef(2), nullptr);
  EXPECT_TRUE(three->pclGetValueNoRef(2)->bIsNull());
  EXPECT_TRUE(CGVRecordMemo::g_bEqualsGVRecordMemo(two, three));
  // A slot past the end grows the set with empty slots.
  ASSERT_TRUE(two->bCopyMemoValue(5, nullptr));
  EXPECT_EQ(two->nGetCount(), 6);
  EXPECT_EQ(two->pclGetValueNoRef(4), nullptr);
  two->dwRelease();
  three->dwRelease();
  for (CGVConvertVariant* value : {one, nullValue, four}) value->nRelease();
}

// A row's original and the statement's copy of the same row share one memo
// set: neither may ever write into it while the other holds it, whichever
// writes first and however (a whole copy, one slot, values let go).
TEST_F(RecordValueTest, ValuesSharingAMemoSetNeverWriteIntoIt) {
  auto record = Record(8, 2, 0x10);
  CGVRecordValue* current = Value(*record);
  CGVConvertVariant* seven = Memo(7);
  CGVConvertVariant* eight = Memo(8);
  CGVConvertVariant* nine = Memo(9);
  ASSERT_TRUE(current->bShareMemoValue(0, seven));
  CGVRecordValue* copy = Value(*record);
  CGVRecordValue* original = Value(*record);
  // Usable only while the value has a memo set, since the set is followed without a check.
  auto valueOf = [](const CGVRecordValue* value) { return value->pclGetTabMemoValue()->pclGetValueNoRef(0); };
  auto idMemos = [](const CGVRecordValue* value) {
    return static_cast<CGVRecordId_RecordValues*>(value->pclGetRecordId())->pclGetMemos();
  };
  // A browse: the copy copies the current row, the original shares it.
  auto move = [&](CGVConvertVariant* memo) {
    ASSERT_TRUE(current->bShareMemoValue(0, memo));
    ASSERT_TRUE(copy->bCopyRecordValue(current, CGVRecordValue::COPY_ALL));
    ASSERT_TRUE(original->bCopyRecordValueSharingMemos(current, copy));
    EXPECT_EQ(original->pclGetTabMemoValue(), copy->pclGetTabMemoValue());
    EXPECT_TRUE(original->bEquals(current, 1));
    EXPECT_EQ(idMemos(original), original->pclGetTabMemoValue()) << "the identifier follows the shared set";
    EXPECT_EQ(idMemos(copy), copy->pclGetTabMemoValue());
  };

  move(seven);
  CGVRecordMemo* first = copy->pclGetTabMemoValue();
  // The original still holds the first set, so the copy has to write 8 into another. Once the
  // original shares that one too, the first set has no other holder.
  move(eight);
  CGVRecordMemo* second = copy->pclGetTabMemoValue();
  EXPECT_NE(second, first);
  // Now the second set is the shared one, so 9 goes into the first again: two sets alternate, and
  // no third is needed.
  move(nine);
  EXPECT_EQ(copy->pclGetTabMemoValue(), first) << "the copy takes back the set nobody else holds";

  // The copy written alone (a move without a read) leaves the original's
  // memo as it was.
  ASSERT_TRUE(current->bShareMemoValue(0, seven));
  // Both hold the same set at this point, so the copy must move to another one before it writes 7.
  ASSERT_TRUE(copy->bCopyRecordValue(current, CGVRecordValue::COPY_ALL));
  EXPECT_TRUE(CGVRecordMemo::g_bEqualValues(valueOf(copy), seven));
  EXPECT_TRUE(CGVRecordMemo::g_bEqualValues(valueOf(original), nine));
  EXPECT_EQ(idMemos(copy), copy->pclGetTabMemoValue());

  // The original written alone, a whole copy or one slot: the copy keeps its
  // memo.
  move(eight);
  // Source and target hold the same set, so clearing the target's slots before reading the
  // source's would lose the memo.
  ASSERT_TRUE(original->bCopyRecordValue(copy, CGVRecordValue::COPY_ALL)) << "a copy onto the same set";
  EXPECT_TRUE(original->bEquals(copy, 1));
  // Writing a single slot must also part the sets first. Sharing stores the very variant given,
  // hence the pointer comparison below, while the copy goes on holding 8.
  ASSERT_TRUE(original->bShareMemoValue(0, nine));
  EXPECT_TRUE(CGVRecordMemo::g_bEqualValues(valueOf(copy), eight));
  EXPECT_EQ(valueOf(original), nine);
  EXPECT_EQ(idMemos(original), original->pclGetTabMemoValue());
  move(seven);
  ASSERT_TRUE(current->bShareMemoValue(0, nine));
  ASSERT_TRUE(original->bCopyRecordValue(current, CGVRecordValue::COPY_ALL));
  EXPECT_TRUE(CGVRecordMemo::g_bEqualValues(valueOf(copy), seven));
  EXPECT_TRUE(CGVRecordMemo::g_bEqualValues(valueOf(original), nine));

  // Values let go on one side, or the set dropped: the other keeps its memo.
  move(eight);
  // Letting values go counts as a write: emptying the set in place would take the memo away from
  // the original as well.
  copy->ReleaseValuesKeepingRoom();
  EXPECT_TRUE(CGVRecordMemo::g_bEqualValues(valueOf(original), eight));
  // A value whose contents were let go is filled again before the next round uses it; the current
  // row still holds 8.
  ASSERT_TRUE(copy->bCopyRecordValueAsNew(current));
  move(seven);
  // Dropping the set gives up the original's hold on it, not the contents, which the copy still
  // uses.
  original->_FreeTabMemoValue();
  EXPECT_TRUE(CGVRecordMemo::g_bEqualValues(valueOf(copy), seven));

  // The copy let go and filled again as new while the original shares its
  // set (a statement's copy from one execution to the next): the original
  // keeps its memo, and the copy takes back the set nobody else holds.
  std::vector<CGVRecordMemo*> sets;
  // Stays null in the first round, because the original has just dropped its set and has no memo
  // to look at.
  CGVConvertVariant* before = nullptr;
  for (CGVConvertVariant* memo : {nine, eight, nine, eight}) {
    // The original still shares the copy's set from the round before, so its memo is checked right
    // after the copy lets go and before anything is refilled.
    copy->ReleaseValuesKeepingRoom();
    if (before != nullptr) {
      EXPECT_TRUE(CGVRecordMemo::g_bEqualValues(valueOf(original), before));
    }
    ASSERT_TRUE(current->bShareMemoValue(0, memo));
    ASSERT_TRUE(copy->bCopyRecordValueAsNew(current));
    ASSERT_TRUE(original->bCopyRecordValueSharingMemos(current, copy));
    EXPECT_TRUE(CGVRecordMemo::g_bEqualValues(valueOf(copy), memo));
    EXPECT_TRUE(original->bEquals(current, 1));
    EXPECT_EQ(idMemos(copy), copy->pclGetTabMemoValue());
    // Records which set each round used. The expected pattern is A, B, A, B.
    sets.push_back(copy->pclGetTabMemoValue());
    before = memo;
  }
  EXPECT_NE(sets[1], sets[0]);
  EXPECT_EQ(sets[2], sets[0]) << "no new set once two alternate";
  EXPECT_EQ(sets[3], sets[1]);

  for (CGVRecordValue* value : {current, copy, original}) value->nRelease();
  for (CGVConvertVariant* value : {seven, eight, nine}) value->nRelease();
}

// A browse that writes every row: the original shares the statement's copy
// of the row read, then is written alone from the current row (the record
// marked read after the write). The original's own set must come back for
// each write without ever being one the copy still holds, and neither may
// see the other's values; a set someone else took from the original is
// never written into.
TEST_F(RecordValueTest, ARecordWrittenAfterEachMoveTakesBackItsOwnSet) {
  auto record = Record(8, 2, 0x20);
  CGVRecordValue* current = Value(*record);
  CGVRecordValue* copy = Value(*record);
  CGVRecordValue* original = Value(*record);
  // Stays idle until the third row, where it takes a hold on the original's set.
  CGVRecordValue* other = Value(*record);
  // The third value read and the fourth written are NULL, so a set that is used again has to
  // change between NULL and a number in both directions.
  CGVConvertVariant* read[] = {Memo(11), Memo(12), Memo(13, true), Memo(14), Memo(15)};
  CGVConvertVariant* written[] = {Memo(21), Memo(22), Memo(23), Memo(24, true), Memo(25)};
  auto valueOf = [](const CGVRecordValue* value) { return value->pclGetTabMemoValue()->pclGetValueNoRef(0); };
  auto idMemos = [](const CGVRecordValue* value) {
    return static_cast<CGVRecordId_RecordValues*>(value->pclGetRecordId())->pclGetMemos();
  };
  std::vector<CGVRecordMemo*> sets;  // the original's set after each write
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE(row);
    // The move: the copy copies the row read, the original shares it.
    ASSERT_TRUE(current->bShareMemoValue(0, read[row]));
    ASSERT_TRUE(copy->bCopyRecordValue(current, CGVRecordValue::COPY_ALL));
    ASSERT_TRUE(original->bCopyRecordValueSharingMemos(current, copy));
    EXPECT_EQ(original->pclGetTabMemoValue(), copy->pclGetTabMemoValue());
    EXPECT_EQ(idMemos(original), original->pclGetTabMemoValue());
    // The write, then the record marked read.
    ASSERT_TRUE(current->bShareMemoValue(0, written[row]));
    // The original enters this copy while sharing the statement copy's set, so it must switch to a
    // set of its own before writing, or the row read would be overwritten.
    ASSERT_TRUE(original->bCopyRecordValue(current, CGVRecordValue::COPY_ALL));
    EXPECT_TRUE(original->bEquals(current, 1));
    EXPECT_TRUE(CGVRecordMemo::g_bEqualValues(valueOf(original), written[row]));
    EXPECT_NE(valueOf(original), written[row]) << "the original holds a copy, not the current's value";
    EXPECT_TRUE(CGVRecordMemo::g_bEqualValues(valueOf(copy), read[row])) << "the copy keeps the row read";
    EXPECT_NE(original->pclGetTabMemoValue(), copy->pclGetTabMemoValue());
    EXPECT_EQ(idMemos(original), original->pclGetTabMemoValue());
    // From here the set written in row 2 has a second holder. Row 3 must therefore use a different
    // set, and row 4 can take that one back.
    if (row == 2) {
      // Another value takes the set just written: the original's next
      // write goes into a set of its own, which stays out of the other's.
      ASSERT_TRUE(other->bCopyRecordValueSharingMemos(current, original));
    } else if (row > 2) {
      // The other value must still show 23, written in row 2, after the original has been written
      // in rows 3 and 4.
      EXPECT_TRUE(CGVRecordMemo::g_bEqualValues(valueOf(other), written[2]));
      EXPECT_NE(original->pclGetTabMemoValue(), other->pclGetTabMemoValue());
    }
    sets.push_back(original->pclGetTabMemoValue());
  }
  // The move in between put the original on the copy's set, so finding the same set again means
  // its own was kept aside meanwhile.
  EXPECT_EQ(sets[2], sets[1]) << "the set written last time comes back for the next write";
  EXPECT_EQ(sets[4], sets[3]);
  EXPECT_NE(sets[3], sets[2]) << "not the set the other value took";

  for (CGVRecordValue* value : {current, copy, original, other}) value->nRelease();
  for (CGVConvertVariant* value : read) value->nRelease();
  for (CGVConvertVariant* value : written) value->nRelease();
}

// A value kept to be filled again (the statement's original record from
// one execution to the next) must end as a new value copying the same
// source would: every source on every kind of used target, against a copy
// into a new value.
TEST_F(RecordValueTest, AValueFilledAgainAsNewEqualsACopyIntoANewValue) {
  // A second collector lets a memo value report to a different one than its record value. It is
  // declared first and so outlives the values made below.
  CGVError otherError;
  otherError.AddRef();
  // Holds the test's own reference to the variants made here; they are released together at the
  // end, so the factories need not track them.
  std::vector<CGVConvertVariant*> memos;
  auto memo = [&](int number, bool null = false) {
    memos.push_back(Memo(number, null));
    return memos.back();
  };
  auto text = [&](const wchar_t* characters) {
    CGVConvertVariant* value = driver_->pclAllocVariant(error, nullptr);
    value->AddRef();
    value->InitTypeVariantAny(KSTYPE_DSTRW, 0);
    CAny any;
    WideText(any, characters);
    EXPECT_TRUE(value->bSetValue(&any));
    memos.push_back(value);
    return value;
  };
  auto bare = [&] {
    auto* value = new CGVRecordValue(error);
    value->AddRef();
    return value;
  };
  // Item descriptions a memo value may hold (a column's).
  std::vector<CGVItemDescription*> items;
  auto item = [&](const wchar_t* name) {
    auto* made = new CGVItemDescription();
    made->AddRef();
    made->bInit(name, L"t", name, 1, 0, GV_IT_MEMOUNICODE, 0, -1, 0, 0, 0, nullptr, nullptr);
    items.push_back(made);
    return made;
  };
  CGVItemDescription* note = item(L"note");
  CGVItemDescription* other = item(L"other");
  // The host and database descriptions are given separately, so a value may carry both or just
  // one; the comparison checks each side.
  auto described = [&](const wchar_t* characters, CGVItemDescription* host, CGVItemDescription* database) {
    CGVConvertVariant* value = text(characters);
    value->SetItemDesc(host, database);
    return value;
  };
  // Without an identifier the value holds a bare record, which a copy must reproduce as such
  // instead of adding an identifier.
  auto withRecord = [&](uint32_t values, uint32_t items, uint8_t fill, bool id) {
    auto record = Record(values, items, fill);
    if (id) return Value(*record);
    CGVRecordValue* value = bare();
    EXPECT_TRUE(value->bCopyGVZBRecord(record.get()));
    return value;
  };

  // Sources are factories and not finished values, because each combination needs fresh objects
  // that earlier copies have not touched.
  struct Source {
    const char* name;
    std::function<CGVRecordValue*()> make;
  };
  const std::vector<Source> sources = {
      {"nothing", [&] { return bare(); }},
      {"a record alone", [&] { return withRecord(8, 2, 0x31, false); }},
      {"an empty memo set",
       [&] {
         CGVRecordValue* value = withRecord(8, 2, 0x32, true);
         // A set without slots is not the same as no set, and the copy has to keep that
         // difference.
         EXPECT_TRUE(value->_bAllocTabMemoValue());
         return value;
       }},
      {"memos: a number, NULL, none, a text",
       [&] {
         CGVRecordValue* value = withRecord(8, 2, 0x33, true);
         EXPECT_TRUE(value->bShareMemoValue(0, memo(7)));
         EXPECT_TRUE(value->bShareMemoValue(1, memo(8, true)));
         // Slot 2 is skipped and stays without a variant, next to slot 1 which holds a NULL one.
         // The text includes a character outside the Basic Multilingual Plane.
         EXPECT_TRUE(value->bShareMemoValue(3, text(L"a note \u00e9t\u00e9 \U0001F600")));
         return value;
       }},
      {"NULL flags, deleted, one memo",
       [&] {
         CGVRecordValue* value = withRecord(8, 3, 0x34, true);
         // 0xA0 is binary 1010 0000: of the three items, the first and the third are NULL.
         value->pclGetGVZBRecord()->pbyGetNullValuesFlags()[0] = 0xA0;
         value->SetState(GV_RECORDSTATE_DELETED);
         // An empty text is a value, not NULL, and must come through as one.
         EXPECT_TRUE(value->bShareMemoValue(0, text(L"")));
         return value;
       }},
      {"another layout", [&] { return withRecord(16, 9, 0x35, true); }},
      {"the same block length over other items", [&] { return withRecord(8, 9, 0x36, true); }},
      {"a row id",
       [&] {
         CGVRecordValue* value = withRecord(8, 2, 0x37, false);
         // The identifier is built on a variant instead of the record bytes, so the copy has to
         // make an identifier of this kind too.
         auto* id = new CGVRecordId_RowId(memo(42));
         EXPECT_TRUE(value->bShareRecordID(id));
         return value;
       }},
      {"memos: a buffer value, a value of another error collector",
       [&] {
         CGVRecordValue* value = withRecord(8, 2, 0x38, true);
         CGVConvertVariant* buffer = driver_->pclAllocVariant(error, nullptr);
         buffer->AddRef();
         memos.push_back(buffer);
         // This value keeps its number in a 4-byte buffer of its own, so buffer and used size must
         // match after the copy.
         EXPECT_TRUE(buffer->bInitTypeVariantBuffer(KSTYPE_I4, 4));
         CAny eleven;
         eleven.SetI4(11);
         EXPECT_TRUE(buffer->bSetValue(&eleven));
         EXPECT_TRUE(value->bShareMemoValue(0, buffer));
         // The value belongs to the other collector; the test compares the result's collector with
         // what a copy into a new value gives.
         CGVConvertVariant* foreign = driver_->pclAllocVariant(&otherError, nullptr);
         foreign->AddRef();
         memos.push_back(foreign);
         foreign->InitTypeVariantAny(KSTYPE_I4, 0);
         EXPECT_TRUE(foreign->bSetValue(&eleven));
         EXPECT_TRUE(value->bShareMemoValue(1, foreign));
         return value;
       }},
      {"memos without a record",
       [&] {
         CGVRecordValue* value = bare();
         EXPECT_TRUE(value->bShareMemoValue(1, memo(5)));
         return value;
       }},
      {"memos: a column's texts, short, NULL, longer, and a number",
       [&] {
         CGVRecordValue* value = withRecord(8, 2, 0x39, true);
         EXPECT_TRUE(value->bShareMemoValue(0, described(L"a column's note", note, note)));
         // Given a host description alone and then set to NULL, so a database description left by
         // an earlier value would show.
         CGVConvertVariant* null = described(L"", note, nullptr);
         null->SetNull();
         EXPECT_TRUE(value->bShareMemoValue(1, null));
         // At 300 characters it is longer than the texts the used targets hold, so room kept from
         // before does not suffice.
         EXPECT_TRUE(value->bShareMemoValue(2, described(std::wstring(300, L'w').c_str(), note, note)));
         EXPECT_TRUE(value->bShareMemoValue(3, memo(6)));
         return value;
       }},
  };

  // Other holders of a target's parts: what they hold must not change.
  CGVRecordMemo* heldSet = nullptr;
  CGVRecordId* heldId = nullptr;
  CGVConvertVariant* heldMemo = memo(99);
  // A separate variant with the same number as the held one: comparing the two shows whether a
  // refill wrote into the held value.
  CGVConvertVariant* ninetyNine = memo(99);
  CGVConvertVariant* seventy = memo(70);
  // A record of the sources' layout whose `count` memo values (numbers, the
  // last a text) its set holds alone.
  auto withMemosAlone = [&](uint8_t fill, int count, const wchar_t* last) {
    CGVRecordValue* value = withRecord(8, 2, fill, true);
    for (int i = 0; i < count; ++i) {
      CGVConvertVariant* alone = i == count - 1 ? text(last) : memo(60 + i);
      // The helper has just recorded this variant for release at the end. Taking it off the list
      // and releasing it below leaves the set as its one holder, so a refill may reuse it.
      memos.pop_back();
      EXPECT_TRUE(value->bShareMemoValue(i, alone));
      alone->nRelease();
    }
    return value;
  };
  struct Target {
    const char* name;
    std::function<CGVRecordValue*()> make;
  };
  const std::vector<Target> targets = {
      {"new", [&] { return bare(); }},
      {"same layout, two memo slots held by its set alone",
       [&] { return withMemosAlone(0x54, 2, L"a text held before"); }},
      {"same layout, more memo slots held by its set alone, own identifier",
       [&] { return withMemosAlone(0x51, 5, L"a longer text held before"); }},
      {"same layout, fewer memo slots, a memo value held elsewhere",
       [&] {
         CGVRecordValue* value = withRecord(8, 2, 0x52, true);
         // This variant has holders outside the set, so a refill has to replace it in the slot
         // instead of writing the new memo into it.
         EXPECT_TRUE(value->bShareMemoValue(0, heldMemo));
         return value;
       }},
      {"other layout, memo set and identifier held elsewhere",
       [&] {
         CGVRecordValue* value = withRecord(12, 4, 0x53, true);
         EXPECT_TRUE(value->bShareMemoValue(0, memo(70)));
         heldSet = value->pclGetTabMemoValue();
         // The extra references on set and identifier stop the target from writing into either; it
         // has to make or take others.
         heldSet->AddRef();
         heldId = value->pclGetRecordId();
         heldId->AddRef();
         return value;
       }},
      {"same layout, values of the driver's kind held alone: texts of another column, a number with its "
       "database side, a number",
       [&] {
         CGVRecordValue* value = withMemosAlone(0x55, 4, L"a text held before");
         CGVRecordMemo* set = value->pclGetTabMemoValue();
         // Slot 0 changes from the number 60 to a text with another column's descriptions, slot 1
         // gains a database side and slot 3 a host description: leftovers that a refill must not
         // carry into the new row.
         set->pclGetValueNoRef(0)->InitTypeVariantAny(KSTYPE_DSTRW, 0);
         CAny held;
         WideText(held, L"another column's text, longer than the next");
         EXPECT_TRUE(set->pclGetValueNoRef(0)->bSetValue(&held));
         set->pclGetValueNoRef(0)->SetItemDesc(other, other);
         EXPECT_TRUE(set->pclGetValueNoRef(1)->bInitBufferDB());
         set->pclGetValueNoRef(3)->SetItemDesc(other, nullptr);
         return value;
       }},
      {"a row id, deleted, no record",
       [&] {
         CGVRecordValue* value = bare();
         EXPECT_TRUE(value->bShareRecordID(new CGVRecordId_RowId(memo(43))));
         // The sources, apart from one, have a different state, so the deleted mark must be
         // replaced and not kept.
         value->SetState(GV_RECORDSTATE_DELETED);
         EXPECT_TRUE(value->bShareMemoValue(2, text(L"left over")));
         return value;
       }},
  };

  // Compares the refilled value with one copied afresh, and checks against the source that no
  // record, set, variant or identifier is shared with it.
  auto expectSame = [](CGVRecordValue* made, CGVRecordValue* expected, CGVRecordValue* source) {
    EXPECT_EQ(made->eGetState(), expected->eGetState());
    EXPECT_EQ(made->pclGetError(), expected->pclGetError());
    CGVZBRecord* record = made->pclGetGVZBRecord();
    CGVZBRecord* wanted = expected->pclGetGVZBRecord();
    // Both must have a record or both lack one; after this line a single null check covers the two
    // pointers.
    ASSERT_EQ(record == nullptr, wanted == nullptr);
    if (record != nullptr) {
      EXPECT_NE(record, source->pclGetGVZBRecord());
      EXPECT_EQ(record->nGetBlockLength(), wanted->nGetBlockLength());
      EXPECT_EQ(record->nGetItemCount(), wanted->nGetItemCount());
      EXPECT_EQ(record->nGetFlagFieldSize(), wanted->nGetFlagFieldSize());
      // Compares the whole block, including flag bits past the last item, which bEquals() leaves
      // out.
      EXPECT_EQ(std::memcmp(made->pbyGetRecordBytes(), expected->pbyGetRecordBytes(), wanted->nGetBlockLength()), 0);
    }
    CGVRecordMemo* set = made->pclGetTabMemoValue();
    CGVRecordMemo* wantedSet = expected->pclGetTabMemoValue();
    ASSERT_EQ(set == nullptr, wantedSet == nullptr);
    if (set != nullptr) {
      EXPECT_NE(set, source->pclGetTabMemoValue());
      ASSERT_EQ(set->nGetCount(), wantedSet->nGetCount());
      for (int i = 0; i < set->nGetCount(); ++i) {
        SCOPED_TRACE(i);
        CGVConvertVariant* value = set->pclGetValueNoRef(i);
        CGVConvertVariant* wantedValue = wantedSet->pclGetValueNoRef(i);
        ASSERT_EQ(value == nullptr, wantedValue == nullptr);
        if (value == nullptr) continue;
        EXPECT_NE(value, source->pclGetTabMemoValue()->pclGetValueNoRef(i)) << "a copy, not the source's value";
        // One reference means that the set alone holds the variant, with none left over from
        // filling it.
        EXPECT_EQ(value->nGetRefCount(), 1);
        // These properties can survive in a variant that is used again even when its value looks
        // right, so they are compared one by one before the value itself.
        EXPECT_EQ(value->eGetVarType(), wantedValue->eGetVarType());
        EXPECT_EQ(value->nGetKSType(), wantedValue->nGetKSType());
        EXPECT_EQ(value->bIsNull(), wantedValue->bIsNull());
        EXPECT_EQ(value->pclGetError(), wantedValue->pclGetError());
        EXPECT_EQ(value->pclGetCnx(), wantedValue->pclGetCnx());
        EXPECT_EQ(value->piGetItemDescAnalyse(), wantedValue->piGetItemDescAnalyse());
        EXPECT_EQ(value->piGetItemDescDatabase(), wantedValue->piGetItemDescDatabase());
        EXPECT_EQ(value->nGetBufferSize(), wantedValue->nGetBufferSize());
        EXPECT_EQ(value->nGetUsedSize(), wantedValue->nGetUsedSize());
        EXPECT_EQ(value->pbyGetBuffer() == nullptr, wantedValue->pbyGetBuffer() == nullptr);
        const CAny* held = value->pclGetValue();
        const CAny* wantedHeld = wantedValue->pclGetValue();
        EXPECT_EQ(held->m_clIntern.m_wType, wantedHeld->m_clIntern.m_wType);
        // The string flags are read only when both sides hold this text type, because the cast
        // means nothing for other contents.
        if (value->nGetKSType() == KSTYPE_DSTRW && wantedValue->nGetKSType() == KSTYPE_DSTRW) {
          EXPECT_EQ(CAny_KSDSTRW::pString(&held->m_clIntern)->dwGetFlags(),
                    CAny_KSDSTRW::pString(&wantedHeld->m_clIntern)->dwGetFlags());
        }
        EXPECT_TRUE(CGVRecordMemo::g_bEqualValues(value, wantedValue));
      }
    }
    EXPECT_TRUE(made->bEquals(expected, 1));
    CGVRecordId* id = made->pclGetRecordId();
    CGVRecordId* wantedId = expected->pclGetRecordId();
    ASSERT_EQ(id == nullptr, wantedId == nullptr);
    if (id == nullptr) return;
    EXPECT_NE(id, source->pclGetRecordId());
    // The value is the identifier's one holder, so an identifier that someone else still holds
    // cannot have been used again.
    EXPECT_EQ(id->nGetRefCount(), 1);
    ASSERT_EQ(id->eGetRecordIdType(), wantedId->eGetRecordIdType());
    if (id->eGetRecordIdType() == GV_RECORDID_RECORDVALUES) {
      auto* own = static_cast<CGVRecordId_RecordValues*>(id);
      // An identifier copied without being pointed anew would refer to the source's bytes, or to a
      // block the target has replaced.
      EXPECT_EQ(own->pbyGetRecord(), made->pbyGetRecordBytes()) << "the identifier refers to the value's own bytes";
      EXPECT_EQ(own->nGetLength(), made->nGetRecordLength());
      EXPECT_EQ(own->pclGetMemos(), made->pclGetTabMemoValue());
    } else {
      EXPECT_TRUE(id->bEqualRecordId(wantedId));
    }
  };

  // Each of the 11 sources goes into each of the 7 targets, once as the target stands and once
  // with its values let go first: 154 combinations, each filled twice.
  for (const bool released : {false, true}) {
    for (const Source& from : sources) {
      for (const Target& to : targets) {
        SCOPED_TRACE(std::string(from.name) + " into " + to.name + (released ? ", its values let go first" : ""));
        CGVRecordValue* source = from.make();
        CGVRecordValue* expected = bare();
        // The reference result comes from the ordinary full copy into an empty value, so the two
        // ways of copying are held to the same outcome.
        ASSERT_TRUE(expected->bCopyRecordValue(source, CGVRecordValue::COPY_ALL));
        CGVRecordValue* target = to.make();
        if (released) target->ReleaseValuesKeepingRoom();
        ASSERT_TRUE(target->bCopyRecordValueAsNew(source));
        expectSame(target, expected, source);
        // Filled again from the same source, now as a value it filled.
        ASSERT_TRUE(target->bCopyRecordValueAsNew(source));
        expectSame(target, expected, source);

        EXPECT_FALSE(heldMemo->bIsNull());
        EXPECT_TRUE(CGVRecordMemo::g_bEqualValues(heldMemo, ninetyNine)) << "a memo value held elsewhere is left alone";
        if (heldSet != nullptr) {
          // The set had a second holder, so the target must have moved to another one and left the
          // single slot at 70.
          EXPECT_NE(target->pclGetTabMemoValue(), heldSet);
          ASSERT_EQ(heldSet->nGetCount(), 1);
          EXPECT_TRUE(CGVRecordMemo::g_bEqualValues(heldSet->pclGetValueNoRef(0), seventy))
              << "a memo set held elsewhere is left alone";
          // Gives up the extra reference and clears the pointer, so the next target is not checked
          // against a set it never had.
          heldSet->dwRelease();
          heldSet = nullptr;
        }
        if (heldId != nullptr) {
          EXPECT_NE(target->pclGetRecordId(), heldId);
          heldId->dwRelease();
          heldId = nullptr;
        }
        for (CGVRecordValue* value : {source, expected, target}) value->nRelease();
      }
    }
  }
  // The variants go before the item descriptions that some of them refer to.
  for (CGVConvertVariant* value : memos) value->nRelease();
  for (CGVItemDescription* made : items) made->nRelease();
}

TEST_F(RecordValueTest, RowIdsCompareByValueAndNeverReadPastTheirLength) {
  // Two separate variants hold the same number, so equality has to come from the value and not
  // from the pointer.
  CGVConvertVariant* first = Memo(5);
  CGVConvertVariant* second = Memo(5);
  auto* a = new CGVRecordId_RowId(first);
  a->AddRef();
  auto* b = new CGVRecordId_RowId(second);
  b->AddRef();
  EXPECT_EQ(a->eGetRecordIdType(), GV_RECORDID_ROWID);
  EXPECT_TRUE(a->bEqualRecordId(b));
  std::vector<unsigned char> key(a->nGetSerializedSize());
  a->Serialize(key.data(), key.size());
  std::vector<unsigned char> keyB(b->nGetSerializedSize());
  b->Serialize(keyB.data(), keyB.size());
  EXPECT_EQ(CGVRecordId_RowId::g_nCompare_CGVRecordId_RowId(key.data(), keyB.data()), 0);
  // A key whose length runs past what was given is not taken back.
  uint32_t tooLong = 1000;
  std::memcpy(key.data() + 4, &tooLong, 4);
  b->DeSerialize(key.data(), key.size());
  // The identifier still equals the first one, which shows that the refused key left its earlier
  // contents in place.
  EXPECT_TRUE(a->bEqualRecordId(b));
  a->dwRelease();
  b->dwRelease();
  first->nRelease();
  second->nRelease();
}

}  // namespace
