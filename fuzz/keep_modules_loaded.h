// The fuzzer keeps the coverage counters of every library it has seen; a module library that the
// host unloads at the end of a run would leave it counting into unmapped memory. Loading each
// module library once up front keeps them all mapped while the host loads and unloads them.
#pragma once

#include <dirent.h>
#include <dlfcn.h>

#include <string>

inline void KeepModulesLoaded(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0)
      dlopen((folder + "/" + name).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  }
  closedir(dir);
}
