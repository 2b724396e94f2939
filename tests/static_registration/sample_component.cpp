#include "tests/static_registration/self_registry.h"

namespace {

struct SampleComponent : orv_selfreg::Component {
  std::string Name() const override { return "SampleComponent"; }
};

// Nothing refers to this object: only its constructor, run at static
// initialisation, makes the component known.
const orv_selfreg::Registrar kRegistrar("SampleComponent",
                                        [] { return std::make_unique<SampleComponent>(); });

}  // namespace
