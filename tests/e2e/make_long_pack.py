#!/usr/bin/python3
"""Usage: make_long_pack.py FOLDER COUNT

Writes a pack for the tests that act while the install run is going: COUNT
small items (one skin in five, the rest sounds), so that the run's pause of
a tenth of a second after each copy makes it last COUNT/10 seconds. Each
item holds its own line, so a file written to the wrong name shows.
"""
import shutil
import sys
from pathlib import Path


def line_of(number):
    if number % 5 == 1:
        return "{%08x-0000-4000-8000-%012x}.zip" % (number, number)
    return "Long-Pack-Clip-%03d.mp3" % number


def main():
    folder, count = Path(sys.argv[1]), int(sys.argv[2])
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    lines = [line_of(number) for number in range(1, count + 1)]
    for line in lines:
        (folder / line).write_text((line + "\n") * 16)
    (folder / "CONTENTS.txt").write_bytes("".join(line + "\r\n" for line in lines).encode("ascii"))


if __name__ == "__main__":
    main()
