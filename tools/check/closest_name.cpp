#include "closest_name.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace Orlendi::Check {
namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Edits without regard to case, with a swap of two neighbours as one edit:
// the usual typing slips.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  const std::size_t rows = a.size() + 1;
  const std::size_t columns = b.size() + 1;
  std::vector<std::size_t> d(rows * columns);
  auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * columns + j]; };
  for (std::size_t i = 0; i < rows; ++i) at(i, 0) = i;
  for (std::size_t j = 0; j < columns; ++j) at(0, j) = j;
  for (std::size_t i = 1; i < rows; ++i) {
    for (std::size_t j = 1; j < columns; ++j) {
      const std::size_t cost = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
      if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) && Lower(a[i - 2]) == Lower(b[j - 1]))
        at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
    }
  }
  return at(rows - 1, columns - 1);
}

}  // namespace

std::optional<std::string> ClosestName(std::string_view written, std::span<const std::string_view> known) {
  // About one slip in four letters, at least two, is still a typo.
  const std::size_t allowed = std::max<std::size_t>(2, written.size() / 4);
  std::optional<std::string> best;
  std::size_t bestDistance = 0;
  for (const std::string_view candidate : known) {
    // The lengths alone put a name out of reach: no table needed.
    const std::size_t apart = written.size() > candidate.size() ? written.size() - candidate.size()
                                                                : candidate.size() - written.size();
    if (apart > allowed) continue;
    const std::size_t distance = EditDistance(written, candidate);
    if (!best || distance < bestDistance) {
      best = std::string(candidate);
      bestDistance = distance;
    }
  }
  if (!best || bestDistance > allowed) return std::nullopt;
  return best;
}

}  // namespace Orlendi::Check
