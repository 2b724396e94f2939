/*
 * Declares a format that describes how pixels are laid out in colour and K planes and converts
 * bands into them, and a factory that creates formats or derives variants of them. A format gets
 * its pixel format and data format on construction and the rest through setters, after which it is
 * used through the IRasterFormat interface. The factory keeps tables of creator functions: one
 * finds a format by pixel format or data format, two find the variant with a changed X component
 * or K depth by the current format's type. Callers own what a creator returns.
 */
#pragma once
// The raster format implementation, its creators and the process-wide
// factory.  Every creator returns a new shared format holding one reference,
// or null when allocation fails.  The factory is built on first use (thread
// safe) and read only afterwards, so it may be used from any thread.

#include <map>
#include <utility>

#include "driver/raster/formats/IRasterFormat.h"
#include "platform/orvutils/ASharedObject.h"

// Type names, stored in each format and used as keys for its variants. A new type needs entries in
// the change tables before ModifyX or ModifyK can alter it.
extern const char* const kRasterFormat_RGB48;
extern const char* const kRasterFormat_CMYK32;
extern const char* const kRasterFormat_RGBX32;
extern const char* const kRasterFormat_XRGB32;
extern const char* const kRasterFormat_RGB24;
extern const char* const kRasterFormat_K1;
extern const char* const kRasterFormat_K2;
extern const char* const kRasterFormat_RGB24_alt_K8;
extern const char* const kRasterFormat_K8;
extern const char* const kRasterFormat_XRGB32_K1;
extern const char* const kRasterFormat_RGB24_K1;
extern const char* const kRasterFormat_RGB24_K8;

extern const char* const kRasterFormatDescriptionRGB;
extern const char* const kRasterFormatDescriptionGray;
extern const char* const kRasterFormatDescriptionRGBW;
extern const char* const kRasterFormatDescriptionRGB48;
extern const char* const kRasterFormatDescriptionRGBW64;

// One class serves nearly all formats, which differ only in the values set; a subclass is needed
// only where behaviour depends on the content of a band.
class ARasterFormat : public IRasterFormat {
 public:
  // Leaves colour, K and X off and all depths at 0, so the format is complete only after the
  // setters have run.
  ARasterFormat(std::uint32_t pixelFormat, RasterDataFormat dataFormat);
  ARasterFormat(const ARasterFormat& other);
  ~ARasterFormat() override;

  bool HasColor() const override { return fHasColor; }
  bool HasK() const override { return fHasK; }
  bool HasX() const override { return fHasX; }
  bool IsGray() const override { return fHasK && !fHasColor; }
  // The X component is included: XRGB32 gives 8 * 4 = 32, RGB48 gives 16 * 3 = 48, and formats
  // with K alone give 0.
  std::uint32_t GetColorBitsPerPixel() const override {
    return fColorBitsPerComponent * fColorComponents;
  }
  std::uint32_t GetColorBitsPerComponent() const override { return fColorBitsPerComponent; }
  std::uint32_t GetColorComponents() const override { return fColorComponents; }
  std::uint32_t GetKBitsPerPixel() const override { return fKBitsPerPixel; }
  // White is all bits set in a colour plane but all bits clear in this class's K plane, so the two
  // fillers must not be swapped.
  unsigned char GetWhiteFillerForColor() const override { return fHasColor ? 255 : 0; }
  unsigned char GetWhiteFillerForK() const override { return 0; }
  void GetDescription(com_orv_cups_tessel1_util_1_0::AOrvString& description) const override;
  const com_orv_cups_tessel1_util_1_0::AOrvString& GetRasterFormatType() const override;
  unsigned ConvertRasterFromFormat(const IRasterFormat& input, const ARasterBand& band,
                                   std::vector<ARasterBand>& views,
                                   std::vector<ARasterBand>& storage,
                                   const std::vector<ARasterInfo>& infos) const override;
  // False for pixel format 64, which the creators give only to formats that have both colour and
  // K.
  bool RequiresBlackExtraction() const override { return fPixelFormat != 64; }
  bool RequiresReducingKChannel() const override { return fPixelFormat != 64; }
  std::uint32_t GetPixelFormat() const override { return fPixelFormat; }
  RasterDataFormat GetRasterDataFormat() const override { return fDataFormat; }
  // Called at the start of each conversion. An override may empty planes to have them skipped; by
  // default all are kept.
  void AdaptBands(const ARasterBand&, std::vector<ARasterBand>&,
                  std::vector<ARasterBand>&) const override {}

  // Throws AOrvBadParameterException "Unsupported input raster format for
  // B&W detection" except in the alternate-K format.
  virtual bool IsBWBand(const ARasterBand& band) const;
  // Needs views[1] and returns the rows extracted, or 0 if that plane or the band is empty.
  virtual unsigned ConvertColorRasterFromFormat(const IRasterFormat& input, const ARasterBand& band,
                                                std::vector<ARasterBand>& views,
                                                std::vector<ARasterBand>& storage,
                                                const std::vector<ARasterInfo>& infos) const;
  // The counterpart for K, which needs only views[0].
  virtual unsigned ConvertKRasterFromFormat(const IRasterFormat& input, const ARasterBand& band,
                                            std::vector<ARasterBand>& views,
                                            std::vector<ARasterBand>& storage,
                                            const std::vector<ARasterInfo>& infos) const;

  // The setters take no lock and are meant for building a format, before it is shared between
  // threads.
  void SetHasColor(bool value) { fHasColor = value; }
  void SetHasK(bool value) { fHasK = value; }
  void SetHasX(bool value) { fHasX = value; }
  void SetColorComponents(std::uint32_t value) { fColorComponents = value; }
  void SetColorBitsPerComponent(std::uint32_t value) { fColorBitsPerComponent = value; }
  void SetKBitsPerPixel(std::uint16_t value) { fKBitsPerPixel = value; }
  void SetDescription(const com_orv_cups_tessel1_util_1_0::AOrvString& value);
  void SetRasterFormatType(const com_orv_cups_tessel1_util_1_0::AOrvString& value);

 private:
  // Not a unique identity: RGB24 and the alternate-K format both carry 8, and K8, K2 and K1 all
  // carry 2.
  std::uint32_t fPixelFormat;
  RasterDataFormat fDataFormat;
  com_orv_cups_tessel1_util_1_0::AOrvString fDescription;
  com_orv_cups_tessel1_util_1_0::AOrvString fRasterFormatType;
  bool fHasColor = false;
  bool fHasK = false;
  bool fHasX = false;
  std::uint32_t fColorBitsPerComponent = 0;
  std::uint32_t fColorComponents = 0;
  std::uint32_t fKBitsPerPixel = 0;
};

// Prints each band either in black only or in colour only.
class ARasterFormatRGB24AltK8 : public ARasterFormat {
 public:
  using ARasterFormat::ARasterFormat;
  // The opposite of the base class: white is 255 in this K plane, so clearing it with 0 would not
  // give white.
  unsigned char GetWhiteFillerForK() const override { return 255; }
  // True when every pixel of every row has three equal colour bytes, 0 or
  // 255 (the first three bytes of larger pixels); always for pixels of one
  // or two bytes, which carry no colour.
  bool IsBWBand(const ARasterBand& band) const override;
  // Empties the colour planes of a black-and-white band, the K planes of
  // any other.
  void AdaptBands(const ARasterBand& band, std::vector<ARasterBand>& views,
                  std::vector<ARasterBand>& storage) const override;
};

// Creators take no arguments and have no state, so plain function pointers suffice and can be
// compared with one another.
typedef IRasterFormat* (*RasterFormatCreator)();

// Always returns null; registered where a change would leave the format as it is.
IRasterFormat* CreateEmptyRasterFormat();
IRasterFormat* CreateRasterFormatGray1();
IRasterFormat* CreateRasterFormatGray8();
IRasterFormat* CreateRasterFormatRGB16();
IRasterFormat* CreateRasterFormatRGB24();
IRasterFormat* CreateRasterFormatXRGB32();
IRasterFormat* CreateRasterFormatRGBX32();
IRasterFormat* CreateRasterFormatRGBX32SepGray8();
IRasterFormat* CreateRasterFormatCMYK32();
IRasterFormat* CreateRasterFormatRGB48();
IRasterFormat* CreateRasterFormatRGBX64SepGray16();
IRasterFormat* CreateRasterFormatRGB24K8();
IRasterFormat* CreateRasterFormatRGB24K1();
IRasterFormat* CreateRasterFormatXRGB32K1();
IRasterFormat* CreateRasterFormatK8();
IRasterFormat* CreateRasterFormatRGB24AltK8();
IRasterFormat* CreateRasterFormatK2();
IRasterFormat* CreateRasterFormatK1();

// Reached only through Instance, as the constructor is private.
class ARasterFormatFactory {
 public:
  enum ComponentXModificationType {
    kComponentXAdd = 1,
    kComponentXRemove = 2,
    // Not a key of the X table: it tells AdaptRasterFormat to use the K depth instead.
    kComponentKModify = 3,
  };

  // Maps a pair of keys to a creator, by exact match only. Both key types need an ordering, since
  // the pairs are sorted in a std::map.
  template <class K1, class K2>
  class ARegistry {
   public:
    virtual void Register(const K1& first, const K2& second, RasterFormatCreator creator) {
      // A second registration under the same keys replaces the first.
      fMap[std::make_pair(first, second)] = creator;
    }
    virtual RasterFormatCreator operator[](const std::pair<K1, K2>& key) const {
      auto found = fMap.find(key);
      return found == fMap.end() ? nullptr : found->second;
    }
    virtual ~ARegistry() = default;
    std::size_t size() const { return fMap.size(); }

   private:
    std::map<std::pair<K1, K2>, RasterFormatCreator> fMap;
  };

  static ARasterFormatFactory& Instance();
  virtual ~ARasterFormatFactory() = default;

  IRasterFormat* CreateRasterFormatWithPixelFormat(std::uint32_t pixelFormat) const;
  IRasterFormat* CreateRasterFormatWithRasterDataFormat(
      IRasterFormat::RasterDataFormat dataFormat) const;
  IRasterFormat* CreateRasterFormatForPair(
      const std::pair<std::uint32_t, IRasterFormat::RasterDataFormat>& key) const;
  // The variant, or `format` itself (no new reference) when there is none.
  IRasterFormat* ModifyX(const IRasterFormat& format, ComponentXModificationType change) const;
  // Keys are the depths registered for the type: 8, 2 or 1 bits, 0 for no K, and -8 for the
  // alternate-K format. An unregistered depth returns `format` itself.
  IRasterFormat* ModifyK(const IRasterFormat& format, std::int32_t kBits) const;
  // Replaces *format by its variant, releasing the old one.
  void AdaptRasterFormat(IRasterFormat*& format, ComponentXModificationType change,
                         std::int32_t kBits) const;

  const ARegistry<std::uint32_t, IRasterFormat::RasterDataFormat>& GetFormatRegistry() const {
    return fByFormat;
  }

 private:
  ARasterFormatFactory();
  // Turns a table result into a format: null and the empty creator both mean no change.
  IRasterFormat* Variant(const IRasterFormat& format, RasterFormatCreator creator) const;

  // Each entry fixes one half of the key and holds a neutral value in the other, so one table
  // serves both kinds of lookup.
  ARegistry<std::uint32_t, IRasterFormat::RasterDataFormat> fByFormat;
  ARegistry<com_orv_cups_tessel1_util_1_0::AOrvString, ComponentXModificationType> fXChanges;
  // Keyed by type and the K depth wanted, not by the depth the format has now.
  ARegistry<com_orv_cups_tessel1_util_1_0::AOrvString, std::int32_t> fKChanges;
};
