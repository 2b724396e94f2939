// The image triplets: DAT_IMAGEINFO, which makes the scan, and the memory,
// native and file transfers of the raw scan file the engine's final save
// leaves.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/cf/CFBundle.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFNotificationCenter.h"
#include "platform/cf/CFString.h"
#include "platform/cf/CFURL.h"
#include "scanner/bundles/converter/OrvImageConvertor.h"
#include "scanner/bundles/converter/Picture.h"
#include "scanner/engine/CFileTools.h"
#include "scanner/engine/twain/TwainGlobals.h"
#include "scanner/engine/twain/TwainInterface.h"
#include "scanner/services/KivraErrors.h"
#include "scanner/services/PlugInLoaders.h"
#include "scanner/services/StateValues.h"
#include "scanner/services/UtilsQRN.h"

namespace {

// Row 0 of the raw scan file begins right after this many bytes. OpenRawFile also requires the
// length field in the header itself to equal it.
constexpr std::size_t kRawHeader = 20;
// The engine's save of the raw scan file, and the picture file's format.
constexpr std::int32_t kRawSaveCode = 20;
constexpr int kPictFileCode = 2;

void Debug(const std::string& text) { IntentDebug::GetMethod().DebugWrite(text, false); }
void DebugValue(const std::string& name, std::int32_t value) {
  IntentDebug::GetMethod().DebugValue(name, value, false);
}

// Built byte by byte, so neither the host's byte order nor alignment matters: the bytes 14 00 give
// 0x0014 = 20.
std::uint32_t Le16(const std::uint8_t* p) { return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8; }
std::uint32_t Le32(const std::uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

// Loops because pread may return fewer bytes than asked for. An error or an early end of file is a
// failure, so true means that the full count arrived. The descriptor's own file position is
// neither used nor moved.
bool ReadAll(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::pread(fd, out, count, static_cast<off_t>(offset));
    if (n <= 0) return false;
    out += n;
    offset += static_cast<std::uint64_t>(n);
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

// The rows of a memory strip in a buffer of `length` bytes, `left` rows
// of the image still to go.
std::uint32_t StripRows(std::size_t length, std::uint32_t rowBytes, std::uint32_t left) {
  // Whole rows only: a length of 10000 with 3000 bytes a row gives 3 rows, or 2 when only 2 are
  // left. rowBytes is the divisor and must not be zero; OpenRawFile refuses a file whose rows
  // would be empty.
  return static_cast<std::uint32_t>(std::min<std::size_t>(length / rowBytes, left));
}

// `rows` rows of the raw file from row `first` on.
bool ReadRows(int fd, std::uint32_t rowBytes, std::uint32_t first, std::uint32_t rows,
              std::uint8_t* out) {
  // The row number is widened before it is multiplied, so an offset past 4 GB does not wrap. With
  // 3000 bytes a row, row 2 starts at 20 + 2 * 3000 = 6020.
  return ReadAll(fd, kRawHeader + std::uint64_t{first} * rowBytes, out,
                 std::size_t{rows} * rowBytes);
}

// A path's URL (caller owns).
CFURLRef UrlOf(const std::string& path) {
  return CFURLCreateFromFileSystemRepresentation(nullptr,
                                                 reinterpret_cast<const UInt8*>(path.data()),
                                                 static_cast<CFIndex>(path.size()), false);
}

// An empty string stands for a null URL and for a path that does not fit the buffer, so callers
// test for empty. The URL is not released here.
std::string PathOf(CFURLRef url) {
  char buffer[4096];
  if (url == nullptr || !CFURLGetFileSystemRepresentation(
                            url, true, reinterpret_cast<UInt8*>(buffer), sizeof buffer)) {
    return {};
  }
  return buffer;
}

// The raw scan file converted into `target` as `type`: the plug-in's
// result.
std::int32_t Convert(std::uint32_t type, const std::string& raw, const std::string& target) {
  // Both URLs are created here and released by their holders on return. Callers take 0 as success
  // and anything else as failure.
  COrvImageConversion converter(type);
  orv::cf::CFHolder<CFURLRef> source(UrlOf(raw));
  orv::cf::CFHolder<CFURLRef> destination(UrlOf(target));
  const std::int32_t result = converter.ConvertFileToFile(source.get(), destination.get());
  return result;
}

// Tells the application's thermometer whom the scan is for: "kThermometer"
// with the localized "ScanningTo" followed by the client name, delivered at
// once.
void PostThermometer(const std::string& client) {
  orv::cf::CFHolder<CFStringRef> scanning(
      CFCopyLocalizedStringFromTable(CFSTR("ScanningTo"), CFSTR("Display"), nullptr));
  // Stays empty when there is no localized string; the posted text is then the client name alone.
  char text[512] = {};
  if (scanning) {
    CFStringGetCString(scanning.get(), text, sizeof text, kCFStringEncodingUTF8);
  }
  orv::cf::CFHolder<CFStringRef> name(
      CFStringCreateWithCString(nullptr, (text + client).c_str(), kCFStringEncodingUTF8));
  // The string cannot be made when the bytes are not valid UTF-8, and then nothing is posted. The
  // scan goes on either way, since nothing is returned to the caller.
  if (!name) return;
  const void* keys[] = {CFSTR("Display Name")};
  const void* values[] = {name.get()};
  orv::cf::CFHolder<CFDictionaryRef> info(CFDictionaryCreate(
      nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  if (!info) return;
  CFNotificationCenterPostNotification(CFNotificationCenterGetDistributedCenter(),
                                       CFSTR("kThermometer"), nullptr, info.get(), true);
}

}  // namespace

// Hands image bytes over through a file; HandleEvent calls it for native and memory transfers.
// True means that the bytes were all written and the close succeeded too. The file is not
// truncated, so a shorter image leaves older bytes behind it, and the length that counts is
// imageBytes in the answer. O_NOFOLLOW makes the open fail when the last part of the path is a
// link, and the mode 0600 applies only when the file is created.
bool TwainInterface::WriteImageFile(const std::uint8_t* bytes, std::size_t count) {
  const int fd =
      ::open(fFolders.imageFile.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < count) {
    // A write may take fewer bytes than offered, so the loop goes on from the count already done.
    const ssize_t n = ::pwrite(fd, bytes + done, count - done, static_cast<off_t>(done));
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0 && done == count;
}

// Forgetting the rows read ahead together with the descriptor keeps rows of one scan from being
// served as part of the next. The -1 marks the file as closed, so a second call closes nothing.
void TwainInterface::CloseRawFile() {
  if (m_ForkRef >= 0) ::close(m_ForkRef);
  m_ForkRef = -1;
  fAheadRows = 0;
}

// Opens the raw scan file and takes its geometry. The descriptor and the geometry members are set
// only after the checks pass; on failure m_ForkRef stays -1 and the geometry keeps its earlier
// values. The caller sets m_ImageWidth first, because the row length is checked against it.
bool TwainInterface::OpenRawFile() {
  CloseRawFile();
  const int fd = ::open(fFolders.rawFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  std::uint8_t header[kRawHeader];
  // The size test also keeps the subtraction for the pixel bytes below from wrapping under zero.
  const bool read = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                    static_cast<std::uint64_t>(info.st_size) >= kRawHeader &&
                    ReadAll(fd, 0, header, kRawHeader);
  // The header must agree with the file and the map: its own length, rows,
  // rows of one length that hold the map's width.
  const std::uint64_t pixels = read ? static_cast<std::uint64_t>(info.st_size) - kRawHeader : 0;
  // The header bytes are unset when the read failed, so these values fall back to 0 instead of
  // being decoded.
  const std::uint32_t rows = read ? Le32(header + 16) : 0;
  const std::uint32_t samples = read ? Le16(header + 4) : 0;
  const std::uint32_t bits = read ? Le16(header + 6) : 0;
  const std::uint64_t width =
      m_pDestMap ? static_cast<std::uint64_t>(std::max(0, m_ImageWidth)) : 0;
  // The row length is derived from the file's size: 6020 bytes with 2 rows leave 6000 bytes of
  // pixels, or 3000 a row. Padding at the end of rows is thereby included.
  const std::uint64_t rowBytes = rows == 0 ? 0 : pixels / rows;
  // The test for zero rows has to stand before the modulo. The upper bound lets the row length fit
  // the signed member. The width test rounds bits up to bytes: 1001 pixels of one 1-bit sample
  // need (1001 + 7) / 8 = 126 bytes, and longer rows pass. Its product stays below 2^31 * 2^16 *
  // 2^16 = 2^63, so it cannot overflow. Without a map the width is 0 and that test accepts a row
  // of any length.
  if (!read || Le16(header) != kRawHeader || rows == 0 || pixels % rows != 0 || rowBytes == 0 ||
      rowBytes > 0x7FFFFFFF || rowBytes < (width * samples * bits + 7) / 8 || samples == 0 ||
      bits == 0) {
    ::close(fd);
    return false;
  }
  m_ForkRef = fd;
  m_ImageRows = static_cast<std::int32_t>(std::min<std::uint32_t>(rows, 0x7FFFFFFF));
  m_bytesPerLine = static_cast<std::int32_t>(rowBytes);
  m_BitsPerPixel = static_cast<std::int32_t>(samples * bits);
  fRawSamples = static_cast<std::int32_t>(samples);
  fRawBits = static_cast<std::int32_t>(bits);
  DebugValue("m_bytesPerLine", m_bytesPerLine);
  return true;
}

// While m_bFirstImageInfo is set, this request runs the scan and the save before it answers;
// further requests only check the raw file again and describe it. DS_Image sets the flag again at
// each memory, native or file transfer, so the next image is scanned by the next request.
TW_UINT16 TwainInterface::DS_Image_ImageInfo(Triplet& t) {
  if (t.msg != MSG_GET) return BadProtocol();
  TwainGlobals& g = Twain();
  // Without the interface the request itself makes the session ready, whatever state it was in.
  // The state test below can therefore refuse only when the interface is shown.
  if (!m_bShowUI) {
    g.TransferReady = 1;
    g.TWMessage = MSG_XFERREADY;
    g.CurrentState = STATE_XFERREADY;
  }
  if (g.CurrentState != STATE_XFERREADY) return SeqError();
  Debug(">>>>>>>>>in DS_Image_ImageInfo");
  if (m_bFirstImageInfo) {
    Debug("in DS_Image_ImageInfo -- first time");
    // Cleared before the scan, so a cancelled or failed one is not run again by a repeated
    // request. When there was no map, such a repeat ends in SeqError at the map test further down.
    m_bFirstImageInfo = false;
    const bool deep = m_pKivra.get_DeepPixelEnabled();
    m_pDestMap = m_pKivra.get_DestinationMap();
    if (!m_pDestMap) {
      TwainMessageClose(true);
      return TWRC_CANCEL;
    }
    PostThermometer(m_AppName);
    m_pKivra.ClearError();
    // The rfind with position 0 is a prefix test on the client name. For that client deep pixels
    // are turned off for this one save and turned on again right after it; because the setting
    // must have been on, a setting that was off is never turned on.
    const bool shallow = deep && m_AppName.rfind("GraphicConverter", 0) == 0;
    if (shallow) m_pKivra.put_DeepPixelEnabled(false);
    if (StateValues::Instance().GetFlatbedState()) m_pKivra.VerifySelection();
    // A scan that fails before its save never hands over an earlier image.
    CloseRawFile();
    ::unlink(fFolders.rawFile.c_str());
    // While this is set Shutdown does nothing and returns false, so it cannot close the session in
    // the middle of the save.
    m_bSaving = true;
    orv::cf::CFHolder<CFURLRef> target(CFileTools::GetTempFile(kRawSaveCode));
    m_pKivra.SaveToFileWithCFURLRef(kRawSaveCode, target.get());
    m_bSaving = false;
    if (shallow) m_pKivra.put_DeepPixelEnabled(true);
    // Only a cancel is caught here. After another error the code goes on to OpenRawFile, which
    // fails when the save left no raw file, because the earlier one was unlinked above.
    if (m_pKivra.get_LastError() == kivra_error::kCancelled) {
      TwainMessageClose(true);
      return TWRC_CANCEL;
    }
  }
  if (!m_pDestMap) return SeqError();
  // The width must be in place before OpenRawFile compares it with the row length. The height set
  // next to it is replaced there by the row count from the file's header, which is the one
  // reported.
  m_ImageWidth = m_pDestMap->fWidth;
  m_ImageRows = m_pDestMap->fHeight;
  if (!OpenRawFile()) return Fail(TWCC_LOWMEMORY);
  // The open served only to check the file and to learn its geometry; a memory transfer opens it
  // again from row 0.
  CloseRawFile();

  TW_IMAGEINFO& info = t.imageInfo;
  info = TW_IMAGEINFO{};
  // Only the whole part is filled in: a resolution of 300 becomes {300, 0}.
  info.XResolution = {static_cast<TW_INT16>(m_pDestMap->fXResolution), 0};
  info.YResolution = {static_cast<TW_INT16>(m_pDestMap->fYResolution), 0};
  info.ImageWidth = m_ImageWidth;
  info.ImageLength = m_ImageRows;
  // The raw file's header decides the pixel type, not the engine's settings. Three samples of 16
  // bits are reported as RGB with 48 bits per pixel, one sample of 1 bit as black and white, and
  // what remains as gray.
  if (fRawSamples == 3) {
    Debug("TF_RGB24WIN");
    info.SamplesPerPixel = 3;
    info.BitsPerPixel = static_cast<TW_INT16>(3 * fRawBits);
    info.PixelType = TWPT_RGB;
    for (int c = 0; c < 3; ++c) info.BitsPerSample[c] = static_cast<TW_INT16>(fRawBits);
  } else if (fRawBits == 1) {
    Debug("TF_LINE_ARTP");
    info.SamplesPerPixel = 1;
    info.BitsPerPixel = 1;
    info.PixelType = TWPT_BW;
    info.BitsPerSample[0] = 1;
  } else {
    Debug("TF_GRAYP");
    info.SamplesPerPixel = 1;
    info.BitsPerPixel = static_cast<TW_INT16>(fRawBits);
    info.PixelType = TWPT_GRAY;
    info.BitsPerSample[0] = static_cast<TW_INT16>(fRawBits);
  }
  info.Planar = TWAIN_FALSE;
  info.Compression = TWCP_NONE;
  DebugValue("pImageInfo->ImageWidth", info.ImageWidth);
  DebugValue("pImageInfo->ImageLength", info.ImageLength);
  DebugValue("pImageInfo->BitsPerPixel", info.BitsPerPixel);
  return TWRC_SUCCESS;
}

// Delivers one strip of rows for each call. The first call opens the raw file, gRowsTransfered
// carries the position from call to call, and the last strip closes the file and answers
// TWRC_XFERDONE. ReadData has already sized t.memBuffer to the length the application gave.
TW_UINT16 TwainInterface::DS_Image_MemXfer(Triplet& t) {
  if (t.msg != MSG_GET) return BadProtocol();
  TwainGlobals& g = Twain();
  if (g.CurrentState != STATE_XFERREADY && g.CurrentState != STATE_XFER) return SeqError();
  // With no image ready this succeeds without setting t.transferred, so HandleEvent writes no
  // image file.
  if (g.TransferReady == 0) return TWRC_SUCCESS;
  // A closed file in the middle of a transfer also starts the image over from row 0.
  if (g.CurrentState == STATE_XFERREADY || m_ForkRef < 0) {
    g.gRowsTransfered = 0;
    if (!OpenRawFile()) {
      g.TransferReady = 0;
      g.CurrentState = STATE_XFER;
      return Fail(TWCC_LOWMEMORY);
    }
  }
  TW_IMAGEMEMXFER& xfer = t.memXfer;
  const std::uint32_t rowBytes = static_cast<std::uint32_t>(m_bytesPerLine);
  // A buffer that holds no row would never end the image.
  if (xfer.Memory.Length < rowBytes) return Fail(TWCC_BADVALUE);
  const std::uint32_t left = static_cast<std::uint32_t>(m_ImageRows) - g.gRowsTransfered;
  // An image of 10 rows of 3000 bytes with a buffer of 10000 goes out in strips of 3, 3, 3 and 1
  // rows, at YOffset 0, 3, 6 and 9.
  const std::uint32_t rows = StripRows(xfer.Memory.Length, rowBytes, left);
  xfer.Compression = TWCP_NONE;
  xfer.BytesPerRow = rowBytes;
  xfer.Columns = static_cast<TW_UINT32>(m_ImageWidth);
  xfer.Rows = rows;
  xfer.XOffset = 0;
  xfer.YOffset = g.gRowsTransfered;
  xfer.BytesWritten = rows * rowBytes;
  // The rows read ahead are these when the buffer is as long as the last.
  const bool ahead =
      fAheadRows == rows && fAheadRow == g.gRowsTransfered && fAhead.size() == t.memBuffer.size();
  // Used or not, the rows read ahead are spent: a count left standing would keep ReadAhead from
  // reading the next strip.
  fAheadRows = 0;
  if (ahead) {
    // The sizes were compared above, so the swap hands the rows over without a copy and leaves
    // fAhead a buffer of the same length.
    t.memBuffer.swap(fAhead);
  } else if (!ReadRows(m_ForkRef, rowBytes, g.gRowsTransfered, rows, t.memBuffer.data())) {
    CloseRawFile();
    g.TransferReady = 0;
    return Fail(TWCC_LOWMEMORY);
  }
  // The buffer past the rows is zero.
  std::fill(t.memBuffer.begin() + xfer.BytesWritten, t.memBuffer.end(), 0);
  DebugValue("pImageXfer->Rows", static_cast<std::int32_t>(xfer.Rows));
  DebugValue("pImageXfer->YOffset", static_cast<std::int32_t>(xfer.YOffset));
  DebugValue("pImageXfer->BytesWritten", static_cast<std::int32_t>(xfer.BytesWritten));
  // Set only once the rows are in the buffer; it tells HandleEvent to write the buffer to the
  // image file.
  t.transferred = true;
  g.CurrentState = STATE_XFER;
  g.gRowsTransfered += rows;
  g.ConditionCode = TWCC_SUCCESS;
  if (g.gRowsTransfered < static_cast<std::uint32_t>(m_ImageRows)) return TWRC_SUCCESS;
  g.gRowsTransfered = 0;
  g.TransferReady = 0;
  CloseRawFile();
  return TWRC_XFERDONE;
}

// Reads the next strip before it is asked for, guessing that the next buffer will be as long as
// the last, whose length fMemBuffer still has after HandleEvent. Only the fAhead members change,
// so when the guess is wrong DS_Image_MemXfer simply reads the rows itself.
void TwainInterface::ReadAhead() {
  const TwainGlobals& g = Twain();
  if (fAheadRows != 0 || m_ForkRef < 0 || g.CurrentState != STATE_XFER || g.TransferReady == 0 ||
      m_bytesPerLine <= 0 || g.gRowsTransfered >= static_cast<std::uint32_t>(m_ImageRows)) {
    return;
  }
  const std::uint32_t rowBytes = static_cast<std::uint32_t>(m_bytesPerLine);
  const std::size_t length = fMemBuffer.size();
  const std::uint32_t rows =
      StripRows(length, rowBytes, static_cast<std::uint32_t>(m_ImageRows) - g.gRowsTransfered);
  if (rows == 0) return;
  fAhead.resize(length);
  // A failed read leaves the count at 0, so the next memory transfer reads the same rows itself
  // and reports the error if it persists.
  if (ReadRows(m_ForkRef, rowBytes, g.gRowsTransfered, rows, fAhead.data())) {
    fAheadRow = g.gRowsTransfered;
    fAheadRows = rows;
  }
}

// Hands over the whole image at once: the raw file is converted to a picture file, the bytes after
// that file's header are read and checked, and the result is kept in PictureHandle, from which
// HandleEvent writes the image file.
TW_UINT16 TwainInterface::DS_Image_NativeXfer(Triplet& t) {
  if (t.msg != MSG_GET) return BadProtocol();
  TwainGlobals& g = Twain();
  if (g.CurrentState != STATE_XFERREADY) return SeqError();
  if (g.TransferReady == 0) return TWRC_SUCCESS;
  orv::cf::CFHolder<CFURLRef> pictUrl(CFileTools::GetTempFile(kPictFileCode));
  const std::string pictPath = PathOf(pictUrl.get());
  // The graphics importer: the picture after the file's header, when it is
  // one.
  std::vector<std::uint8_t> picture;
  bool made = false;
  if (!pictPath.empty() && Convert(kOrvConvertTypePICT, fFolders.rawFile, pictPath) == 0) {
    const int fd = ::open(pictPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0 &&
        static_cast<std::uint64_t>(info.st_size) > orv::converter::kPictFileHeader) {
      picture.resize(static_cast<std::size_t>(info.st_size) - orv::converter::kPictFileHeader);
      // The parsed image is not used further; parsing serves to prove that the bytes are a
      // picture.
      orv::converter::PictImage image;
      made = ReadAll(fd, orv::converter::kPictFileHeader, picture.data(), picture.size()) &&
             orv::converter::ReadPicture(picture.data(), picture.size(), &image);
    }
    if (fd >= 0) ::close(fd);
  }
  // The picture file only carries the converter's output here: read, it goes.
  if (!pictPath.empty()) ::unlink(pictPath.c_str());
  // The state stays STATE_XFERREADY, from which MSG_ENDXFER is still accepted, and m_bXferEnded
  // lets MSG_DISABLEDS through as well.
  if (!made) {
    g.TransferReady = 0;
    m_bXferEnded = true;
    return Fail(TWCC_LOWMEMORY);
  }
  g.PictureHandle = std::move(picture);
  t.transferred = true;
  g.TransferReady = 0;
  // HandleEvent writes the picture only when t.transferred is set and the state is STATE_XFER, so
  // both are needed here.
  g.CurrentState = STATE_XFER;
  // The whole image went: TWAIN's answer for a finished transfer, the one
  // applications test for.
  return TWRC_XFERDONE;
}

// The converter writes straight to the named file. t.transferred is not set, so the answer carries
// no image bytes. The file format comes from m_FileFormat, not from the extension of the name.
TW_UINT16 TwainInterface::DS_Image_FileXfer(Triplet& t, const std::string& name) {
  if (t.msg != MSG_GET) return BadProtocol();
  TwainGlobals& g = Twain();
  if (g.CurrentState != STATE_XFERREADY) return SeqError();
  std::uint32_t type = 0;
  switch (m_FileFormat) {
    case TWFF_TIFF:
      type = kOrvConvertTypeTIFF;
      break;
    case TWFF_PICT:
      type = kOrvConvertTypePICT;
      break;
    case TWFF_BMP:
      type = kOrvConvertTypeBMP;
      break;
    case TWFF_JFIF:
      type = kOrvConvertTypeJPEG;
      break;
    case TWFF_PNG:
      type = kOrvConvertTypePNG;
      break;
    default:
      return TWRC_FAILURE;
  }
  PostThermometer(m_AppName);
  // A relative name is in the scan folder.
  std::string path = name;
  if (!path.empty() && path[0] != '/') {
    // With a scan folder of /a/b, the name scan.tif becomes /a/b/scan.tif; a name that starts with
    // a slash is taken as it is.
    const std::string folder = PathOf(StateValues::Instance().GetScanFolder());
    if (folder.empty()) return Fail(TWCC_BADVALUE);
    path = folder + "/" + path;
  }
  // The converter replaces a file by renaming its complete output over it;
  // a folder or a link in the destination's place is refused.
  struct stat info {};
  // lstat looks at a link itself and not at its target, so a link does not pass as a regular file.
  // When nothing exists at the path, lstat fails and the name is accepted.
  if (path.empty() || (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))) {
    return Fail(TWCC_BADVALUE);
  }
  if (Convert(type, fFolders.rawFile, path) != 0) return Fail(TWCC_OPERATIONERROR);
  g.CurrentState = STATE_XFER;
  return TWRC_XFERDONE;
}
