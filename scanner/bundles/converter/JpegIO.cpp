#include "scanner/bundles/converter/JpegIO.h"

namespace orv::converter {

namespace {

void ErrorExit(j_common_ptr codec) {
  std::longjmp(reinterpret_cast<JpegErrors*>(codec->err)->jump, 1);
}

// Level -1 is a warning (corrupt or missing data); the others are traces.
void EmitMessage(j_common_ptr codec, int level) {
  if (level < 0) ++reinterpret_cast<JpegErrors*>(codec->err)->warnings;
}

void OutputMessage(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* InstallJpegErrors(JpegErrors* errors) {
  jpeg_error_mgr* manager = jpeg_std_error(&errors->manager);
  manager->error_exit = ErrorExit;
  manager->emit_message = EmitMessage;
  manager->output_message = OutputMessage;
  errors->warnings = 0;
  return manager;
}

}  // namespace orv::converter
