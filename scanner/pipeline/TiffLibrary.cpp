// The codec's own side: header, directory table, directories written and
// read, and the uncompressed writer.
#include "scanner/pipeline/TiffLibrary.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Bytes per value for TIFF field types 1 to 12. Type 0 is undefined and has length 0, as
// KindLength also answers above 12, so a field of such a type counts as having no bytes.
constexpr int kKindLengths[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
constexpr std::uint16_t kTagSubfileType = 255;
// Classic TIFF stores file positions as 32-bit words, so nothing can be placed beyond this one.
constexpr std::int64_t kLargestOffset = 0xFFFFFFFFLL;

// SHORT and SSHORT, two bytes a value.
bool IsShort(std::uint16_t type) { return type == 3 || type == 8; }
// BYTE, ASCII, SBYTE and UNDEFINED, one byte a value and so the same in both byte orders.
bool IsByte(std::uint16_t type) { return type == 1 || type == 2 || type == 6 || type == 7; }

// The shift works on an int, so 0x1234 gives 0x123412 before the cast cuts it to 0x3412.
std::uint16_t Swap16(std::uint16_t v) { return std::uint16_t(v << 8 | v >> 8); }
std::uint32_t Swap32(std::uint32_t v) {
  return v << 24 | (v & 0xFF00) << 8 | (v >> 8 & 0xFF00) | v >> 24;
}

// Swaps `count` values of `type` in place (RATIONAL as pairs of 32-bit
// words, DOUBLE as 64 bits).
void SwapValues(std::uint16_t type, std::uint8_t* bytes, std::uint32_t count) {
  const int length = cTiffLibrary::KindLength(type);
  if (IsShort(type)) {
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint16_t v;
      // The values go through memcpy because the bytes need not be aligned for their type.
      std::memcpy(&v, bytes + 2 * i, 2);
      v = Swap16(v);
      std::memcpy(bytes + 2 * i, &v, 2);
    }
  } else if (length == 4 || type == 5 || type == 10) {
    // A RATIONAL is two separate 32-bit words, so 3 of them are swapped as 6 words and keep
    // numerator before denominator.
    const std::uint32_t words = type == 5 || type == 10 ? 2 * count : count;
    for (std::uint32_t i = 0; i < words; ++i) {
      std::uint32_t v;
      std::memcpy(&v, bytes + 4 * i, 4);
      v = Swap32(v);
      std::memcpy(bytes + 4 * i, &v, 4);
    }
  } else if (type == 12) {
    for (std::uint32_t i = 0; i < count; ++i) std::reverse(bytes + 8 * i, bytes + 8 * i + 8);
  }
}

}  // namespace

int cTiffLibrary::KindLength(std::uint16_t type) { return type <= 12 ? kKindLengths[type] : 0; }

// True when the file's order differs from the machine's: 0x4D4D ("MM") is big-endian and needs
// swapping on a little-endian host, 0x4949 ("II") on a big-endian one. In memory fTable stays in
// the machine's order; values are converted on their way to and from the file.
bool cTiffLibrary::Swapped() const {
  return (fByteOrder == 0x4D4D) == (std::endian::native == std::endian::little);
}

std::uint16_t cTiffLibrary::Order16(std::uint16_t v) const { return Swapped() ? Swap16(v) : v; }
std::uint32_t cTiffLibrary::Order32(std::uint32_t v) const { return Swapped() ? Swap32(v) : v; }

// Drops what belongs to the previous file: its table, directory positions and strip bookkeeping.
// CreateTiff and OpenTiff call it once the new file's header has been written or accepted.
void cTiffLibrary::Forget() {
  fTable.clear();
  fDirectories.clear();
  fCurrentDirectory = 0;
  fCurrentIndex = 0;
  fStripOffsets.clear();
  fStripBytes.clear();
  fStripCountsShown.clear();
}

// Starts a file with just the 8-byte header. Returns 2 when the file can't be created and 6 when
// the header can't be written, in which case the file is closed again.
std::int16_t cTiffLibrary::CreateTiff() {
  CloseReader();
  CloseWriter();
  if (fFile->FileCreate() != 0) return 2;
  // Bytes 4 to 7 stay 0: the link to the first directory is empty, and PutSubfile fills it in
  // later.
  std::uint8_t header[8] = {};
  header[0] = header[1] = fByteOrder == 0x4D4D ? 'M' : 'I';
  const std::uint16_t version = Order16(42);
  std::memcpy(header + 2, &version, 2);
  if (fFile->FileWrite(header, 8) != 8) {
    fFile->FileClose();
    return 6;
  }
  Forget();
  return 0;
}

// Accepts a file that starts with "II" or "MM" and the version 42. A file that is already open is
// closed and reported as 3; a wrong header gives 7 and also leaves the file closed.
std::int16_t cTiffLibrary::OpenTiff() {
  CloseReader();
  CloseWriter();
  if (fFile->IsOpen()) {
    fFile->FileClose();
    return 3;
  }
  if (fFile->FileOpen() != 0) return 3;
  std::uint8_t header[4];
  bool tiff = fFile->FileSeek(0, 0) == 0 && fFile->FileRead(header, 4) == 4 &&
              header[0] == header[1] && (header[0] == 'I' || header[0] == 'M');
  if (tiff) {
    // The byte order has to be set before Order16 can read the version.
    fByteOrder = header[0] == 'M' ? 0x4D4D : 0x4949;
    std::uint16_t version;
    std::memcpy(&version, header + 2, 2);
    tiff = Order16(version) == 42;
  }
  if (!tiff) {
    fFile->FileClose();
    return 7;
  }
  Forget();
  return 0;
}

// The writer is closed while the file is still open, and the file last. Without an open file the
// result is 8.
std::int16_t cTiffLibrary::CloseTiff() {
  CloseReader();
  if (!fFile->IsOpen()) return 8;
  std::int16_t result = 0;
  CloseWriter();
  if (fFile->FileClose() != 0 && result == 0) result = 6;
  return result;
}

// Describes an uncompressed image in one strip: rowsPerStrip is the whole length and compression 1
// means none. The resolutions become fractions over 1, so 300 dpi is 300/1.
void cTiffLibrary::Subfile::DescribeImage(std::uint32_t width, std::uint32_t length,
                                          std::uint16_t samples, std::uint16_t bits,
                                          std::uint32_t xDpi, std::uint32_t yDpi) {
  imageWidth = width;
  imageLength = length;
  samplesPerPixel = samples;
  for (auto& b : bitsPerSample) b = bits;
  rowsPerStrip = std::int32_t(length);
  compression = 1;
  xResolution[0] = xDpi;
  xResolution[1] = 1;
  yResolution[0] = yDpi;
  yResolution[1] = 1;
  // 2 is RGB; for other sample counts 1 says that 0 is black.
  photometricInterpretation = samples == 3 ? 2 : 1;
}

// Resets the description and the table in memory only. The file doesn't change until PutSubfile or
// a value too long for its entry is written.
std::int16_t cTiffLibrary::CreateSubfile() {
  fSubfile = Subfile();
  fTable.clear();
  return 0;
}

// Null when the tag is absent. The pointer goes into fTable, so it holds only until an entry is
// inserted or erased.
cTiffLibrary::Entry* cTiffLibrary::Find(std::uint16_t tag) {
  for (Entry& entry : fTable) {
    if (entry.tag == tag) return &entry;
  }
  return nullptr;
}

const cTiffLibrary::Entry* cTiffLibrary::Find(std::uint16_t tag) const {
  for (const Entry& entry : fTable) {
    if (entry.tag == tag) return &entry;
  }
  return nullptr;
}

// Reads a value held in the entry's own 4 bytes. The masks keep the index inside them: two shorts
// or four bytes fit, and for wider types the index is ignored.
std::uint32_t cTiffLibrary::InlineValue(const Entry& entry, std::uint32_t index) const {
  if (IsShort(entry.type)) {
    std::uint16_t v;
    std::memcpy(&v, entry.value + 2 * (index & 1), 2);
    return v;
  }
  if (IsByte(entry.type)) return entry.value[index & 3];
  std::uint32_t v;
  std::memcpy(&v, entry.value, 4);
  return v;
}

void cTiffLibrary::SetInlineValue(Entry& entry, std::uint32_t index, std::uint32_t value) const {
  if (IsShort(entry.type)) {
    const auto v = std::uint16_t(value);
    std::memcpy(entry.value + 2 * (index & 1), &v, 2);
  } else if (IsByte(entry.type)) {
    entry.value[index & 3] = std::uint8_t(value);
  } else {
    std::memcpy(entry.value, &value, 4);
  }
}

// Puts an entry into fTable, replacing one with the same tag. When the value needs more than 4
// bytes, value is the file offset at which it stands. Returns 8 when a new tag finds the table
// full.
std::int16_t cTiffLibrary::MakeEntry(std::uint16_t tag, std::uint16_t type, std::uint32_t value,
                                     std::uint32_t count) {
  Entry entry;
  entry.tag = tag;
  entry.type = type;
  entry.count = count;
  const std::uint64_t size = std::uint64_t(count) * KindLength(type);
  // Two shorts come packed in one word, the first in the high half: 0x00010002 stores 1, then 2.
  if (size <= 4 && IsShort(type) && count == 2) {
    SetInlineValue(entry, 0, value >> 16);
    SetInlineValue(entry, 1, value & 0xFFFF);
  } else if (size <= 4 && IsByte(type)) {
    // Bytes are taken from the high end of those in use: count 3 and 0x010203 store 1, 2, 3.
    for (std::uint32_t i = 0; i < count; ++i)
      entry.value[i] = std::uint8_t(value >> (8 * (count - 1 - i)));
  } else if (size <= 4 && IsShort(type)) {
    SetInlineValue(entry, 0, value & 0xFFFF);
  } else {
    std::memcpy(entry.value, &value, 4);
  }
  // The table is kept sorted by tag without duplicates, because TIFF wants directory entries in
  // ascending order and WriteDirectory writes them as they stand.
  const auto at = std::lower_bound(fTable.begin(), fTable.end(), tag,
                                   [](const Entry& e, std::uint16_t t) { return e.tag < t; });
  if (at != fTable.end() && at->tag == tag) {
    *at = entry;
  } else {
    if (int(fTable.size()) >= kMaxEntries) return 8;
    fTable.insert(at, entry);
  }
  return 0;
}

// Removes the entry from the table in memory; 13 means that the tag isn't there.
std::int16_t cTiffLibrary::DeleteEntry(std::uint16_t tag) {
  for (auto it = fTable.begin(); it != fTable.end(); ++it) {
    if (it->tag == tag) {
      fTable.erase(it);
      return 0;
    }
  }
  return 13;
}

// Hands out a copy, which stays good when the table changes. A null out only asks whether the tag
// exists.
std::int16_t cTiffLibrary::GetTagData(std::uint16_t tag, Entry* out) const {
  const Entry* entry = Find(tag);
  if (entry == nullptr) return 13;
  if (out != nullptr) *out = *entry;
  return 0;
}

// Writes values at the end of the file and returns their offset, or -1 on failure. The caller must
// still record the offset in an entry.
std::int64_t cTiffLibrary::Append(std::uint16_t type, const void* values, std::uint32_t count) {
  const std::int64_t bytes = std::int64_t(count) * KindLength(type);
  const std::int64_t offset = fFile->FileSeek(2, 0);
  // The extra 1 leaves room for the padding byte below.
  if (offset < 0 || offset + bytes + 1 > kLargestOffset) return -1;
  // The swap is done in a copy, so the caller's values keep the machine's order. The spare zero
  // byte serves as padding.
  std::vector<std::uint8_t> data(std::size_t(bytes) + 1, 0);
  if (bytes > 0) std::memcpy(data.data(), values, std::size_t(bytes));
  if (Swapped()) SwapValues(type, data.data(), count);
  // Text of odd length is written with one zero more, so 5 bytes take 6 in the file, while the
  // entry's count stays 5.
  const std::int64_t length = type == kAscii && bytes % 2 != 0 ? bytes + 1 : bytes;
  if (fFile->FileWrite(data.data(), length) != length) return -1;
  return offset;
}

// Stores values given in the machine's order, in the entry itself when they fit 4 bytes and
// otherwise in the file with their offset in the entry. Returns 6 when writing fails.
std::int16_t cTiffLibrary::PutEntryData(std::uint16_t tag, std::uint16_t type, const void* values,
                                        std::uint32_t count) {
  // A count of 0 for text means a terminated string, and the count then includes the terminator.
  if (type == kAscii && count == 0 && values != nullptr) {
    count = std::uint32_t(std::strlen(static_cast<const char*>(values)) + 1);
  }
  const std::uint64_t size = std::uint64_t(count) * KindLength(type);
  if (size <= 4) {
    const std::int16_t made = MakeEntry(tag, type, 0, count);
    if (made != 0) return made;
    // The bytes are copied unswapped, since ConvertEntry swaps inline values when the directory is
    // written.
    if (size > 0) std::memcpy(Find(tag)->value, values, std::size_t(size));
    return 0;
  }
  // A directory rewritten in place keeps its values where they are.
  if (Entry* existing = Find(tag);
      fRewriting && existing != nullptr && existing->type == type && existing->count == count) {
    std::uint32_t offset;
    std::memcpy(&offset, existing->value, 4);
    std::vector<std::uint8_t> data(static_cast<const std::uint8_t*>(values),
                                   static_cast<const std::uint8_t*>(values) + size);
    if (Swapped()) SwapValues(type, data.data(), count);
    return fFile->FileSeek(0, offset) == offset &&
                   fFile->FileWrite(data.data(), std::int64_t(size)) == std::int64_t(size)
               ? 0
               : 6;
  }
  const std::int64_t offset = Append(type, values, count);
  if (offset < 0) return 6;
  return MakeEntry(tag, type, std::uint32_t(offset), count);
}

// Copies values of a field, from index first on, into buffer in the machine's order. With a null
// buffer it reports only type and count, which lets a caller learn the size first. Returns 13 for
// an absent tag and 4 for a bad index, an unknown type or a failed read.
std::int16_t cTiffLibrary::GetEntryData(std::uint16_t tag, std::uint32_t first, std::int32_t count,
                                        std::int32_t bufferBytes, std::uint16_t* type,
                                        std::uint32_t* valueCount, void* buffer) {
  const Entry* entry = Find(tag);
  if (entry == nullptr) return 13;
  if (type != nullptr) *type = entry->type;
  if (valueCount != nullptr) *valueCount = entry->count;
  if (buffer == nullptr) return 0;
  if (first >= entry->count) return 4;
  const int length = KindLength(entry->type);
  if (length == 0) return 4;
  // A negative count asks for all values from first on.
  std::uint64_t n = count < 0 ? entry->count - first
                              : std::min<std::uint64_t>(std::uint64_t(count), entry->count - first);
  // Only whole values are copied: 3 longs into a buffer of 8 bytes give 2.
  n = std::min<std::uint64_t>(n, std::uint64_t(std::max(bufferBytes, 0)) / std::uint64_t(length));
  const std::uint64_t bytes = n * std::uint64_t(length);
  // Whether the values are inline depends on the whole field's size, not on the part asked for.
  if (std::uint64_t(entry->count) * length <= 4) {
    std::memcpy(buffer, entry->value + first * length, std::size_t(bytes));
    return 0;
  }
  std::uint32_t offset;
  std::memcpy(&offset, entry->value, 4);
  const std::int64_t at = std::int64_t(offset) + std::int64_t(first) * length;
  if (fFile->FileSeek(0, at) != at ||
      fFile->FileRead(buffer, std::int64_t(bytes)) != std::int64_t(bytes)) {
    return 4;
  }
  if (Swapped()) SwapValues(entry->type, static_cast<std::uint8_t*>(buffer), std::uint32_t(n));
  return 0;
}

// Changes one value of a field directly in the file, without rewriting the directory. It relies on
// fTable matching the directory at fCurrentDirectory entry for entry, as it does after
// WriteDirectory.
std::int16_t cTiffLibrary::UpdateEntry(std::uint16_t tag, std::uint16_t type, std::uint32_t value,
                                       std::uint32_t index, std::uint32_t) {
  if (!fFile->IsOpen()) return -1;
  Entry* entry = Find(tag);
  if (entry == nullptr) return 13;
  const int length = KindLength(entry->type);
  const auto slot = std::int64_t(entry - fTable.data());
  // The count takes 2 bytes, an entry 12, and its value starts 8 bytes in: for a directory at 8,
  // the value of entry 1 is at 8 + 2 + 12 + 8 = 30.
  const std::int64_t field = std::int64_t(fCurrentDirectory) + 2 + 12 * slot + 8;
  if (std::uint64_t(entry->count) * length <= 4) {
    SetInlineValue(*entry, index, value);
    // Converting a copy leaves the entry in fTable in the machine's order.
    Entry file = *entry;
    ConvertEntry(file, true);
    return fFile->FileSeek(0, field) == field && fFile->FileWrite(file.value, 4) == 4 ? 0 : 6;
  }
  std::uint32_t offset;
  std::memcpy(&offset, entry->value, 4);
  const std::int64_t at = std::int64_t(offset) + std::int64_t(index) * length;
  // Here type sets the width written while the entry's own type sets the step between values, so
  // the two must agree. The callers pass the entry's type.
  if (IsShort(type)) {
    const std::uint16_t v = Order16(std::uint16_t(value));
    return fFile->FileSeek(0, at) == at && fFile->FileWrite(&v, 2) == 2 ? 0 : 6;
  }
  const std::uint32_t v = Order32(value);
  return fFile->FileSeek(0, at) == at && fFile->FileWrite(&v, 4) == 4 ? 0 : 6;
}

// Turns an entry from the file's order to the machine's or back. Type and count must be in the
// machine's order while the size is worked out, so they are swapped first on reading and last on
// writing.
void cTiffLibrary::ConvertEntry(Entry& entry, bool toFileOrder) const {
  if (!Swapped()) return;
  if (!toFileOrder) {
    entry.tag = Swap16(entry.tag);
    entry.type = Swap16(entry.type);
    entry.count = Swap32(entry.count);
  }
  // Values in the entry are swapped one by one (bytes stand as they are),
  // an offset as one word.
  const int length = KindLength(entry.type);
  const std::uint64_t size = std::uint64_t(entry.count) * length;
  if (size > 4) {
    SwapValues(kLong, entry.value, 1);
  } else if (length == 2 || length == 4) {
    SwapValues(entry.type, entry.value, entry.count);
  }
  if (toFileOrder) {
    entry.tag = Swap16(entry.tag);
    entry.type = Swap16(entry.type);
    entry.count = Swap32(entry.count);
  }
}

// Walks the chain of directories to number index and gives its offset. With index -1 it gives the
// position of the link that ends the chain, which is where a new directory is to be hooked on.
// False when there is no such directory or a read fails.
bool cTiffLibrary::IndexSubfile(std::int32_t index, std::uint32_t* offset) {
  if (offset != nullptr) *offset = 0;
  // The header's link to the first directory is at byte 4.
  std::int64_t position = 4;
  // A chain that loops is no chain.
  for (int steps = 0; steps < 65536; ++steps) {
    std::uint32_t link;
    if (fFile->FileSeek(0, position) != position || fFile->FileRead(&link, 4) != 4) return false;
    link = Order32(link);
    if (link == 0) {
      if (index != -1) return false;
      if (offset != nullptr) *offset = std::uint32_t(position);
      return true;
    }
    if (index == 0) {
      if (offset != nullptr) *offset = link;
      return true;
    }
    std::uint16_t count;
    if (fFile->FileSeek(0, link) != link || fFile->FileRead(&count, 2) != 2) return false;
    // An index of -1 is not counted down, so that search runs on to the end of the chain.
    if (index > 0) --index;
    // The next link follows the entries: a directory at 8 with 13 entries has it at 8 + 2 + 156 =
    // 166.
    position = std::int64_t(link) + 2 + 12 * std::int64_t(Order16(count));
  }
  return false;
}

// Zero, a negative number or more rows than the image has all mean one strip for the whole length.
std::uint32_t cTiffLibrary::RowsPerStrip() const {
  const std::int32_t rows = fSubfile.rowsPerStrip;
  return rows <= 0 || std::uint32_t(rows) >= fSubfile.imageLength ? fSubfile.imageLength
                                                                  : std::uint32_t(rows);
}

// Rounds up, so 100 rows in strips of 32 make 4 strips, the last with 4 rows. RowsPerStrip gives 0
// only for an image without rows, which counts as one strip and avoids dividing by 0.
std::uint32_t cTiffLibrary::StripsPerPlane() const {
  const std::uint32_t rows = RowsPerStrip();
  return rows == 0 ? 1 : (fSubfile.imageLength + rows - 1) / rows;
}

// With separate planes each sample has its own full set of strips.
std::uint32_t cTiffLibrary::Strips() const {
  return StripsPerPlane() * (fSubfile.planarConfiguration != 1 ? fSubfile.samplesPerPixel : 1);
}

// Works out bits per pixel and bytes per row from the description, so it must run again after that
// changes. With separate planes only the first sample's bits count, as a row then holds one sample
// per pixel.
void cTiffLibrary::Derive() {
  const int samples = std::clamp<int>(fSubfile.samplesPerPixel, 0, kMaxSamples);
  std::uint64_t bits = 0;
  if (fSubfile.planarConfiguration == 1) {
    for (int i = 0; i < samples; ++i) bits += fSubfile.bitsPerSample[i];
  } else {
    bits = fSubfile.bitsPerSample[0];
  }
  fSubfile.bitsPerPixel = std::uint32_t(bits);
  // Rows end on whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2. The sum is made in 64 bits
  // and capped rather than wrapped.
  fSubfile.bytesPerRow =
      std::uint32_t(std::min<std::uint64_t>((bits * fSubfile.imageWidth + 7) / 8, 0xFFFFFFFFu));
}

// Reserves the strip offsets (273) and byte counts (279) before the image exists. PutImage later
// fills them in place through UpdateEntry, so the arrays must have their full length now.
std::int16_t cTiffLibrary::PutStripInfo() {
  const std::uint16_t types[2] = {fSubfile.stripOffsetsType, fSubfile.stripByteCountsType};
  for (std::uint16_t type : types) {
    if (type != kShort && type != kLong) return 7;
  }
  const std::uint32_t strips =
      fSubfile.rowsPerStrip <= 0 || std::uint32_t(fSubfile.rowsPerStrip) >= fSubfile.imageLength
          ? 1
          : Strips();
  fStripOffsets.assign(strips, 0);
  fStripBytes.assign(strips, 0);
  // This value marks a strip whose byte count hasn't been written to the file yet.
  fStripCountsShown.assign(strips, 0xFFFFFFFFu);
  const std::uint16_t tags[2] = {273, 279};
  for (int t = 0; t < 2; ++t) {
    const int length = KindLength(types[t]);
    std::int16_t made;
    if (std::uint64_t(strips) * length <= 4) {
      made = MakeEntry(tags[t], types[t], 0, strips);
    } else {
      // Each placeholder holds the position at which it is written.
      const std::int64_t end = fFile->FileSeek(2, 0);
      // Append will write at this same end of the file, which is why the positions can be worked
      // out beforehand.
      if (end < 0) return 6;
      std::vector<std::uint32_t> longs(strips);
      std::vector<std::uint16_t> shorts(strips);
      for (std::uint32_t i = 0; i < strips; ++i) {
        longs[i] = std::uint32_t(end + std::int64_t(i) * length);
        shorts[i] = std::uint16_t(longs[i]);
      }
      made = PutEntryData(
          tags[t], types[t],
          types[t] == kShort ? static_cast<const void*>(shorts.data()) : longs.data(), strips);
    }
    if (made != 0) return made;
  }
  return 0;
}

// Turns the description into directory entries and stops at the first error. The strip fields are
// left out when an existing directory is rewritten, since they already point at image data.
std::int16_t cTiffLibrary::BuildEntries(bool strips) {
  Subfile& s = fSubfile;
  // The check comes first because samplesPerPixel values are read from bitsPerSample below.
  if (s.samplesPerPixel < 1 || s.samplesPerPixel > kMaxSamples) return 7;
  // A field asked for as SHORT becomes LONG when its value doesn't fit: a width of 70000 is
  // written as LONG.
  auto sized = [](std::uint16_t type, std::uint32_t value) {
    return type == kShort && value <= 0xFFFF ? kShort : kLong;
  };
  std::int16_t r = MakeEntry(254, kLong, s.newSubfileType, 1);
  if (r == 0) r = MakeEntry(256, sized(s.imageWidthType, s.imageWidth), s.imageWidth, 1);
  if (r == 0) r = MakeEntry(257, sized(s.imageLengthType, s.imageLength), s.imageLength, 1);
  if (r == 0) r = PutEntryData(258, kShort, s.bitsPerSample, s.samplesPerPixel);
  if (r == 0) r = MakeEntry(259, kShort, s.compression, 1);
  if (r == 0) r = MakeEntry(262, kShort, s.photometricInterpretation, 1);
  if (r == 0) r = MakeEntry(277, kShort, s.samplesPerPixel, 1);
  if (r == 0) {
    // A negative number becomes a huge unsigned one, -1 being 0xFFFFFFFF, TIFF's value for a
    // single strip.
    const auto rows = std::uint32_t(s.rowsPerStrip);
    r = MakeEntry(278, sized(s.rowsPerStripType, rows), rows, 1);
  }
  if (r == 0 && strips) r = PutStripInfo();
  if (r == 0) r = PutEntryData(282, kRational, s.xResolution, 1);
  if (r == 0) r = PutEntryData(283, kRational, s.yResolution, 1);
  if (r == 0 && s.samplesPerPixel > 1) r = MakeEntry(284, kShort, s.planarConfiguration, 1);
  if (r == 0) r = MakeEntry(296, kShort, s.resolutionUnit, 1);
  return r;
}

// Writes fTable as a directory at position: a 2-byte count, 12 bytes per entry and a 4-byte link.
// The link stays 0, which ends the chain here. Returns 6 when seeking or writing fails.
std::int16_t cTiffLibrary::WriteDirectory(std::uint32_t position) {
  std::vector<std::uint8_t> bytes(2 + 12 * fTable.size() + 4, 0);
  const std::uint16_t count = Order16(std::uint16_t(fTable.size()));
  std::memcpy(bytes.data(), &count, 2);
  for (std::size_t i = 0; i < fTable.size(); ++i) {
    // A copy is converted, so the table can still be used after writing.
    Entry entry = fTable[i];
    ConvertEntry(entry, true);
    std::uint8_t* at = bytes.data() + 2 + 12 * i;
    std::memcpy(at, &entry.tag, 2);
    std::memcpy(at + 2, &entry.type, 2);
    std::memcpy(at + 4, &entry.count, 4);
    std::memcpy(at + 8, entry.value, 4);
  }
  const auto length = std::int64_t(bytes.size());
  return fFile->FileSeek(0, position) == position &&
                 fFile->FileWrite(bytes.data(), length) == length
             ? 0
             : 6;
}

// Adds the described subfile at the end of the file and makes it the current one, ready for
// PutImage. Compressed images go to OpenWriter instead.
std::int16_t cTiffLibrary::PutSubfile() {
  if (!fFile->IsOpen()) return 8;
  CloseReader();
  if (fSubfile.compression != 1) return OpenWriter();
  if (Entry* old = Find(kTagSubfileType)) {
    // The older SubfileType is turned into NewSubfileType: 2 (reduced image) becomes 1 and 3 (page
    // of several) becomes 2. The old entry is then removed.
    const std::uint32_t value = InlineValue(*old, 0);
    if (value == 2 || value == 3) {
      fSubfile.newSubfileType = value - 1;
      DeleteEntry(kTagSubfileType);
    }
  }
  std::int16_t r = BuildEntries(true);
  if (r != 0) return r;
  Derive();
  // The end is taken only now because BuildEntries may have appended values.
  std::int64_t position = fFile->FileSeek(2, 0);
  if (position < 0) return 6;
  // TIFF wants directories at even offsets, so an odd end gets one byte of padding.
  if (position % 2 != 0) {
    const std::uint8_t gap = 0;
    if (fFile->FileWrite(&gap, 1) != 1) return 6;
    ++position;
  }
  if (position + 6 + 12 * std::int64_t(fTable.size()) > kLargestOffset) return 6;
  std::uint32_t link = 0;
  // Counts the directories already in the chain, which is also the index of the new one.
  std::int32_t before = 0;
  while (IndexSubfile(before, nullptr)) ++before;
  if (!IndexSubfile(-1, &link)) return 6;
  if (WriteDirectory(std::uint32_t(position)) != 0) return 6;
  // The link is written last, so a directory that couldn't be written is never part of the chain.
  const std::uint32_t here = Order32(std::uint32_t(position));
  if (fFile->FileSeek(0, link) != link || fFile->FileWrite(&here, 4) != 4) return 6;
  if (int(fDirectories.size()) < kMaxDirectories) fDirectories.push_back(std::uint32_t(position));
  fCurrentDirectory = std::uint32_t(position);
  fCurrentIndex = before;
  return 0;
}

// Rewrites the current directory where it stands, typically once the real number of rows is known.
// Returns 6 when index is not the current directory, because the table and the strip arrays
// describe that one alone.
std::int16_t cTiffLibrary::UpdateSubfile(std::int32_t index) {
  if (!fFile->IsOpen()) return 8;
  CloseReader();
  if (Writing()) return UpdateLibtiff();
  if (index < 0 || index >= std::int32_t(fDirectories.size()) ||
      fDirectories[std::size_t(index)] != fCurrentDirectory || fCurrentDirectory % 2 != 0) {
    return 6;
  }
  // While this is set, PutEntryData overwrites values of the same type and count at their old
  // offset instead of appending another copy. It must be cleared before the result is looked at,
  // or later fields would be written over old ones.
  fRewriting = true;
  std::int16_t r = BuildEntries(false);
  fRewriting = false;
  if (r != 0) return r;
  // The strips as written: as many as the new length needs, each with the
  // bytes it really holds.
  const std::uint32_t wanted = std::min<std::uint32_t>(
      fSubfile.rowsPerStrip <= 0 || std::uint32_t(fSubfile.rowsPerStrip) >= fSubfile.imageLength
          ? 1
          : Strips(),
      std::uint32_t(fStripOffsets.size()));
  const std::uint16_t tags[2] = {273, 279};
  const std::vector<std::uint32_t>* values[2] = {&fStripOffsets, &fStripBytes};
  for (int t = 0; t < 2; ++t) {
    Entry* entry = Find(tags[t]);
    if (entry == nullptr) return 6;
    const int length = KindLength(entry->type);
    const bool inlineBefore = std::uint64_t(entry->count) * length <= 4;
    // Values that now fit the entry move into it, as a single LONG does. The bytes are cleared
    // first because they may have held an offset.
    if (std::uint64_t(wanted) * length <= 4) {
      entry->count = wanted;
      std::memset(entry->value, 0, 4);
      for (std::uint32_t i = 0; i < wanted; ++i) SetInlineValue(*entry, i, (*values[t])[i]);
    } else if (!inlineBefore) {
      // The shorter array stays at its old offset and only the count shrinks.
      entry->count = wanted;
      for (std::uint32_t i = 0; i < wanted; ++i) {
        if (UpdateEntry(tags[t], entry->type, (*values[t])[i], i, wanted) != 0) return 6;
      }
    }
  }
  Derive();
  return WriteDirectory(fCurrentDirectory);
}

// Appends rows to the file without the padding between them. written stays 0 unless all rows went
// out.
std::int16_t cTiffLibrary::PackTight(const std::uint8_t* rows, std::int32_t rowCount,
                                     std::int64_t stride, std::uint32_t rowBytes,
                                     std::int64_t* written) {
  *written = 0;
  if (fFile->FileSeek(2, 0) < 0) return 6;
  // 16-bit samples stand in the file's byte order.
  bool swap16 = Swapped();
  for (int i = 0; i < fSubfile.samplesPerPixel && i < kMaxSamples && swap16; ++i) {
    swap16 = fSubfile.bitsPerSample[i] == 16;
  }
  const std::int64_t total = std::int64_t(rowCount) * rowBytes;
  // Rows that are already tight and in the right order go out in one write.
  if (!swap16 && stride == rowBytes) {
    if (fFile->FileWrite(rows, total) != total) return 6;
  } else {
    std::vector<std::uint8_t> row(rowBytes);
    for (std::int32_t r = 0; r < rowCount; ++r) {
      // Each row is copied first, so the caller's pixels aren't changed by the swap and bytes
      // beyond rowBytes are dropped.
      std::memcpy(row.data(), rows + r * stride, rowBytes);
      if (swap16) SwapValues(kShort, row.data(), rowBytes / 2);
      if (fFile->FileWrite(row.data(), rowBytes) != rowBytes) return 6;
    }
  }
  *written = total;
  return 0;
}

// Writes rows of the current subfile, splitting them at strip borders. Data goes to the end of the
// file, so the rows of a strip must come in order with nothing else appended between them. Returns
// 4 for bad arguments or rows outside the image, 6 for a failed write.
std::int16_t cTiffLibrary::PutImage(std::int16_t plane, std::int32_t firstRow,
                                    std::int32_t rowCount, const std::uint8_t* rows,
                                    std::int64_t stride) {
  if (!fFile->IsOpen()) return 8;
  CloseReader();
  if (Writing()) {
    return PutImageLibtiff(plane, firstRow, rowCount, rows, stride);
  }
  if (rowCount <= 0) return 0;
  if (rows == nullptr || firstRow < 0 || plane < 0) return 4;
  const std::uint32_t perStrip = RowsPerStrip();
  const std::uint32_t stripsPerPlane = StripsPerPlane();
  const bool planar = fSubfile.planarConfiguration != 1;
  if (planar && plane >= fSubfile.samplesPerPixel) return 4;
  const std::uint32_t rowBytes =
      planar ? (std::uint32_t(fSubfile.bitsPerSample[std::min<int>(plane, kMaxSamples - 1)]) *
                    fSubfile.imageWidth +
                7) /
                   8
             : fSubfile.bytesPerRow;
  const bool wholeImage = fStripOffsets.size() == 1 && perStrip == fSubfile.imageLength;
  std::uint32_t row = std::uint32_t(firstRow);
  while (rowCount > 0) {
    // With 32 rows per strip, 40 rows starting at row 30 are written as pieces of 2, 32 and 6.
    const std::uint32_t inStrip = row % std::max<std::uint32_t>(perStrip, 1);
    // The strips of plane 0 come first, then those of plane 1: with 4 strips per plane and 32 rows
    // in each, row 70 of plane 1 is in strip 2 + 4 = 6.
    const std::size_t strip =
        fStripOffsets.size() == 1
            ? 0
            : row / perStrip + std::size_t(planar ? plane : 0) * stripsPerPlane;
    if (strip >= fStripOffsets.size() || row >= fSubfile.imageLength) return 4;
    const Entry* offsets = Find(273);
    const Entry* counts = Find(279);
    if (offsets == nullptr || counts == nullptr) return 4;
    // The first row of a strip fixes its offset at the current end of the file and starts its byte
    // count afresh.
    if (inStrip == 0) {
      const std::int64_t end = fFile->FileSeek(2, 0);
      if (end < 0 || end > kLargestOffset) return 6;
      fStripOffsets[strip] = std::uint32_t(end);
      fStripBytes[strip] = 0;
      if (UpdateEntry(273, offsets->type, std::uint32_t(end), std::uint32_t(strip),
                      offsets->count) != 0) {
        return 6;
      }
    }
    const auto piece =
        std::int32_t(std::min<std::uint32_t>(std::uint32_t(rowCount), perStrip - inStrip));
    std::int64_t written = 0;
    // UpdateEntry may have moved the file position, so PackTight seeks the end again itself.
    const std::int16_t packed = PackTight(rows, piece, stride, rowBytes, &written);
    if (packed != 0) return packed;
    fStripBytes[strip] += std::uint32_t(written);
    const bool complete = inStrip + std::uint32_t(piece) == perStrip;
    // The last strip of a plane may be shorter than the others, so its count is written after each
    // piece rather than only when it is full.
    const bool last = (strip + 1) % stripsPerPlane == 0;
    if (complete || last) {
      // One strip of the whole image says its full size from the first row on.
      const std::uint32_t count = wholeImage ? perStrip * rowBytes : fStripBytes[strip];
      // The entry in the file is touched only when the number changes.
      if (count != fStripCountsShown[strip]) {
        if (UpdateEntry(279, counts->type, count, std::uint32_t(strip), counts->count) != 0) {
          return 6;
        }
        fStripCountsShown[strip] = count;
      }
    }
    rows += piece * stride;
    row += std::uint32_t(piece);
    rowCount -= piece;
  }
  return 0;
}

// Reads one value of a field and widens it to 32 bits. On an error value is left as it was, which
// lets GetSubfile keep its defaults.
std::int16_t cTiffLibrary::ReadValue(std::uint16_t tag, std::uint32_t index, std::uint32_t* value) {
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  // Eight bytes hold the widest types; of a RATIONAL only the first word, the numerator, is
  // returned.
  std::uint8_t buffer[8] = {};
  const std::int16_t r = GetEntryData(tag, index, 1, sizeof buffer, &type, &count, buffer);
  if (r != 0) return r;
  if (IsShort(type)) {
    std::uint16_t v;
    std::memcpy(&v, buffer, 2);
    *value = v;
  } else if (IsByte(type)) {
    *value = buffer[0];
  } else {
    std::memcpy(value, buffer, 4);
  }
  return 0;
}

// Refuses with 7 a description whose dimensions, sample count or bits per sample are out of range.
// The sample count is checked before the loop, which uses it to index bitsPerSample.
std::int16_t cTiffLibrary::CheckLimits() const {
  const Subfile& s = fSubfile;
  if (s.imageWidth < 1 || s.imageWidth > kMaxDimension || s.imageLength < 1 ||
      s.imageLength > kMaxDimension || s.samplesPerPixel < 1 || s.samplesPerPixel > kMaxSamples) {
    return 7;
  }
  // The row size is worked out in 64 bits, so a large width can't wrap around and pass.
  std::uint64_t bits = 0;
  for (int i = 0; i < s.samplesPerPixel; ++i) {
    if (s.bitsPerSample[i] < 1 || s.bitsPerSample[i] > 16) return 7;
    bits += s.bitsPerSample[i];
  }
  return (bits * s.imageWidth + 7) / 8 > std::uint64_t(kMaxRowBytes) ? 7 : 0;
}

// Reads directory number index into fTable and fSubfile and makes it current. Returns 4 when it
// can't be found or read, and 7 when it has too many entries, lacks a needed field or exceeds the
// limits.
std::int16_t cTiffLibrary::GetSubfile(std::int32_t index) {
  if (!fFile->IsOpen()) return 8;
  CloseReader();
  CloseWriter();
  // Until a directory is read whole, there is no subfile to read rows of.
  fCurrentIndex = -1;
  std::uint32_t offset = 0;
  if (!IndexSubfile(index, &offset)) return 4;
  std::uint16_t count;
  if (fFile->FileSeek(0, offset) != offset || fFile->FileRead(&count, 2) != 2) return 4;
  count = Order16(count);
  if (count > kMaxEntries) return 7;
  std::vector<std::uint8_t> bytes(12 * std::size_t(count));
  if (fFile->FileRead(bytes.data(), std::int64_t(bytes.size())) != std::int64_t(bytes.size())) {
    return 4;
  }
  fTable.clear();
  for (std::uint16_t i = 0; i < count; ++i) {
    Entry entry;
    const std::uint8_t* at = bytes.data() + 12 * i;
    std::memcpy(&entry.tag, at, 2);
    std::memcpy(&entry.type, at + 2, 2);
    std::memcpy(&entry.count, at + 4, 4);
    std::memcpy(entry.value, at + 8, 4);
    ConvertEntry(entry, false);
    // Entries are sorted as they are read, since Find and MakeEntry share this table and the file
    // may have them in another order. Of two entries with the same tag the later one wins.
    const auto place = std::lower_bound(fTable.begin(), fTable.end(), entry.tag,
                                        [](const Entry& e, std::uint16_t t) { return e.tag < t; });
    if (place != fTable.end() && place->tag == entry.tag) {
      *place = entry;
    } else {
      fTable.insert(place, entry);
    }
  }
  const Entry* width = Find(256);
  const Entry* length = Find(257);
  const Entry* strips = Find(273);
  // Without width, length and strip offsets there is no image to locate.
  if (width == nullptr || length == nullptr || strips == nullptr) return 7;
  Subfile s;
  s.imageWidthType = width->type;
  s.imageLengthType = length->type;
  s.stripOffsetsType = strips->type;
  if (const Entry* bytesEntry = Find(279)) s.stripByteCountsType = bytesEntry->type;
  if (const Entry* rowsEntry = Find(278)) s.rowsPerStripType = rowsEntry->type;
  std::uint32_t v = 0;
  if (ReadValue(254, 0, &v) == 0) s.newSubfileType = v;
  if (ReadValue(256, 0, &v) == 0) s.imageWidth = v;
  if (ReadValue(257, 0, &v) == 0) s.imageLength = v;
  // TIFF's defaults where a field is absent: one sample of one bit, no
  // compression, chunky planes.
  if (ReadValue(277, 0, &v) == 0)
    s.samplesPerPixel = std::uint16_t(std::min<std::uint32_t>(v, 0xFFFF));
  std::uint16_t type = 0;
  std::uint32_t values = 0;
  // One value stands for every sample.
  if (GetEntryData(258, 0, -1, 0, &type, &values, nullptr) == 0 && values > 0) {
    // With a single value each sample gets value 0; otherwise samples past the last value keep
    // their defaults.
    for (std::uint32_t i = 0; i < std::uint32_t(kMaxSamples); ++i) {
      const std::uint32_t at = values == 1 ? 0 : i;
      if (at >= values || ReadValue(258, at, &v) != 0) break;
      // Capped instead of cut: 65544 would be cut to a plausible 8, but as 65535 it fails
      // CheckLimits.
      s.bitsPerSample[i] = std::uint16_t(std::min<std::uint32_t>(v, 0xFFFF));
    }
  }
  if (ReadValue(259, 0, &v) == 0) s.compression = std::uint16_t(v);
  if (ReadValue(262, 0, &v) == 0) s.photometricInterpretation = std::uint16_t(v);
  // One strip is assumed unless the field gives a number within the image, so 0xFFFFFFFF also ends
  // up as the full length.
  s.rowsPerStrip = std::int32_t(s.imageLength);
  if (ReadValue(278, 0, &v) == 0 && v <= 0x7FFFFFFF && v <= s.imageLength) {
    s.rowsPerStrip = std::int32_t(v);
  }
  std::uint32_t fraction[2] = {};
  if (GetEntryData(282, 0, 1, 8, nullptr, nullptr, fraction) == 0) {
    // A zero numerator is replaced by 300 and a zero denominator by 1, so the fraction can be
    // divided out.
    s.xResolution[0] = fraction[0] != 0 ? fraction[0] : 300;
    s.xResolution[1] = fraction[1] != 0 ? fraction[1] : 1;
  }
  if (GetEntryData(283, 0, 1, 8, nullptr, nullptr, fraction) == 0) {
    s.yResolution[0] = fraction[0] != 0 ? fraction[0] : 300;
    s.yResolution[1] = fraction[1] != 0 ? fraction[1] : 1;
  }
  if (ReadValue(284, 0, &v) == 0) s.planarConfiguration = std::uint16_t(v);
  if (ReadValue(296, 0, &v) == 0) s.resolutionUnit = v == 0 ? 2 : std::uint16_t(v);
  // CheckLimits looks at fSubfile, so the new description is swapped in first and swapped back out
  // if it is refused.
  std::swap(fSubfile, s);
  if (const std::int16_t limits = CheckLimits(); limits != 0) {
    std::swap(fSubfile, s);
    return limits;
  }
  Derive();
  // Position and index are set last, when the directory has passed all checks.
  fCurrentDirectory = offset;
  fCurrentIndex = index;
  return 0;
}
