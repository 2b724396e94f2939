/*
 * Tests the aggregate factory, which builds several components under one key and links them into a
 * chain. The test links append their names to a vector when they are constructed and count their
 * destruction in gDestroyed, so build order and clean-up can be checked from outside. Factories at
 * namespace scope register the keys before the tests run. The last test replaces or unmarks some
 * of these shared entries and puts them back, since the other tests look them up too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/registry/AClassFactory.h"

namespace {

using com_orv_cups_tessel1_util_1_0::AOrvBadParameterException;
using com_orv_cups_tessel1_util_1_0::AOrvException;
using com_orv_cups_tessel1_util_1_0::AOrvNotFoundException;
using com_orv_cups_tessel1_util_1_0::CreatableProtocol;

// A family whose components form chains.
class ILink : public CreatableProtocol {
 public:
  virtual void SetNextInterface(ILink* next) = 0;
  virtual ILink* GetNext() const = 0;
  virtual std::string Name() const = 0;
};

struct LinkParam {
  std::vector<std::string>* made;
};

// Counts across all tests, so a test sets it to 0 just before the step it measures.
int gDestroyed = 0;

class ALinkRoot : public ACreatable<ILink, LinkParam*>,
                  public AAggregateKeyClassRegistry<ALinkRoot> {
 public:
  ~ALinkRoot() override {
    // Passes the release on to the successor, so one Release of the head takes down the whole
    // chain as long as nobody else holds a link.
    if (fNext != nullptr) fNext->Release();
    ++gDestroyed;
  }
  void SetNextInterface(ILink* next) override {
    // Retained before the old link is released: if the same link is set again while its count is
    // 1, the other order would destroy it in between.
    if (next != nullptr) next->Retain();
    if (fNext != nullptr) fNext->Release();
    fNext = next;
  }
  // Hands out the pointer without a reference; a caller that needs the link beyond the life of
  // this one must Retain it.
  ILink* GetNext() const override { return fNext; }

 private:
  ILink* fNext = nullptr;
};

template <const char* kName>
class ANamedLink : public ALinkRoot {
 public:
  void FinalConstruct(LinkParam* param) {
    // Throws before the name is recorded, so a failed link is missing from made but still counted
    // in gDestroyed by the root's destructor.
    if (std::string(kName) == "Failing") throw AOrvBadParameterException("link failed");
    param->made->push_back(kName);
  }
  std::string Name() const override { return kName; }
};

// Named arrays, because a string literal cannot be a template argument.
constexpr char kA[] = "A";
constexpr char kB[] = "B";
constexpr char kC[] = "C";
constexpr char kFailing[] = "Failing";

ALinkRoot::AClassFactory<ANamedLink<kA>> sA("A");
ALinkRoot::AClassFactory<ANamedLink<kB>> sB("B");
ALinkRoot::AClassFactory<ANamedLink<kC>> sC("C");
ALinkRoot::AClassFactory<ANamedLink<kFailing>> sFailing("Failing");

const char* const kABC[] = {"A", "B", "C"};
const char* const kAMissing[] = {"A", "Missing"};
const char* const kBFailing[] = {"B", "Failing"};
const char* const kAEmpty[] = {"A", ""};
// "None" is a registered key that builds nothing; inside a chain it must fail with the same
// message as an unknown name.
const char* const kANone[] = {"A", "None"};
ALinkRoot::AAggregateClassFactory sChain("Chain", kABC, 3);
// kABC + 1 with a count of 1 selects just "B"; the count of 0 in the next factory makes a chain
// without keys.
ALinkRoot::AAggregateClassFactory sSingle("Single", kABC + 1, 1);
ALinkRoot::AAggregateClassFactory sNone("None", kABC, 0);
ALinkRoot::AAggregateClassFactory sMissing("WithMissing", kAMissing, 2);
ALinkRoot::AAggregateClassFactory sFailingChain("WithFailing", kBFailing, 2);
ALinkRoot::AAggregateClassFactory sEmptyKey("WithEmptyKey", kAEmpty, 2);
ALinkRoot::AAggregateClassFactory sNoneInside("WithNone", kANone, 2);

std::vector<std::string> Names(ILink* head) {
  std::vector<std::string> names;
  for (ILink* link = head; link != nullptr; link = link->GetNext()) names.push_back(link->Name());
  return names;
}

TEST(AggregateRegistryTest, BuildsTheChainInKeyOrderEachLinkHeldOnce) {
  std::vector<std::string> made;
  LinkParam param{&made};
  auto* head = static_cast<ILink*>(ALinkRoot::CRFindFactory("Chain")->Create(&param));
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(Names(head), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(made, (std::vector<std::string>{"A", "B", "C"}));
  // A count of 1 everywhere means the factory kept no reference: the caller holds A, A holds B and
  // B holds C.
  EXPECT_EQ(head->GetRetainCount(), 1);
  EXPECT_EQ(head->GetNext()->GetRetainCount(), 1);
  EXPECT_EQ(head->GetNext()->GetNext()->GetRetainCount(), 1);
  gDestroyed = 0;
  head->Release();
  EXPECT_EQ(gDestroyed, 3);
}

TEST(AggregateRegistryTest, OneKeyGivesALoneLinkAndNoKeysGiveNull) {
  std::vector<std::string> made;
  LinkParam param{&made};
  auto* single = static_cast<ILink*>(ALinkRoot::CRFindFactory("Single")->Create(&param));
  EXPECT_EQ(Names(single), std::vector<std::string>{"B"});
  single->Release();
  EXPECT_EQ(ALinkRoot::CRFindFactory("None")->Create(&param), nullptr);
}

TEST(AggregateRegistryTest, AFailedComponentReleasesWhatWasBuiltAndPassesTheError) {
  struct Case {
    const char* key;
    const char* message;
  };
  // WithMissing builds A, finds no "Missing" and destroys A again, which gives 1. WithFailing
  // builds B and then a link whose FinalConstruct throws, so both are destroyed, which gives 2.
  for (Case c :
       {Case{"WithMissing", "No requested Class Factory"}, Case{"WithFailing", "link failed"},
        Case{"WithEmptyKey", "Empty key passed to 'AHashKey::AHashKey()'"},
        Case{"WithNone", "No requested Class Factory"}}) {
    SCOPED_TRACE(c.key);
    std::vector<std::string> made;
    LinkParam param{&made};
    gDestroyed = 0;
    try {
      ALinkRoot::CRFindFactory(c.key)->Create(&param);
      ADD_FAILURE() << "no error";
    } catch (const AOrvException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // Every component that was constructed has been destroyed again.
    EXPECT_EQ(gDestroyed, c.key == std::string("WithFailing") ? 2 : 1);
  }
}

TEST(AggregateRegistryTest, KeyRegistrationAndALaterFactoryWins) {
  const char* key = nullptr;
  sChain.GetKey(&key);
  EXPECT_STREQ(key, "Chain");
  // A null out pointer must be accepted.
  sChain.GetKey(nullptr);
  EXPECT_TRUE(sChain.IsRegistered());

  std::vector<std::string> made;
  LinkParam param{&made};
  {
    ALinkRoot::AAggregateClassFactory later("Chain", kABC + 2, 1);
    auto* head = static_cast<ILink*>(ALinkRoot::CRFindFactory("Chain")->Create(&param));
    EXPECT_EQ(Names(head), std::vector<std::string>{"C"});
    head->Release();
  }
  // The later factory took the entry over: its removal leaves no entry.
  EXPECT_THROW(ALinkRoot::CRFindFactory("Chain"), AOrvNotFoundException);
  // Unregister clears the factory's own mark first, so that Register really enters it again;
  // "Chain" is then back for the other tests.
  sChain.Unregister(0);
  sChain.Register();
  EXPECT_EQ(ALinkRoot::CRFindFactory("Chain"), &sChain);

  sSingle.Unregister(1);
  EXPECT_FALSE(sSingle.IsRegistered());
  EXPECT_EQ(ALinkRoot::CRFindFactory("Single"), &sSingle);  // at exit the entry stays
  // Sets the mark again, so sSingle ends the test as it began.
  sSingle.Register();
}

}  // namespace
