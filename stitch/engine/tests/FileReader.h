#pragma once
// The reader of the engine's grid and enhancement tests: frames the test
// holds, named by their decimal index (lent, never copied), and frame files
// (RawFrameFile.h) for every other name, which writeImage makes. It
// records what it wrote (name, and the mode of the folder it wrote into at
// that moment) and can refuse the n-th write. The name "video" serves
// setNumberOfFrames() held frames from the index setTime() gives, one after
// another in one block.

#include "stitch/engine/ImageIO.h"
#include "stitch/engine/tests/RawFrameFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orv::stitch::test {

struct Written {
  std::string name;
  unsigned folderMode = 0;
};

struct ReaderShared {
  std::vector<Written> written;
  int refuseWrite = 0;  // 1: the first write fails
  int writes = 0;
};

class FileReader : public iImageIO {
 public:
  struct Held {
    int width = 0;
    int height = 0;
    const void* pixels = nullptr;
  };

  FileReader(int format, int bitsPerChannel, int planes,
             std::shared_ptr<ReaderShared> shared = std::make_shared<ReaderShared>())
      : format_(format), bits_(bitsPerChannel), planes_(planes), shared_(std::move(shared)) {}

  iImageIO* CreateImageIO() override {
    auto* copy = new FileReader(format_, bits_, planes_, shared_);
    copy->held_ = held_;
    return copy;
  }

  void Hold(const void* pixels, int w, int h) { held_.push_back(Held{w, h, pixels}); }

  int readImage() override {
    const std::string name = getFileName();
    if (name == "video") return ReadVideo();
    char* end = nullptr;
    errno = 0;
    const long index = std::strtol(name.c_str(), &end, 10);
    if (end != name.c_str() && *end == '\0' && errno == 0) {
      if (index < 0 || index >= static_cast<long>(held_.size())) return -1;
      const Held& f = held_[static_cast<std::size_t>(index)];
      Describe(f.width, f.height, format_, planes_ * bits_);
      setData(const_cast<void*>(f.pixels), FrameBytes(f.width, f.height), 0);
      return 0;
    }
    RawFrame raw;
    if (!ReadRawFrame(name, raw)) return -1;
    Describe(raw.width, raw.height, raw.format, raw.bitsPerPixel);
    setColorPlanes(raw.planes);
    setData(raw.data.data(), static_cast<std::uint32_t>(raw.data.size()), 1);
    return 0;
  }

  int writeImage() override {
    ++shared_->writes;
    Written w;
    w.name = getFileName();
    struct stat st {};
    if (::stat(std::filesystem::path(w.name).parent_path().c_str(), &st) == 0)
      w.folderMode = st.st_mode & 07777;
    shared_->written.push_back(w);
    if (shared_->refuseWrite != 0 && shared_->writes == shared_->refuseWrite) return -1;
    std::uint32_t size = 0;
    const auto* data = static_cast<const unsigned char*>(getData(&size));
    if (data == nullptr) return -1;
    RawFrame raw;
    raw.width = getWidth();
    raw.height = getHeight();
    raw.planes = getColorPlanes();
    raw.bitsPerPixel = getBitsPerPixel();
    raw.format = getDataFormat();
    raw.data.assign(data, data + size);
    return WriteRawFrame(w.name, raw) ? 0 : -1;
  }

  ReaderShared& shared() { return *shared_; }

 private:
  std::uint32_t FrameBytes(int w, int h) const {
    const long row = static_cast<long>(w) * planes_;
    const bool padded = format_ == 1 || format_ == 3 || format_ == 11 || format_ == 13;
    return static_cast<std::uint32_t>((padded ? (row + 3) / 4 * 4 : row) * h * (bits_ / 8));
  }
  void Describe(int w, int h, int format, int bitsPerPixel) {
    setWidth(w);
    setHeight(h);
    setDataFormat(format);
    setColorPlanes(planes_);
    setBitsPerPixel(bitsPerPixel);
  }
  int ReadVideo() {
    const long first = std::lround(getTime());
    const int n = getNumberOfFrames();
    if (first < 0 || first + n > static_cast<long>(held_.size())) return -1;
    const Held& f0 = held_[static_cast<std::size_t>(first)];
    const std::uint32_t one = FrameBytes(f0.width, f0.height);
    std::vector<unsigned char> block(static_cast<std::size_t>(one) * n);
    for (int k = 0; k < n; ++k)
      std::memcpy(block.data() + static_cast<std::size_t>(one) * k,
                  held_[static_cast<std::size_t>(first + k)].pixels, one);
    Describe(f0.width, f0.height, format_, planes_ * bits_);
    setData(block.data(), static_cast<std::uint32_t>(block.size()), 1);
    return 0;
  }

  int format_;
  int bits_;
  int planes_;
  std::vector<Held> held_;
  std::shared_ptr<ReaderShared> shared_;
};

}  // namespace orv::stitch::test
