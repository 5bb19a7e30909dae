// The image memo holder: names, flags, the host image object's references
// and the ways the binary form is made.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FileFixture.h"
#include "hostvalues/Any.h"
#include "hostvalues/KSMemoImage.h"
#include "runtime/KSBIN.h"

namespace {

// The host's image object: counts its references, answers a state and
// writes a fixed binary form.
class FakeImage final : public IImageKS {
 public:
  // The count is only a number here: reaching 0 destroys nothing, since the object lives on the
  // test's stack. The cases can therefore read it after the holders are gone.
  unsigned long AddRef() override { return static_cast<unsigned long>(++references); }
  unsigned long Release() override { return static_cast<unsigned long>(--references); }
  int nGetState() override { return state; }
  int bSaveToBIN(CKSBIN* out) override {
    // Counted before the failure check, so a failed attempt counts as well; on failure `out` is
    // left as it was.
    ++saves;
    if (fail) return 0;
    *out = CKSBIN("img", 3);
    return 1;
  }
  int references = 0;
  // With 8 the holder asks for the binary form on demand; the last case sets 7 to see it hold
  // back.
  int state = 8;
  int saves = 0;
  bool fail = false;
};

using KSMemoImageTest = DynStrFileFixture;

TEST_F(KSMemoImageTest, NamesAndLoadTypes) {
  CKSMemoImage holder;
  EXPECT_EQ(holder.llGetNumEnr(), -1);
  holder.SetNomImage(L"a.png");
  holder.SetNomTable(L"T");
  holder.SetNomRubrique(L"R");
  holder.SetNomTableNumEnr(L"T2");
  holder.SetNomRubriqueNumEnr(L"R2");
  // The argument points into the text being replaced. A setter that freed the old text before
  // copying would read freed memory here.
  holder.SetNomImage(holder.pszGetNomImage());  // its own text
  EXPECT_STREQ(holder.pszGetNomImage(), L"a.png");
  // Null clears the name, and the getter then answers null, not an empty string.
  holder.SetNomTable(nullptr);
  EXPECT_EQ(holder.pszGetNomTable(), nullptr);
  // Each row gives the flags before and after one SetLoadType. DEFAULT turns 0x8001 into 0x1: the
  // direct bit goes and the data bit stays. LINK adds 0x40 to 0x1, giving 0x41, and the unknown
  // type 9 changes nothing.
  struct {
    eLOADTYPE type;
    uint32_t before;
    uint32_t after;
  } cases[] = {{eLOADTYPE_DIRECT, 0, 0x8000}, {eLOADTYPE_DEFAULT, 0x8001, 0x1},
               {eLOADTYPE_MEMORY, 0x8000, 0}, {eLOADTYPE_IMAGE, 0x8000, 0x10},
               {eLOADTYPE_LINK, 0x1, 0x41},   {static_cast<eLOADTYPE>(9), 0x8041, 0x8041}};
  for (const auto& c : cases) {
    CKSMemoImage flags;
    // The starting flags are reached through the public setters. Setting even an empty CKSBIN
    // raises 0x1, and LINK comes last because it keeps 0x8000, which the row starting at 0x8041
    // needs.
    if (c.before & 0x1) flags.SetBinData(CKSBIN());
    if (c.before & 0x8000) flags.SetLoadType(eLOADTYPE_DIRECT);
    if (c.before & 0x40) flags.SetLoadType(eLOADTYPE_LINK);
    // Checks the preparation itself, so that a wrong start is not taken for a wrong transition.
    ASSERT_EQ(flags.dwGetFlags(), c.before);
    flags.SetLoadType(c.type);
    EXPECT_EQ(flags.dwGetFlags(), c.after) << c.type;
  }
}

TEST_F(KSMemoImageTest, ImageObjectReferences) {
  // Declared outside the block so that it outlives both holders, whose destructors still call
  // Release on it.
  FakeImage image;
  {
    CKSMemoImage holder;
    holder.SetKSImage(&image);
    EXPECT_EQ(image.references, 1);
    EXPECT_EQ(holder.dwGetFlags() & CKSMemoImage::kImageHeld, CKSMemoImage::kImageHeld);
    holder.SetKSImage(&image);
    EXPECT_EQ(image.references, 1) << "the same object again keeps one reference";
    CKSMemoImage copy;
    // The copy takes a reference of its own, so the count goes from 1 to 2 and either holder can
    // let go without harming the other.
    copy.CopieFrom(holder);
    EXPECT_EQ(image.references, 2);
    copy.SetKSImage(nullptr);
    EXPECT_EQ(copy.dwGetFlags() & CKSMemoImage::kImageHeld, 0u);
    EXPECT_EQ(image.references, 1);
  }
  EXPECT_EQ(image.references, 0) << "the holder released its object";
}

TEST_F(KSMemoImageTest, BinaryFormFromEachSource) {
  Write("img.bin", "file bytes");
  // Shared by the blocks below. Each holder gives back its reference by the end of its block, so
  // the next one starts from 0.
  FakeImage image;
  // From the image file: the name is cleared.
  {
    CKSMemoImage holder;
    holder.SetNomImage(WidePath("img.bin").c_str());
    holder.SetKSImage(&image);
    ASSERT_TRUE(holder.bConvertToBIN(nullptr));
    EXPECT_EQ(Bytes(holder.clGetBinData()), "file bytes");
    EXPECT_EQ(holder.pszGetNomImage(), nullptr);
    // The file is tried first: a readable file means the held object is not asked to save at all.
    EXPECT_EQ(image.saves, 0);
  }
  // From the held object, when the file cannot be read: the object goes.
  {
    CKSMemoImage holder;
    holder.SetNomImage(WidePath("missing.bin").c_str());
    holder.SetKSImage(&image);
    ASSERT_TRUE(holder.bConvertToBIN(nullptr));
    EXPECT_EQ(Bytes(holder.clGetBinData()), "img");
    // Read while the holder is still alive, so the 0 comes from the conversion dropping the object
    // and not from the destructor.
    EXPECT_EQ(image.references, 0);
    EXPECT_EQ(holder.piGetKSImage(), nullptr);
  }
  // From the save callback.
  {
    CKSMemoImage holder;
    // The callback returns nothing; it delivers by storing the data in the holder it is given.
    holder.SetCallbackSauveKSBin([](CKSMemoImage* self) { self->SetBinData(CKSBIN("cb", 2)); });
    ASSERT_TRUE(holder.bConvertToBIN(nullptr));
    EXPECT_EQ(Bytes(holder.clGetBinData()), "cb");
    EXPECT_TRUE(holder.bConvertToBIN(nullptr)) << "set: nothing more to do";
  }
  // Nothing to make it from, or a failing object.
  {
    CKSMemoImage holder;
    EXPECT_FALSE(holder.bConvertToBIN(nullptr));
    image.fail = true;
    holder.SetKSImage(&image);
    // A failed save makes the conversion fail. Whether or not the holder still has the object
    // then, the count must be back at 0 after the block.
    EXPECT_FALSE(holder.bConvertToBIN(nullptr));
    image.fail = false;
  }
  EXPECT_EQ(image.references, 0);
}

TEST_F(KSMemoImageTest, BinDataOnDemandAndAsHostValue) {
  FakeImage image;
  {
    CKSMemoImage holder;
    holder.SetKSImage(&image);
    // The state is read at the time of the request: the same holder gives nothing at 7 and the
    // data once it is 8.
    image.state = 7;
    EXPECT_TRUE(holder.pclGetBinDataEx().bEstVide()) << "state 7 has no binary form yet";
    image.state = 8;
    EXPECT_EQ(Bytes(holder.pclGetBinDataEx()), "img");
    // piGetSourceImage answers through this callback, which here just hands back the held object.
    holder.SetCallbackGetSourceImage([](CKSMemoImage* self) { return self->piGetKSImage(); });
    EXPECT_EQ(holder.piGetSourceImage(), &image);
    // The host value comes from a copy: the holder keeps its object.
    std::unique_ptr<CAny> value(CKSMemoImage::s_pclBinFromMemoImage(&holder));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->nGetTypeCode(), 28);
    EXPECT_FALSE(value->bIsNull());
    EXPECT_EQ(holder.piGetKSImage(), &image);
    // The count is 1 again, so the copy made for the host value has released its own reference.
    EXPECT_EQ(image.references, 1);
    CKSMemoImage empty;
    // A holder with nothing to convert gives no value at all, rather than a value that is null.
    EXPECT_EQ(CKSMemoImage::s_pclBinFromMemoImage(&empty), nullptr);
    EXPECT_EQ(empty.piGetSourceImage(), nullptr);
  }
  EXPECT_EQ(image.references, 0);
}

}  // namespace
