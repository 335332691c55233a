#include "app/top_level.h"

#include "data/error.h"
#include "data/message_box.h"

// Shows an Error's message or a std::exception's text as an error box; other exceptions still
// escape.
void RunReported(const std::function<void()> &handler) {
  try {
    handler();
  } catch (const Error &e) {
    ShowMsg(e.message(), mkError);
  } catch (const std::exception &e) {
    ShowMsg(QString::fromLocal8Bit(e.what()), mkError);
  }
}
