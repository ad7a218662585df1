// Class files: config/vessels/<class>.cfg, lines "Key = Value" (';' or '#' start a comment).
// "Module" names the library that serves the class; without it the class is passive: the host
// flies it from the definition its class file gives (the simulator's own class-file keys):
//   Size, Mass (empty mass), CW_z_pos, CW_z_neg, CW_x, CW_y, CrossSections (x y z),
//   Inertia (principal moments per unit mass, x y z), RotResistance (x y z),
//   TouchdownPoints (x1 y1 z1 x2 y2 z2 x3 y3 z3), MeshName.
// The same keys set a module class's starting definition, which its module then overrides.
// "ChildAttachment = x y z  dx dy dz  rx ry rz  ID" gives the class a child-side attachment point
// (position, direction, rotation, identifier), made before its module defines it; one line per
// point, in order.
// "AnimationNames" names the class's animations, comma-separated, in the order they are created.
// "ClassName" is accepted and not needed. Any other key is kept as a warning.
#pragma once

#include "host_api.h"

#include <string>
#include <vector>

namespace varn {

struct ClassInfo {
  std::string name;
  std::string moduleName;  // empty: a passive vessel
  double size = 1, mass = 0;
  double cw[4] = {0, 0, 0, 0};  // z+, z-, x, y
  VECTOR3 crossSections{}, pmi{}, rotDrag{};
  std::vector<VECTOR3> touchdown;  // none, or three points
  std::string mesh;
  std::vector<std::string> animationNames;
  // "file:line: unknown key 'Modul' (did you mean 'Module'?)" for each key the host does not know.
  std::vector<std::string> warnings;
  struct Point {
    VECTOR3 pos, dir, rot;
    std::string id;
  };
  std::vector<Point> childAttachments;
};

// Whether a relative name ('/' or '\' between parts) stays inside its folder: not empty, not
// absolute, and no part "..".
bool StaysInsideFolder(const std::string& name);

// The path of a class's file; a class name with backslashes is a path below vessels/.
std::string ClassFilePath(const std::string& configDir, const std::string& className);

// The classes with a class file directly in configDir/vessels, sorted.
std::vector<std::string> ClassNames(const std::string& configDir);

// Reads a class file; false with "file:line: what" if a line is malformed, or with a message
// naming the file and the system's reason if it cannot be read (missing is set when it is not there).
bool ReadClassFile(const std::string& path, ClassInfo& info, std::string& error, bool& missing);

}  // namespace varn
