/*
 * Implements the board's delivery and bookkeeping, the participants' operations on it, and the
 * 16.16 conversions. Each operation looks up the identifier's node through the participant's board
 * pointer and does nothing useful when there is no board. Posts, puts and repeated publications
 * all go through Deliver, which calls straight back into participants, so these calls can nest to
 * any depth. The running-walk count and the marked flag, shared by the whole board, put off the
 * erasing of subscriber records until the outermost delivery ends.
 */
#include "scanner/pipeline/Collab.h"

#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/Palette.h"
#include "scanner/pipeline/TransformMap.h"

#include <cmath>
#include <cstring>
#include <limits>

// Truncates, so 1.5 gives 98304 and 0.00001 (0.655 after scaling) gives 0. NaN needs its own test
// because it passes both range comparisons, and converting it to an integer is undefined.
std::int32_t DoubleToFix(double x) {
  if (std::isnan(x)) return 0;
  if (x > 32767.99998474121) return std::numeric_limits<std::int32_t>::max();
  if (x < -32768.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(x * 65536.0);
}

double FixToDouble(std::int32_t v) { return v / 65536.0; }

float FixToFloat(std::int32_t v) { return static_cast<float>(v / 65536.0); }

std::int32_t FloatToFix(float f) {
  if (std::isnan(f)) return 0;
  const double scaled = f >= 0 ? double(f) * 65536.0 + 0.5 : double(f) * 65536.0 - 0.5;
  if (scaled >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (scaled <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(scaled);
}

// Leaves the participants' board pointers as they are. One that outlived the board would call
// Withdraw on it from its own destructor.
cCollabMap::~cCollabMap() = default;

cCollabMap::Node* cCollabMap::Find(COLLAB_MSG id) {
  const auto it = fNodes.find(id);
  return it != fNodes.end() ? &it->second : nullptr;
}

// References to nodes stay valid while receivers add identifiers, since std::map does not move its
// elements; Deliver relies on this.
cCollabMap::Node& cCollabMap::FindOrCreate(COLLAB_MSG id) { return fNodes[id]; }

void cCollabMap::Remove(Node& node, cCollaborator* who) {
  for (auto it = node.subscribers.begin(); it != node.subscribers.end();) {
    if (it->who != who || it->removed) {
      // The walk count covers the whole board, so a walk over another identifier also turns
      // erasing into marking.
      ++it;
    } else if (fWalks > 0) {
      it->removed = true;
      fMarked = true;
      ++it;
    } else {
      it = node.subscribers.erase(it);
    }
  }
}

void cCollabMap::Deliver(Node& node, COLLAB_MSG id, Delivery kind, COLLAB_VALUE value) {
  // While any walk runs, removed records are only marked, so the iterators
  // of every running walk stay valid; records added go to the head, before
  // where this walk starts.
  struct Walk {
    explicit Walk(cCollabMap& board) : fBoard(board) { ++fBoard.fWalks; }
    ~Walk() { fBoard.EndWalk(); }
    cCollabMap& fBoard;
  } walk(*this);
  // Taken before the publisher is called, so a record the publisher adds at the head is missed
  // even if the list was empty: begin() was then end(), which a list insertion leaves valid.
  auto it = node.subscribers.begin();
  if (kind == Delivery::kPost && node.publisher != nullptr) {
    node.publisher->CoReceiveMessage(id);
  } else if (kind == Delivery::kPut) {
    // No null test here: CoPutValue starts a put only when there is a publisher.
    node.publisher->CoPublisherPutValue(id, value);
  }
  for (; it != node.subscribers.end(); ++it) {
    if (!it->removed) it->who->CoReceiveMessage(id);
  }
}

void cCollabMap::EndWalk() {
  // With two nested walks the inner one lowers the count from 2 to 1 and returns; the outer one
  // reaches 0 and sweeps. All nodes are swept because the flag does not say where the marks are.
  if (--fWalks > 0 || !fMarked) return;
  fMarked = false;
  for (auto& [id, node] : fNodes) {
    node.subscribers.remove_if([](const Record& record) { return record.removed; });
  }
}

void cCollabMap::Withdraw(cCollaborator* who) {
  for (auto& [id, node] : fNodes) {
    if (node.publisher == who) node.publisher = nullptr;
    Remove(node, who);
  }
}

cCollaborator::~cCollaborator() {
  if (fBoard != nullptr) fBoard->Withdraw(this);
}

COLLAB_VALUE cCollaborator::CoPublisherGetValue(COLLAB_MSG) { return 0; }
void cCollaborator::CoPublisherPutValue(COLLAB_MSG, COLLAB_VALUE) {}
void cCollaborator::CoReceiveMessage(COLLAB_MSG) {}

void cCollaborator::CoPublish(COLLAB_MSG id) {
  if (fBoard == nullptr) return;
  // Must be asked before FindOrCreate, which would make every identifier look known.
  const bool known = fBoard->Find(id) != nullptr;
  cCollabMap::Node& node = fBoard->FindOrCreate(id);
  node.publisher = this;
  if (known) fBoard->Deliver(node, id, cCollabMap::Delivery::kPublish, 0);
}

void cCollaborator::CoUnPublish(COLLAB_MSG id) {
  cCollabMap::Node* node = fBoard != nullptr ? fBoard->Find(id) : nullptr;
  if (node != nullptr && node->publisher == this) node->publisher = nullptr;
}

bool cCollaborator::IsPublished(COLLAB_MSG id) {
  cCollabMap::Node* node = fBoard != nullptr ? fBoard->Find(id) : nullptr;
  return node != nullptr && node->publisher != nullptr;
}

void cCollaborator::CoSubscribe(COLLAB_MSG id) {
  if (fBoard == nullptr) return;
  fBoard->FindOrCreate(id).subscribers.push_front(cCollabMap::Record{this, false});
}

void cCollaborator::CoSubscribeAndUpdate(COLLAB_MSG id) {
  if (fBoard == nullptr) return;
  CoSubscribe(id);
  cCollaborator* publisher = fBoard->FindOrCreate(id).publisher;
  if (publisher != nullptr && publisher != this) CoReceiveMessage(id);
}

void cCollaborator::CoCancelSubscription(COLLAB_MSG id) {
  cCollabMap::Node* node = fBoard != nullptr ? fBoard->Find(id) : nullptr;
  if (node != nullptr) fBoard->Remove(*node, this);
}

void cCollaborator::CoPostMessage(COLLAB_MSG id) {
  // Delivery may destroy this participant, so no member is touched after Deliver starts; the same
  // holds in CoPutValue.
  cCollabMap* board = fBoard;
  cCollabMap::Node* node = board != nullptr ? board->Find(id) : nullptr;
  if (node != nullptr) board->Deliver(*node, id, cCollabMap::Delivery::kPost, 0);
}

bool cCollaborator::CoPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  cCollabMap* board = fBoard;
  cCollabMap::Node* node = board != nullptr ? board->Find(id) : nullptr;
  if (node == nullptr) return false;
  if (node->publisher != nullptr) board->Deliver(*node, id, cCollabMap::Delivery::kPut, value);
  return true;
}

bool cCollaborator::CoPutValue(COLLAB_MSG id, const Tpoint& point) {
  CoPutValue(id, CollabAddress(&point));
  return true;
}

bool cCollaborator::CoPutValue(COLLAB_MSG id, const Tpixel& pixel) {
  CoPutValue(id, CollabAddress(&pixel));
  return true;
}

bool cCollaborator::CoPutValue(COLLAB_MSG id, const TrectBase& rect) {
  CoPutValue(id, CollabAddress(&rect));
  return true;
}

bool cCollaborator::CoPutDouble(COLLAB_MSG id, double value) {
  return CoPutValue(id, DoubleToFix(value));
}

COLLAB_VALUE cCollaborator::CoGetValue(COLLAB_MSG id, COLLAB_VALUE* out) {
  cCollabMap::Node* node = fBoard != nullptr ? fBoard->Find(id) : nullptr;
  if (node == nullptr || node->publisher == nullptr) return 0;
  const COLLAB_VALUE value = node->publisher->CoPublisherGetValue(id);
  // Lets a caller tell a published 0 from no publisher, by presetting `*out` and seeing whether it
  // changed.
  if (out != nullptr) *out = value;
  return value;
}

double cCollaborator::CoGetDouble(COLLAB_MSG id) { return FixToDouble(CollabInt(CoGetValue(id))); }

namespace {

// Copies the record the value points to; the caller's record stays as it
// was for a null value.
template <class T>
T* CopyRecord(COLLAB_VALUE value, T* out) {
  const T* record = CollabRecord<T>(value);
  // Without a publisher the value is 0, hence a null record, so defaults the caller filled in
  // beforehand survive. The type is not checked: the identifier must really carry a T.
  if (record != nullptr && out != nullptr) *out = *record;
  return out;
}

}  // namespace

TransformMap* cCollaborator::CoGetValue(COLLAB_MSG id, TransformMap* map) {
  return CopyRecord(CoGetValue(id), map);
}

TrectBase* cCollaborator::CoGetValue(COLLAB_MSG id, TrectBase* rect) {
  return CopyRecord(CoGetValue(id), rect);
}

Tpoint* cCollaborator::CoGetValue(COLLAB_MSG id, Tpoint* point) {
  return CopyRecord(CoGetValue(id), point);
}

Tpixel* cCollaborator::CoGetValue(COLLAB_MSG id, Tpixel* pixel) {
  return CopyRecord(CoGetValue(id), pixel);
}

ThtPalette* cCollaborator::CoGetValue(COLLAB_MSG id, ThtPalette* palette) {
  return CopyRecord(CoGetValue(id), palette);
}

double* cCollaborator::CoGetValue(COLLAB_MSG id, double* reals, int count) {
  const double* record = CollabRecord<double>(CoGetValue(id));
  // `count` is not compared with the record's length, which the caller has to know.
  if (record != nullptr && reals != nullptr && count > 0) {
    std::memcpy(reals, record, std::size_t(count) * sizeof(double));
  }
  return reals;
}

std::int32_t* cCollaborator::CoGetValue(COLLAB_MSG id, std::int32_t* words, int count) {
  const std::int32_t* record = CollabRecord<std::int32_t>(CoGetValue(id));
  if (record != nullptr && words != nullptr && count > 0) {
    std::memcpy(words, record, std::size_t(count) * sizeof(std::int32_t));
  }
  return words;
}

cCollaborator* cCollaborator::PutCollabMap(cCollabMap* board) {
  // Passing the current board again keeps all publications and subscriptions.
  if (fBoard != nullptr && fBoard != board) fBoard->Withdraw(this);
  fBoard = board;
  return this;
}
