#include "output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace varn {

namespace {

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

OutputFiles::~OutputFiles() {
  for (const Output& output : outputs) {
    if (output.descriptor >= 0) close(output.descriptor);
    if (!output.temporary.empty()) unlink(output.temporary.c_str());
  }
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
    const int descriptor = mkstemp(&name[0]);
    if (descriptor < 0) {
      error = path + ": cannot be written (" + std::strerror(errno) + ")";
      return false;
    }
    outputs.push_back(Output{path, name, descriptor});
    fchmod(descriptor, 0666 & ~mask);
  }
  return true;
}

bool OutputFiles::Commit(const std::vector<Text>& texts, std::string& error) {
  for (size_t k = 0; k < outputs.size(); ++k) {
    Output& output = outputs[k];
    if (output.temporary.empty()) continue;
    const bool written = WriteAll(output.descriptor, texts[k]);
    const bool closed = close(output.descriptor) == 0;
    output.descriptor = -1;
    if (!written || !closed) {
      error = output.path + ": cannot be written (" + std::strerror(errno) + ")";
      return false;
    }
  }
  // Devices and pipes are written before any file is replaced: one that fails (a full disk
  // behind /dev/full) then leaves every file as it was.
  for (size_t k = 0; k < outputs.size(); ++k) {
    if (!outputs[k].temporary.empty()) continue;
    const int descriptor = open(outputs[k].path.c_str(), O_WRONLY);
    const bool written = descriptor >= 0 && WriteAll(descriptor, texts[k]);
    if (descriptor >= 0) close(descriptor);
    if (!written) {
      error = outputs[k].path + ": cannot be written (" + std::strerror(errno) + ")";
      return false;
    }
  }
  for (Output& output : outputs) {
    if (output.temporary.empty()) continue;
    if (std::rename(output.temporary.c_str(), output.path.c_str()) != 0) {
      error = output.path + ": cannot be replaced (" + std::strerror(errno) + ")";
      return false;
    }
    output.temporary.clear();
  }
  return true;
}

}  // namespace varn
