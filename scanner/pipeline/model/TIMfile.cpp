/*
 * Saves the final scan to a file and reports the geometry such a save would have. A put of the
 * file type is only remembered; the save message then runs the whole pass through initSaveToFile,
 * which builds the pipe and hands it to doAiOForeground or, for type -1, to the plain foreground
 * pass. doAiOForeground pulls one line at a time from the sink into a raw file and converts that
 * file if the type needs it. Reading the destination map builds and initialises a similar pipe
 * without pulling lines from it here. Both routes share the converter, the output buffer, the sink
 * and the pass state.
 */
#include "scanner/pipeline/model/TIMfile.h"

#include "platform/carbon/Events.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFURL.h"
#include "scanner/pipeline/model/PipeStages.h"
#include "scanner/pipeline/model/RawScanFile.h"
#include "scanner/pipeline/stages/TSBoundFile.h"
#include "scanner/pipeline/stages/Tconv8.h"
#include "scanner/pipeline/stages/ToutpBuf.h"
#include "scanner/services/KivraErrors.h"
#include "scanner/services/PlugInLoaders.h"
#include "scanner/services/UtilsQRN.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <string>

namespace orv::model {

namespace {

// Packs four characters with the first in the highest byte: "TIFF" becomes 0x54494646. The array
// type makes the compiler reject a literal of another length.
constexpr std::uint32_t Code(const char (&text)[5]) {
  return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16 |
         std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint32_t(std::uint8_t(text[3]));
}

constexpr std::int32_t kRawAtTarget = 9;
constexpr std::int32_t kNoFile = -1;

// Answers an empty path when the URL is null or its path does not fit the buffer.
std::string PathOf(CFURLRef url) {
  UInt8 buffer[4096] = {};
  if (url == nullptr || !CFURLGetFileSystemRepresentation(url, true, buffer, sizeof buffer)) {
    return {};
  }
  return reinterpret_cast<const char*>(buffer);
}

// A write may take fewer bytes than asked, so the loop goes on from where it stopped. A result of
// zero or less counts as failure.
bool WriteAll(int fd, const void* data, std::int64_t bytes) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (bytes > 0) {
    const ssize_t n = ::write(fd, p, std::size_t(bytes));
    if (n <= 0) return false;
    p += n;
    bytes -= n;
  }
  return true;
}

// A key-down of the period with the command key, polled once.
bool CommandPeriod() {
  EventRecord event{};
  if (!WaitNextEvent(everyEvent, &event, 0, nullptr)) return false;
  return event.what == keyDown && (event.modifiers & cmdKey) != 0 &&
         (event.message & charCodeMask) == '.';
}

}  // namespace

std::uint32_t ExporterCode(std::int32_t fileType) {
  switch (fileType) {
    case 0:
      return Code("TIFF");
    case 2:
      return Code("PICT");
    case 3:
      return Code("BMP ");
    case 4:
      return Code("JPEG");
    case 8:
      return Code("PNGf");
    case 10:
      return Code("qtif");
    case 11:
      return Code(".SGI");
    case 12:
      return Code("PNTG");
    case 13:
      return Code("TPIC");
    case 14:
      return Code("8BPS");
    case kRawAtTarget:
    case kRawFileForCaller:
    case kNoFile:
      return 0;
    // Every type not listed above lands here, so the save recognises JPEG 2000 by this code and
    // not by a type number.
    default:
      return Code("jp2 ");
  }
}

TIMfile::TIMfile(cCollabMap* board)
    : TimageModel(board),
      m_conv8(new (std::nothrow) Tconv8(board)),
      m_outBuf(new (std::nothrow) ToutpBuf(board)),
      m_fileNeuron(std::make_unique<Neuron<TIMfile>>(board, this, &TIMfile::fileReceiveMessage,
                                                     &TIMfile::fileGetValue,
                                                     &TIMfile::filePutValue)) {
  m_fileNeuron->CoPublish(kIMsaveFileType);
  m_fileNeuron->CoPublish(kIMdestinationMap);
  m_fileNeuron->CoSubscribe(kIMsaveToFile);
}

TIMfile::~TIMfile() {
  m_fileNeuron.reset();
  m_conv8.reset();
  m_outBuf.reset();
  m_file.reset();
}

Transform* TIMfile::buildSaveToFilePipe(Transform* input) {
  // The converter must deliver what the file destination wants, so this needs m_file to have been
  // made first, as initSaveToFile does.
  if (m_conv8 != nullptr && m_file != nullptr) m_conv8->putFormat(m_file->wantsFormat());
  Transform* sink = LinkPipe(input, {m_conv8.get(), m_outBuf.get(), m_file.get()});
  setSink(sink);
  return sink;
}

std::int16_t TIMfile::initSaveToFile(std::int32_t fileType) {
  // A pass that may not start is answered with 0, so the caller sees no error.
  if (!startFinalPass()) return 0;
  const std::int16_t pre = preSaveToFile(fileType);
  if (pre != 0) return pre;
  m_file.reset(new (std::nothrow) TSBoundFile(m_board));
  if (m_file != nullptr) {
    // This choice has to precede the pipe building below, which reads the destination's format
    // back to set the converter.
    if (GetInt(kIMdeepPixelEnabled) != 0 && fileType != 0 && fileType != kRawFileForCaller) {
      m_file->wantsFormat(kFormatDIB);
    }
    m_file->enable(true);
  }
  // Built from the inside out: source, then controls, then the file end. setupFinal comes after,
  // when the sink is already set.
  buildSaveToFilePipe(buildControlsPipe(buildFinalSourcePipe()));
  setupFinal();
  Put(kIMscanMode, 2);
  Post(kIMfinalScanBegin);
  const std::int16_t result =
      fileType == kNoFile ? doForeground(true, 0) : doAiOForeground(fileType, true);
  Post(kIMfinalScanEnd);
  // Runs even after a failed pass, but the pass's own error takes precedence in the answer.
  const std::int16_t post = postSaveToFile(fileType);
  return result != 0 ? result : post;
}

std::int16_t TIMfile::doAiOForeground(std::int32_t fileType, bool progress) {
  if (progress) Post(kIMpercentDone);
  // No sink gives error 3, which skips the whole save and goes to the common ending.
  m_lastError = m_sink != nullptr ? m_sink->init() : 3;
  // Only borrowed: it is either the caller's target or the URL held by ownedRaw, which therefore
  // has to live as long as this is used.
  CFURLRef raw = nullptr;
  orv::cf::CFHolder<CFURLRef> ownedRaw;  // the private raw file's URL
  int fd = -1;
  std::string rawPath;
  if (m_lastError == 0 && GetInt(kIMerrorCode) == 0) {
    m_map = *m_sink->getOutputMap();
    m_linesTotal = m_map.fHeight;
    // A non-zero total that was set beforehand is kept; otherwise progress is measured against
    // this image's height.
    if (!(m_progressTotalSet != 0 && GetInt(kIMprogressTotal) != 0)) {
      Put(kIMprogressTotal, m_map.fHeight);
    }
    m_linesDone = m_linesWritten = 0;
    // Leaves before any file is created, with term's result as the answer.
    if (m_map.fHeight <= 0 || m_map.fWidth <= 0 || m_map.fBytesPerRow <= 0) return term(false);
    const std::uint16_t colour = RawColourCode(m_map.fType);
    if (!m_lines->resize(1)) {
      // No line buffer: no file, and the save says why.
      m_lastError = kivra_error::kOutOfMemory;
      goto finish;
    }
    if (colour == 0) {
      // A type the raw file cannot hold.
      m_lastError = 22;
      goto finish;
    }
    {
      // The value is the address of a CFURLRef, not the reference itself, hence the extra
      // dereference; zero means no target.
      const COLLAB_VALUE slot = Get(kIMsaveFileURL);
      CFURLRef target = slot != 0 ? *reinterpret_cast<const CFURLRef*>(slot) : nullptr;
      if (fileType == kRawAtTarget) {
        raw = target;
      } else {
        ownedRaw.reset(UtilsQRN::GetRawFileURL());
        raw = ownedRaw.get();
        // Clears away a raw file left at the private location before a new one is created there.
        UtilsQRN::DeleteFileFromCFURLRef(raw);
      }
      FSRef ref{};
      if (raw == nullptr ||
          UtilsQRN::CreateFileUsingCFURL(&ref, raw, Code("????"), Code("bina")) != 0) {
        m_lastError = 17;
        goto finish;
      }
      rawPath = PathOf(raw);
      // O_NOFOLLOW makes the open fail if the last path component is a symbolic link.
      fd = ::open(rawPath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
      // Written with the full height in the expectation that all lines come; it is rewritten below
      // if fewer do.
      const auto header = RawHeader(m_map, m_map.fHeight);
      if (fd < 0 || !WriteAll(fd, header.data(), kRawHeaderLength)) {
        m_lastError = 17;
      }
      const std::int64_t lineBytes = RawLineLength(m_map, fileType);
      // A failed open or header leaves this 0, so the loop is skipped and the file is deleted
      // below.
      std::int32_t count = m_lastError == 0 ? 1 : 0;
      while (count != 0) {
        // Asks for one line each turn; getImage reports through the same variable how many came,
        // and 0 ends the loop.
        count = 1;
        if (CommandPeriod()) {
          m_lastError = 1;
        } else {
          m_lastError = m_sink->getImage(&count, m_lines.get());
          // The engine's cancel flag, read after every pull as the input
          // buffer reads it: a stage that holds the page (the image spool)
          // has read every line before the first one comes here, so the
          // reads cannot see a cancel given while the held lines come down.
          if (m_lastError == 0 && GetInt(kIMcancel) != 0) m_lastError = 1;
        }
        if (m_lastError != 0) {
          Put(kIMerrorCode, m_lastError);
          count = 0;
        }
        if (count > 0) {
          ++m_linesWritten;
          if (colour == 1 || colour == 9) {
            // Only the RGB codes are reordered, in the line buffer itself and before the write;
            // grey and one-bit lines go out as they came.
            UtilsQRN::SwapRGB(m_lines->data(), std::size_t(lineBytes), m_map.fBitsPerPixel);
          }
          if (!WriteAll(fd, m_lines->data(), lineBytes)) {
            m_lastError = 21;
            count = 0;
          }
        } else if (m_lastError == 0 && m_linesTotal - m_linesDone > 0) {
          // The line written last once more, as many as are due (one).
          if (!WriteAll(fd, m_lines->data(), lineBytes)) m_lastError = 21;
        }
        m_progressLines += count;
        m_linesDone += count;
        if (progress) Post(kIMpercentDone);
      }
      // Close can report a write error that was held back until then, so its result counts, though
      // it does not replace an earlier error.
      if (fd >= 0 && ::close(fd) != 0 && m_lastError == 0) m_lastError = 21;
      fd = -1;
      if (m_lastError != 0) {
        // A failed pass leaves no partial file behind; for type 9 the file removed is the target
        // itself.
        UtilsQRN::DeleteFileFromCFURLRef(raw);
        goto finish;
      }
      if (m_linesWritten < m_map.fHeight) {
        // Only the lines that came: the header says so and the file ends
        // after them.
        const auto shorter = RawHeader(m_map, m_linesWritten);
        // With a height of 100 and 98 lines pulled, the header is rewritten to say 98 and the file
        // is cut to 20 + 98 * lineBytes. Both must succeed, since readers derive the stride from
        // file size and height.
        const int again = ::open(rawPath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        const bool cut =
            again >= 0 &&
            ::pwrite(again, shorter.data(), kRawHeaderLength, 0) == kRawHeaderLength &&
            ::ftruncate(again, kRawHeaderLength + std::int64_t(m_linesWritten) * lineBytes) == 0;
        if (again >= 0) ::close(again);
        if (!cut) {
          m_lastError = 21;
          UtilsQRN::DeleteFileFromCFURLRef(raw);
          goto finish;
        }
      }
      if (fileType != kRawAtTarget && fileType != kRawFileForCaller) {
        COrvImageConversion converter(ExporterCode(fileType));
        if (fileType == 4 || ExporterCode(fileType) == Code("jp2 ")) {
          // An unset quality, 0, becomes 80.
          const std::int32_t quality = GetInt(kIMjpegQuality);
          converter.SetCompression(static_cast<std::int16_t>(quality != 0 ? quality : 80));
        }
        const std::int32_t converted = converter.ConvertFileToFile(raw, target);
        // The private raw file is removed whether or not the conversion worked.
        UtilsQRN::DeleteFileFromCFURLRef(raw);
        // -4997 also lies within the range tested last, so it has to be tested before it.
        if (converted == 0) {
          UtilsQRN::UpdateFolderFromFileURLRef(target);
        } else if (converted == -4997) {
          m_lastError = 17;
        } else if (converted >= -5000 && converted <= -4992) {
          m_lastError = 15;
          std::printf("File Create error %d\n", converted);
          std::fflush(stdout);
        }
      }
    }
  }
finish:
  if (fd >= 0) ::close(fd);
  if (progress) Post(kIMpercentDone);
  // Ends the pass on success and failure alike; its result is answered only when no earlier error
  // stands.
  const std::int16_t ended = term(false);
  return m_lastError != 0 ? m_lastError : ended;
}

// Prepares a final pass as for file type 4, initialises it to learn the output geometry and ends
// it again. The caller receives a newly allocated map, or null on failure.
TransformMap* TIMfile::destinationMap() {
  const std::int32_t remembered = m_state;
  m_state = kPassFinal;
  Post(kIMprepareFinal);
  preSaveToFile(4);
  if (m_conv8 != nullptr) m_conv8->putFormat(kFormatDIB);
  Transform* sink =
      LinkPipe(buildControlsPipe(buildFinalSourcePipe()), {m_conv8.get(), m_outBuf.get()});
  setSink(sink);
  setupFinal();
  const std::int16_t result = sink != nullptr ? sink->init() : 3;
  if (result != 0) {
    term(false);
    if (GetInt(kIMerrorCode) != result) Put(kIMerrorCode, result);
    return nullptr;
  }
  // Copied before term ends the pass the sink's map belongs to.
  auto* copy = new (std::nothrow) TransformMap(*sink->getOutputMap());
  // The palette is not handed out, so a reader must not expect one even for indexed types.
  if (copy != nullptr) copy->fPalette = nullptr;
  const std::int16_t ended = term(false);
  if (ended == 0) {
    postSaveToFile(4);
    m_state = remembered;
  } else if (GetInt(kIMerrorCode) != ended) {
    Put(kIMerrorCode, ended);
  }
  return copy;
}

void TIMfile::fileReceiveMessage(COLLAB_MSG id) {
  if (id != kIMsaveToFile) return;
  // Uses the type put last, so kIMsaveFileType has to be put before this message; without one it
  // is 0, TIFF. The save runs to its end inside this call.
  const std::int16_t r = initSaveToFile(m_fileType);
  if (r != 0) {
    // An error code already showing the same value is not put again.
    if (GetInt(kIMerrorCode) != r) Put(kIMerrorCode, r);
    term(false);
  }
}

COLLAB_VALUE TIMfile::fileGetValue(COLLAB_MSG id) {
  switch (id) {
    case kIMsaveFileType:
      return m_fileType;
    case kIMdestinationMap:
      // Each read runs the pass preparation anew and allocates another map.
      return reinterpret_cast<COLLAB_VALUE>(destinationMap());
    default:
      return 0;
  }
}

void TIMfile::filePutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  if (id == kIMsaveFileType) m_fileType = CollabInt(value);
}

}  // namespace orv::model
