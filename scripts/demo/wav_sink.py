#!/usr/bin/env python3
"""Drains a FIFO that ALSA's file plugin writes WAV streams into (one stream per opening of
the device, i.e. per clip) and keeps everything heard in one WAV file, its header kept up to
date, so the file can be played at any time.

usage: wav_sink.py FIFO OUT.wav
"""
import os
import struct
import sys


def header(fmt, data_size):
    return (b"RIFF" + struct.pack("<I", 36 + data_size) + b"WAVE" + b"fmt " +
            struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", data_size))


def main():
    fifo, out_path = sys.argv[1], sys.argv[2]
    # Read and write, so that writers never block on opening and we never see end of file.
    fd = os.open(fifo, os.O_RDWR)
    out = open(out_path, "wb")
    fmt, size, buf = None, 0, b""
    while True:
        chunk = os.read(fd, 65536)
        if not chunk:
            continue
        buf += chunk
        while True:
            riff = buf.find(b"RIFF")
            if riff == 0 and len(buf) >= 44 and buf.find(b"data", 12) >= 0:
                fmt_len = struct.unpack("<I", buf[16:20])[0]
                stream_fmt = buf[20:20 + fmt_len]
                data_at = buf.find(b"data", 12)
                if fmt is None:
                    fmt = stream_fmt
                    out.write(header(fmt, 0))
                buf = buf[data_at + 8:]
                continue
            if riff == 0:
                break  # a header not yet complete
            pcm = buf if riff < 0 else buf[:riff]
            keep = len(pcm) % 4 if riff < 0 else 0
            pcm = pcm[:len(pcm) - keep]
            if pcm and fmt is not None:
                out.write(pcm)
                size += len(pcm)
                out.seek(0)
                out.write(header(fmt, size))
                out.seek(0, os.SEEK_END)
                out.flush()
            buf = buf[len(pcm):]
            if riff < 0 or not buf.startswith(b"RIFF"):
                break


if __name__ == "__main__":
    main()
