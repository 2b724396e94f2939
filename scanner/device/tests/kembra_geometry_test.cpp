// The driver object's geometry on the simulated scanner: the extents and
// resolution limits of each source, the resolution lists of the scan's
// source, the geometry record it offers and the geometry a request
// becomes, with the high-resolution filter of the second form.
#include <gtest/gtest.h>

#include "scanner/device/tests/TestKembra.h"

namespace {

using namespace orv_scandevice_test;

// One entry of a "discrete" list as plist text: a resolution pair with its filter kind. Only the
// test of initGeom2 passes a kind; the other lists leave it at 0.
std::string Pair(int x, int y, int filter = 0) {
  return Dict(Key("x", Int(x)) + Key("y", Int(y)) + Key("filterKind", Int(filter)));
}

// A feeder, an adapter and their records with extents and limits of their
// own, and one IResCCD pair per list kind (100 × kind + 100).
const std::string kSources = Key(
    "entries",
    Dict(
        Key("feeder",
            Dict(Key("info",
                     Dict(Key("maxExtentX", Int(2500)) + Key("maxExtentY", Int(4200)) +
                          Key("duplexMaxExtentX", Int(2400)) + Key("duplexMaxExtentY", Int(4100)) +
                          Key("minResolution", Int(50)) + Key("maxResolutionX", Int(600)) +
                          Key("maxResolutionY", Int(650)))))) +
        Key("adapter",
            Dict(Key("info", Dict(Key("maxExtentX", Int(1000)) + Key("maxExtentY", Int(1200)) +
                                  Key("minResolution", Int(75)) + Key("maxResolutionX", Int(2400)) +
                                  Key("maxResolutionY", Int(4800)))))) +
        Key("resCCD",
            Dict(Key(
                "lists",
                Dict(Key("0", Dict(Key("discrete", "<array>" + Pair(100, 100) + "</array>"))) +
                     Key("1", Dict(Key("discrete", "<array>" + Pair(200, 200) + "</array>"))) +
                     Key("2", Dict(Key("discrete", "<array>" + Pair(300, 300) + "</array>"))) +
                     Key("3", Dict(Key("discrete", "<array>" + Pair(400, 400) + "</array>")))))))));

class KembraGeometryTest : public DriverFixture {
 protected:
  // Puts the driver in the state of a prepared scan by writing its fields directly, without going
  // through Prepare. The tests call it after Open and once for each source. The flags are stored
  // as given, so nothing here stops a caller from naming adapter and feeder together.
  void Scan(bool adapter, bool feeder, bool negative = false) {
    auto& d = Driver();
    // Clears the fields that the three flags below don't cover, so that a second call leaves
    // nothing of the scan before.
    d.fScanProps = _SCAN_PROPS_4{};
    d.fScanProps.useXPA = adapter;
    d.fScanProps.useADF = feeder;
    d.fScanProps.photoNegative = negative;
    // Marks the record as a prepared scan's. Without a prepared scan, getGeomControl answers
    // 0x80000008 even on an open driver.
    d.fScanPropsValid = 1;
  }
};

// Opens the driver once and then changes only the two fields that bear on the feeder, so all rows
// read the same device records. Each row asks the five questions for one source and expects the
// same result code from all of them.
TEST_F(KembraGeometryTest, EachSourceHasItsExtentsAndLimits) {
  Product(kSources);
  ASSERT_EQ(Open(), 0);
  struct Row {
    const char* what;
    std::uint8_t adapter, feeder, duplex;
    std::int32_t pageLength;
    std::int32_t result;
    std::uint32_t x, y;
    std::uint16_t minimum, maxX, maxY;
  };
  // kSources has no numbers for the flatbed, so its row shows those in effect without an entry.
  // Duplex takes the feeder's own duplex extents, 2400 by 4100; a page length of 3300 then
  // replaces the 4100 and leaves the width alone. Naming both sources is an error.
  const Row rows[] = {
      {"flatbed", 0, 0, 0, 0, 0, 2550, 3508, 12, 4800, 4800},
      {"adapter", 1, 0, 0, 0, 0, 1000, 1200, 75, 2400, 4800},
      {"feeder", 0, 1, 0, 0, 0, 2500, 4200, 50, 600, 650},
      {"feeder, duplex", 0, 1, 1, 0, 0, 2400, 4100, 50, 600, 650},
      {"feeder, page length read", 0, 1, 1, 3300, 0, 2400, 3300, 50, 600, 650},
      {"adapter and feeder", 1, 1, 0, 0, std::int32_t(0x80000003), 7, 7, 7, 7, 7},
  };
  CKembraTestModel& d = Driver();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    d.fDuplexEnabled = row.duplex;
    d.fADFPageLength = row.pageLength;
    // No valid row expects a 7, so these seeds show two things: an accepted question writes its
    // output, and a refused one leaves it as it was.
    std::uint32_t x = 7, y = 7;
    std::uint16_t minimum = 7, maxX = 7, maxY = 7;
    EXPECT_EQ(d.maxExtentX(row.adapter, row.feeder, &x), row.result);
    EXPECT_EQ(d.maxExtentY(row.adapter, row.feeder, &y), row.result);
    EXPECT_EQ(d.minResolution(row.adapter, row.feeder, &minimum), row.result);
    EXPECT_EQ(d.maxResolutionX(row.adapter, row.feeder, &maxX), row.result);
    EXPECT_EQ(d.maxResolutionY(row.adapter, row.feeder, &maxY), row.result);
    EXPECT_EQ(x, row.x);
    EXPECT_EQ(y, row.y);
    EXPECT_EQ(minimum, row.minimum);
    EXPECT_EQ(maxX, row.maxX);
    EXPECT_EQ(maxY, row.maxY);
  }
  // The optical limit takes no source and differs from the flatbed's maximum of 4800.
  std::uint16_t optical = 0;
  EXPECT_EQ(d.maxOpticalResolution(&optical), 0);
  EXPECT_EQ(optical, 1200);
}

// The adapter entry is empty here, so its extents can only come from the two templates. The second
// forms take a template index counted from 0: index 1 gives 700 by 800. The form without an index
// answers with the first template's 500.
TEST_F(KembraGeometryTest, TemplatesGiveTheAdaptersExtents) {
  Product(Key(
      "entries",
      Dict(
          Key("adapter", "<dict/>") +
          Key("templates",
              Dict(Key("templates",
                       "<array>" + Dict(Key("maxExtentX", Int(500)) + Key("maxExtentY", Int(600))) +
                           Dict(Key("maxExtentX", Int(700)) + Key("maxExtentY", Int(800))) +
                           "</array>"))))));
  ASSERT_EQ(Open(), 0);
  std::uint32_t x = 0, y = 0;
  EXPECT_EQ(Driver().maxExtentX2(1, 1, 0, &x), 0);
  EXPECT_EQ(Driver().maxExtentY2(1, 1, 0, &y), 0);
  EXPECT_EQ(x, 700u);
  EXPECT_EQ(y, 800u);
  // x still holds 700 from the call above, so reading 500 proves that this call wrote it.
  EXPECT_EQ(Driver().maxExtentX(1, 0, &x), 0);
  EXPECT_EQ(x, 500u);
  // Two templates make 1 the last valid index; 2 is already out of range.
  EXPECT_EQ(Driver().maxExtentX2(1, 2, 0, &x), std::int32_t(0x80000003));
  EXPECT_EQ(Driver().maxExtentY2(1, 2, 0, &y), std::int32_t(0x80000003));
}

// Opening is not enough for this record: the call is refused before Open and again after it, until
// a scan names its source.
TEST_F(KembraGeometryTest, TheGeometryRecordIsTheScanSourcesOwn) {
  Product(kSources);
  _GEOM_CONTROL g{};
  EXPECT_EQ(Driver().getGeomControl(&g), std::int32_t(0x80000008));
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(Driver().getGeomControl(&g), std::int32_t(0x80000008));  // no scan prepared
  struct Row {
    const char* what;
    bool adapter, feeder, negative;
    std::int32_t extentX, extentY, minimum, maxX, maxY, listed;
  };
  // The last column tells which list was consulted: kinds 0 to 3 hold 100, 200, 300 and 400 dpi.
  // Positives and negatives share the adapter's extents and limits, so only this column tells them
  // apart.
  const Row rows[] = {
      {"flatbed", false, false, false, 2550, 3508, 12, 4800, 4800, 100},
      {"feeder", false, true, false, 2500, 4200, 50, 600, 650, 200},
      {"adapter positives", true, false, false, 1000, 1200, 75, 2400, 4800, 300},
      {"adapter negatives", true, false, true, 1000, 1200, 75, 2400, 4800, 400},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Scan(row.adapter, row.feeder, row.negative);
    g = _GEOM_CONTROL{};
    // Seeded with 9 so that the zeros expected below must have been written by the call.
    g.originX = g.originY = 9;
    ASSERT_EQ(Driver().getGeomControl(&g), 0);
    EXPECT_EQ(g.originX, 0);
    EXPECT_EQ(g.originY, 0);
    EXPECT_EQ(g.extentX, row.extentX);
    EXPECT_EQ(g.maxExtentX, row.extentX);
    EXPECT_EQ(g.extentY, row.extentY);
    EXPECT_EQ(g.maxExtentY, row.extentY);
    // The offered resolution is 72 for each source, even for the adapter, whose minimum is 75; it
    // is not raised to the source's limit.
    EXPECT_EQ(g.resX, 72);
    EXPECT_EQ(g.resY, 72);
    EXPECT_EQ(g.minResX, row.minimum);
    EXPECT_EQ(g.minResY, row.minimum);
    EXPECT_EQ(g.maxResX, row.maxX);
    EXPECT_EQ(g.maxResY, row.maxY);
    // Stops the test here if the list is empty, before its first entry is compared.
    ASSERT_EQ(g.xResListSize, 1);
    EXPECT_EQ(g.xResList[0], row.listed);
    EXPECT_EQ(g.yResList[0], row.listed);
  }
}

// Uses the feeder with a known page length, which bounds the request more tightly than the 4200 it
// carries as maxExtentY. The solved values must appear both in the caller's record and in the
// driver's fGeom.
TEST_F(KembraGeometryTest, ARequestBecomesTheStoredGeometry) {
  Product(kSources);
  _GEOM_CONTROL g{};
  std::uint8_t scaled = 9, filter = 9;
  EXPECT_EQ(Driver().initGeom(&g, 0, &scaled, &filter), std::int32_t(0x80000008));
  ASSERT_EQ(Open(), 0);
  Scan(false, true);
  Driver().fADFPageLength = 1500;
  struct Row {
    const char* what;
    std::int32_t originY, extentY;
    std::int32_t result;
    std::int32_t solvedExtentY;
  };
  // With a page of 1500, origin 600 plus extent 1200 would reach 1800, so the extent is cut to
  // 1500 - 600 = 900. An origin of 1500 leaves nothing to scan and is refused instead of being cut
  // to 0.
  const Row rows[] = {
      {"inside the page", 0, 1200, 0, 1200},
      {"past the page", 600, 1200, 0, 900},
      {"below the page", 1500, 300, std::int32_t(0x80000003), 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Cleared for each row, since the refused row follows two accepted ones and would otherwise
    // find their 1.
    Driver().fGeomSet = 0;
    g = _GEOM_CONTROL{};
    g.originY = row.originY;
    g.extentX = 600;
    g.extentY = row.extentY;
    g.maxExtentX = 2500;
    g.maxExtentY = 4200;
    g.width = 400;
    g.height = 800;
    g.minResX = g.minResY = 50;
    g.maxResX = g.maxResY = 600;
    EXPECT_EQ(Driver().initGeom(&g, 0, &scaled, &filter), row.result);
    EXPECT_EQ(Driver().fGeomSet, row.result == 0 ? 1 : 0);
    // A refused request has no solved geometry to compare.
    if (row.result != 0) continue;
    EXPECT_EQ(g.extentY, row.solvedExtentY);
    // The feeder's only pair, 200 dpi.
    EXPECT_EQ(g.resX, 200);
    EXPECT_EQ(g.resY, 200);
    // The driver keeps the cut extent, not the one requested.
    EXPECT_EQ(Driver().fGeom.extentY, row.solvedExtentY);
    EXPECT_EQ(Driver().fGeom.resX, 200);
  }
}

// A model whose own geometry found its resolution with the filter.
class FilteredModel : public CKembraTestModel {
 public:
  // Replaces the first form entirely and reports only that a filter was used, not which kind. It
  // neither reads the request nor stores fGeom, so it serves only to show what initGeom2 makes of
  // the flag.
  Result initGeom(_GEOM_CONTROL* g, std::uint8_t, std::uint8_t* scaled,
                  std::uint8_t* filter) override {
    *scaled = 0;
    *filter = 1;
    g->resX = g->resY = 2400;
    return 0;
  }
};

TEST_F(KembraGeometryTest, TheSecondFormNamesTheFilterOfTheResolutionFound) {
  struct Row {
    const char* what;
    int filterKind;  // of the one pair, 1200 dpi; -1: no list
    bool modelFilter;
    HIGH_RES_FILTER filter;
  };
  // Kinds 2 and 4 from the list are passed on, while kind 1 counts as no filter. With no list to
  // name a kind, the flag that initGeom sets decides: set, it gives kHighResFilterKind2; unset,
  // none.
  const Row rows[] = {
      {"filter kind 2", 2, false, kHighResFilterKind2},
      {"filter kind 4", 4, false, kHighResFilterKind4},
      {"filter kind 1", 1, false, kHighResFilterNone},
      {"no list, no filter", -1, false, kHighResFilterNone},
      {"no list, the model's filter", -1, true, kHighResFilterKind2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Product(
        row.filterKind < 0
            ? ""
            : Key("entries",
                  Dict(Key(
                      "resCCD",
                      Dict(Key("lists",
                               Dict(Key("0", Dict(Key("discrete",
                                                      "<array>" + Pair(1200, 1200, row.filterKind) +
                                                          "</array>"))))))))));
    fDriver.reset();
    // Has to precede Open, so that the object opened is the one with the overridden initGeom. In
    // the other rows fDriver is null at this point and Open works with a plain model.
    if (row.modelFilter) fDriver = std::make_unique<FilteredModel>();
    ASSERT_EQ(Open(), 0);
    Scan(false, false);
    _GEOM_CONTROL g{};
    g.extentX = g.extentY = 300;
    g.maxExtentX = g.maxExtentY = 3000;
    g.width = g.height = 1000;
    g.minResX = g.minResY = 50;
    g.maxResX = g.maxResY = 4800;
    std::uint8_t scaled = 0;
    // Starts from 9 instead of a named enumerator, so that even kHighResFilterNone has to come
    // from the call.
    HIGH_RES_FILTER filter = HIGH_RES_FILTER(9);
    EXPECT_EQ(Driver().initGeom2(&g, 0, &scaled, &filter), 0);
    EXPECT_EQ(filter, row.filter);
  }
}

}  // namespace
