#pragma once
// The engine's two small interfaces beside IKivra: the feeder's duplex
// switch and the photos of a page. The engine serves them with the same
// members as its own operations.

#include "scanner/engine/IKivra.h"

#include <cstdint>

class IADFDuplexSWControl {
 public:
  virtual HRESULT get_HasADFDuplexSWControl(std::int8_t* value) = 0;
  virtual HRESULT get_UseADFDuplex(std::int8_t* value) = 0;
  virtual HRESULT put_UseADFDuplex(std::int8_t value) = 0;

 protected:
  ~IADFDuplexSWControl() = default;
};

class IMultiPhoto {
 public:
  virtual HRESULT get_NumberOfPhotos(std::int32_t* value) = 0;
  virtual HRESULT get_CurrentPhoto(std::int32_t* value) = 0;
  virtual HRESULT put_CurrentPhoto(std::int32_t value) = 0;
  virtual HRESULT get_MultiPhotoEnabled(std::int8_t* value) = 0;
  virtual HRESULT put_MultiPhotoEnabled(std::int8_t value) = 0;
  virtual HRESULT AddPhoto(tagRECT rect) = 0;
  virtual HRESULT DeleteCurrentPhoto() = 0;
  virtual HRESULT GetAllPhotos(std::int32_t* count, tagRECT** rects) = 0;
  virtual HRESULT DeleteAllPhotos() = 0;

 protected:
  ~IMultiPhoto() = default;
};
