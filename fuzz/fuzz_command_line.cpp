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
  // As the program hands them over: the command's name first, then its arguments.
  const int argc = static_cast<int>(argv.size()) - 1;
  varn::ParseCommandLine(words[1], argc, argv.data() + 1, cl, error);
  varn::CheckOptions options;
  varn::ParseCheckOptions(argc - 1, argv.data() + 2, options, error);
  return 0;
}
