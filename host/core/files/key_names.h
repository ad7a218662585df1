// Key names of scripts and messages: the names the host interface gives the keyboard's scan codes
// (OAPI_KEY_<name>: A..Z, 0..9 of the main keyboard, NUMPAD0..NUMPAD9, ADD and SUBTRACT for the
// keypad's + and -, LSHIFT, RCONTROL, F1, SPACE, ...), and any scan code written 0xNN.
#pragma once

#include <string>

namespace varn {

// The scan code of a key name; false if the name is not known.
bool ScanCodeOf(const std::string& name, unsigned& code);

// The name of a scan code, or 0xNN for a code without one.
std::string KeyName(unsigned code);

}  // namespace varn
