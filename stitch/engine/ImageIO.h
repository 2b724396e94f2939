#pragma once
// iImageIO: the mosaic engine's image reader and writer, addressed by a
// file name (for the in-memory reader, a frame index). Slots 2-4 belong to
// each derived class; the rest have the default bodies below. The object
// owns the copy setData makes with the copy flag set, never a block lent to
// it with the flag clear. One thread uses an object.

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace orv::stitch {

class iImageIO {
 public:
  static constexpr int kNameBytes = 260;

  iImageIO() { InitParams(); }
  iImageIO(const iImageIO&) = delete;
  iImageIO& operator=(const iImageIO&) = delete;
  virtual ~iImageIO() { Dispose(); }

  // A new object of the same kind, owned by the caller.
  virtual iImageIO* CreateImageIO() = 0;
  // Reads the file or frame named by setFileName and setTime; negative on
  // failure.
  virtual int readImage() = 0;
  virtual int writeImage() = 0;

  virtual int getWidth() { return width_; }
  virtual void setWidth(int v) { width_ = v; }
  virtual int getHeight() { return height_; }
  virtual void setHeight(int v) { height_ = v; }
  virtual int getBitsPerPixel() { return bitsPerPixel_; }
  virtual void setBitsPerPixel(int v) { bitsPerPixel_ = v; }
  virtual int getColorPlanes() { return colorPlanes_; }
  virtual void setColorPlanes(int v) { colorPlanes_ = v; }
  virtual int getFileFormat() { return fileFormat_; }
  virtual void setFileFormat(int v) { fileFormat_ = v; }
  virtual int getDataFormat() { return dataFormat_; }
  virtual void setDataFormat(int v) { dataFormat_ = v; }
  virtual const char* getFileName() { return fileName_; }
  // Keeps at most 259 characters.
  virtual void setFileName(const char* name) {
    std::size_t n = name == nullptr ? 0 : std::strlen(name);
    if (n >= kNameBytes) n = kNameBytes - 1;
    if (n != 0) std::memcpy(fileName_, name, n);
    fileName_[n] = '\0';
  }
  virtual void* getData(std::uint32_t* size) {
    if (size != nullptr) *size = dataSize_;
    return data_;
  }
  // Null pixels: nothing. Else the owned copy goes, the size is kept, and
  // the data is a new owned copy (copy set) or the caller's block (clear).
  virtual void setData(void* pixels, std::uint32_t size, int copy) {
    if (pixels == nullptr) return;
    Dispose();
    dataSize_ = size;
    if (copy != 0) {
      owned_ = std::malloc(size == 0 ? 1 : size);
      if (owned_ != nullptr && size != 0) std::memcpy(owned_, pixels, size);
      data_ = owned_;
    } else {
      data_ = pixels;
    }
  }
  virtual void setTime(double t) { time_ = t; }
  virtual void setNumberOfFrames(int n) { frames_ = n; }
  virtual void InitParams() {
    fileName_[0] = '\0';
    width_ = height_ = bitsPerPixel_ = colorPlanes_ = fileFormat_ = dataFormat_ = 0;
    std::free(owned_);
    owned_ = nullptr;
    data_ = nullptr;
    dataSize_ = 0;
    time_ = -1.0;
    frames_ = 1;
  }
  // Frees the owned copy, if any.
  virtual void Dispose() {
    if (owned_ == nullptr) return;
    if (data_ == owned_) data_ = nullptr;
    std::free(owned_);
    owned_ = nullptr;
  }

  double getTime() const { return time_; }
  int getNumberOfFrames() const { return frames_; }

 protected:
  char fileName_[kNameBytes] = {};
  int width_ = 0;
  int height_ = 0;
  int bitsPerPixel_ = 0;
  int colorPlanes_ = 0;
  int fileFormat_ = 0;
  int dataFormat_ = 0;
  void* data_ = nullptr;
  std::uint32_t dataSize_ = 0;
  void* owned_ = nullptr;
  double time_ = -1.0;
  int frames_ = 1;
};

}  // namespace orv::stitch
