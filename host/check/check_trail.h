// What a check test has done in its latest simulation, kept as a scenario and a key script that a
// `varnsim run` replays: the test tells its trail as it goes, so that even a crash or a hang
// leaves one behind. In a child process each step of the trail is also sent to the checker as a
// line "<kind>\t<text>", from which the checker rebuilds the same trail.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace varn {

// A scenario and the script events that reproduce what a test saw, up to a time.
struct Replay {
  std::string scenario;
  std::vector<std::string> script;  // lines "<time> <vessel> <event> ..."
  double dt = 0.02;
  double until = 0;   // the simulated time by which it has happened
  std::string saved;  // for a state that did not load back: what the vessel saved
  bool Empty() const { return scenario.empty(); }
};

class Trail {
 public:
  // Where each step of the trail is also sent ("kind", "text"); none in the checker itself.
  std::function<void(const char*, const std::string&)> send;

  // A new simulation of this scenario and step length: the script starts empty.
  void Begin(const std::string& scenario, double dt);
  // A script line given to the simulation.
  void Event(const std::string& line);
  // The time by which the action under way will have been stepped.
  void Until(double time);
  // What the test is doing, in words, to place a crash or a hang.
  void Phase(const std::string& text);
  // What the vessel saved, where the finding is a save that does not load back alike.
  void Saved(const std::string& text) { now.saved = text; }

  // Applies a line the child sent; false if it is not a trail line.
  bool Apply(const std::string& kind, const std::string& text);

  const Replay& Now() const { return now; }
  const std::string& PhaseText() const { return phase; }

 private:
  Replay now;
  std::string phase;
};

// A text on one line, and back: backslash, newline and tab are escaped.
std::string EscapeLine(const std::string& text);
std::string UnescapeLine(const std::string& text);

// A time written so that it reads back as the same double.
std::string ExactTime(double time);

}  // namespace varn
