// Property-list values: kinds, equality, the Core Foundation form and the
// two written forms.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/cf/CFHolder.h"
#include "platform/cf/CoreFoundation.h"
#include "platform/foundation/PlistValue.h"
#include "tests/support/PrintPlistValue.h"

namespace {

// An object that is none of the property-list kinds. Equality goes by id and not by address, so
// two separate instances can be equal, and the hash is built from the same id to agree with it.
class Thing : public NSObject {
 public:
  explicit Thing(int id) : fId(id) {}
  std::string ClassName() const override { return "Thing"; }
  std::string Description() const override { return "thing " + std::to_string(fId); }
  bool IsEqual(const NSObject& other) const override {
    // The pointer form of the cast gives null for an object of another class, so such a comparison
    // is false and does not throw.
    auto* t = dynamic_cast<const Thing*>(&other);
    return t && t->fId == fId;
  }
  std::size_t Hash() const override { return std::size_t(fId); }

 private:
  int fId;
};

// One value of each kind that can be written, chosen to show losses. The integer is -(2^53 + 1),
// which a double cannot hold: a detour through one would change its last digit. The real 0.5 is
// exact in binary, and the inner keys are out of alphabetical order, so sorting them would show.
PlistValue Sample() {
  PlistValue::Dictionary inner{{"z", 1}, {"a", "two"}};
  return PlistValue(PlistValue::Dictionary{
      {"bool", true},
      {"integer", std::int64_t(-9007199254740993)},
      {"real", 0.5},
      {"string", "\xC3\xA4 \xE2\x82\xAC"},
      {"data", NSData{0, 1, 0xFE}},
      {"date", NSDate(123456)},  // XML keeps whole seconds
      {"array", PlistValue::Array{1, "x", PlistValue::Array{}}},
      {"dictionary", inner},
  });
}

TEST(PlistValueTest, EveryKindRoundTripsThroughXmlAndBinary) {
  const PlistValue sample = Sample();
  for (CFPropertyListFormat format :
       {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0}) {
    SCOPED_TRACE(format);
    const std::optional<NSData> bytes = sample.PropertyListData(format);
    // An ASSERT, because the next line dereferences the result.
    ASSERT_TRUE(bytes);
    const std::optional<PlistValue> back = PlistValue::FromPropertyListData(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, sample);
    // Each leaf keeps its kind.
    const PlistValue::Dictionary& d = *back->AsDictionary();
    // Equality ignores the order of keys, so the order needs this check of its own.
    EXPECT_EQ(d.Keys(), sample.AsDictionary()->Keys());
    EXPECT_EQ(*d.Find("integer")->AsInteger(), -9007199254740993);
    EXPECT_EQ(*d.Find("real")->AsReal(), 0.5);
    EXPECT_TRUE(d.Find("bool")->AsBool());
    EXPECT_EQ(*d.Find("data")->AsData(), (NSData{0, 1, 0xFE}));
    EXPECT_EQ(d.Find("date")->AsDate()->TimeIntervalSinceReferenceDate(), 123456);
  }
}

// One object inside an array is enough to make the whole conversion fail; the writable 1 beside it
// does not give a partial result.
TEST(PlistValueTest, ObjectsAndNullCannotBeWritten) {
  auto thing = std::make_shared<Thing>(7);
  const PlistValue withObject(PlistValue::Array{1, PlistValue(thing)});
  EXPECT_EQ(withObject.CreateCFPropertyList(), nullptr);
  EXPECT_FALSE(withObject.PropertyListData());
  // Null has a CF form (kCFNull), but no property list holds it.
  orv::cf::CFHolder<CFPropertyListRef> null(PlistValue().CreateCFPropertyList());
  EXPECT_EQ(null.get(), kCFNull);
  EXPECT_FALSE(PlistValue(PlistValue::Array{PlistValue()}).PropertyListData());
  // An empty object pointer becomes the null kind, not an object value holding nothing.
  EXPECT_EQ(PlistValue(std::shared_ptr<Thing>()).GetKind(), PlistValue::Kind::kNull);
}

// Integers and reals compare by exact value across kinds, but a boolean never equals a number in
// these rows. 9007199254740993 is 2^53 + 1; converted to a double it would round to 2^53 and
// wrongly match the real beside it, so the comparison must not go that way.
TEST(PlistValueTest, EqualityTable) {
  auto one = std::make_shared<Thing>(1);
  struct Row {
    PlistValue a, b;
    bool equal;
  };
  const Row rows[] = {
      {3, 3.0, true},
      {3, 3.5, false},
      {std::int64_t(9007199254740993), 9007199254740992.0, false},
      {true, 1, false},
      {"a", "a", true},
      {"a", "A", false},
      {PlistValue(), PlistValue(), true},
      {PlistValue(), 0, false},
      {PlistValue::Dictionary{{"a", 1}, {"b", 2}}, PlistValue::Dictionary{{"b", 2}, {"a", 1.0}},
       true},
      {PlistValue::Dictionary{{"a", 1}}, PlistValue::Dictionary{{"a", 1}, {"b", 2}}, false},
      {PlistValue::Array{1, 2}, PlistValue::Array{2, 1}, false},
      {PlistValue(one), PlistValue(std::make_shared<Thing>(1)), true},
      {PlistValue(one), PlistValue(std::make_shared<Thing>(2)), false},
      {NSData{1}, NSData{1}, true},
      {NSDate(1), NSDate(1), true},
      {NSDate(1), 1, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.a.Description() + " / " + r.b.Description());
    EXPECT_EQ(r.a == r.b, r.equal);
    // Equality must hold in both directions, which matters where the two sides are of different
    // kinds and either may lead the comparison.
    EXPECT_EQ(r.b == r.a, r.equal);
    if (r.equal) {
      // Equal values must hash alike, so the integer 3 and the real 3.0 share a hash, as do two
      // dictionaries with the same entries in another order.
      EXPECT_EQ(r.a.Hash(), r.b.Hash());
    }
  }
}

TEST(PlistValueTest, DictionaryKeepsInsertionOrder) {
  PlistValue::Dictionary d{{"c", 1}, {"a", 2}, {"b", 3}};
  // Setting a key that exists replaces its value in place, while a new key goes to the end. From
  // c, a, b this gives c, a, b, d, and removing c leaves a, b, d.
  d.Set("a", 20);
  d.Set("d", 4);
  EXPECT_TRUE(d.Remove("c"));
  // Removing a missing key is no error; the result only says that nothing was removed.
  EXPECT_FALSE(d.Remove("c"));
  EXPECT_EQ(d.Keys(), (std::vector<std::string>{"a", "b", "d"}));
  EXPECT_EQ(*d.Find("a"), PlistValue(20));
  EXPECT_EQ(*d.Find("d"), PlistValue(4));
  EXPECT_EQ(d.Find("c"), nullptr);
  // The CF form keeps the order too.
  orv::cf::CFHolder<CFPropertyListRef> cf(PlistValue(d).CreateCFPropertyList());
  EXPECT_EQ(PlistValue::FromCFPropertyList(cf.get())->AsDictionary()->Keys(), d.Keys());
}

// Nested values are written by their own descriptions: the object supplies "thing 5", and data
// appears as lowercase hex between angle brackets.
TEST(PlistValueTest, DescriptionIsTheCoreFoundationOne) {
  auto thing = std::make_shared<Thing>(5);
  EXPECT_EQ(PlistValue(PlistValue::Array{1, 0.5, "x", true, PlistValue(thing)}).Description(),
            "(1, 0.5, x, true, thing 5)");
  EXPECT_EQ(PlistValue(PlistValue::Dictionary{{"k", NSData{0x0A, 0xFF}}}).Description(),
            "{k = <0aff>; }");
  EXPECT_EQ(PlistValue().Description(), "<null>");
  EXPECT_EQ(PlistValue("\xE9t\xE9").Description(), "\xC3\xA9t\xC3\xA9");  // read as Latin 1
}

// The change is made two levels down, in a dictionary inside the array. A copy that shared its
// containers would let the new value 2 show through in the original.
TEST(PlistValueTest, CopiesAreDeep) {
  PlistValue a(PlistValue::Array{PlistValue::Dictionary{{"k", 1}}});
  PlistValue b = a;
  (*b.AsArray())[0].AsDictionary()->Set("k", 2);
  EXPECT_EQ(*(*a.AsArray())[0].AsDictionary()->Find("k"), PlistValue(1));
  EXPECT_FALSE(a == b);
}

TEST(PlistValueTest, UnknownCoreFoundationTypesAreRefused) {
  // A URL is a valid Core Foundation object but not a property-list type.
  orv::cf::CFHolder<CFURLRef> url(CFURLCreateWithString(nullptr, CFSTR("file:///tmp"), nullptr));
  EXPECT_FALSE(PlistValue::FromCFPropertyList(url.get()));
  orv::cf::CFHolder<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(
      nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  const int n = 1;
  orv::cf::CFHolder<CFNumberRef> key(CFNumberCreate(nullptr, kCFNumberIntType, &n));
  // The key is a number, while a property-list dictionary takes only strings as keys. The value is
  // an ordinary number, so the key alone causes the refusal.
  CFDictionarySetValue(d.get(), key.get(), key.get());
  EXPECT_FALSE(PlistValue::FromCFPropertyList(d.get()));
}

}  // namespace
