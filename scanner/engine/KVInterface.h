#pragma once
// The one engine of the process: made on the first GetKivra, destroyed by
// ReleaseKivra.

#include "scanner/engine/IKivra.h"

#include <memory>

class CKivra;

class KVInterface {
 public:
  // How the one engine is made (its FinalConstruct then run); null: the
  // real engine. Tests replace it; answers the maker before.
  using Maker = std::unique_ptr<CKivra> (*)();
  static Maker SetMaker(Maker maker);
  // The engine, made (and its FinalConstruct run) on the first call.
  static CKivra* GetKivra();
  // Destroys the engine when one exists.
  static void ReleaseKivra();
};
