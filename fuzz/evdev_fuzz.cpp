// Input event records as they come from a reader device, in chunks of any size: every press
// (an EV_KEY record with value 1) is reported once, however the stream is cut. Input: the
// first byte seeds the chunk sizes, the rest is the stream.
#include "fuzz/fuzz_input.h"
#include "reader/evdev_key_source.h"

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

int PressesIn(const QByteArray &stream) {
  int presses = 0;
  for (qsizetype pos = 0; pos + qsizetype(sizeof(input_event)) <= stream.size();
       pos += sizeof(input_event)) {
    input_event event;
    std::memcpy(&event, stream.constData() + pos, sizeof event);
    presses += event.type == EV_KEY && event.value == 1;
  }
  return presses;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 60000)
    return -1; // more than a pipe holds before its reader must run
  FuzzInput input(data, size);
  unsigned seed = input.byte();
  const QByteArray stream = input.rest();
  int fds[2];
  Require(pipe2(fds, O_NONBLOCK) == 0, "no pipe");
  EvdevStream reader;
  int presses = 0;
  const auto onKey = [&](ReaderKey) { ++presses; };
  for (qsizetype pos = 0; pos < stream.size();) {
    seed = seed * 1103515245u + 12345u;
    const qsizetype chunk = std::min<qsizetype>(1 + (seed >> 16) % 97, stream.size() - pos);
    Require(write(fds[1], stream.constData() + pos, size_t(chunk)) == chunk, "pipe write");
    pos += chunk;
    Require(reader.readFrom(fds[0], onKey) == EvdevStream::Result::More, "a stream ended early");
  }
  close(fds[1]);
  errno = 0;
  const auto end = reader.readFrom(fds[0], onKey);
  if (end != EvdevStream::Result::Closed) {
    // Seen once in 1.6 million runs and not again with the same input: say what came instead.
    const std::string what = std::string("no end of stream but ") +
                             (end == EvdevStream::Result::More ? "more" : "a failure") +
                             ", errno " + std::to_string(errno) + " (" + std::strerror(errno) + ")";
    Require(false, what.c_str());
  }
  close(fds[0]);
  Require(presses == PressesIn(stream), "presses lost or doubled");
  return 0;
}
