// The enhancement stages the image model finds by class name.

#include "scanner/enhance/RetinexMatrixListeners.h"
#include "scanner/enhance/Tautosharp.h"
#include "scanner/enhance/TbiselSmooth5.h"
#include "scanner/enhance/TdeEcho.h"
#include "scanner/enhance/Tdescreen.h"
#include "scanner/enhance/Tdustnscratch.h"
#include "scanner/enhance/ThwDustnScratchnSmooth.h"
#include "scanner/enhance/Tretinex.h"
#include "scanner/enhance/TretinexListener.h"
#include "scanner/enhance/TretinexSpool.h"
#include "scanner/enhance/TsharpListener.h"
#include "scanner/enhance/TsharpMap.h"
#include "scanner/enhance/TsharpMeasure.h"
#include "scanner/enhance/TtransparencyLinearize.h"
#include "scanner/pipeline/model/StageRegistry.h"

#include "platform/carbon/MacMemory.h"

#include <memory>
#include <new>

namespace {

// Has its own factory because the constructor takes a mode besides the board. Whichever step
// fails, the caller sees the same null and gets no stage.
std::unique_ptr<Transform> MakeSmooth(cCollabMap* board, const orv::model::StageArgument& arg) {
  // Asks for the size of the object alone; what the stage allocates later for its lines is not
  // covered by this test.
  if (!orv::carbon::MayAllocate(sizeof(TbiselSmooth5))) return nullptr;
  // The nothrow form turns a failed allocation into null instead of an exception. The cast keeps
  // the low 8 bits of the mode, so 256 would arrive as 0.
  return std::unique_ptr<Transform>(
      new (std::nothrow) TbiselSmooth5(board, static_cast<std::uint8_t>(arg.smoothingMode)));
}

// Automatic sharpening reads the measurement stage the model hands it;
// without one there is no stage.
std::unique_ptr<Transform> MakeAutosharp(cCollabMap* board, const orv::model::StageArgument& arg) {
  // The cast gives null both for a null argument and for a stage of another class, so one test
  // below covers both.
  auto* measurement = dynamic_cast<TsharpMeasure*>(arg.measurement);
  if (measurement == nullptr || !orv::carbon::MayAllocate(sizeof(Tautosharp))) return nullptr;
  return std::unique_ptr<Transform>(new (std::nothrow) Tautosharp(board, measurement));
}

// Serves the stages whose constructor needs only the board. The unused argument stays in the
// signature so that every instance has the same function type as the two factories above.
template <class T>
std::unique_ptr<Transform> Make(cCollabMap* board, const orv::model::StageArgument&) {
  if (!orv::carbon::MayAllocate(sizeof(T))) return nullptr;
  return std::unique_ptr<Transform>(new (std::nothrow) T(board));
}

// Constructing these constants does the registering, during static initialisation. The order
// between source files is unspecified, so a lookup from another file's static initialiser could
// come too early. The string is the lookup key, and the compiler cannot check it against the
// factory beside it.
const orv::model::StageRegistration kBiselSmooth5("TbiselSmooth5", &MakeSmooth);
const orv::model::StageRegistration kSharpMap("TsharpMap", &Make<TsharpMap>);
const orv::model::StageRegistration kSharpListener("TsharpListener", &Make<TsharpListener>);
const orv::model::StageRegistration kSharpMeasure("TsharpMeasure", &Make<TsharpMeasure>);
const orv::model::StageRegistration kAutosharp("Tautosharp", &MakeAutosharp);
const orv::model::StageRegistration kRetinex("Tretinex", &Make<Tretinex>);
const orv::model::StageRegistration kRetinexSpool("TretinexSpool", &Make<TretinexSpool>);
const orv::model::StageRegistration kRetinexListener("TretinexListener", &Make<TretinexListener>);
const orv::model::StageRegistration kMpRetinex("TmpRetinexListener", &Make<TmpRetinexListener>);
const orv::model::StageRegistration kMtRetinex("TmtRetinexListener", &Make<TmtRetinexListener>);
const orv::model::StageRegistration kMnRetinex("TmnRetinexListener", &Make<TmnRetinexListener>);
const orv::model::StageRegistration kDescreen("Tdescreen", &Make<Tdescreen>);
const orv::model::StageRegistration kDeEcho("TdeEcho", &Make<TdeEcho>);
const orv::model::StageRegistration kDustnscratch("Tdustnscratch", &Make<Tdustnscratch>);
const orv::model::StageRegistration kHwDustnScratchnSmooth("ThwDustnScratchnSmooth",
                                                           &Make<ThwDustnScratchnSmooth>);
const orv::model::StageRegistration kTransparencyLinearize("TtransparencyLinearize",
                                                           &Make<TtransparencyLinearize>);

}  // namespace
