#pragma once
// ARasterBand: a non-owning view of pixel rows (a first-row pointer, a
// first-pixel bit offset, counts), with cropping that moves the view and
// optionally paints what it cuts off.  Storage and white flags belong to
// whoever attached them and must outlive the view.  Bands are values used by
// one thread.
//
// Positions: 0 first, 1 middle, 2 last, 3 first and last.
//
// Errors: AOrvBadParameterException "Row bytes does not correspond to other
// band characteristics" from the constructor; AOrvNotReadyException "Storage
// is not set" / "White Info Storage is not set" and AOrvBadParameterException
// "Exceeding available height" from the accessors and croppings.

#include <cstddef>

namespace bytebit {
// In each of `count` rows (the first at p, the others `step` bytes on), sets
// to the filler's bits the range from bit `startBit` of byte 0 to before bit
// `endBit` of byte `len`; bit 0 is a byte's most significant bit.
void FillBytesWithMasks(unsigned char* p, unsigned long len, unsigned char filler,
                        unsigned char startBit, unsigned char endBit, unsigned long step,
                        unsigned long count);
// The same for the bit range [fromBit, toBit) counted from p.
void FillBits(unsigned char* p, unsigned long fromBit, unsigned long toBit, unsigned char filler,
              unsigned long step, unsigned long count);
}  // namespace bytebit

// The pixels [from, to) of a row that may be other than white; from == to
// for none.  A band's extents say where its rows' content lies so that the
// stages after the raster reader convert, copy and clear only that part.
struct RowExtent {
  unsigned long from = 0;
  unsigned long to = 0;
  bool IsEmpty() const { return from >= to; }
};

class ARasterBand {
 public:
  ARasterBand() = default;
  ARasterBand(unsigned long width, unsigned long height, unsigned long components,
              unsigned long bitsPerComponent, unsigned long rowBytes);

  void AttachStorage(unsigned char* data, unsigned char filler);
  void AttachWhiteInfoStorage(unsigned char* whiteInfo) { fWhiteInfo = whiteInfo; }
  // One extent per row, in the band's pixels (null: none).  On an input
  // band, every pixel of a row outside its extent is white and holds
  // white.  On a plane view, the extraction records there the pixels of
  // each row it wrote.
  void AttachExtents(RowExtent* extents) { fExtents = extents; }
  bool HasExtents() const { return fExtents != nullptr; }
  // The extent of `row`, within the band's width.
  RowExtent GetExtent(unsigned long row) const;
  void SetExtent(unsigned long row, RowExtent extent);

  unsigned long GetStorageSizeRequired() const { return fRowBytes * fHeight; }
  unsigned long GetWhiteInfoStorageSizeRequired() const { return fHeight; }

  const unsigned char* GetBytesPtr(unsigned long row) const;
  unsigned char* GetMutableBytesPtr(unsigned long row);
  const unsigned char* GetWhiteInfoPtr(unsigned long row) const;
  unsigned char* GetMutableWhiteInfoPtr(unsigned long row);
  bool HasStorage() const { return fBytes != nullptr; }
  bool HasWhiteInfo() const { return fWhiteInfo != nullptr; }
  // Whether `row` is flagged white (white info 0xFF): all its bytes are
  // white, or were left unwritten as white by the band's source.
  bool IsFlaggedWhite(unsigned long row) const {
    return HasWhiteInfo() && *GetWhiteInfoPtr(row) == 0xFF;
  }
  // No storage, no rows or no width.
  bool IsEmpty() const { return fBytes == nullptr || fHeight == 0 || fWidth == 0; }

  void MarkAsFirst();
  void MarkAsLast();
  bool IsFirst() const { return fPosition == 0 || fPosition == 3; }
  bool IsLast() const { return fPosition == 2 || fPosition == 3; }
  unsigned GetPosition() const { return fPosition; }
  void SetPosition(unsigned position) { fPosition = position & 3; }

  // Each takes a signed count: negative paints the part cut off with the
  // filler, positive only moves the view.  Each returns the count used,
  // min(|count|, the current extent).
  long SkipHeadLines(long count, unsigned char filler);
  long LimitHeight(long count, unsigned char filler);
  long SkipLeftPixels(long count, unsigned char filler);
  long LimitWidth(long count, unsigned char filler);
  // Skips every row without painting; never throws.
  void Empty() noexcept;

  unsigned long GetWidth() const { return fWidth; }
  unsigned long GetHeight() const { return fHeight; }
  unsigned long GetComponents() const { return fComponents; }
  unsigned long GetBitsPerComponent() const { return fBitsPerComponent; }
  unsigned long GetBitsPerPixel() const { return fBitsPerPixel; }
  unsigned long GetRowBytes() const { return fRowBytes; }
  unsigned long GetBitOffset() const { return fBitOffset; }
  // Bytes that hold a row's pixels: (width × bits + bit offset) / 8.
  unsigned long GetPixelBytes() const { return (fWidth * fBitsPerPixel + fBitOffset) / 8; }

 private:
  void RequireStorage() const;

  unsigned long fWidth = 0;
  unsigned long fHeight = 0;
  unsigned long fComponents = 0;
  unsigned long fBitsPerComponent = 0;
  unsigned long fBitsPerPixel = 0;
  unsigned long fRowBytes = 0;
  unsigned char* fBytes = nullptr;
  unsigned char* fWhiteInfo = nullptr;
  RowExtent* fExtents = nullptr;
  unsigned long fBitOffset = 0;
  unsigned fPosition = 3;
};

// A source of bands: FillNextBand replaces the band with a view on the next
// rows of the current page.
class IRasterBandProvider {
 public:
  virtual ~IRasterBandProvider() = default;
  virtual void FillNextBand(ARasterBand& band) = 0;
  // Whether the source may leave the bytes of the rows it flags white
  // (white info 0xFF) unwritten from now; a source that ignores it writes
  // every row.
  virtual void LeaveWhiteRowsUnwritten(bool) {}
};

// Crops the bands of its source to a window of the page.  Lines to take
// count from the top of the page, skipped lines included.
class ARasterBandProvider : public IRasterBandProvider {
 public:
  explicit ARasterBandProvider(IRasterBandProvider* source) : fSource(source) {}

  void BeginPage(unsigned top, unsigned left, unsigned height, unsigned width, unsigned period);
  // A non-empty band inside the window (the page's first non-empty band
  // marked first), or an empty band once the page is done.
  void FillNextBand(ARasterBand& band) override;
  void RefillNextBand(ARasterBand& band);
  void LeaveWhiteRowsUnwritten(bool leave) override { fSource->LeaveWhiteRowsUnwritten(leave); }
  // Without abort, reads and drops the rest of the page; an AOrvException on
  // the way ends the draining quietly.
  void EndPage(bool abort);
  bool IsDone() const { return fDone; }

 private:
  IRasterBandProvider* fSource;
  unsigned fPeriod = 1;
  unsigned fPreviousPhase = 0;
  unsigned fPhase = 0;
  long fLinesToSkip = 0;
  unsigned fLeftPixels = 0;
  long fLinesToTake = 0;
  unsigned fWidth = 0;
  bool fDone = false;
};
