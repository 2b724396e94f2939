#pragma once
// A board participant for tests: it publishes the identifiers of its table
// and answers reads from it, takes puts into it, and records every put and
// every message it hears (posts to what it publishes or subscribes, puts
// and publications of what it subscribes).
//
//   orv_test::TableParticipant engine(&board, {{kIMisPreview, 1}});
//   engine.Subscribe(kIMpercentDone);

#include "scanner/pipeline/Collab.h"

#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

namespace orv_test {

class TableParticipant : public cCollaborator {
 public:
  TableParticipant(cCollabMap* board,
                   std::initializer_list<std::pair<const COLLAB_MSG, COLLAB_VALUE>> values = {})
      : cCollaborator(board), fValues(values) {
    for (const auto& [id, value] : fValues) CoPublish(id);
  }

  // Publishes `id` with `value`.
  void Set(COLLAB_MSG id, COLLAB_VALUE value) {
    const bool known = fValues.count(id) != 0;
    fValues[id] = value;
    if (!known) CoPublish(id);
  }
  void Subscribe(std::initializer_list<COLLAB_MSG> ids) {
    for (COLLAB_MSG id : ids) CoSubscribe(id);
  }
  COLLAB_VALUE Value(COLLAB_MSG id) const {
    const auto it = fValues.find(id);
    return it != fValues.end() ? it->second : 0;
  }

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override { return Value(id); }
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override {
    fPuts.emplace_back(id, value);
    fValues[id] = value;
  }
  void CoReceiveMessage(COLLAB_MSG id) override { fHeard.push_back(id); }

  std::vector<std::pair<COLLAB_MSG, COLLAB_VALUE>> fPuts;
  std::vector<COLLAB_MSG> fHeard;

 private:
  std::map<COLLAB_MSG, COLLAB_VALUE> fValues;
};

}  // namespace orv_test
