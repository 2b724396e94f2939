#pragma once
// The one engine of the process: made on the first GetKivra, destroyed by
// ReleaseKivra.

#include "scanner/engine/IKivra.h"

class CKivra;

class KVInterface {
 public:
  // The engine, made (and its FinalConstruct run) on the first call.
  static CKivra* GetKivra();
  // Destroys the engine when one exists.
  static void ReleaseKivra();
};
