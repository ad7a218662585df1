#include "output_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace varn {

namespace {

// The names of the temporary files there are now, for RemoveTemporaryFiles: copies that a signal
// handler can read while the program changes them, since a name is set or taken in one store.
const int kMostTemporaries = 16;
std::atomic<char*> temporaries[kMostTemporaries];
static_assert(std::atomic<char*>::is_always_lock_free, "a signal handler reads the names");

// Makes a temporary file from a mkstemp template, with its name kept for RemoveTemporaryFiles; an
// interrupt or termination waits until both are done, so that no file is made without its name.
int MakeTemporary(std::string& name, int& kept) {
  sigset_t stops, before;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  sigprocmask(SIG_BLOCK, &stops, &before);
  const int descriptor = mkstemp(&name[0]);
  if (descriptor >= 0) {
    char* copy = strdup(name.c_str());
    for (int k = 0; k < kMostTemporaries && kept < 0; ++k) {
      char* empty = nullptr;
      if (temporaries[k].compare_exchange_strong(empty, copy)) kept = k;
    }
    if (kept < 0) std::free(copy);  // more outputs than places: this one is removed only as usual
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return descriptor;
}

bool WriteAll(int descriptor, const OutputFiles::Text& text) {
  for (std::string_view piece : text) {
    while (!piece.empty()) {
      const ssize_t n = write(descriptor, piece.data(), piece.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      piece.remove_prefix(static_cast<size_t>(n));
    }
  }
  return true;
}

}  // namespace

void RemoveTemporaryFiles() {
  for (std::atomic<char*>& name : temporaries)
    if (const char* path = name.load()) unlink(path);
}

OutputFiles::~OutputFiles() {
  for (Output& output : outputs) {
    if (output.descriptor >= 0) close(output.descriptor);
    if (!output.temporary.empty()) unlink(output.temporary.c_str());
    Forget(output);
  }
}

void OutputFiles::Forget(Output& output) {
  if (output.kept < 0) return;
  std::free(temporaries[output.kept].exchange(nullptr));
  output.kept = -1;
}

bool OutputFiles::Prepare(const std::vector<std::string>& paths, std::string& error) {
  // Temporary files get the permissions a new file would have.
  const mode_t mask = umask(0);
  umask(mask);
  for (const std::string& path : paths) {
    struct stat info;
    const bool exists = stat(path.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
      error = path + ": is a folder, not a file";
      return false;
    }
    if (exists && !S_ISREG(info.st_mode)) {
      // A device or a pipe (/dev/stdout, a named pipe) is written as it is, at the end.
      outputs.push_back(Output{path, "", -1});
      continue;
    }
    std::string name = path + ".tmp-XXXXXX";
    int kept = -1;
    const int descriptor = MakeTemporary(name, kept);
    if (descriptor < 0) {
      error = path + ": cannot be written (" + std::strerror(errno) + ")";
      return false;
    }
    outputs.push_back(Output{path, name, descriptor, false, kept});
    fchmod(descriptor, 0666 & ~mask);
  }
  return true;
}

bool OutputFiles::Commit(const std::vector<std::optional<Text>>& texts, std::string& error) {
  for (size_t k = 0; k < outputs.size(); ++k) {
    Output& output = outputs[k];
    if (output.temporary.empty() || !texts[k]) continue;
    const bool written = WriteAll(output.descriptor, *texts[k]);
    const bool closed = close(output.descriptor) == 0;
    output.descriptor = -1;
    if (!written || !closed) {
      error = output.path + ": cannot be written (" + std::strerror(errno) + ")";
      return false;
    }
  }
  for (size_t k = 0; k < outputs.size(); ++k) {
    Output& output = outputs[k];
    if (output.temporary.empty() || !texts[k]) continue;
    if (std::rename(output.temporary.c_str(), output.path.c_str()) != 0) {
      error = output.path + ": cannot be replaced (" + std::strerror(errno) + ")";
      return false;
    }
    output.temporary.clear();
    output.replaced = true;
    Forget(output);
  }
  for (size_t k = 0; k < outputs.size(); ++k) {
    if (outputs[k].replaced || !outputs[k].temporary.empty() || !texts[k]) continue;
    const int descriptor = open(outputs[k].path.c_str(), O_WRONLY);
    const bool written = descriptor >= 0 && WriteAll(descriptor, *texts[k]);
    if (descriptor >= 0) close(descriptor);
    if (!written) {
      error = outputs[k].path + ": cannot be written (" + std::strerror(errno) + ")";
      return false;
    }
  }
  return true;
}

}  // namespace varn
