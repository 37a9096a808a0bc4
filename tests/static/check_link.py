#!/usr/bin/python3
"""What the linker put into the installer, read from the map it writes beside it.

    check_link.py --payload PAYLOAD_DIR EXE   check EXE against EXE's map (the same name, ending .map)
    check_link.py --self-test                 show each fault is caught, on made-up maps

Fails when a library member that the program must not carry is linked in,
naming the object that pulled it in, or when the exe's size beyond the pack
it carries passes OVERHEAD_BOUND. Prints one line per failed check and a
closing "N passed, M failed"; exits non-zero on any failure.
"""

import argparse
import os
import re
import sys

# Members each costing kilobytes for little, kept out by the program's own code.
FORBIDDEN_MEMBERS = [
    # MinGW's wide printf formatter with its floating-point paths, brought by
    # std::to_wstring and the like.
    (re.compile(r"mingw_pformatw\.o$"), "MinGW's wide formatter"),
    # The older, reference-counted string, brought by std::runtime_error and
    # its kin, and the old-ABI exception classes that hold their text in it.
    (re.compile(r"^cow-string-inst\.o$"), "the reference-counted string"),
    (re.compile(r"^cow-stdexcept\.o$"), "the old-ABI std::runtime_error and its kin"),
    # The library's error paths, which build those exception classes: the
    # program has its own.
    (re.compile(r"^functexcept\.o$"), "the library's error paths"),
]

# Everything the exe carries beyond its pack: code, data, the window
# description with its logo, the icon and the version block.
OVERHEAD_BOUND = 225_000

MEMBER_LINE = re.compile(r"^(\S.*?)\(([^()]+)\)(?:\s+(.*))?$")


def pulled_members(map_text):
    """[(library, member, what pulled it in)] from the map's first section,
    "Archive member included to satisfy reference by file (symbol)"."""
    lines = map_text.splitlines()
    try:
        start = lines.index("Archive member included to satisfy reference by file (symbol)")
    except ValueError:
        raise SystemExit("the map has no list of the library members it linked")
    members = []
    for line in lines[start + 1:]:
        if line and not line[0].isspace():
            match = MEMBER_LINE.match(line)
            if not match:
                break  # the next section
            members.append([os.path.basename(match.group(1)), match.group(2), (match.group(3) or "").strip()])
        elif line.strip() and members and not members[-1][2]:
            members[-1][2] = line.strip()
    # Libraries by their names, without the toolchain's folders.
    return [(library, member, re.sub(r"\S*/(\S+?\.a\()", r"\1", reason)) for library, member, reason in members]


def faults(map_text, exe_size, pack_size):
    """One text per fault found; none when the link is as it must be."""
    found = []
    for library, member, reason in pulled_members(map_text):
        for pattern, what in FORBIDDEN_MEMBERS:
            if pattern.search(member):
                found.append(f"{library}({member}), {what}, is linked: pulled in by {reason or '(not named)'}")
    overhead = exe_size - pack_size
    if overhead > OVERHEAD_BOUND:
        found.append(f"{overhead:,} bytes beyond the pack, more than {OVERHEAD_BOUND:,}")
    return found


def check(exe, payload):
    with open(os.path.splitext(exe)[0] + ".map", encoding="utf-8", errors="replace") as map_file:
        map_text = map_file.read()
    pack = os.path.join(payload, "pack")
    pack_size = sum(os.path.getsize(os.path.join(pack, name)) for name in os.listdir(pack))
    found = faults(map_text, os.path.getsize(exe), pack_size)
    print(f"{os.path.basename(exe)}: {os.path.getsize(exe) - pack_size:,} bytes beyond the pack "
          f"(bound {OVERHEAD_BOUND:,})")
    for fault in found:
        print("FAIL", fault)
    checks = len(FORBIDDEN_MEMBERS) + 1
    print(f"{checks - len(found)} passed, {len(found)} failed")
    return 1 if found else 0


MADE_UP_MAP = """Archive member included to satisfy reference by file (symbol)

/usr/lib/gcc/i686-w64-mingw32/12-win32/libstdc++.a(eh_alloc.o)
                              /tmp/cc1.ltrans0.ltrans.o (__cxa_allocate_exception)
/usr/lib/gcc/i686-w64-mingw32/12-win32/libstdc++.a(new_op.o)  main.cpp.obj (operator new(unsigned int))
{extra}
Discarded input sections

 .text          0x00000000        0x0 /usr/lib/gcc/i686-w64-mingw32/12-win32/libstdc++.a(functexcept.o)
"""

SELF_TEST_CASES = [
    # (what, member lines, exe size beyond the pack, the fault's words)
    ("the wide formatter", "/usr/i686-w64-mingw32/lib/libmingwex.a(lib32_libmingwex_a-mingw_pformatw.o)\n"
     "                              /usr/i686-w64-mingw32/lib/libmingwex.a(lib32_libmingwex_a-mingw_vsnprintfw.o) (__mingw_wpformat)",
     1000, "MinGW's wide formatter, is linked: pulled in by "
     "libmingwex.a(lib32_libmingwex_a-mingw_vsnprintfw.o) (__mingw_wpformat)"),
    ("the reference-counted string", "/usr/lib/gcc/x/libstdc++.a(cow-string-inst.o)  cow-stdexcept.o (std::string::swap(std::string&))",
     1000, "the reference-counted string, is linked: pulled in by cow-stdexcept.o (std::string::swap(std::string&))"),
    ("the old-ABI exception classes", "/usr/lib/gcc/x/libstdc++.a(cow-stdexcept.o)\n"
     "                              FormLoading.cpp.obj (symbol from plugin) (std::runtime_error::runtime_error(char const*))",
     1000, "std::runtime_error and its kin, is linked: pulled in by FormLoading.cpp.obj"),
    ("the library's error paths", "/usr/lib/gcc/x/libstdc++.a(functexcept.o)\n"
     "                              main.cpp.obj (symbol from plugin) (std::__throw_bad_alloc())",
     1000, "the library's error paths, is linked: pulled in by main.cpp.obj (symbol from plugin) (std::__throw_bad_alloc())"),
    ("an exe past its bound", "", OVERHEAD_BOUND + 1, f"{OVERHEAD_BOUND + 1:,} bytes beyond the pack"),
]


def self_test():
    failed = 0
    clean = faults(MADE_UP_MAP.format(extra=""), OVERHEAD_BOUND, 0)
    if clean:
        print("FAIL a clean link at the bound is refused:", clean)
        failed += 1
    for what, extra, overhead, expected in SELF_TEST_CASES:
        found = faults(MADE_UP_MAP.format(extra=extra), overhead, 0)
        if len(found) != 1 or expected not in found[0]:
            print(f"FAIL {what}: expected one fault naming {expected!r}, found {found}")
            failed += 1
    checks = len(SELF_TEST_CASES) + 1
    print(f"{checks - failed} passed, {failed} failed")
    return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--payload", help="the payload folder the exe was built from")
    parser.add_argument("--self-test", action="store_true", help="show each fault is caught, on made-up maps")
    parser.add_argument("exe", nargs="?")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    if not args.exe or not args.payload:
        parser.error("EXE and --payload are needed")
    return check(args.exe, args.payload)


if __name__ == "__main__":
    sys.exit(main())
