#pragma once
// The class chain of every reference-counted driver component, below its
// final object class:
//
//   CreatableProtocol           Retain, Release, GetRetainCount, destructor
//   I                           the family interface (IRenderer, ...)
//   ACreatableRoot<I>           adds nothing
//   ACreatableBase<I, Model>    the retain count (starts at 1) and its lock word
//   ACreatable<I, Param, Model> the construction parameter type; Finalize()
//   family root / implementation classes
//   ABasicClassFactory<T, Protocol>::AObjectClass   (AClassFactory.h)
//
// An implementation class defines a non-virtual FinalConstruct(Param) and
// may redefine the non-virtual Finalize(), which runs once, right before the
// object is destroyed by the Release that takes its count to 0.

#include <cstdint>

#include "platform/orvutils/CreatableProtocol.h"

// Threads model of the components: the count is touched only inside the
// critical region of the object's own lock word.
struct ALightLockThreadsModel {};

template <class I>
class ACreatableRoot : public I {};

template <class I, class Model = ALightLockThreadsModel>
class ACreatableBase : public ACreatableRoot<I> {
 protected:
  com_orv_cups_tessel1_util_1_0::ARefCount fRefCount;
};

template <class I, class Param, class Model = ALightLockThreadsModel>
class ACreatable : public ACreatableBase<I, Model> {
 public:
  using AConstructParamType = Param;

  void Finalize() {}
};
