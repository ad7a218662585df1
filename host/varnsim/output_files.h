// The files a run writes (save, dump, trace, report), all or nothing: before the run each gets
// a temporary file beside it, so that a path that cannot be written is refused before anything
// runs; after the run every text goes to its temporary file, and only when all are written do
// they replace the real files. Temporary files left over are removed, also by a signal handler
// (RemoveTemporaryFiles). A path that is a device or a pipe (/dev/stdout) is written directly, last.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varn {

// Removes the temporary files of every OutputFiles there is now. Async-signal-safe: it reads
// names kept for it and calls only unlink.
void RemoveTemporaryFiles();

class OutputFiles {
 public:
  OutputFiles() = default;
  OutputFiles(const OutputFiles&) = delete;
  OutputFiles& operator=(const OutputFiles&) = delete;
  ~OutputFiles();  // removes the temporary files not yet moved into place

  // A temporary file beside each path; false with a message naming the path if one cannot be made
  // or the path is a folder.
  bool Prepare(const std::vector<std::string>& paths, std::string& error);
  // A file's text, in pieces written one after the other.
  using Text = std::vector<std::string_view>;
  // Writes texts[k] for paths[k], then replaces the real files; a path without a text is left as
  // it was. False with a message on failure, leaving the real files as they were.
  bool Commit(const std::vector<std::optional<Text>>& texts, std::string& error);

 private:
  struct Output {
    std::string path, temporary;
    int descriptor = -1;
    bool replaced = false;  // moved into place from its temporary file
    int kept = -1;          // where RemoveTemporaryFiles finds the temporary file's name
  };
  void Forget(Output& output);  // the temporary file is gone or in place
  std::vector<Output> outputs;
};

}  // namespace varn
