// The tone and colour stages the image model finds by class name.

#include "scanner/pipeline/Tphoto.h"
#include "scanner/pipeline/model/StageRegistry.h"
#include "scanner/tone/TapplyStandardGamma.h"
#include "scanner/tone/Tclip.h"
#include "scanner/tone/TexposureSettings.h"
#include "scanner/tone/ThistoTran.h"
#include "scanner/tone/TlinearizePrint.h"
#include "scanner/tone/TmatrPrint.h"
#include "scanner/tone/TmatrSlide.h"
#include "scanner/tone/TnegRender.h"
#include "scanner/tone/TnegScanLinearize.h"
#include "scanner/tone/Tnegative.h"
#include "scanner/tone/TpaperInterImage.h"
#include "scanner/tone/TselDarkProcessing.h"
#include "scanner/tone/Tthreshold.h"

#include "platform/carbon/MacMemory.h"

#include <memory>
#include <new>

namespace {

// The stage argument is ignored, so T needs only Transform as a base and a constructor taking the
// board. Null means that memory was refused; an exception thrown by T's constructor would still
// pass through.
template <class T>
std::unique_ptr<Transform> Make(cCollabMap* board, const orv::model::StageArgument&) {
  // Asked before new, so a refusal constructs nothing; nothrow covers the case where the
  // allocation itself fails afterwards.
  if (!orv::carbon::MayAllocate(sizeof(T))) return nullptr;
  return std::unique_ptr<Transform>(new (std::nothrow) T(board));
}

// The photo stage of the kind the media's pipe asks for (any other kind a
// reflective one); createTransform checks the allocation itself.
std::unique_ptr<Transform> MakePhoto(cCollabMap* board, const orv::model::StageArgument& arg) {
  // The raw pointer is wrapped at once, so the caller owns this stage just as it owns those from
  // Make.
  return std::unique_ptr<Transform>(Tphoto::createTransform(arg.photoType, board));
}

using orv::model::StageRegistration;

// Constructing these objects is their whole use; no code here reads the constants. Every name is
// local to this file, so a linker taking it from a static library would drop it unless told to
// keep it.
const StageRegistration kLinearizePrint("TlinearizePrint", &Make<TlinearizePrint>);
const StageRegistration kNegScanLinearize("TnegScanLinearize", &Make<TnegScanLinearize>);
const StageRegistration kMatrPrint("TmatrPrint", &Make<TmatrPrint>);
const StageRegistration kMatrSlide("TmatrSlide", &Make<TmatrSlide>);
const StageRegistration kMatrixSW("TmatrixSW", &Make<TmatrixSW>);
const StageRegistration kSelDark("TselDarkProcessing", &Make<TselDarkProcessing>);
const StageRegistration kStandardGamma("TapplyStandardGamma", &Make<TapplyStandardGamma>);
const StageRegistration kClip("Tclip", &Make<Tclip>);
const StageRegistration kNegative("Tnegative", &Make<Tnegative>);
const StageRegistration kNegRender("TnegRender", &Make<TnegRender>);
const StageRegistration kExposure("TexposureSettings", &Make<TexposureSettings>);
const StageRegistration kPaperInterImage("TpaperInterImage", &Make<TpaperInterImage>);
const StageRegistration kHistoTran("ThistoTran", &Make<ThistoTran>);
const StageRegistration kThreshold("Tthreshold", &Make<Tthreshold>);
// Needs its own factory because Make would ignore photoType.
const StageRegistration kPhoto("Tphoto", &MakePhoto);

}  // namespace
