#pragma once

#include <QString>
#include <functional>

// Repeated attempts at one thing that can stay broken for a while (opening the voice table,
// playing on the sound device): the first failure of a run of failures is shown to the
// operator, the later ones of that run only go to the program's log, until an attempt
// succeeds.
class FailureRun {
public:
  // Runs the attempt, which either reports its own failure through the message boxes and
  // returns false, or throws Error, shown here. Returns whether it succeeded.
  bool Attempt(const std::function<bool()> &attempt);
  bool Failing() const { return failing_; }

private:
  bool failing_ = false;
};
