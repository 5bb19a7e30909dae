#include "hostvalues/UCS2FastSort.h"

namespace {

constexpr uint16_t Weight(unsigned unit) {
  if (unit >= 'a' && unit <= 'z') return static_cast<uint16_t>(unit - 0x20);
  // Latin-1 small letters; the division sign and sharp s have no capital in
  // the block.
  if (unit >= 0xE0 && unit <= 0xFE && unit != 0xF7) return static_cast<uint16_t>(unit - 0x20);
  if (unit == 0xFF) return 0x0178;
  return static_cast<uint16_t>(unit);
}

constexpr std::array<uint16_t, 65536> MakeWeights() {
  std::array<uint16_t, 65536> weights{};
  for (unsigned unit = 0; unit < weights.size(); ++unit) weights[unit] = Weight(unit);
  return weights;
}

}  // namespace

// Computed at compile time: the table is read-only data, with no start-up
// order to depend on.
constinit const std::array<uint16_t, 65536> tabUCS2FastSort = MakeWeights();
