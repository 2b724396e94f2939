#pragma once
// The base of concrete PPD updaters: a map from PPD keyword (exact,
// case-sensitive) to the function that computes its value.  Registering a
// keyword again replaces its function.  Filled by the constructor, then
// only read; one thread.

#include <functional>
#include <map>

#include "driver/ppd/model/IPPDUpdater.h"

class APPDUpdater : public ACRPPDUpdater {
 public:
  using KeywordUpdater = std::function<bool(AOrvString&)>;

  void RegisterKeywordUpdater(const AOrvString& keyword, const KeywordUpdater& f) {
    keywordUpdaters[keyword] = f;
  }

  bool GetValue(const AOrvString& keyword, AOrvString& value) const override {
    auto found = keywordUpdaters.find(keyword);
    if (found == keywordUpdaters.end()) {
      return false;
    }
    KeywordUpdater f = found->second;
    return f(value);
  }

 private:
  std::map<AOrvString, KeywordUpdater> keywordUpdaters;
};
