#include "closest_name.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace Orlendi::Check {
namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

void LowerInto(std::string_view name, std::string& lowered) {
  lowered.resize(name.size());
  std::transform(name.begin(), name.end(), lowered.begin(), Lower);
}

// The rows of the distance table a walk needs: the one it fills and the two
// above it (a swap of neighbours looks two rows up). Kept across candidates.
struct DistanceRows {
  std::vector<std::size_t> twoUp, up, current;
};

// Edits between two lowered names, a swap of two neighbours counting as one
// edit: the usual typing slips. Exact when it is at most `limit`; otherwise
// some value above `limit`. A row's smallest entry never falls from one row
// to the next, so the walk stops at the first row that is all above the limit.
std::size_t BoundedDistance(std::string_view a, std::string_view b, std::size_t limit, DistanceRows& rows) {
  const std::size_t columns = b.size() + 1;
  rows.twoUp.resize(columns);
  rows.up.resize(columns);
  rows.current.resize(columns);
  for (std::size_t j = 0; j < columns; ++j) rows.up[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t* const current = rows.current.data();
    const std::size_t* const up = rows.up.data();
    const std::size_t* const twoUp = rows.twoUp.data();
    current[0] = i;
    std::size_t smallest = i;
    for (std::size_t j = 1; j < columns; ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      std::size_t value = std::min({up[j] + 1, current[j - 1] + 1, up[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        value = std::min(value, twoUp[j - 2] + 1);
      current[j] = value;
      smallest = std::min(smallest, value);
    }
    if (smallest > limit) return limit + 1;
    std::swap(rows.twoUp, rows.up);
    std::swap(rows.up, rows.current);
  }
  return rows.up[columns - 1];
}

}  // namespace

std::optional<std::string> ClosestName(std::string_view written, std::span<const std::string_view> known) {
  // About one slip in four letters, at least two, is still a typo.
  const std::size_t allowed = std::max<std::size_t>(2, written.size() / 4);
  std::string lowered;
  LowerInto(written, lowered);
  std::string candidateLowered;
  DistanceRows rows;
  // The first nearest name wins: once one is found, a later one must be
  // strictly nearer, so each is only walked as far as it could still be.
  std::optional<std::string_view> best;
  std::size_t bestDistance = 0;
  for (const std::string_view candidate : known) {
    if (best && bestDistance == 0) break;
    const std::size_t limit = best ? bestDistance - 1 : allowed;
    // The lengths alone put a name out of reach: no table needed.
    const std::size_t apart = written.size() > candidate.size() ? written.size() - candidate.size()
                                                                : candidate.size() - written.size();
    if (apart > limit) continue;
    LowerInto(candidate, candidateLowered);
    const std::size_t distance = BoundedDistance(lowered, candidateLowered, limit, rows);
    if (distance <= limit) {
      best = candidate;
      bestDistance = distance;
    }
  }
  if (!best) return std::nullopt;
  return std::string(*best);
}

}  // namespace Orlendi::Check
