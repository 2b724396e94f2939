// libjpeg's error manager for the converter: the error exit returns to the
// caller's setjmp and no message is printed; warnings are counted.
#pragma once

#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jpeglib.h>

#include <csetjmp>

namespace orv::converter {

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  int warnings;
};

// Sets up `errors` and returns the manager to put in the codec's err field.
jpeg_error_mgr* InstallJpegErrors(JpegErrors* errors);

}  // namespace orv::converter
