/*
 * Runs an attempt and tracks whether the last one failed. While a run of failures lasts, the
 * message boxes of later attempts are turned into log lines, so only the first failure reaches the
 * operator.
 */
#include "counter/failure_run.h"

#include "data/error.h"
#include "data/log_file.h"
#include "data/message_box.h"

#include <optional>

namespace {

// Turns the boxes of a repeated failure into log lines while it lives.
class BoxesToLog : public MessageBoxes {
public:
  // Installs itself as the current boxes and puts the previous ones back when destroyed. Its scope
  // ends before failing_ changes, so boxes after the attempt are shown normally.
  BoxesToLog() : previous_(&CurrentMessageBoxes()) { SetMessageBoxes(this); }
  ~BoxesToLog() override { SetMessageBoxes(previous_); }
  void show(const QString &text, int kind) override {
    LogProgramLine(MsgCaption(kind) + QStringLiteral(" (opakovaně): ") + text);
  }

private:
  MessageBoxes *previous_;
};

} // namespace

bool FailureRun::Attempt(const std::function<bool()> &attempt) {
  bool ok = false;
  {
    std::optional<BoxesToLog> quiet;
    if (failing_)
      quiet.emplace();
    try {
      ok = attempt();
    } catch (const Error &e) {
      // A first failure is logged here and shown as a box. On later failures the box itself goes
      // to the log through BoxesToLog, so each Error is logged once either way.
      if (!failing_)
        LogProgramLine(MsgCaption(mkError) + QStringLiteral(": ") + e.message());
      ShowMsg(e.message(), mkError);
    }
  }
  failing_ = !ok;
  return ok;
}
