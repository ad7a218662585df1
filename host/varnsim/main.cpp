#include "check.h"
#include "command_line.h"

#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "check") == 0) return varn::RunCheck(argc - 2, argv + 2);
  return varn::RunVarnsim(argc, argv);
}
