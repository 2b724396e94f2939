// Errors: what they hold, how they read and when two are equal.
#include <gtest/gtest.h>

#include "platform/foundation/NSError.h"

namespace {

TEST(NSErrorTest, HoldsDomainCodeAndUserInformation) {
  auto error = NSError::ErrorWithDomain("com.orv.Test", 3,
                                        {{NSLocalizedDescriptionKey, "Could not"}, {"Extra", 7}});
  EXPECT_EQ(error->Domain(), "com.orv.Test");
  EXPECT_EQ(error->Code(), 3);
  EXPECT_EQ(error->LocalizedDescription(), "Could not");
  EXPECT_EQ(*error->UserInfo().Find("Extra")->AsInteger(), 7);
  EXPECT_EQ(error->Description(), "Error Domain=com.orv.Test Code=3 \"Could not\"");
  EXPECT_EQ(error->ClassName(), "NSError");

  // Without a text (or with one that is not a string) the description says
  // domain and code.
  for (const PlistValue::Dictionary& info :
       {PlistValue::Dictionary{}, PlistValue::Dictionary{{NSLocalizedDescriptionKey, 5}}}) {
    EXPECT_EQ(NSError::ErrorWithDomain("com.orv.Test", -2, info)->LocalizedDescription(),
              "The operation could not be completed. (com.orv.Test error -2.)");
  }
}

TEST(NSErrorTest, EqualWhenDomainCodeAndUserInformationAre) {
  const PlistValue::Dictionary info{{NSLocalizedDescriptionKey, "text"}};
  auto error = NSError::ErrorWithDomain("d", 1, info);
  EXPECT_TRUE(error->IsEqual(*NSError::ErrorWithDomain("d", 1, info)));
  EXPECT_EQ(error->Hash(), NSError::ErrorWithDomain("d", 1, info)->Hash());
  EXPECT_FALSE(error->IsEqual(*NSError::ErrorWithDomain("e", 1, info)));
  EXPECT_FALSE(error->IsEqual(*NSError::ErrorWithDomain("d", 2, info)));
  EXPECT_FALSE(error->IsEqual(*NSError::ErrorWithDomain("d", 1)));
  EXPECT_FALSE(error->IsEqual(NSObject()));
  // As a property-list value an error compares by IsEqual too.
  EXPECT_EQ(PlistValue(error), PlistValue(NSError::ErrorWithDomain("d", 1, info)));
}

}  // namespace
