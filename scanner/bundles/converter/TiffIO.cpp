/*
 * Connects libtiff to the converter's byte streams through client callbacks. Each open builds its
 * options, hands libtiff a set of callbacks and a pointer, and frees the options on return.
 * libtiff passes that pointer back to every callback: the sink itself when writing, a
 * TiffReadPosition when reading. The sink keeps its own position, while the source's is kept
 * beside it.
 */
#include "scanner/bundles/converter/TiffIO.h"

#include <cstdarg>
#include <cstdio>

namespace orv::converter {

namespace {

// The largest single block libtiff may allocate for a file it reads.
constexpr tmsize_t kMaxTiffAllocation = 256 * 1024 * 1024;

int Handler(TIFF*, void* user, const char*, const char*, va_list) {
  // The message is dropped and only counted; WriteTiff checks the count after its last call, so an
  // error raised along the way still fails the file.
  ++static_cast<TiffErrors*>(user)->errors;
  return 1;  // handled: the process-wide handler is not called
}
int Warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct Options {
  // A failed allocation leaves the pointer null, which both open functions test before using it.
  explicit Options(TiffErrors* errors) : options(TIFFOpenOptionsAlloc()) {
    if (options == nullptr) return;
    TIFFOpenOptionsSetErrorHandlerExtR(options, Handler, errors);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Warning, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxTiffAllocation);
  }
  ~Options() {
    if (options != nullptr) TIFFOpenOptionsFree(options);
  }
  TIFFOpenOptions* options;
};

ByteSink& SinkOf(thandle_t h) { return *static_cast<ByteSink*>(h); }

tmsize_t SinkRead(thandle_t h, void* buffer, tmsize_t size) {
  ByteSink& sink = SinkOf(h);
  // ReadAt is given its offset, so the position is moved on here by the bytes delivered, as
  // libtiff expects of a read.
  const std::int64_t n = sink.ReadAt(sink.Position(), buffer, static_cast<std::size_t>(size));
  if (n > 0) sink.Seek(sink.Position() + static_cast<std::uint64_t>(n));
  return static_cast<tmsize_t>(n);
}
tmsize_t SinkWrite(thandle_t h, void* buffer, tmsize_t size) {
  return SinkOf(h).Write(buffer, static_cast<std::size_t>(size)) ? size : -1;
}
toff_t SinkSeek(thandle_t h, toff_t offset, int whence) {
  ByteSink& sink = SinkOf(h);
  // toff_t is unsigned, so a backward step arrives wrapped and the sum wraps it back: position 100
  // plus 2^64 - 8 gives 92.
  std::uint64_t to = offset;
  if (whence == SEEK_CUR) to = sink.Position() + offset;
  if (whence == SEEK_END) to = sink.Size() + offset;
  return sink.Seek(to) ? to : static_cast<toff_t>(-1);
}
toff_t SinkSize(thandle_t h) { return SinkOf(h).Size(); }

TiffReadPosition& At(thandle_t h) { return *static_cast<TiffReadPosition*>(h); }

tmsize_t SourceRead(thandle_t h, void* buffer, tmsize_t size) {
  TiffReadPosition& at = At(h);
  const std::int64_t n = at.source->ReadAt(at.position, buffer, static_cast<std::size_t>(size));
  if (n > 0) at.position += static_cast<std::uint64_t>(n);
  return static_cast<tmsize_t>(n);
}
tmsize_t SourceWrite(thandle_t, void*, tmsize_t) { return -1; }
toff_t SourceSeek(thandle_t h, toff_t offset, int whence) {
  TiffReadPosition& at = At(h);
  if (whence == SEEK_CUR) offset += at.position;
  if (whence == SEEK_END) offset += at.source->Size();
  at.position = offset;
  return offset;
}
toff_t SourceSize(thandle_t h) { return At(h).source->Size(); }

// TIFFClose leaves the sink or source open, since it belongs to the caller.
int Close(thandle_t) { return 0; }
// Zero tells libtiff there is no mapping, so it falls back to the read callback.
int NoMap(thandle_t, void**, toff_t*) { return 0; }
void NoUnmap(thandle_t, void*, toff_t) {}

}  // namespace

TIFF* OpenTiffForWriting(ByteSink& sink, bool bigTiff, TiffErrors* errors) {
  // libtiff copies the options into the handle, so they may go when this returns.
  Options options(errors);
  if (options.options == nullptr) return nullptr;
  return TIFFClientOpenExt("target", bigTiff ? "w8" : "w", &sink, SinkRead, SinkWrite, SinkSeek,
                           Close, SinkSize, NoMap, NoUnmap, options.options);
}

TIFF* OpenTiffForReading(TiffReadPosition* at, TiffErrors* errors) {
  Options options(errors);
  if (options.options == nullptr) return nullptr;
  // "m": no memory mapping; the reads go through the source.
  return TIFFClientOpenExt("source", "rm", at, SourceRead, SourceWrite, SourceSeek, Close,
                           SourceSize, NoMap, NoUnmap, options.options);
}

}  // namespace orv::converter
