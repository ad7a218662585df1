// `varnsim check`: runs the tests of check_tests.h on each vessel class named, each test in a
// child process, and reports PASSED, FAILED, SKIPPED, WARNING, CRASHED or TIMEOUT with the time
// each took and, for what went wrong, its cause, the command that repeats the test and a replay
// (a scenario and key script that `varnsim run` runs to the moment it was seen).
#pragma once

namespace varn {

// The arguments after "check"; prints the report and returns the exit code: 0 when nothing
// failed, crashed or hung, 3 when something did, 1 for a class that cannot be checked, 2 for a
// usage error.
int RunCheck(int argc, const char* const* argv);

}  // namespace varn
