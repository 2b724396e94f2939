/*
 * Tests the class registry and its factories with a small family of its own. Make looks a name up
 * and builds the object; Value then tells which class was built and with what parameter, while
 * gEvents counts finalized and destroyed objects. One factory stays registered for the whole run,
 * and the tests add others as locals, whose destructors take their entries out again. A test must
 * therefore leave the registry and the static switch of AOtherComponent as it found them.
 */
#include "driver/registry/AClassFactory.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <utility>

namespace {

using com_orv_cups_tessel1_util_1_0::AOrvBadParameterException;
using com_orv_cups_tessel1_util_1_0::AOrvNotFoundException;
using com_orv_cups_tessel1_util_1_0::CreatableProtocol;
using com_orv_cups_tessel1_util_1_0::StringHash;

class ITestComponent : public CreatableProtocol {
 public:
  virtual int Value() const = 0;
};

struct TestParam {
  int value;
  bool failConstruct;
  bool failFinalConstruct;
};

// What happened to the components of the test family.
struct Events {
  int finalized = 0;
  int destroyed = 0;
};
Events gEvents;

// The registry base takes the root as its template argument, which gives this family a registry
// apart from those of other families.
class ATestRoot : public ACreatable<ITestComponent, TestParam*>,
                  public AClassRegistry2Base<ATestRoot> {};

class ATestComponent : public ATestRoot {
 public:
  ~ATestComponent() override { ++gEvents.destroyed; }
  void FinalConstruct(TestParam* param) {
    // Fails after the constructor has finished, so the object exists and its destructor has to
    // run.
    if (param->failFinalConstruct) {
      throw AOrvBadParameterException("FinalConstruct failed");
    }
    fValue = param->value;
  }
  void Finalize() { ++gEvents.finalized; }
  int Value() const override { return fValue; }

 private:
  int fValue = 0;
};

class AOtherComponent : public ATestRoot {
 public:
  AOtherComponent() {
    // The factory passes its parameter to FinalConstruct, not to the constructor, so a static
    // switch has to tell the constructor to fail.
    if (gThrowInConstructor) {
      throw AOrvBadParameterException("constructor failed");
    }
  }
  void FinalConstruct(TestParam*) {}
  // Differs from the values the tests give ATestComponent, so the result shows which class was
  // built.
  int Value() const override { return -1; }
  static bool gThrowInConstructor;
};
bool AOtherComponent::gThrowInConstructor = false;

using TestFactory = ATestRoot::AClassFactory<ATestComponent>;
using OtherFactory = ATestRoot::AClassFactory<AOtherComponent>;

// Registered at static initialisation, as the driver's classes are.
TestFactory sFactory("ATestComponent");

// param is a copy in this frame and the factory gets its address, so a component must copy values
// out and not keep the pointer. An unknown name throws before anything is built.
ITestComponent* Make(const char* name, TestParam param) {
  return static_cast<ATestRoot*>(ATestRoot::CRFindFactory(name)->Create(&param));
}

class ClassFactoryTest : public testing::Test {
 protected:
  void SetUp() override { gEvents = Events(); }
};

TEST_F(ClassFactoryTest, ObjectLifetime) {
  ITestComponent* object = Make("ATestComponent", {7, false, false});
  EXPECT_EQ(object->Value(), 7);
  EXPECT_EQ(object->GetRetainCount(), 1);
  // Retain and Release return the new count, here 2, 1 and 0. Finalize must not run before the
  // count reaches 0, and then once.
  EXPECT_EQ(object->Retain(), 2);
  EXPECT_EQ(object->Release(), 1);
  EXPECT_EQ(gEvents.finalized, 0);
  EXPECT_EQ(object->Release(), 0);
  EXPECT_EQ(gEvents.finalized, 1);
  EXPECT_EQ(gEvents.destroyed, 1);
}

TEST_F(ClassFactoryTest, FailedConstructionDestroysOnceAndPassesTheException) {
  try {
    Make("ATestComponent", {1, false, true});
    FAIL();
  } catch (const AOrvBadParameterException& e) {
    EXPECT_STREQ(e.what(), "FinalConstruct failed");
  }
  EXPECT_EQ(gEvents.destroyed, 1);
  // Finalize runs even though FinalConstruct threw, so a Finalize must cope with a component that
  // is only partly set up.
  EXPECT_EQ(gEvents.finalized, 1);

  // A throwing constructor frees the block (the address sanitizer checks).
  OtherFactory other("AOtherComponent");
  AOtherComponent::gThrowInConstructor = true;
  EXPECT_THROW(Make("AOtherComponent", {}), AOrvBadParameterException);
  // Cleared because other tests create the same class and expect it to succeed.
  AOtherComponent::gThrowInConstructor = false;
}

TEST_F(ClassFactoryTest, RegistrationAndRemoval) {
  EXPECT_THROW(Make("AMissing", {}), AOrvNotFoundException);
  {
    OtherFactory other("AOtherComponent");
    ITestComponent* object = Make("AOtherComponent", {});
    EXPECT_EQ(object->Value(), -1);
    object->Release();
    other.Register();     // registered already: nothing changes
    other.Unregister(1);  // marks it only; the entry stays
    EXPECT_EQ(ATestRoot::CRFindFactory("AOtherComponent"), &other);
    other.Register();
  }
  try {
    ATestRoot::CRFindFactory("AOtherComponent");
    FAIL();
  } catch (const AOrvNotFoundException& e) {
    EXPECT_STREQ(e.what(), "No requested Class Factory");
  }

  // A second factory under a registered name replaces the first; removing
  // the first then leaves the second in place.
  {
    TestFactory first("AReplaced");
    {
      TestFactory second("AReplaced");
      EXPECT_EQ(ATestRoot::CRFindFactory("AReplaced"), &second);
      // The entry belongs to second by now, so removing first must not touch it.
      first.Unregister(0);
      EXPECT_EQ(ATestRoot::CRFindFactory("AReplaced"), &second);
    }
    // The end of second took the entry out; first does not come back in its place.
    EXPECT_THROW(ATestRoot::CRFindFactory("AReplaced"), AOrvNotFoundException);
  }
}

TEST_F(ClassFactoryTest, RefusesNullFactoriesAndEmptyKeys) {
  // A null key and an empty key must give the same error, and a null factory is refused even under
  // a good name.
  struct Case {
    const char* key;
    KeyClassFactoryProtocol* factory;
    const char* message;
  } const cases[] = {
      {"AName", nullptr, "NULL pointer for inserted Class Factory"},
      {"", &sFactory, "Empty key passed to 'AHashKey::AHashKey()'"},
      {nullptr, &sFactory, "Empty key passed to 'AHashKey::AHashKey()'"},
  };
  for (const Case& c : cases) {
    try {
      ATestRoot::CRRegister(c.key, c.factory);
      ADD_FAILURE() << c.message;
    } catch (const AOrvBadParameterException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  try {
    // An empty name is a bad parameter here, not a class that was not found.
    ATestRoot::CRFindFactory("");
    FAIL();
  } catch (const AOrvBadParameterException& e) {
    EXPECT_STREQ(e.what(), "Empty key passed to 'AHashKey::AHashKey()'");
  }
  // The registry's region was left on every failure.
  EXPECT_EQ(*ATestRoot::CRGetCFDBMutex1(), 0);
}

// Two names with the same hash: found by searching, since the hash is the
// utility library's.
std::pair<std::string, std::string> CollidingNames() {
  // Maps each hash to the first name that had it. With 32-bit keys and a hash that spreads well, a
  // repeat is expected after roughly 80,000 names.
  std::unordered_map<std::uint32_t, std::string> seen;
  for (unsigned i = 0;; ++i) {
    std::string name = "AClass" + std::to_string(i);
    // emplace leaves an existing entry alone, so on a repeat it->second is still the earlier name
    // and the pair holds two different names.
    auto [it, added] = seen.emplace(StringHash(name.c_str()), name);
    if (!added) {
      return {it->second, name};
    }
  }
}

TEST_F(ClassFactoryTest, NamesWithEqualHashesKeepTheirOwnEntries) {
  auto [first, second] = CollidingNames();
  ASSERT_EQ(StringHash(first.c_str()), StringHash(second.c_str()));
  TestFactory a(first.c_str());
  OtherFactory b(second.c_str());
  EXPECT_EQ(ATestRoot::CRFindFactory(first.c_str()), &a);
  EXPECT_EQ(ATestRoot::CRFindFactory(second.c_str()), &b);
  ITestComponent* object = Make(first.c_str(), {5, false, false});
  // 5 is the parameter given to ATestComponent; had the equal hash led to the other factory, the
  // answer would be -1.
  EXPECT_EQ(object->Value(), 5);
  object->Release();
}

}  // namespace
