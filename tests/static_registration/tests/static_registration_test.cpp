/*
 * Checks that a factory registered only by a static constructor can be found by name and run.
 */
#include <gtest/gtest.h>

#include "tests/static_registration/self_registry.h"

TEST(StaticRegistration, FactoryRegisteredInAnotherLibraryIsFound) {
  auto it = orv_selfreg::Table().find("SampleComponent");
  // Fatal on purpose, since the next line dereferences the iterator.
  ASSERT_NE(it, orv_selfreg::Table().end()) << "the registering library was dropped by the linker";
  EXPECT_EQ(it->second()->Name(), "SampleComponent");
}
