// Numbers written into scenario files so that they read back to the very number written: a save
// that is loaded and saved again gives the same text and the same state.
#pragma once

#include <string>

namespace varn {

// The shortest text that reads back to value exactly; a negative zero is written "0".
std::string FormatShortest(double value);

// For a value the host keeps in other units than the file's (radians kept, degrees written;
// a tank's mass kept, its level written): the shortest text of a number that, read and multiplied
// by scale as the reader does, gives kept back exactly. Where no number does, the text gives the
// nearest value that one does, so the next save of what was read writes the same text.
std::string FormatScaled(double kept, double scale);

}  // namespace varn
