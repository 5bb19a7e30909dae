// Shrinking a failing sequence of steps: delta debugging drops chunks of
// steps, halving the chunks while no drop keeps the failure, then single
// steps, then lowers each move's count; the result still fails and loses
// its failure if any one step is dropped. `fails` runs a sequence from the
// start (a fresh table) and answers whether it still fails; `budget`
// bounds the runs.
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

namespace differential {

template <class Step>
std::vector<Step> Shrink(std::vector<Step> steps, const std::function<bool(const std::vector<Step>&)>& fails,
                         int budget) {
  size_t chunks = 2;
  while (steps.size() > 1 && budget > 0) {
    const size_t size = (steps.size() + chunks - 1) / chunks;
    bool dropped = false;
    for (size_t start = 0; start < steps.size() && budget > 0; start += size) {
      std::vector<Step> rest(steps.begin(), steps.begin() + static_cast<long>(start));
      rest.insert(rest.end(), steps.begin() + static_cast<long>(std::min(start + size, steps.size())), steps.end());
      --budget;
      if (fails(rest)) {
        steps = rest;
        dropped = true;
        break;
      }
    }
    if (dropped) {
      chunks = chunks > 2 ? chunks - 1 : 2;
    } else if (size == 1) {
      break;
    } else {
      chunks = std::min(chunks * 2, steps.size());
    }
  }
  // Each move's count, lowered while the sequence fails.
  for (size_t i = 0; i < steps.size() && budget > 0; ++i) {
    while (steps[i].count > 1 && budget > 0) {
      std::vector<Step> fewer = steps;
      fewer[i].count = steps[i].count / 2;
      --budget;
      if (!fails(fewer)) break;
      steps = fewer;
    }
  }
  return steps;
}

}  // namespace differential
