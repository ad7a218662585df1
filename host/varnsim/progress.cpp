/*
 * Draws the progress line on stderr, rewriting it in place with a carriage return and an
 * erase-line escape; Update reads the clock only every 64th frame, draws first after one second,
 * then at most every 200 ms.
 */
#include "progress.h"

#include <cstdio>

namespace varn {

Progress::Progress(bool shown, std::string scenario, double until)
    : shown(shown), scenario(std::move(scenario)), until(until), start(Clock::now()),
      nextDraw(start + std::chrono::seconds(1)) {}

Progress::~Progress() {
  if (drawn) std::fprintf(stderr, "\r\033[K");
}

void Progress::Update(double simTime) {
  if (!shown || ++frames % 64 != 0) return;
  const Clock::time_point now = Clock::now();
  if (now < nextDraw) return;
  nextDraw = now + std::chrono::milliseconds(200);
  const double seconds = std::chrono::duration<double>(now - start).count();
  std::fprintf(stderr, "\r\033[K%s: %.1f of %.1f s simulated, %.1fx real time", scenario.c_str(), simTime, until,
               simTime / seconds);
  std::fflush(stderr);
  drawn = true;
}

}  // namespace varn
