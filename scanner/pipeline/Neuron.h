#pragma once
// Board adapters: NeuronBase forwards the board operations through virtual
// calls; Neuron<T> lets an object that is not a participant itself take
// part through three of its member functions; ClearMessageQueue lets one
// pending application event through during final passes.

#include "scanner/pipeline/Collab.h"

class NeuronBase : public cCollaborator {
 public:
  explicit NeuronBase(cCollabMap* board) : cCollaborator(board) {}

  virtual void postMessage(COLLAB_MSG id) { CoPostMessage(id); }
  virtual void subscribe(COLLAB_MSG id) { CoSubscribe(id); }
  virtual void subscribeAndUpdate(COLLAB_MSG id) { CoSubscribeAndUpdate(id); }
  virtual void cancelSubscription(COLLAB_MSG id) { CoCancelSubscription(id); }
  virtual void publish(COLLAB_MSG id) { CoPublish(id); }
  virtual void unPublish(COLLAB_MSG id) { CoUnPublish(id); }
  virtual COLLAB_VALUE getValue(COLLAB_MSG id) { return CoGetValue(id); }
  virtual double getDouble(COLLAB_MSG id) { return CoGetDouble(id); }
  virtual TrectBase* getValue(COLLAB_MSG id, TrectBase* rect) { return CoGetValue(id, rect); }
  virtual bool putValue(COLLAB_MSG id, COLLAB_VALUE value) { return CoPutValue(id, value); }
};

// The owner's receive, get and put members answer for the neuron; a null
// owner or member answers 0 (get) or does nothing. The owner outlives the
// neuron.
template <class T>
class Neuron : public NeuronBase {
 public:
  using Receive = void (T::*)(COLLAB_MSG);
  using Get = COLLAB_VALUE (T::*)(COLLAB_MSG);
  using Put = void (T::*)(COLLAB_MSG, COLLAB_VALUE);

  Neuron(cCollabMap* board, T* owner, Receive receive, Get get, Put put)
      : NeuronBase(board), fOwner(owner), fReceive(receive), fGet(get), fPut(put) {}

  void CoReceiveMessage(COLLAB_MSG id) override {
    if (fOwner != nullptr && fReceive != nullptr) (fOwner->*fReceive)(id);
  }
  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override {
    return fOwner != nullptr && fGet != nullptr ? (fOwner->*fGet)(id) : 0;
  }
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override {
    if (fOwner != nullptr && fPut != nullptr) (fOwner->*fPut)(id, value);
  }

 private:
  T* fOwner;
  Receive fReceive;
  Get fGet;
  Put fPut;
};

// Called once per step of a long computation: during a final pass
// (kIMisPreview reads 0) it takes one pending event of any kind off the
// application's queue and drops it (WaitNextEvent, no wait); during a
// preview it does nothing. Answers the value read, or after a poll the
// poll's result.
class ClearMessageQueue {
 public:
  explicit ClearMessageQueue(cCollaborator* participant) : fParticipant(participant) {}
  std::int32_t operator()();

 private:
  cCollaborator* fParticipant;
};
