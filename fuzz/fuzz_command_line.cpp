// The command line on fuzzed arguments (NUL separates them): the parsers of varnsim and of
// varnsim check accept or refuse them, never more.
#include "check_options.h"
#include "command_line.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  std::vector<std::string> words = {"varnsim"};
  std::string word;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\0') {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  words.push_back(word);
  std::vector<const char*> argv;
  for (const auto& w : words) argv.push_back(w.c_str());
  std::string error;
  varn::CommandLine cl;
  varn::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), cl, error);
  varn::CheckOptions options;
  varn::ParseCheckOptions(static_cast<int>(argv.size()) - 1, argv.data() + 1, options, error);
  return 0;
}
