#pragma once
// The image-file layer of the stitcher and the photo actions: image
// sources and destinations in the shape of Image I/O, on libjpeg-turbo,
// libpng, libtiff and our own BMP codec.
//
// Sources. A source opens a file or a block of bytes and decodes by content,
// never by name: JPEG (SOI marker), PNG (signature), TIFF ("II*\0" or
// "MM\0*"; the first page only) and BMP ("BM"). It answers the type
// identifier of its format and the properties of image 0, read from the
// headers alone; the orientation comes from our own EXIF reader (JPEG APP1
// "Exif", TIFF IFD0, PNG eXIf), every offset checked against the bytes it
// has. A source holds the file's bytes; one thread uses it at a time.
//
// Images. The full image decodes to packed 8-bit RGB, top row first:
// grey gives R = G = B, palettes are expanded, 16-bit samples v become
// (v x 255 + 32767) / 65535, alpha is laid over white
// (c x a + 255 x (255 - a), rounded, / 255), CMYK becomes RGB (Adobe's
// inverted samples: R = C x K / 255, rounded). On request the image is
// turned upright by its EXIF orientation and scaled so that its longer side
// is at most a given size (area average; never enlarged).
//
// Limits. Every header field is checked against the named limits below
// before any buffer is allocated; a file over them is an error, never a
// large allocation.
//
// Destinations. A destination writes one image to a file or to a byte
// vector: JPEG (quality = round(100 x the lossy-compression factor), 4:4:4
// sampling, baseline), PNG (8-bit RGB), TIFF (8-bit RGB, LZW) or BMP
// (24-bit, bottom row first). The orientation property is written as EXIF
// (JPEG APP1, PNG eXIf, the TIFF tag; BMP has none). A file destination
// writes whole or not at all: a temporary file beside the target, renamed
// over it when complete; on failure the target is left as it was. The file
// comes out 0644 less the umask, as a plain create makes it: a picture is
// for other programs (viewers, the studio) to open.
//
// Errors: false or null, with the reason (what and where) in `why` when it
// is given. Nothing is thrown.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orv::imageio {

// Type identifiers.
inline constexpr char kTypeJPEG[] = "public.jpeg";
inline constexpr char kTypePNG[] = "public.png";
inline constexpr char kTypeTIFF[] = "public.tiff";
inline constexpr char kTypeBMP[] = "com.microsoft.bmp";

// The types sources accept (and destinations write), in that order.
const std::vector<std::string>& TypeIdentifiers();
bool IsKnownType(const std::string& type);

// Limits checked before allocation.
inline constexpr int kMaxDimension = 65500;                        // either side, in pixels
inline constexpr std::uint64_t kMaxPixels = 400ull * 1000 * 1000;  // width x height
inline constexpr std::uint64_t kMaxFileBytes = 1ull << 31;         // a source's bytes
inline constexpr int kMaxPaletteEntries = 256;

// Colour models of the properties.
inline constexpr char kColorModelRGB[] = "RGB";
inline constexpr char kColorModelGray[] = "Gray";
inline constexpr char kColorModelCMYK[] = "CMYK";
inline constexpr char kColorModelIndexed[] = "Indexed";  // a palette, whatever its colours

// The properties of image 0 (kCGImagePropertyPixelWidth, ...PixelHeight,
// ...Depth (bits per sample), ...ColorModel, ...Orientation (0: none
// recorded), ...HasAlpha).
struct ImageProperties {
  int pixelWidth = 0;
  int pixelHeight = 0;
  int depth = 0;
  std::string colorModel;
  int orientation = 0;
  bool hasAlpha = false;
};

// Packed 8-bit RGB, top row first, rows of width x 3 bytes.
struct RGBImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// Pixels lent to a destination: 8-bit RGB, top row first, bytesPerRow >=
// width x 3 (row padding is skipped).
struct RGBView {
  const std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::size_t bytesPerRow = 0;
};
RGBView ViewOf(const RGBImage& image);

struct DecodeOptions {
  bool applyOrientation = false;  // kCGImageSourceCreateThumbnailWithTransform
  int maxPixelSize = 0;           // kCGImageSourceThumbnailMaxPixelSize; 0: full size
};

class ImageSource {
 public:
  static std::unique_ptr<ImageSource> CreateWithFile(const std::string& path,
                                                     std::string* why = nullptr);
  static std::unique_ptr<ImageSource> CreateWithData(std::vector<std::uint8_t> bytes,
                                                     std::string* why = nullptr);
  ImageSource(const ImageSource&) = delete;
  ImageSource& operator=(const ImageSource&) = delete;
  ~ImageSource();

  const std::string& Type() const { return type_; }
  // Images the source offers: 1 (a TIFF's later pages are not offered).
  std::size_t Count() const { return 1; }
  const ImageProperties& Properties() const { return properties_; }
  // The full image (never an embedded thumbnail), as the options ask.
  bool CreateImage(RGBImage& out, const DecodeOptions& options = {},
                   std::string* why = nullptr) const;

 private:
  ImageSource() = default;
  bool Open(std::string* why);

  std::string name_;  // the file, or "data", for messages
  std::vector<std::uint8_t> bytes_;
  std::string type_;
  ImageProperties properties_;
};

// The transforms of DecodeOptions, on their own.
// The upright image of `stored` under EXIF orientation 1..8 (others: a copy).
RGBImage Orient(const RGBImage& stored, int orientation);
// The inverse: what a file of that orientation stores for `upright`.
RGBImage Unorient(const RGBImage& upright, int orientation);
// The longer side brought to maxPixelSize (area average); a copy when it
// is already no longer, or maxPixelSize is 0.
RGBImage ScaleToFit(const RGBImage& image, int maxPixelSize);

struct DestinationProperties {
  int orientation = 0;             // 0: none written
  double compressionFactor = 1.0;  // kCGImageDestinationLossyCompressionQuality, JPEG only
};

class ImageDestination {
 public:
  // Null for a type destinations do not write.
  static std::unique_ptr<ImageDestination> CreateWithFile(const std::string& path,
                                                          const std::string& type);
  // `out` receives the bytes at Finalize; it must outlive the destination.
  static std::unique_ptr<ImageDestination> CreateWithData(std::vector<std::uint8_t>* out,
                                                          const std::string& type);
  ImageDestination(const ImageDestination&) = delete;
  ImageDestination& operator=(const ImageDestination&) = delete;

  // The one image; the pixels are read at Finalize and must live till then.
  void AddImage(const RGBView& image, const DestinationProperties& properties = {});
  bool Finalize(std::string* why = nullptr);

 private:
  ImageDestination() = default;

  std::string path_;
  std::vector<std::uint8_t>* data_ = nullptr;
  std::string type_;
  RGBView image_;
  DestinationProperties properties_;
  bool added_ = false;
  bool finalized_ = false;
};

// Writes `bytes` to `path` whole or not at all, as a file destination does.
bool WriteFileWhole(const std::string& path, const std::vector<std::uint8_t>& bytes,
                    std::string* why = nullptr);

// The JPEG quality of a compression factor: round(100 x factor), within
// 1 .. 100.
int JpegQuality(double factor);

}  // namespace orv::imageio
