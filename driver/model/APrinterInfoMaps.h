#pragma once
// The four name-to-code tables of a printer model object: product types and
// media types of the command language, products and media of the
// resource-download packets.  Each map is built from its static table on
// the first lookup in it (once, also when two threads ask at the same time)
// and kept for the object's life.
//
// Errors: a key that the table lacks throws AOrvNotFoundException
// "EXCEPTION. The key [<key>] is not found." and the map stays built; a map
// that cannot be allocated throws AOrvInternalException
// "Could't allocate memory in APrinterInfoMaps::InitMapForType.".

#include <cstdint>
#include <mutex>

#include "driver/options/AMapStringToInt.h"
#include "platform/orvutils/AOrvString.h"

// Resource-download product codes (keys "kPV" and a product codename).
extern const tagMapStringToIntPair kTPVProductMap[];
extern const unsigned long kTPVProductMapSize;  // 15
// Product type codes (keys "kOrv" and a product codename).
extern const tagMapStringToIntPair kTORVProductTypeMap[];
extern const unsigned long kTORVProductTypeMapSize;  // 31
// Resource-download media codes (keys "kPV" and a media name).
extern const tagMapStringToIntPair kTPVMediaMap[];
extern const unsigned long kTPVMediaMapSize;  // 31
// Media type codes of the command language (keys "kOrv" and a media name).
extern const tagMapStringToIntPair kTORVMediaTypeMap[];
extern const unsigned long kTORVMediaTypeMapSize;  // 36

class APrinterInfoMaps {
 public:
  enum MapType {
    kTPVProduct = 0,
    kTORVProductType = 1,
    kTPVMedia = 2,
    kTORVMediaType = 3,
    kMapTypeCount = 4
  };

  APrinterInfoMaps();
  virtual ~APrinterInfoMaps();
  APrinterInfoMaps(const APrinterInfoMaps&) = delete;
  APrinterInfoMaps& operator=(const APrinterInfoMaps&) = delete;

  std::int32_t GetTORVMediaTypeForKey(const com_orv_cups_tessel1_util_1_0::AOrvString& key) const;
  std::int32_t GetTPVMediaForKey(const com_orv_cups_tessel1_util_1_0::AOrvString& key) const;
  std::int32_t GetTORVProductTypeForKey(const com_orv_cups_tessel1_util_1_0::AOrvString& key) const;
  std::int32_t GetTPVProductForKey(const com_orv_cups_tessel1_util_1_0::AOrvString& key) const;

  // The map of `type`, built from the rows on first use.
  AMapStringToInt* GetMapForTypeAndData(MapType type, const tagMapStringToIntPair* rows,
                                        unsigned long count) const;
  // A new map built from the rows (the caller owns it).
  AMapStringToInt* InitMapForType(const tagMapStringToIntPair* rows, unsigned long count) const;

 private:
  mutable AMapStringToInt* fMaps[kMapTypeCount];
  mutable std::once_flag fOnce[kMapTypeCount];
};
