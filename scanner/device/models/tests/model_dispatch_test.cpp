// The product-id table read as model classes (the count per class as the
// models are sold, every class's identifier its own, unknown ids), and the
// profile base name of each class for each "CCD Type" answer and model
// string.
#include <gtest/gtest.h>

#include "scanner/abi/ScannerProductIds.h"
#include "scanner/device/models/ModelClass.h"
#include "scanner/device/models/ProfileBaseName.h"

#include <map>
#include <optional>
#include <set>
#include <string>

namespace {

using orv::scandevice::models::InfoOf;
using orv::scandevice::models::ModelClass;
using orv::scandevice::models::ModelClasses;
using orv::scandevice::models::ModelClassForProduct;
using orv::scandevice::models::ProfileBaseName;

TEST(ModelDispatch, EveryProductIdHasItsClass) {
  // The counts add up to 33 products over 13 classes. Adding a product to the table means raising
  // its class's count here, or the comparison after the loop fails.
  const std::map<std::string, int> perClass = {
      {"CKembraPradel", 4},  {"CKembraKofran", 2},  {"CKembraSutelo", 2},  {"CKembraNomick", 1},
      {"CKembraTirrow", 2},  {"CKembraDromble", 1}, {"CKembraGravin", 3},  {"CKembraOstrel", 1},
      {"CKembraWendrak", 2}, {"CKembraYselle", 1},  {"CKembraTibbard", 2}, {"CKembraIsko", 2},
      {"CKembraAio", 10}};
  std::map<std::string, int> seen;
  for (const OrvScannerProduct& product : kOrvScannerProducts) {
    SCOPED_TRACE(product.productId);
    const std::optional<ModelClass> c = ModelClassForProduct(product.productId);
    // ASSERT rather than EXPECT, because the lines below dereference the optional and an empty one
    // must end the test first.
    ASSERT_TRUE(c.has_value());
    EXPECT_STREQ(InfoOf(*c).name, product.modelClass);
    // Checks both directions: a product flagged all-in-one must map to kAio, and kAio must not
    // turn up for a product without the flag.
    EXPECT_EQ(product.allInOne != 0, *c == ModelClass::kAio);
    ++seen[InfoOf(*c).name];
  }
  // Comparing whole maps also catches a class that no product reached and a class name missing
  // from the expected counts.
  EXPECT_EQ(seen, perClass);
  EXPECT_EQ(ModelClassForProduct(ORV_SANE_PRODUCT_ID), ModelClass::kWendrak);

  std::set<std::string> ids;
  for (const auto& info : ModelClasses()) {
    // Compares addresses, not contents: InfoOf must hand back the very entry of the ModelClasses
    // table, so an entry listed under the wrong class is caught.
    EXPECT_EQ(&InfoOf(info.modelClass), &info);
    // The explicit length of 16 takes the whole identifier even if it holds zero bytes, where a
    // plain C-string conversion would stop early.
    ids.emplace(reinterpret_cast<const char*>(info.classId->bytes), 16);
  }
  // A shared identifier would collapse in the set and leave fewer than 13.
  EXPECT_EQ(ids.size(), 13u);

  // 0x10401 has a bit set above the low sixteen, so a lookup that narrowed the id would see 0x0401
  // instead.
  for (const std::uint32_t unknown : {0u, 0x0400u, 0x0405u, 0x050Bu, 0x10401u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(unknown);
    EXPECT_FALSE(ModelClassForProduct(unknown).has_value());
  }
}

TEST(ModelDispatch, ProfileBaseNames) {
  // No answer at all is a case of its own: kKofran ends in "s" when absent but in "t" for "other".
  const std::optional<std::string> absent;
  struct Row {
    ModelClass c;
    std::optional<std::string> ccd;
    const char* model;
    const char* adapter;
    const char* name;
  };
  // Answers match exactly, by case and trailing space. kOstrel drops the model's last two
  // characters and appends the adapter, so "4567" with "ab" gives "sv45ab", and a model of two
  // characters or fewer leaves "svab".
  const Row rows[] = {
      {ModelClass::kPradel, "Sony", "1234", "", "sv1234s"},
      {ModelClass::kPradel, "SONY", "1234", "", "sv1234t"},
      {ModelClass::kPradel, "NEC", "1234", "", "sv1234t"},
      {ModelClass::kPradel, "Sony ", "1234", "", "sv1234t"},
      {ModelClass::kPradel, absent, "1234", "", "sv1234t"},
      {ModelClass::kDromble, "Sony", "55", "", "sv55s"},
      {ModelClass::kDromble, absent, "55", "", "sv55t"},
      {ModelClass::kKofran, "SONY", "1234", "", "sv1234s"},
      {ModelClass::kKofran, "Sony", "1234", "", "sv1234t"},
      {ModelClass::kKofran, "other", "1234", "", "sv1234t"},
      {ModelClass::kKofran, absent, "1234", "", "sv1234s"},
      {ModelClass::kTirrow, "NEC", "1234", "", "sv9973n"},
      {ModelClass::kTirrow, "Sony", "77", "", "sv9973t"},
      {ModelClass::kTirrow, absent, "", "", "sv9973t"},
      {ModelClass::kOstrel, absent, "4567", "ab", "sv45ab"},
      {ModelClass::kOstrel, absent, "45", "ab", "svab"},
      {ModelClass::kOstrel, absent, "4", "ab", "svab"},
      {ModelClass::kSutelo, "Sony", "1234", "", "sv1234"},
      {ModelClass::kNomick, "Sony", "1234", "", "sv1234"},
      {ModelClass::kGravin, absent, "1234", "", "sv1234"},
      {ModelClass::kWendrak, absent, "test", "", "svtest"},
      {ModelClass::kYselle, absent, "1234", "", "sv1234"},
      {ModelClass::kTibbard, absent, "1234", "", "sv1234"},
      {ModelClass::kIsko, absent, "1234", "", "sv1234"},
      {ModelClass::kAio, "s", "mf1001", "", "mf1001s"},
      {ModelClass::kAio, absent, "mf1001", "", "mf1001t"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(InfoOf(row.c).name) + " " + row.model + " " + row.ccd.value_or("-"));
    EXPECT_EQ(ProfileBaseName(row.c, row.ccd, row.model, row.adapter), row.name);
  }
}

}  // namespace
