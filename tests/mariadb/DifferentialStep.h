// The operations of the differential test, a host's use of its table:
// reads along a key (first, last, next, previous), exact and generic key
// searches, a filter between two values (along a composite key, values of
// its parts drawn from the step's row), a key change, a position saved and
// returned to, a re-read of the current record, and the writes (add,
// modify, delete). A step is drawn from a seeded generator without looking
// at the table: which steps apply is the model's to decide when they run,
// so that any sub-sequence of a sequence is a sequence too (what the
// shrinking needs).
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "DifferentialShape.h"

namespace differential {

enum class Op {
  kFirst,
  kLast,
  kNext,
  kPrevious,
  kSearchExact,
  kSearchGeneric,
  kFilter,
  kFilterOff,
  kChangeKey,
  kSavePosition,
  kReturnPosition,
  kReread,
  kAdd,
  kModify,
  kDelete,
  // Drawn in the generated tables' sequences only (kGeneratedOps), so that
  // the named shapes' seeds draw what they drew.
  kProportion,   // a proportional position along the key (per mille), then the current one asked
  kOtherWrite,   // another connection adds, modifies or deletes a row
  kEmptyTable,   // another connection deletes every row
  kCount
};

inline const char* OpName(Op op) {
  static const char* const names[] = {"first",       "last",  "next",          "previous",        "exact search",
                                      "generic search", "filter", "filter off", "key change",      "save position",
                                      "return to position", "re-read", "add", "modify", "delete",
                                      "proportional position", "another connection's write", "every row deleted"};
  return names[static_cast<int>(op)];
}

// A set of operation kinds.
using OpSet = uint32_t;
constexpr OpSet OpBit(Op op) { return 1u << static_cast<int>(op); }
constexpr OpSet kEveryOp = (1u << static_cast<int>(Op::kProportion)) - 1;
constexpr OpSet kGeneratedOps = kEveryOp | OpBit(Op::kProportion) | OpBit(Op::kOtherWrite) | OpBit(Op::kEmptyTable);
constexpr OpSet kBrowseOps = OpBit(Op::kFirst) | OpBit(Op::kLast) | OpBit(Op::kNext) | OpBit(Op::kPrevious);
constexpr OpSet kWriteOps = OpBit(Op::kAdd) | OpBit(Op::kModify) | OpBit(Op::kDelete);

// The browse items of a shape's table: id, a and, for a composite, kx.
inline std::vector<std::wstring> KeyItems(const Shape& shape) {
  std::vector<std::wstring> items = {L"id", L"a"};
  if (shape.Composite()) items.push_back(L"kx");
  return items;
}

struct Step {
  Op op = Op::kFirst;
  int key = 0;       // index in KeyItems
  int count = 1;     // moves of a next or previous (several at once when `stop` is set)
  int value = 0;     // the value sought (an index in the column's values or prefixes; an id on id), a filter's low
  int high = 0;      // a filter's high value
  bool forward = true;  // a search from its first match (or from its last)
  bool stop = false;    // a search that stops after its matches (0x40000); a move of several rows at once
  int slot = 0;         // the saved position's slot (0-2)
  std::vector<int> row;  // add, modify: each part's value (-1 NULL), then the pad's number
};

// A composite key's value as a search or a filter gives it in the host's
// key buffer: each part's value in key order, as many parts as the buffer
// holds, the last one cut to a prefix (`prefix`) or whole. An exact
// search's buffer ends before the first part its step draws NULL, and the
// parts past its end are NULL; a generic search's gives its first parts
// alone. A filter's bounds give every part.
struct Sought {
  std::vector<std::string> values;
  bool prefix = false;
};

// The index of part `part`'s value in a step (its row's, or the step's
// high value where the row keeps or nulls the part).
inline int PartIndex(const Step& step, size_t part) {
  return part < step.row.size() && step.row[part] >= 0 ? step.row[part] : step.high;
}

inline Sought CompositeSought(const Step& step, const Shape& shape, bool generic) {
  Sought sought;
  const size_t parts = shape.parts.size();
  size_t given = parts;
  if (generic) {
    given = 1 + static_cast<size_t>(step.high) % parts;
  } else {
    for (size_t p = 0; p < parts && p < step.row.size(); ++p) {
      if (step.row[p] == -1) {
        given = p;
        break;
      }
    }
  }
  for (size_t p = 0; p < given; ++p) {
    const Column& column = shape.parts[p].column;
    const size_t index = static_cast<size_t>(PartIndex(step, p));
    if (generic && p + 1 == given && !column.prefixes.empty() && index % 2 == 1) {
      sought.values.push_back(column.prefixes[index / 2 % column.prefixes.size()]);
      sought.prefix = true;
    } else {
      sought.values.push_back(column.values[index % column.values.size()]);
    }
  }
  return sought;
}

// Whether a search along the one-column key seeks NULL: on a nullable key,
// when the step's row draws its first part NULL, in one slot of three.
inline bool NullSought(const Step& step, const Shape& shape) {
  return step.key == 1 && shape.parts[0].nullable && !step.row.empty() && step.row[0] == -1 && step.slot == 0;
}

// A filter's bound along a composite key: the first part's value is the
// step's low (or high) value, the others the row's (shifted for the high
// bound).
inline std::vector<std::string> CompositeBound(const Step& step, const Shape& shape, bool high) {
  std::vector<std::string> values;
  for (size_t p = 0; p < shape.parts.size(); ++p) {
    const Column& column = shape.parts[p].column;
    size_t index = p == 0 ? static_cast<size_t>(high ? step.high : step.value)
                          : static_cast<size_t>(std::max(step.row[p], 0) + (high ? step.slot + step.count : 0));
    values.push_back(column.values[index % column.values.size()]);
  }
  return values;
}

// A proportional position's per mille: 0 to 999, or 1 to 1000.
inline int PerMille(const Step& step) { return step.stop ? 1000 - step.row.back() : step.row.back(); }

// A step as a reader follows it.
inline std::string Describe(const Step& step, const Shape& shape) {
  const std::vector<std::wstring> keys = KeyItems(shape);
  const std::string key = AsciiNarrow(keys[static_cast<size_t>(step.key) % keys.size()]);
  const Column& column = shape.parts[0].column;
  auto valueOf = [&](int index, bool prefix) -> std::string {
    if (step.key == 0) return std::to_string(index);
    if (step.op == Op::kSearchExact)
      return SqlLiteral(column.kind, column.Sought(static_cast<size_t>(index), static_cast<size_t>(step.high)));
    const std::vector<std::string>& from = prefix ? column.prefixes : column.values;
    return from.empty() ? "?" : SqlLiteral(column.kind, from[static_cast<size_t>(index) % from.size()]);
  };
  // A composite key's value: (a, b, c), "begins" on a prefix, NULL past
  // the buffer's end.
  auto composite = [&](const std::vector<std::string>& values, bool prefix) {
    std::string text = "(";
    for (size_t p = 0; p < shape.parts.size(); ++p) {
      const Column& part = shape.parts[p].column;
      text += std::string(p == 0 ? "" : ", ") + shape.parts[p].name +
              (p < values.size() ? (prefix && p + 1 == values.size() ? " begins " : " = ") + SqlLiteral(part.kind, values[p])
               : step.op == Op::kSearchExact ? " NULL"
                                              : " any");
    }
    return text + ")";
  };
  std::string text = OpName(step.op);
  if (step.key == 2 && (step.op == Op::kSearchExact || step.op == Op::kSearchGeneric)) {
    const Sought sought = CompositeSought(step, shape, step.op == Op::kSearchGeneric);
    return text + " " + key + " " + composite(sought.values, sought.prefix) +
           (step.forward ? " from the first" : " from the last") + (step.stop ? ", stopping after the matches" : "");
  }
  if (step.key == 2 && step.op == Op::kFilter)
    return text + " " + key + " between " + composite(CompositeBound(step, shape, false), false) + " and " +
           composite(CompositeBound(step, shape, true), false);
  switch (step.op) {
    case Op::kFirst:
    case Op::kLast:
    case Op::kChangeKey:
    case Op::kFilterOff:
    case Op::kSavePosition:
      text += " " + key;
      if (step.op == Op::kSavePosition) text += " in slot " + std::to_string(step.slot);
      break;
    case Op::kNext:
    case Op::kPrevious:
      text += " x" + std::to_string(step.count) + (step.count > 1 && step.stop ? " at once" : "");
      break;
    case Op::kSearchExact:
    case Op::kSearchGeneric:
      text += " " + key + (step.op == Op::kSearchExact ? " = " : " begins ") +
              (NullSought(step, shape) ? std::string("NULL") : valueOf(step.value, step.op == Op::kSearchGeneric)) +
              (step.forward ? " from the first" : " from the last") +
              (step.stop ? ", stopping after the matches" : "");
      break;
    case Op::kFilter:
      text += " " + key + " from " + valueOf(step.value, false) + " to " + valueOf(step.high, false);
      break;
    case Op::kReturnPosition:
      text += " of slot " + std::to_string(step.slot);
      break;
    case Op::kProportion:
      text += " " + key + " at " + std::to_string(PerMille(step)) + " per mille";
      break;
    case Op::kOtherWrite: {
      static const char* const kinds[] = {"adds a row", "modifies a row", "deletes a row"};
      text += ": " + std::string(kinds[step.slot]);
      break;
    }
    case Op::kAdd:
    case Op::kModify: {
      text += " (";
      for (size_t i = 0; i < shape.parts.size() && i < step.row.size(); ++i) {
        const Column& part = shape.parts[i].column;
        text += std::string(i == 0 ? "" : ", ") + shape.parts[i].name + " = " +
                (step.row[i] == -2 ? std::string(step.op == Op::kModify ? "as read" : SqlLiteral(part.kind, part.values[0]))
                 : step.row[i] < 0 ? "NULL" : SqlLiteral(part.kind, part.values[static_cast<size_t>(step.row[i]) % part.values.size()]));
      }
      for (size_t e = 0; e < shape.extras.size() && shape.parts.size() + e + 1 < step.row.size(); ++e) {
        const Column& extra = shape.extras[e].column;
        const int index = step.row[shape.parts.size() + e];
        text += std::string(", ") + shape.extras[e].name + " = " +
                (index == -2 ? std::string(step.op == Op::kModify ? "as read" : SqlLiteral(extra.kind, extra.values[0]))
                 : index < 0 ? "NULL"
                             : SqlLiteral(extra.kind, extra.values[static_cast<size_t>(index) % extra.values.size()]));
      }
      text += ")";
      break;
    }
    default:
      break;
  }
  return text;
}

// Draws `count` steps of the kinds in `ops` for a table of `shape`.
inline std::vector<Step> Generate(const Shape& shape, OpSet ops, uint64_t seed, int count) {
  std::mt19937_64 random(seed);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<uint64_t>(n)); };
  // The weight of each kind: moves most, writes and filters seldom.
  static const int kWeights[] = {6, 4, 26, 12, 10, 6, 3, 3, 6, 4, 5, 3, 3, 3, 2, 3, 3, 1};
  const Column& column = shape.parts[0].column;
  const int keys = static_cast<int>(KeyItems(shape).size());
  std::vector<Step> steps;
  while (static_cast<int>(steps.size()) < count) {
    int total = 0;
    for (int k = 0; k < static_cast<int>(Op::kCount); ++k)
      if ((ops & (1u << k)) != 0) total += kWeights[k];
    if (total == 0) break;
    int pick = below(total);
    Op op = Op::kFirst;
    for (int k = 0; k < static_cast<int>(Op::kCount); ++k) {
      if ((ops & (1u << k)) == 0) continue;
      if (pick < kWeights[k]) {
        op = static_cast<Op>(k);
        break;
      }
      pick -= kWeights[k];
    }
    Step step;
    step.op = op;
    // The shape's own key most, id the rest.
    step.key = below(4) == 0 ? 0 : 1 + below(keys - 1);
    // Mostly single moves, sometimes a run across several windows.
    step.count = below(4) == 0 ? 1 + below(40) : 1 + below(3);
    const int values = step.key == 0 ? shape.rows + 5 : static_cast<int>(column.values.size());
    step.value = step.key == 0 ? 1 + below(values) : below(values);
    if (op == Op::kSearchGeneric) step.value = below(column.prefixes.empty() ? 1 : static_cast<int>(column.prefixes.size()));
    step.high = step.key == 0 ? step.value + below(40) : below(values);
    step.forward = below(3) != 0;
    step.stop = below(3) == 0;
    step.slot = below(3);
    // A part a modification leaves as read (-2), a NULL (-1), a value.
    for (const Part& part : shape.parts) {
      const int pick = below(8);
      step.row.push_back(pick == 0 ? -2 : pick == 1 && part.nullable ? -1 : below(static_cast<int>(part.column.values.size())));
    }
    // The columns beside the key: left as read more often, so that rows
    // apart only there stay so.
    for (const Extra& extra : shape.extras) {
      const int pick = below(4);
      step.row.push_back(pick <= 1                   ? -2
                         : pick == 2 && extra.nullable ? -1
                                                       : below(static_cast<int>(extra.column.values.size())));
    }
    step.row.push_back(below(1000));
    steps.push_back(step);
  }
  return steps;
}

}  // namespace differential
