#include <gtest/gtest.h>

#include "tests/static_registration/self_registry.h"

// Linked as a plain static archive, an object that nothing refers to is left
// out, and its registration with it.  This is why registering libraries are
// declared with REGISTERS; if this ever changes, the guard is still harmless.
TEST(StaticRegistration, PlainArchiveLinkDropsTheRegistration) {
  EXPECT_EQ(orv_selfreg::Table().count("SampleComponent"), 0u);
}
