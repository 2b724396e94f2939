/*
 * Translates what libsane answers into terms the ABI knows, by plain lookups without state.
 */
#include "scanner/bundles/sane/SaneStatus.h"

#include "scanner/abi/ScannerDriverABI.h"

namespace orv_sane {

// Only the end of a frame depends on `feeder`; jams, missing paper and an open cover give the ADF
// errors for a flatbed scan too.
std::uint32_t TerrOf(SANE_Status status, bool feeder) {
  switch (status) {
    case SANE_STATUS_GOOD:
      return TERR_NONE;
    case SANE_STATUS_EOF:
      return feeder ? TERR_ADF_END_OF_PAGE : TERR_SCANNER_END_OF_PAGE;
    case SANE_STATUS_CANCELLED:
      return TERR_CANCEL_PRESSED;
    case SANE_STATUS_DEVICE_BUSY:
      return TERR_SCANNER_LOCK_FAILED;
    case SANE_STATUS_JAMMED:
      return TERR_ADF_JAMMED;
    case SANE_STATUS_NO_DOCS:
      return TERR_ADF_EMPTY;
    case SANE_STATUS_COVER_OPEN:
      return TERR_ADF_HATCH_OPEN;
    case SANE_STATUS_IO_ERROR:
    case SANE_STATUS_ACCESS_DENIED:
      return TERR_SCANNER_COMMUNICATION_FAILED;
    case SANE_STATUS_NO_MEM:
      return TERR_OUT_OF_MEMORY;
    case SANE_STATUS_INVAL:
      return TERR_INVALID_PARAMETER;
    case SANE_STATUS_UNSUPPORTED:
      return TERR_NOT_IMPLEMENTED;
  }
  // Reached by a status that no case lists, so an unfamiliar value is reported as an error and
  // never as success.
  return TERR_UNKNOWN;
}

bool DeliverableFormat(SANE_Frame format) {
  return format == SANE_FRAME_GRAY || format == SANE_FRAME_RGB;
}

}  // namespace orv_sane
