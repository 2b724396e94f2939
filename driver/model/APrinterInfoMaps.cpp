/*
 * Translates product and media key strings into integer codes through four constant tables. A
 * lookup names its map type and table; the first one for a type builds a map from the rows, and
 * later ones reuse it. The maps belong to the object and live until it is destroyed.
 */
#include "driver/model/APrinterInfoMaps.h"

#include <new>

#include "platform/orvutils/AOrvException.h"

using com_orv_cups_tessel1_util_1_0::AOrvInternalException;
using com_orv_cups_tessel1_util_1_0::AOrvString;

// The codename rows are the product and paper codenames that the model
// files name; several media keys may share one code.
const tagMapStringToIntPair kTPVProductMap[] = {
    {CFSTR("kPVTesselC620"), 1},  {CFSTR("kPVTesselH840"), 2},  {CFSTR("kPVTesselA110"), 3},
    {CFSTR("kPVTesselA210"), 4},  {CFSTR("kPVTesselA310"), 5},  {CFSTR("kPVTesselA410"), 6},
    {CFSTR("kPVTesselA510"), 7},  {CFSTR("kPVTesselB110"), 8},  {CFSTR("kPVTesselB210"), 9},
    {CFSTR("kPVTesselB310"), 10}, {CFSTR("kPVTesselB410"), 11}, {CFSTR("kPVTesselB510"), 12},
    {CFSTR("kPVTesselD110"), 13}, {CFSTR("kPVTesselD210"), 14}, {CFSTR("kPVTesselD310"), 15},
};
// Counted from the array itself, so adding a row needs no second edit.
const unsigned long kTPVProductMapSize = sizeof(kTPVProductMap) / sizeof(kTPVProductMap[0]);

// Numbered from 0, while the product table above starts at 1: the H840 row is 1 here and 2 there.
// The two sets of codes must not be mixed. This table also goes on past D310, where the other one
// ends.
const tagMapStringToIntPair kTORVProductTypeMap[] = {
    {CFSTR("kOrvTesselC620"), 0},  {CFSTR("kOrvTesselH840"), 1},  {CFSTR("kOrvTesselA110"), 2},
    {CFSTR("kOrvTesselA210"), 3},  {CFSTR("kOrvTesselA310"), 4},  {CFSTR("kOrvTesselA410"), 5},
    {CFSTR("kOrvTesselA510"), 6},  {CFSTR("kOrvTesselB110"), 7},  {CFSTR("kOrvTesselB210"), 8},
    {CFSTR("kOrvTesselB310"), 9},  {CFSTR("kOrvTesselB410"), 10}, {CFSTR("kOrvTesselB510"), 11},
    {CFSTR("kOrvTesselD110"), 12}, {CFSTR("kOrvTesselD210"), 13}, {CFSTR("kOrvTesselD310"), 14},
    {CFSTR("kOrvTesselD410"), 15}, {CFSTR("kOrvTesselD510"), 16}, {CFSTR("kOrvTesselE110"), 17},
    {CFSTR("kOrvTesselE210"), 18}, {CFSTR("kOrvTesselE310"), 19}, {CFSTR("kOrvTesselE410"), 20},
    {CFSTR("kOrvTesselE510"), 21}, {CFSTR("kOrvTesselF110"), 22}, {CFSTR("kOrvTesselF210"), 23},
    {CFSTR("kOrvTesselF310"), 24}, {CFSTR("kOrvTesselF410"), 25}, {CFSTR("kOrvTesselF510"), 26},
    {CFSTR("kOrvTesselG110"), 27}, {CFSTR("kOrvTesselG210"), 28}, {CFSTR("kOrvTesselG310"), 29},
    {CFSTR("kOrvTesselG410"), 30},
};
const unsigned long kTORVProductTypeMapSize =
    sizeof(kTORVProductTypeMap) / sizeof(kTORVProductTypeMap[0]);

// Codes repeat here, for example 7 for Fenwick, Garrow and Halden, so a code cannot be turned back
// into a single key.
const tagMapStringToIntPair kTPVMediaMap[] = {
    {CFSTR("kPVAuto"), 0},
    {CFSTR("kPVPlain"), 1},
    {CFSTR("kPVAldren"), 2},
    {CFSTR("kPVBrisk"), 3},
    {CFSTR("kPVCalder"), 4},
    {CFSTR("kPVDunmore"), 5},
    {CFSTR("kPVElgar"), 6},
    {CFSTR("kPVFenwick"), 7},
    {CFSTR("kPVGarrow"), 7},
    {CFSTR("kPVHalden"), 7},
    {CFSTR("kPVIsmere"), 8},
    {CFSTR("kPVT2"), 9},
    {CFSTR("kPVT3"), 10},
    {CFSTR("kPV3MPresto"), 11},
    {CFSTR("kPVJarrow"), 12},
    {CFSTR("kPVKelso"), 13},
    {CFSTR("kPVLinwood"), 14},
    {CFSTR("kPVMarden"), 15},
    {CFSTR("kPVNorley"), 15},
    {CFSTR("kPVOrmsby"), 16},
    {CFSTR("kPVPelham"), 17},
    {CFSTR("kPVQuarry"), 18},
    {CFSTR("kPVPhotorag"), 19},
    {CFSTR("kPVWatercolor"), 20},
    {CFSTR("kPVCDMedia"), 21},
    {CFSTR("kPVCanvas"), 22},
    {CFSTR("kPVRedcar"), 23},
    {CFSTR("kPVSelby"), 24},
    {CFSTR("kPVThirsk"), 25},
    {CFSTR("kPVUlley"), 26},
    {CFSTR("kPVPhotoPorous_100PL"), 27},
};
const unsigned long kTPVMediaMapSize = sizeof(kTPVMediaMap) / sizeof(kTPVMediaMap[0]);

// Groups media differently from the table above: Fenwick, Garrow and Halden have their own codes
// 12, 13 and 14, while Kelso, Linwood and Marden share 17. One code therefore cannot be derived
// from the other.
const tagMapStringToIntPair kTORVMediaTypeMap[] = {
    {CFSTR("kOrvPlain"), 0},         {CFSTR("kOrvOldSpecial"), 1},
    {CFSTR("kOrvTalvexSpecial"), 2}, {CFSTR("kOrvTransparency"), 3},
    {CFSTR("kOrvGlossy"), 4},        {CFSTR("kOrvAldren"), 5},
    {CFSTR("kOrvBrisk"), 6},         {CFSTR("kOrvCalder"), 7},
    {CFSTR("kOrvKodakPhoto"), 8},    {CFSTR("kOrvPresto"), 9},
    {CFSTR("kOrvDunmore"), 10},      {CFSTR("kOrvElgar"), 11},
    {CFSTR("kOrvFenwick"), 12},      {CFSTR("kOrvGarrow"), 13},
    {CFSTR("kOrvHalden"), 14},       {CFSTR("kOrvIsmere"), 15},
    {CFSTR("kOrvJarrow"), 16},       {CFSTR("kOrvKelso"), 17},
    {CFSTR("kOrvLinwood"), 17},      {CFSTR("kOrvMarden"), 17},
    {CFSTR("kOrvNorley"), 18},       {CFSTR("kOrvOrmsby"), 18},
    {CFSTR("kOrvPelham"), 19},       {CFSTR("kOrvQuarry"), 20},
    {CFSTR("kOrvRedcar"), 21},       {CFSTR("kOrvSelby"), 21},
    {CFSTR("kOrvThirsk"), 22},       {CFSTR("kOrvUlley"), 23},
    {CFSTR("kOrvPhotorag"), 24},     {CFSTR("kOrvWatercolor"), 25},
    {CFSTR("kOrvCDMedia"), 26},      {CFSTR("kOrvCanvas"), 27},
    {CFSTR("kOrvVarley"), 28},       {CFSTR("kOrvWenlock"), 29},
    {CFSTR("kOrvYarrow"), 30},       {CFSTR("kOrvPhotoPorous_100PL"), 31},
};
const unsigned long kTORVMediaTypeMapSize =
    sizeof(kTORVMediaTypeMap) / sizeof(kTORVMediaTypeMap[0]);

// The slots start as null so that the destructor can delete those never filled.
APrinterInfoMaps::APrinterInfoMaps() : fMaps{nullptr, nullptr, nullptr, nullptr} {}

// Pointers handed out by GetMapForTypeAndData become invalid here, so no lookup may still be
// running.
APrinterInfoMaps::~APrinterInfoMaps() {
  for (AMapStringToInt*& map : fMaps) {
    delete map;
    map = nullptr;
  }
}

// Returns a new map that the caller must own. Only a failed allocation of the map object itself
// becomes the exception below; whatever its constructor throws passes through.
AMapStringToInt* APrinterInfoMaps::InitMapForType(const tagMapStringToIntPair* rows,
                                                  unsigned long count) const {
  AMapStringToInt* map = new (std::nothrow) AMapStringToInt(rows, count);
  if (map == nullptr) {
    throw AOrvInternalException("Could't allocate memory in APrinterInfoMaps::InitMapForType.");
  }
  return map;
}

// The rows and count matter only on the first successful call for a type and are ignored
// afterwards. Each type must therefore be passed with the same table every time, as the four
// lookups below do.
AMapStringToInt* APrinterInfoMaps::GetMapForTypeAndData(MapType type,
                                                        const tagMapStringToIntPair* rows,
                                                        unsigned long count) const {
  // Built once per type, whole, before any thread sees it; a build that
  // throws leaves the slot empty for the next lookup to try again.
  std::call_once(fOnce[type], [&] {
    AMapStringToInt* map = InitMapForType(rows, count);
    // The slot is still null when a build succeeds, so this deletes nothing in practice. The new
    // map is stored last, once it is complete.
    delete fMaps[type];
    fMaps[type] = map;
  });
  // Read without a lock: each caller has gone through call_once first, which makes the finished
  // map visible to its thread.
  return fMaps[type];
}

// Although const, a lookup may build the map, so the first call for a type costs more than the
// rest. The key kOrvKelso gives 17.
std::int32_t APrinterInfoMaps::GetTORVMediaTypeForKey(const AOrvString& key) const {
  return GetMapForTypeAndData(kTORVMediaType, kTORVMediaTypeMap, kTORVMediaTypeMapSize)
      ->GetValueForKey(key.GetCFString());
}

// The same medium has another code in this table: kPVKelso gives 13.
std::int32_t APrinterInfoMaps::GetTPVMediaForKey(const AOrvString& key) const {
  return GetMapForTypeAndData(kTPVMedia, kTPVMediaMap, kTPVMediaMapSize)
      ->GetValueForKey(key.GetCFString());
}

// Expects the kOrv form of the product key; kOrvTesselC620 gives 0, so 0 is a real result here and
// not a sign of failure.
std::int32_t APrinterInfoMaps::GetTORVProductTypeForKey(const AOrvString& key) const {
  return GetMapForTypeAndData(kTORVProductType, kTORVProductTypeMap, kTORVProductTypeMapSize)
      ->GetValueForKey(key.GetCFString());
}

// Expects the kPV form; kPVTesselC620 gives 1.
std::int32_t APrinterInfoMaps::GetTPVProductForKey(const AOrvString& key) const {
  return GetMapForTypeAndData(kTPVProduct, kTPVProductMap, kTPVProductMapSize)
      ->GetValueForKey(key.GetCFString());
}
