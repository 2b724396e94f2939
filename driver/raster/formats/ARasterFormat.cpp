/*
 * Builds raster format objects from fixed recipes, finds the right creator for a request, and
 * converts bands into a format's K and colour planes. Each creator hands its recipe to one
 * template, which allocates the format and sets its properties; the factory's constructor enters
 * the creators in three tables, one keyed by pixel format and data format, two by type name and
 * the change wanted. A conversion first lets the format adapt the planes, then runs one extraction
 * for colour and one for K, leaving out a plane that is empty. Plane 0 is K and plane 1 is colour
 * throughout.
 */
#include "driver/raster/formats/ARasterFormat.h"

#include "driver/raster/formats/ExtractionAlgorithms.h"
#include "platform/orvutils/AOrvException.h"

namespace util = com_orv_cups_tessel1_util_1_0;
using util::AOrvString;

// The extern declarations in the header give these constants external linkage; a const at
// namespace scope would otherwise be local to this source. The factory's two change tables are
// keyed by these texts, so formats of the same type share their variants: Gray1 and K1 both have
// type RasterFormat_K1.
const char* const kRasterFormat_RGB48 = "RasterFormat_RGB48";
const char* const kRasterFormat_CMYK32 = "RasterFormat_CMYK32";
const char* const kRasterFormat_RGBX32 = "RasterFormat_RGBX32";
const char* const kRasterFormat_XRGB32 = "RasterFormat_XRGB32";
const char* const kRasterFormat_RGB24 = "RasterFormat_RGB24";
const char* const kRasterFormat_K1 = "RasterFormat_K1";
const char* const kRasterFormat_K2 = "RasterFormat_K2";
const char* const kRasterFormat_RGB24_alt_K8 = "RasterFormat_RGB24_alt_K8";
const char* const kRasterFormat_K8 = "RasterFormat_K8";
const char* const kRasterFormat_XRGB32_K1 = "RasterFormat_XRGB32_K1";
const char* const kRasterFormat_RGB24_K1 = "RasterFormat_RGB24_K1";
const char* const kRasterFormat_RGB24_K8 = "RasterFormat_RGB24_K8";

// Descriptions are not unique and key no table here: RGB24, XRGB32, RGBX32 and CMYK32 all read
// "RGB".
const char* const kRasterFormatDescriptionRGB = "RGB";
const char* const kRasterFormatDescriptionGray = "Gray";
const char* const kRasterFormatDescriptionRGBW = "RGBW";
const char* const kRasterFormatDescriptionRGB48 = "RGB48";
const char* const kRasterFormatDescriptionRGBW64 = "RGBW64";

ARasterFormat::ARasterFormat(std::uint32_t pixelFormat, RasterDataFormat dataFormat)
    : fPixelFormat(pixelFormat), fDataFormat(dataFormat) {}

ARasterFormat::ARasterFormat(const ARasterFormat& other) = default;

ARasterFormat::~ARasterFormat() = default;

void ARasterFormat::GetDescription(AOrvString& description) const { description = fDescription; }

const AOrvString& ARasterFormat::GetRasterFormatType() const { return fRasterFormatType; }

void ARasterFormat::SetDescription(const AOrvString& value) { fDescription = value; }

void ARasterFormat::SetRasterFormatType(const AOrvString& value) { fRasterFormatType = value; }

// Returns the row count of the K pass if there is a K plane, otherwise that of the colour pass,
// and 0 if both planes are empty. With both present the colour count is dropped: 32 rows of colour
// and 30 of K give 30.
unsigned ARasterFormat::ConvertRasterFromFormat(const IRasterFormat& input, const ARasterBand& band,
                                                std::vector<ARasterBand>& views,
                                                std::vector<ARasterBand>& storage,
                                                const std::vector<ARasterInfo>& infos) const {
  // Must come before the two tests below: an override may empty a plane here, and that is what
  // makes its extraction be skipped.
  AdaptBands(band, views, storage);
  const bool colorEmpty = views.size() < 2 || views[1].IsEmpty();
  const bool kEmpty = views.empty() || views[0].IsEmpty();
  unsigned rows = 0;
  if (!colorEmpty) rows = ConvertColorRasterFromFormat(input, band, views, storage, infos);
  if (!kEmpty) return ConvertKRasterFromFormat(input, band, views, storage, infos);
  return rows;
}

namespace {
// Picks the algorithm by the pair of formats and by plane, K when `black` is true and colour
// otherwise. A pair without an algorithm yields 0 rows, not an error, so the caller cannot tell it
// from an extraction that produced no rows.
unsigned RunExtraction(const IRasterFormat& input, const IRasterFormat& output,
                       const ARasterBand& band, std::vector<ARasterBand>& views,
                       const std::vector<ARasterInfo>& infos, bool black) {
  IExtractionAlgorithm* algorithm =
      AExtractionAlgorithmFactory::Instance().CreateExtractionAlgorithm(input, output, black);
  if (!algorithm) return 0;
  util::ASharedObjectPtr<IExtractionAlgorithm> held(algorithm);
  return algorithm->Extract(band, views, infos, true);
}
}  // namespace

unsigned ARasterFormat::ConvertColorRasterFromFormat(const IRasterFormat& input,
                                                     const ARasterBand& band,
                                                     std::vector<ARasterBand>& views,
                                                     std::vector<ARasterBand>&,
                                                     const std::vector<ARasterInfo>& infos) const {
  // The method is public and virtual, so it does not rely on the caller having tested the plane.
  // An empty input band also ends here, before an algorithm is created for it.
  if (views.size() < 2 || views[1].IsEmpty() || band.IsEmpty()) return 0;
  return RunExtraction(input, *this, band, views, infos, false);
}

unsigned ARasterFormat::ConvertKRasterFromFormat(const IRasterFormat& input,
                                                 const ARasterBand& band,
                                                 std::vector<ARasterBand>& views,
                                                 std::vector<ARasterBand>&,
                                                 const std::vector<ARasterInfo>& infos) const {
  // Only view 0 is needed, so a caller with K alone may pass a single view; the colour pass
  // returns 0 for such a list.
  if (views.empty() || views[0].IsEmpty() || band.IsEmpty()) return 0;
  return RunExtraction(input, *this, band, views, infos, true);
}

// The default AdaptBands never asks this question, so a format that adapts its planes by band
// content has to override both methods.
bool ARasterFormat::IsBWBand(const ARasterBand&) const {
  throw util::AOrvBadParameterException("Unsupported input raster format for B&W detection");
}

// Stops at the first pixel that is neither black nor white; only a black-and-white band is read to
// its end.
bool ARasterFormatRGB24AltK8::IsBWBand(const ARasterBand& band) const {
  // An empty band counts as not black and white, so AdaptBands keeps its colour plane; the colour
  // pass then returns 0 for it.
  if (band.IsEmpty()) return false;
  // Pixels of fewer than three bytes carry no colour.
  const unsigned long size = band.GetBitsPerPixel() / 8;
  // 24 bits give 3 and go on to the scan; 8 or 16 bits give 1 or 2 and return true without reading
  // a pixel.
  if (size < 3) return true;
  const unsigned long pixels = band.GetWidth();
  for (unsigned long row = 0; row < band.GetHeight(); ++row) {
    // The pointer is fetched anew for each row because rows may lie further apart than their
    // pixels reach. The bit offset is turned into whole bytes: 48 bits move the start by 6 bytes.
    const unsigned char* p = band.GetBytesPtr(row) + band.GetBitOffset() / 8;
    for (unsigned long j = 0; j < pixels; ++j, p += size) {
      // Once the three bytes are known to be equal, testing the first against 0 and 255 is enough.
      // (255, 0, 0) fails on the first comparison, (128, 128, 128) passes both equalities but
      // fails the last test, and (0, 0, 0) goes on to the next pixel.
      if (p[0] != p[1] || p[1] != p[2] || (p[0] != 0 && p[0] != 255)) return false;
    }
  }
  return true;
}

void ARasterFormatRGB24AltK8::AdaptBands(const ARasterBand& band, std::vector<ARasterBand>& views,
                                         std::vector<ARasterBand>& storage) const {
  // The index of the plane to drop, 1 for colour or 0 for K. The size tests below allow short
  // lists: with one view and a black-and-white band, index 1 does not exist and nothing is
  // emptied.
  const std::size_t drop = IsBWBand(band) ? 1 : 0;
  // Emptying skips all rows, so the view reports IsEmpty and ConvertRasterFromFormat passes over
  // that plane. The same index is emptied in `storage`, which keeps both lists in agreement on the
  // plane in use.
  if (views.size() > drop) views[drop].Empty();
  if (storage.size() > drop) storage[drop].Empty();
}

// --- creators -------------------------------------------------------------

namespace {

// The properties of one format. Recipes are filled by position from the creator macro's arguments,
// so a change in the order of these fields must be made in every creator line too.
struct Recipe {
  std::uint32_t pixelFormat;
  IRasterFormat::RasterDataFormat dataFormat;
  bool color, k, x;
  // `components` counts the X component as well: 4 for XRGB32, 3 for RGB24, 0 for formats with K
  // alone.
  std::uint32_t components, bits;
  std::uint16_t kBits;
  const char* description;
  const char* type;
};

// T needs a constructor taking a pixel format and a data format, and the setters of ARasterFormat.
// The new object's one reference passes to the caller.
template <class T>
IRasterFormat* Build(const Recipe& r) noexcept {
  util::ASharedObject<T>* format = util::ASharedObject<T>::Create(r.pixelFormat, r.dataFormat);
  if (!format) return nullptr;
  // Copying the two texts into strings may throw, and an exception leaving a noexcept function
  // would end the process. It is caught here and reported as null, like a failed allocation.
  try {
    format->SetHasColor(r.color);
    format->SetHasK(r.k);
    format->SetHasX(r.x);
    format->SetColorComponents(r.components);
    format->SetColorBitsPerComponent(r.bits);
    format->SetKBitsPerPixel(r.kBits);
    format->SetDescription(AOrvString(r.description));
    format->SetRasterFormatType(AOrvString(r.type));
  } catch (...) {
    // Gives up the only reference, so the half-filled format does not leak.
    format->Release();
    return nullptr;
  }
  return format;
}

// Shortens the data format names in the creator lines and in the factory's constructor.
typedef IRasterFormat F;

}  // namespace

// A marker rather than a real creator: Variant compares against its address and takes it to mean
// "keep the format as it is".
IRasterFormat* CreateEmptyRasterFormat() { return nullptr; }

// Defines one creator function. The recipe's fields arrive as variadic arguments because they
// contain commas, and the recipe is static, so it is set up once and shared by later calls.
#define ORV_FORMAT_CREATOR(Name, Class, ...)    \
  IRasterFormat* CreateRasterFormat##Name() {   \
    static const Recipe recipe = {__VA_ARGS__}; \
    return Build<Class>(recipe);                \
  }

// Read by position: pixel format 1, data format K1, no colour, K, no X, 0 colour components of 8
// bits, 1 bit of K. GetColorBitsPerPixel then gives 8 * 0 = 0.
ORV_FORMAT_CREATOR(Gray1, ARasterFormat, 1, F::kRasterDataK1, false, true, false, 0, 8, 1,
                   kRasterFormatDescriptionGray, kRasterFormat_K1)
ORV_FORMAT_CREATOR(Gray8, ARasterFormat, 2, F::kRasterDataK8, false, true, false, 0, 8, 8,
                   kRasterFormatDescriptionGray, kRasterFormat_K8)
ORV_FORMAT_CREATOR(RGB16, ARasterFormat, 4, F::kRasterDataRGB24, true, false, false, 3, 8, 0,
                   kRasterFormatDescriptionRGB, kRasterFormat_RGB24)
ORV_FORMAT_CREATOR(RGB24, ARasterFormat, 8, F::kRasterDataRGB24, true, false, false, 3, 8, 0,
                   kRasterFormatDescriptionRGB, kRasterFormat_RGB24)
ORV_FORMAT_CREATOR(XRGB32, ARasterFormat, 16, F::kRasterDataXRGB32, true, false, true, 4, 8, 0,
                   kRasterFormatDescriptionRGB, kRasterFormat_XRGB32)
ORV_FORMAT_CREATOR(RGBX32, ARasterFormat, 32, F::kRasterDataXRGB32, true, false, true, 4, 8, 0,
                   kRasterFormatDescriptionRGB, kRasterFormat_RGBX32)
ORV_FORMAT_CREATOR(RGBX32SepGray8, ARasterFormat, 64, F::kRasterDataXRGB32K1, true, true, true, 4,
                   8, 1, kRasterFormatDescriptionRGBW, kRasterFormat_XRGB32_K1)
ORV_FORMAT_CREATOR(CMYK32, ARasterFormat, 128, F::kRasterDataUnspecified, true, true, false, 3, 8,
                   8, kRasterFormatDescriptionRGB, kRasterFormat_CMYK32)
ORV_FORMAT_CREATOR(RGB48, ARasterFormat, 256, F::kRasterDataRGB48, true, false, false, 3, 16, 0,
                   kRasterFormatDescriptionRGB48, kRasterFormat_RGB48)
ORV_FORMAT_CREATOR(RGBX64SepGray16, ARasterFormat, 512, F::kRasterDataXRGB32K1, true, true, true, 4,
                   16, 1, kRasterFormatDescriptionRGBW64, kRasterFormat_XRGB32_K1)
ORV_FORMAT_CREATOR(RGB24K8, ARasterFormat, 64, F::kRasterDataRGB24K8, true, true, false, 3, 8, 8,
                   kRasterFormatDescriptionRGBW, kRasterFormat_RGB24_K8)
ORV_FORMAT_CREATOR(RGB24K1, ARasterFormat, 64, F::kRasterDataRGB24K1, true, true, false, 3, 8, 1,
                   kRasterFormatDescriptionRGBW, kRasterFormat_RGB24_K1)
ORV_FORMAT_CREATOR(XRGB32K1, ARasterFormat, 64, F::kRasterDataXRGB32K1, true, true, true, 4, 8, 1,
                   kRasterFormatDescriptionRGBW, kRasterFormat_XRGB32_K1)
ORV_FORMAT_CREATOR(K8, ARasterFormat, 2, F::kRasterDataK8, false, true, false, 0, 8, 8,
                   kRasterFormatDescriptionGray, kRasterFormat_K8)
ORV_FORMAT_CREATOR(RGB24AltK8, ARasterFormatRGB24AltK8, 8, F::kRasterDataRGB24AltK8, true, true,
                   false, 3, 8, 8, kRasterFormatDescriptionRGB, kRasterFormat_RGB24_alt_K8)
ORV_FORMAT_CREATOR(K2, ARasterFormat, 2, F::kRasterDataK2, false, true, false, 0, 8, 2,
                   kRasterFormatDescriptionGray, kRasterFormat_K2)
ORV_FORMAT_CREATOR(K1, ARasterFormat, 2, F::kRasterDataK1, false, true, false, 0, 8, 1,
                   kRasterFormatDescriptionGray, kRasterFormat_K1)

#undef ORV_FORMAT_CREATOR

// --- factory --------------------------------------------------------------

ARasterFormatFactory& ARasterFormatFactory::Instance() {
  static ARasterFormatFactory factory;
  return factory;
}

// Fills all three tables, which no method changes afterwards. Creators are stored as function
// pointers, so no format is allocated here.
ARasterFormatFactory::ARasterFormatFactory() {
  const F::RasterDataFormat none = F::kRasterDataUnspecified;
  // Entries for lookup by pixel format alone leave the data format unspecified. Several formats
  // report the same pixel format, but only one creator answers to it: 64 leads to RGBX32SepGray8,
  // although RGB24K8, RGB24K1 and XRGB32K1 report 64 too.
  fByFormat.Register(1, none, CreateRasterFormatGray1);
  fByFormat.Register(2, none, CreateRasterFormatGray8);
  fByFormat.Register(4, none, CreateRasterFormatRGB16);
  fByFormat.Register(8, none, CreateRasterFormatRGB24);
  fByFormat.Register(16, none, CreateRasterFormatXRGB32);
  fByFormat.Register(32, none, CreateRasterFormatRGBX32);
  fByFormat.Register(64, none, CreateRasterFormatRGBX32SepGray8);
  fByFormat.Register(128, none, CreateRasterFormatCMYK32);
  fByFormat.Register(512, none, CreateRasterFormatRGBX64SepGray16);
  fByFormat.Register(256, none, CreateRasterFormatRGB48);

  // Entries for lookup by data format alone carry this wildcard as their pixel format. It is an
  // ordinary key value: the table matches exactly, so a pair that names both a pixel format and a
  // data format finds neither kind of entry.
  const std::uint32_t any = kPixelFormatAny;
  fByFormat.Register(any, F::kRasterDataRGB24K8, CreateRasterFormatRGB24K8);
  fByFormat.Register(any, F::kRasterDataRGB24K1, CreateRasterFormatRGB24K1);
  fByFormat.Register(any, F::kRasterDataXRGB32K1, CreateRasterFormatXRGB32K1);
  fByFormat.Register(any, F::kRasterDataK8, CreateRasterFormatK8);
  fByFormat.Register(any, F::kRasterDataRGB24AltK8, CreateRasterFormatRGB24AltK8);
  fByFormat.Register(any, F::kRasterDataK2, CreateRasterFormatK2);
  fByFormat.Register(any, F::kRasterDataK1, CreateRasterFormatK1);
  fByFormat.Register(any, F::kRasterDataRGB24, CreateRasterFormatRGB24);
  fByFormat.Register(any, F::kRasterDataXRGB32, CreateRasterFormatXRGB32);

  // An `empty` entry records that the type already has the wanted form. ModifyX and ModifyK treat
  // it like a missing entry and return the format unchanged.
  const RasterFormatCreator empty = CreateEmptyRasterFormat;
  // Enters both directions for a type at once, first the creator for adding X, then the one for
  // removing it.
  auto x = [this](const char* type, RasterFormatCreator add, RasterFormatCreator remove) {
    fXChanges.Register(AOrvString(type), kComponentXAdd, add);
    fXChanges.Register(AOrvString(type), kComponentXRemove, remove);
  };
  x(kRasterFormat_XRGB32_K1, empty, CreateRasterFormatRGB24K1);
  x(kRasterFormat_RGB24_K1, CreateRasterFormatXRGB32K1, empty);
  // Adding X to RGB24 gives RGBX32, not XRGB32, while removing it from either one gives RGB24.
  // XRGB32 with X removed and added again therefore comes back as RGBX32.
  x(kRasterFormat_RGB24, CreateRasterFormatRGBX32, empty);
  x(kRasterFormat_XRGB32, empty, CreateRasterFormatRGB24);
  x(kRasterFormat_RGBX32, empty, CreateRasterFormatRGB24);
  x(kRasterFormat_RGB48, empty, empty);

  // `bits` is the K depth asked for, with 0 for no K plane.
  auto k = [this](const char* type, std::int32_t bits, RasterFormatCreator creator) {
    fKChanges.Register(AOrvString(type), bits, creator);
  };
  // The key -8 asks for the alternate-K format, whose K plane also has 8 bits; the sign only keeps
  // it apart from 8, which selects RGB24K8. The alternate format's own type has no entries, so
  // once chosen it is not changed by ModifyK.
  k(kRasterFormat_RGB24_K1, -8, CreateRasterFormatRGB24AltK8);
  k(kRasterFormat_RGB24_K1, 8, CreateRasterFormatRGB24K8);
  k(kRasterFormat_RGB24_K1, 1, empty);
  k(kRasterFormat_RGB24_K1, 0, CreateRasterFormatRGB24);
  k(kRasterFormat_RGB24_K8, -8, CreateRasterFormatRGB24AltK8);
  k(kRasterFormat_RGB24_K8, 8, empty);
  k(kRasterFormat_RGB24_K8, 1, CreateRasterFormatRGB24K1);
  k(kRasterFormat_RGB24_K8, 0, CreateRasterFormatRGB24);
  k(kRasterFormat_RGB24, -8, CreateRasterFormatRGB24AltK8);
  k(kRasterFormat_RGB24, 8, CreateRasterFormatRGB24K8);
  k(kRasterFormat_RGB24, 1, CreateRasterFormatRGB24K1);
  k(kRasterFormat_RGB24, 0, empty);
  // Types with X in front offer K depths 0 and 1 only; asking XRGB32 for 8 finds no entry and
  // leaves it as it is.
  k(kRasterFormat_XRGB32_K1, 1, empty);
  k(kRasterFormat_XRGB32_K1, 0, CreateRasterFormatXRGB32);
  k(kRasterFormat_XRGB32, 1, CreateRasterFormatXRGB32K1);
  k(kRasterFormat_XRGB32, 0, empty);
  // Formats with K alone have no entry for 0, so a request to drop their only plane changes
  // nothing.
  k(kRasterFormat_K8, 8, empty);
  k(kRasterFormat_K8, 2, CreateRasterFormatK2);
  k(kRasterFormat_K8, 1, CreateRasterFormatK1);
  k(kRasterFormat_K2, 8, CreateRasterFormatK8);
  k(kRasterFormat_K2, 2, empty);
  k(kRasterFormat_K2, 1, CreateRasterFormatK1);
  k(kRasterFormat_K1, 8, CreateRasterFormatK8);
  k(kRasterFormat_K1, 2, CreateRasterFormatK2);
  k(kRasterFormat_K1, 1, empty);
}

IRasterFormat* ARasterFormatFactory::CreateRasterFormatForPair(
    const std::pair<std::uint32_t, IRasterFormat::RasterDataFormat>& key) const {
  // This is the registry's own operator, which returns null for an unknown key and, unlike that of
  // std::map, inserts nothing.
  RasterFormatCreator creator = fByFormat[key];
  return creator ? creator() : nullptr;
}

IRasterFormat* ARasterFormatFactory::CreateRasterFormatWithPixelFormat(
    std::uint32_t pixelFormat) const {
  return CreateRasterFormatForPair(std::make_pair(pixelFormat, F::kRasterDataUnspecified));
}

IRasterFormat* ARasterFormatFactory::CreateRasterFormatWithRasterDataFormat(
    IRasterFormat::RasterDataFormat dataFormat) const {
  return CreateRasterFormatForPair(std::make_pair(std::uint32_t{kPixelFormatAny}, dataFormat));
}

IRasterFormat* ARasterFormatFactory::Variant(const IRasterFormat& format,
                                             RasterFormatCreator creator) const {
  // Hands back the caller's own object without adding a reference, so a caller must compare
  // pointers before releasing: the result and `format` may be one object with one reference to
  // give up.
  if (!creator || creator == CreateEmptyRasterFormat) return const_cast<IRasterFormat*>(&format);
  return creator();
}

IRasterFormat* ARasterFormatFactory::ModifyX(const IRasterFormat& format,
                                             ComponentXModificationType change) const {
  return Variant(format, fXChanges[std::make_pair(format.GetRasterFormatType(), change)]);
}

IRasterFormat* ARasterFormatFactory::ModifyK(const IRasterFormat& format,
                                             std::int32_t kBits) const {
  return Variant(format, fKChanges[std::make_pair(format.GetRasterFormatType(), kBits)]);
}

void ARasterFormatFactory::AdaptRasterFormat(IRasterFormat*& format,
                                             ComponentXModificationType change,
                                             std::int32_t kBits) const {
  // The variant is looked up by the old format's type, so it has to be made before that format is
  // released. `kBits` matters only for kComponentKModify.
  IRasterFormat* result =
      change == kComponentKModify ? ModifyK(*format, kBits) : ModifyX(*format, change);
  // An unchanged format keeps its reference. If a creator returns null, the old format is still
  // released and the caller's pointer becomes null, so it must be tested after the call.
  if (result != format) {
    format->Release();
    format = result;
  }
}
