/*
 * Builds the two tables the checker reads: the documented exceptions for named module libraries,
 * and the seven tests in run order, each with the lowest level that runs it. Both are built once,
 * on first call, into function-local statics, so the references returned stay valid for the whole
 * run. An exception without a fourth value covers a whole test. One with a fourth value only
 * leaves out the state record values whose names start with it.
 */
#include "check_tests.h"

namespace varn {

const std::vector<Expectation>& Expectations() {
  // The list is filled by a lambda called at once, so that loops can add the same entry for each
  // of the four towers.
  static const std::vector<Expectation> expectations = [] {
    std::vector<Expectation> list;
    for (const char* tower : {"VARNTOWER2016EM1", "VARNTOWER2016EM2", "VARNTOWER2016BLOCK2", "VARNTOWER2016EM1BCARGO"})
      list.push_back({tower, "cost",
                      "the tower writes and reads back its state file every step to reseat itself, as it is "
                      "documented to do; its budget is a tenth of a 60 Hz frame for four towers"});
    list.push_back({"VARN_DORORUR2016udi", "state",
                    "the crawler saves only the host's lines: speed, gear, steering, deck height, camera view and "
                    "light switch start from their defaults",
                    "animation"});
    list.push_back({"VARN_DORORUR2016udi", "state", "the crawler's light switch starts from its default", "light"});
    for (const char* tower : {"VARNTOWER2016EM1", "VARNTOWER2016EM2", "VARNTOWER2016BLOCK2", "VARNTOWER2016EM1BCARGO"})
      list.push_back({tower, "state", "the beacons flash: BEACON saves that they flash, not the flash", "beacon"});
    list.push_back({"Kepra-CM", "state",
                    "the capsule saves its configuration (MODE): the solar arrays' position in it starts from the "
                    "configuration's own",
                    "mesh"});
    list.push_back({"Kepra-CM", "state",
                    "the capsule saves its configuration and fairings (MODE, FAIRING): the hatch starts closed",
                    "animation"});
    return list;
  }();
  return expectations;
}

const std::vector<CheckTest>& CheckTests() {
  // With these start levels, level 1 runs five tests, level 2 adds determinism and level 3 adds
  // cost.
  static const std::vector<CheckTest> tests = {
      {"library", 1, "the library loads and exports ovcInit, ovcExit and the module information entries",
       CheckLibrary},
      {"lifecycle", 1,
       "create, define, load an empty block, post-creation, steps, save, exit in order; ovcExit of null; a "
       "hundred instances; two instances animate independently",
       CheckLifecycle},
      {"keys", 1,
       "every scan code down and up, plain, with Shift and with Ctrl, in states of seeded random walks: no crash, "
       "no host error, every state finite, the same key in the same state consumed alike",
       CheckKeys},
      {"state", 1,
       "save and load give back the host's record of the vessel (within --tolerance), and saving again the "
       "same text; the module's own scenario keys given malformed values",
       CheckState},
      {"steps", 1, "step lengths of 0, 1e-6, 1 and 10 s and time acceleration 100: every state finite", CheckSteps},
      {"determinism", 2, "the same seed twice gives the same dump and save, byte for byte", CheckDeterminism},
      {"cost", 3,
       "no heap allocation in steady-state steps (else counted per callback); the cost per vessel-step against "
       "an empty vessel (warning above 20 times)",
       CheckCost},
  };
  return tests;
}

}  // namespace varn
