// The ABI headers: C and C++ see one layout, and the product-id table holds
// each model class's ids once.

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <set>
#include <string>

#include "scanner/abi/ScanDevInfo.h"  // compiled here: it has no source of its own yet
#include "scanner/abi/ScannerDriverABI.h"
#include "scanner/abi/ScannerProductIds.h"

extern "C" std::size_t OrvAbiSizeInC(int record);

namespace {

TEST(ScannerDriverAbi, CAndCppSeeOneLayout) {
  const std::size_t cpp[] = {sizeof(OrvInterfaceTable), offsetof(OrvInterfaceTable, resolution),
                             sizeof(OrvDeviceInfo),     sizeof(SCANNER_PARAMETERS),
                             sizeof(IResolutionRecord), sizeof(IResCCDRecord),
                             sizeof(OrvEventSink),      sizeof(DeviceID),
                             ORV_SCANNER_PRODUCT_COUNT};
  for (int i = 0; i < static_cast<int>(std::size(cpp)); ++i)
    EXPECT_EQ(OrvAbiSizeInC(i), cpp[i]) << "record " << i;
  EXPECT_EQ(sizeof(OrvInterfaceTable), 488u);
  EXPECT_EQ(ORV_SCANNER_ABI_VERSION, 0x00010000);
}

TEST(ScannerProductIds, HoldEachModelClassItsIdsOnce) {
  // The number of product ids of each model class.
  const std::map<std::string, int> expected = {
      {"CKembraPradel", 4},  {"CKembraKofran", 2},  {"CKembraSutelo", 2},  {"CKembraNomick", 1},
      {"CKembraTirrow", 2},  {"CKembraDromble", 1}, {"CKembraGravin", 3},  {"CKembraOstrel", 1},
      {"CKembraWendrak", 2}, {"CKembraYselle", 1},  {"CKembraTibbard", 2}, {"CKembraIsko", 2},
      {"CKembraAio", 10}};
  std::map<std::string, int> counted;
  std::set<unsigned> ids;
  int allInOne = 0;
  for (const OrvScannerProduct& product : kOrvScannerProducts) {
    ++counted[product.modelClass];
    EXPECT_TRUE(ids.insert(product.productId).second) << product.productId;
    EXPECT_NE(product.productId, 0);
    EXPECT_EQ(product.allInOne != 0, std::string(product.modelClass) == "CKembraAio")
        << product.productId;
    allInOne += product.allInOne;
  }
  EXPECT_EQ(counted, expected);
  EXPECT_EQ(allInOne, ORV_ALL_IN_ONE_PRODUCT_COUNT);
}

}  // namespace
