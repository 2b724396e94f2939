#pragma once
// The collaboration board: the scanner's in-process message bus. Every
// part of the scan core that offers a value or wants to hear of a change is
// a participant (cCollaborator) of one board (cCollabMap) and meets the
// others under numbered identifiers (CollabMessages.h):
//
// - each identifier has at most one publisher, which answers reads
//   (CoPublisherGetValue) and takes writes (CoPublisherPutValue); the last
//   participant to publish an identifier holds it;
// - subscribers are told (CoReceiveMessage) when the value is written, the
//   identifier is published again, or somebody posts it;
// - anyone may read, write or post any identifier.
//
// Values are COLLAB_VALUE: 32-bit integers and switches sign-extended
// (readers take the low 32 bits, CollabInt), reals as 16.16 fixed point
// (DoubleToFix), records by the address of the publisher's copy, whole.
//
// Everything is synchronous and runs on the main thread; the board has no
// lock. Deliveries nest: a receiver may use the board in any way (puts,
// posts, new publications and subscriptions, cancellations, destroying
// participants, the publisher or the sender included). A delivery tells
// each subscriber record present when it began and still present when its
// turn comes, once; records added meanwhile are not told by it. Nothing a
// walk still needs is freed before the walk ends.
//
// Ownership: the board owns its identifier entries and subscriber records,
// not the participants. Participants must go before their board (or be
// detached from it with PutCollabMap(nullptr)).

#include "scanner/pipeline/CollabMessages.h"

#include <cstdint>
#include <list>
#include <map>

// One board value: an integer sign-extended, 16.16 fixed point, or an
// address whole.
using COLLAB_VALUE = std::intptr_t;

// The 32-bit integer a value carries (its low 32 bits).
inline std::int32_t CollabInt(COLLAB_VALUE value) { return static_cast<std::int32_t>(value); }
// A record address as a board value, and back.
template <class T>
COLLAB_VALUE CollabAddress(const T* record) {
  return reinterpret_cast<COLLAB_VALUE>(record);
}
template <class T>
const T* CollabRecord(COLLAB_VALUE value) {
  return reinterpret_cast<const T*>(value);
}

// 16.16 fixed point: DoubleToFix truncates toward zero and saturates
// (0x7FFFFFFF above 32767.99998474121, 0x80000000 below -32768);
// FloatToFix rounds half away from zero (saturating where the value does
// not fit 32 bits).
std::int32_t DoubleToFix(double x);
double FixToDouble(std::int32_t v);
float FixToFloat(std::int32_t v);
std::int32_t FloatToFix(float f);

class cCollaborator;
struct TransformMap;
struct TrectBase;
struct Tpoint;
struct Tpixel;
struct ThtPalette;

// The board.
class cCollabMap {
 public:
  cCollabMap() = default;
  cCollabMap(const cCollabMap&) = delete;
  cCollabMap& operator=(const cCollabMap&) = delete;
  ~cCollabMap();

 private:
  friend class cCollaborator;

  struct Record {
    cCollaborator* who;
    bool removed;
  };
  struct Node {
    cCollaborator* publisher = nullptr;
    std::list<Record> subscribers;  // newest first
  };

  enum class Delivery { kPublish, kPost, kPut };

  Node* Find(COLLAB_MSG id);
  Node& FindOrCreate(COLLAB_MSG id);
  // Removes `who`'s records of `node` (marks them while a walk runs).
  void Remove(Node& node, cCollaborator* who);
  // One delivery over the subscriber records present now, newest first:
  // for a post the publisher is told first, for a put it takes the value
  // first.
  void Deliver(Node& node, COLLAB_MSG id, Delivery kind, COLLAB_VALUE value);
  void Withdraw(cCollaborator* who);
  void EndWalk();

  // Entries are never removed: an identifier once seen keeps its node.
  std::map<COLLAB_MSG, Node> fNodes;
  int fWalks = 0;        // deliveries running
  bool fMarked = false;  // records were marked while they ran
};

// A participant. Derived participants override the three virtual
// operations and switch on the identifier.
class cCollaborator {
 public:
  explicit cCollaborator(cCollabMap* board) : fBoard(board) {}
  cCollaborator(const cCollaborator&) = delete;
  cCollaborator& operator=(const cCollaborator&) = delete;
  // Withdraws from the whole board: loses every publication and
  // subscription; nobody is told.
  virtual ~cCollaborator();

  // The publisher's answer to a read (the base: 0).
  virtual COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id);
  // The publisher's handling of a write (the base ignores it).
  virtual void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value);
  // A notification (the base ignores it).
  virtual void CoReceiveMessage(COLLAB_MSG id);

  // Becomes the publisher (silently replacing another); when the identifier
  // was known, its subscribers are then told (this one included).
  void CoPublish(COLLAB_MSG id);
  // Clears this participant's own publication; nothing when another
  // participant has taken the identifier over. Nobody is told.
  void CoUnPublish(COLLAB_MSG id);
  bool IsPublished(COLLAB_MSG id);
  // Adds a subscriber record (one more each call).
  void CoSubscribe(COLLAB_MSG id);
  // CoSubscribe, then this participant's own CoReceiveMessage when another
  // participant publishes the identifier.
  void CoSubscribeAndUpdate(COLLAB_MSG id);
  // Removes every record of this participant for the identifier.
  void CoCancelSubscription(COLLAB_MSG id);
  // The publisher first, then every subscriber.
  void CoPostMessage(COLLAB_MSG id);
  // The publisher's put, then every subscriber; without a publisher the
  // value goes nowhere and nobody is told. False for an identifier the
  // board has never seen.
  bool CoPutValue(COLLAB_MSG id, COLLAB_VALUE value);
  // The address of the record, valid during the call; always true.
  bool CoPutValue(COLLAB_MSG id, const Tpoint& point);
  bool CoPutValue(COLLAB_MSG id, const Tpixel& pixel);
  bool CoPutValue(COLLAB_MSG id, const TrectBase& rect);
  bool CoPutDouble(COLLAB_MSG id, double value);
  // The publisher's answer, also stored in `*out` when given; 0 (and `*out`
  // untouched) without a publisher.
  COLLAB_VALUE CoGetValue(COLLAB_MSG id, COLLAB_VALUE* out = nullptr);
  double CoGetDouble(COLLAB_MSG id);
  // Typed reads: copy the record the value points to into the caller's;
  // a null value leaves the caller's record unchanged. Return the caller's
  // record.
  TransformMap* CoGetValue(COLLAB_MSG id, TransformMap* map);
  TrectBase* CoGetValue(COLLAB_MSG id, TrectBase* rect);
  Tpoint* CoGetValue(COLLAB_MSG id, Tpoint* point);
  Tpixel* CoGetValue(COLLAB_MSG id, Tpixel* pixel);
  ThtPalette* CoGetValue(COLLAB_MSG id, ThtPalette* palette);
  // `count` doubles (the record's own length: 18 for 20285, 9 for 20286).
  double* CoGetValue(COLLAB_MSG id, double* reals, int count);
  // `count` 32-bit words.
  std::int32_t* CoGetValue(COLLAB_MSG id, std::int32_t* words, int count);

  // Moves the participant to another board (nullptr: none), withdrawing it
  // from the old one first (nobody is told).
  cCollaborator* PutCollabMap(cCollabMap* board);

 private:
  cCollabMap* fBoard;
};
