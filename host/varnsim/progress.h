// One updating line on a terminal while a long run goes: simulated time and real-time factor.
// It appears only once a run has lasted a second, and never when the output is not a terminal.
#pragma once

#include <chrono>
#include <string>

namespace varn {

class Progress {
 public:
  Progress(bool shown, std::string scenario, double until);
  ~Progress();  // clears the line, so that what the program prints next starts clean
  // After each frame; looks at the clock only every few frames.
  void Update(double simTime);

 private:
  using Clock = std::chrono::steady_clock;
  bool shown, drawn = false;
  std::string scenario;
  double until;
  unsigned frames = 0;
  Clock::time_point start, nextDraw;
};

}  // namespace varn
