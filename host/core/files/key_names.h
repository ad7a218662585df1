// Key names of scripts: A..Z, 0..9 (main keyboard), NUMPAD0..NUMPAD9, ADD and SUBTRACT (numeric
// keypad + and -), LSHIFT, RSHIFT, LCONTROL, RCONTROL, and any scan code written 0xNN.
#pragma once

#include <string>
#include <vector>

namespace varn {

// The scan code of a key name; false if the name is not known.
bool ScanCodeOf(const std::string& name, unsigned& code);

// Every key name, for a message that suggests the nearest one.
std::vector<std::string> KeyNames();

}  // namespace varn
