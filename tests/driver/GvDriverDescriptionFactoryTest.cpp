// The driver's factories of descriptions, called at their slots of the
// driver's table the way the MariaDB driver's overrides will be reached.
#include <gtest/gtest.h>
#include <ovhost/CallSlot.h>

#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVItemDescription.h"
#include "support/HostLocaleTest.h"

namespace {

using ovhost::CallSlot;

// Positions in the driver's function table. CallSlot has only the number and the argument types to
// go by, so a virtual function added, removed or moved in the driver ahead of one of these makes
// the test reach another function.
enum : int { kAllocDataSourceDescription = 46, kAllocError = 52, kAllocItemDescription = 57 };

class GvDriverDescriptionFactoryTest : public HostLocaleTest {};

TEST_F(GvDriverDescriptionFactoryTest, FactoriesAnswerAtTheirSlots) {
  CGVDriver driver;
  void* table = &driver;

  auto* error = CallSlot<CGVError*>(table, kAllocError);
  ASSERT_NE(error, nullptr);
  // The test takes its own reference before the description gets the object. The release at the
  // end answers 0 only if the description, gone by then, has given back what it took.
  error->AddRef();

  auto* description = CallSlot<CGVDataSourceDescription*>(table, kAllocDataSourceDescription,
                                                          static_cast<CGVConnectionDescription*>(nullptr), error);
  ASSERT_NE(description, nullptr);
  EXPECT_EQ(description->nGetVersion(), 6);
  EXPECT_EQ(description->pclGetError(), error);
  description->AddRef();
  EXPECT_EQ(description->nRelease(), 0);

  auto* item = CallSlot<CGVItemDescription*>(table, kAllocItemDescription);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->nGetVersion(), 12);
  item->AddRef();
  EXPECT_EQ(item->nRelease(), 0);

  EXPECT_EQ(error->nRelease(), 0);
}

}  // namespace
