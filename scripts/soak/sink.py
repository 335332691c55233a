#!/usr/bin/env python3
"""sink.py FIFO COUNTER: a terminal's sound device. Reads whatever is played into FIFO and
keeps the number of bytes received so far in COUNTER, so the feeder can tell when the
terminal has fallen silent. The FIFO is opened for reading and writing, so the sink outlives
each clip's closing of it; stopping this process (SIGSTOP) stalls the sound."""
import os
import sys
import time

fifo, counter = sys.argv[1], sys.argv[2]
fd = os.open(fifo, os.O_RDWR)
total = 0
written = time.monotonic()
while True:
    total += len(os.read(fd, 65536))
    if time.monotonic() - written > 0.2:
        with open(counter + ".tmp", "w") as f:
            f.write(str(total))
        os.replace(counter + ".tmp", counter)
        written = time.monotonic()
