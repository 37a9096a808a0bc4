"""What the linker put into the installer, read from the map it writes beside
the exe (the same name, ending .map): library members the program must not
carry, each named with what pulled it in, and the exe's size beyond the pack
it carries, which must stay within OVERHEAD_BOUND."""

import os
import re
import typing


class ForbiddenMember(typing.NamedTuple):
    pattern: re.Pattern  # matched against the member's file name
    what: str


# Members each costing kilobytes for little, kept out by the program's own code.
FORBIDDEN_MEMBERS = [
    # MinGW's wide printf formatter with its floating-point paths, brought by
    # std::to_wstring and the like.
    ForbiddenMember(re.compile(r"mingw_pformatw\.o$"), "MinGW's wide formatter"),
    # The older, reference-counted string, brought by std::runtime_error and
    # its kin, and the old-ABI exception classes that hold their text in it.
    ForbiddenMember(re.compile(r"^cow-string-inst\.o$"), "the reference-counted string"),
    ForbiddenMember(re.compile(r"^cow-stdexcept\.o$"), "the old-ABI std::runtime_error and its kin"),
    # The library's error paths, which build those exception classes: the
    # program has its own.
    ForbiddenMember(re.compile(r"^functexcept\.o$"), "the library's error paths"),
]

# Everything the exe carries beyond its pack: code, data, the window
# description with its logo, the icon and the version block. (Installing for
# every account, /ALLUSERS, brought the x86 exe from 222,640 to 236,464; its
# deployment as SYSTEM and through the UAC prompt, the held copy, removal by
# the registration's command and the version rule to 255,408.)
OVERHEAD_BOUND = 260_000

MEMBERS_HEADING = "Archive member included to satisfy reference by file (symbol)"
MEMBER_LINE = re.compile(r"^(\S.*?)\(([^()]+)\)(?:\s+(.*))?$")


def map_beside(exe_path):
    with open(os.path.splitext(exe_path)[0] + ".map", encoding="utf-8", errors="replace") as map_file:
        return map_file.read()


def pack_size(payload):
    pack = os.path.join(payload, "pack")
    return sum(os.path.getsize(os.path.join(pack, name)) for name in os.listdir(pack))


def pulled_members(map_text):
    """[(library, member, what pulled it in)] from the map's first section,
    "Archive member included to satisfy reference by file (symbol)"."""
    lines = map_text.splitlines()
    start = next((at for at, line in enumerate(lines) if line == MEMBERS_HEADING), None)
    assert start is not None, "the map has no list of the library members it linked"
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


def linked(map_text, forbidden):
    """One text per member matching forbidden that the map says was linked."""
    return [f"{library}({member}), {forbidden.what}, is linked: pulled in by {reason or '(not named)'}"
            for library, member, reason in pulled_members(map_text) if forbidden.pattern.search(member)]


def beyond_bound(exe_size, pack_size):
    """The size fault as a one-text list, or none within the bound."""
    overhead = exe_size - pack_size
    return [f"{overhead:,} bytes beyond the pack, more than {OVERHEAD_BOUND:,}"] if overhead > OVERHEAD_BOUND else []


def faults(map_text, exe_size, pack_size):
    """One text per fault found; none when the link is as it must be."""
    found = [fault for forbidden in FORBIDDEN_MEMBERS for fault in linked(map_text, forbidden)]
    return found + beyond_bound(exe_size, pack_size)
