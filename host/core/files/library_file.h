// A first look at a module library's file before the system loader maps it: the loader trusts
// the file's headers, and a truncated library (a build cut short, a copy that ran out of room)
// makes it touch memory past the file's end, which kills the process instead of failing.
// Used wherever the host opens a module library.
#pragma once

#include <string>

namespace varn {

// Whether the file at path is a 64-bit shared library of this machine whose headers, sections
// and loaded segments all lie inside the file; false with the reason otherwise.
bool IsWholeLibraryFile(const std::string& path, std::string& why);

}  // namespace varn
