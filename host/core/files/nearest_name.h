// The known name nearest to a misspelt one, for messages such as "unknown option '--unitl'
// (did you mean '--until'?)". Used by the command line, the class-file reader and the script
// reader; not on any per-step path.
#pragma once

#include <string>
#include <vector>

namespace varn {

// The candidate with the fewest single-character edits (insert, delete, replace; letters compared
// without regard to case) from `word`, or "" when none is within about a third of the word's
// length (so "Modul" finds "Module", "xyz" finds nothing). Ties go to the earlier candidate.
std::string NearestName(const std::string& word, const std::vector<std::string>& candidates);

}  // namespace varn
