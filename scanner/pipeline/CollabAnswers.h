#pragma once
// A participant's published ids as one table: each id in the order it is
// published, with its answer (none: the id answers 0). The participant
// publishes the ids from the table and answers from it.

#include "scanner/pipeline/Collab.h"

#include <unordered_map>
#include <vector>

template <class Self>
struct CollabAnswer {
  COLLAB_MSG id;
  COLLAB_VALUE (*get)(Self&);
};

// The answer of `self` for `id` from `answers` (0 for an id without one).
// The table is looked up through a map made on the first call: one table
// per participant class.
template <class Self>
COLLAB_VALUE CollabAnswerOf(const std::vector<CollabAnswer<Self>>& answers, COLLAB_MSG id,
                            Self& self) {
  using Getter = COLLAB_VALUE (*)(Self&);
  static const std::unordered_map<COLLAB_MSG, Getter> getters = [&answers] {
    std::unordered_map<COLLAB_MSG, Getter> all;
    for (const CollabAnswer<Self>& answer : answers)
      if (answer.get != nullptr) all.emplace(answer.id, answer.get);
    return all;
  }();
  const auto found = getters.find(id);
  return found != getters.end() ? found->second(self) : 0;
}
