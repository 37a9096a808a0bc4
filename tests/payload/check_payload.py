#!/usr/bin/python3
"""Format checks for the installer's payload directory.

    check_payload.py [PAYLOAD_DIR]              check pack/, icon/, logo/
    check_payload.py --self-test [PAYLOAD_DIR]  corrupt copies, show each fault is caught

PAYLOAD_DIR defaults to the repository's payload/. Prints one line per failed
rule and a closing "N passed, M failed"; exits non-zero on any failure.

The checks read every format with their own struct-level parsing (plus
Python's zipfile and mutagen as second opinions) and share no code with the
generator, so a generator bug cannot hide itself here.
"""

import datetime
import io
import os
import re
import shutil
import struct
import sys
import tempfile
import zipfile
import zlib

# --- what the payload must hold ---------------------------------------------------

MANIFEST_NAME = "CONTENTS.txt"
MANIFEST_SIZE = 494

SKIN_LINES = [
    "{0d63b46d-b0df-46ff-bf73-d516d33bd81c}.zip",
    "{2d02ffee-c944-41a7-8ba8-b044fcce4a2f}.zip",
    "{947455a0-ac17-410d-be8c-576ded00416f}.zip",
    "{abbcfaf7-004b-47c9-8f75-79f5d98b124f}.zip",
    "{bcb57100-a503-480b-92a1-2b94db0f8751}.zip",
]

# Sound lines 6..12: line length, stored-name length, kbit/s, Hz, ID3v1 tag at the end.
SOUND_LINES = [
    (35, 26, 56, 44100, True),
    (40, 30, 56, 44100, False),
    (47, 38, 128, 48000, False),
    (43, 34, 128, 48000, False),
    (41, 33, 128, 48000, False),
    (28, 21, 128, 44100, True),
    (26, 20, 56, 44100, True),
]

# Skin archive members in order: name, format, pixel size.
SKIN_MEMBERS = [
    ("skin.properties", "text", None),
    ("TrayButtonUp.jpg", "jpeg", (181, 50)),
    ("TrayButtonDown.jpg", "jpeg", (181, 50)),
    ("imgShort.jpg", "jpeg", (362, 354)),
    ("imgLongTop.jpg", "jpeg", (362, 166)),
    ("imgLongUpper.jpg", "jpeg", (362, 190)),
    ("imgLongLower.jpg", "jpeg", (362, 184)),
    ("imgLongMedium.png", "png-rgb", (362, 1)),
    ("imgHeadPhones.png", "png-rgba", (21, 17)),
    ("btnPlay.jpg", "jpeg", (176, 44)),
    ("btnPausePlay.jpg", "jpeg", (176, 44)),
    ("btnRecord.jpg", "jpeg", (176, 44)),
    ("btnPauseRec.jpg", "jpeg", (176, 44)),
    ("btnNext.jpg", "jpeg", (140, 35)),
    ("btnPrevious.jpg", "jpeg", (140, 35)),
    ("btnDelete.jpg", "jpeg", (140, 35)),
    ("btnStop.jpg", "jpeg", (140, 35)),
    ("btnOptions.jpg", "jpeg", (21, 16)),
    ("btnHelp.jpg", "jpeg", (21, 16)),
    ("btnExport.jpg", "jpeg", (21, 16)),
    ("btnEmail.jpg", "jpeg", (21, 16)),
    ("btnClose.jpg", "jpeg", (140, 35)),
    ("SkinnedButton.png", "png-rgba", (74, 27)),
    ("Preview.png", "png-rgba", (130, 145)),
]

HEX6 = re.compile(r"^[0-9A-Fa-f]{6}$")
# skin.properties keys in their required order: key, how many of the five
# skins carry it ("all" or a count), value rule.
PROPERTY_KEYS = [
    ("name", "all", lambda v, line: v == ""),
    ("color.tray.foreground", 2, lambda v, line: HEX6.match(v)),
    ("is_short_image", "all", lambda v, line: v == "true"),
    ("color.display.background", "all", lambda v, line: HEX6.match(v)),
    ("public", "all", lambda v, line: v == "true"),
    ("author", "all", lambda v, line: v.strip() != ""),
    ("keywords", "all", lambda v, line: all(p.strip() for p in v.split(","))),
    ("color.tray.background", 1, lambda v, line: HEX6.match(v)),
    ("comment", 1, lambda v, line: v.strip() != ""),
    ("skinid", "all", lambda v, line: v == line[:-len(".zip")]),
    ("version", "all", lambda v, line: v == "2.0"),
    ("title", "all", lambda v, line: v.strip() != ""),
    ("buttonskin.leftmargin", "all", lambda v, line: v == "18"),
    ("color.display.foreground", "all", lambda v, line: HEX6.match(v)),
]
FREE_TEXT_KEYS = ("author", "keywords", "comment", "title")
DATE_LINE = re.compile(r"^#(Mon|Tue|Wed|Thu|Fri|Sat|Sun) "
                       r"(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                       r"(\d\d) (\d\d):(\d\d):(\d\d) ([A-Z]{3,5}) (\d{4})$")

ID3V2_FRAMES_REQUIRED = {"TXXX", "TIT2", "TYER"}
ID3V2_FRAMES_ALLOWED = ID3V2_FRAMES_REQUIRED | {"PRIV", "TPE1"}

ICON_SIZES = [48, 32, 16]

LOGO_SIZE = (142, 111)
LOGO_FILE_BYTES = 47562
LOGO_GROUND = (233, 211, 23)
LOGO_EDGE_SHARE = 0.95          # "nearly every" edge pixel is the ground colour


# --- results ------------------------------------------------------------------

class Results:
    """Counts rules; each rule applied to one subject passes or fails once."""

    def __init__(self):
        self.passed = 0
        self.failures = []          # (rule, subject, message)

    def rule(self, rule, subject, fn, *args):
        """fn returns a list of problems (empty: pass). An exception inside
        a rule is that rule's failure, never the end of the run."""
        try:
            problems = list(fn(*args))
        except Exception as e:      # a parse error is a finding, not a crash
            problems = ["%s: %s" % (type(e).__name__, e)]
        if problems:
            shown = "; ".join(problems[:3]) + (" (+%d more)" % (len(problems) - 3)
                                               if len(problems) > 3 else "")
            self.failures.append((rule, subject, shown))
        else:
            self.passed += 1

    def failed(self, rule):
        return any(r == rule for r, _, _ in self.failures)


def read(path):
    with open(path, "rb") as f:
        return f.read()


# --- manifest -------------------------------------------------------------------

def manifest_lines(data):
    return data.decode("ascii").split("\r\n")[:-1]


def check_manifest_bytes(data):
    p = []
    if len(data) != MANIFEST_SIZE:
        p.append("%d bytes, expected %d" % (len(data), MANIFEST_SIZE))
    bad = sorted({b for b in data if b >= 0x80 or b in (0, 0x20, 0x09)})
    if bad:
        p.append("forbidden bytes %s" % ", ".join("0x%02X" % b for b in bad))
    return p


def check_manifest_line_ends(data):
    p = []
    if not data.endswith(b"\r\n"):
        p.append("last line not ended by CR LF")
    if data.count(b"\r") != data.count(b"\r\n") or data.count(b"\n") != data.count(b"\r\n"):
        p.append("a lone CR or LF")
    return p


def check_manifest_shape(lines):
    p = []
    if len(lines) != 12:
        p.append("%d lines, expected 12" % len(lines))
    if any(line == "" for line in lines):
        p.append("an empty line")
    return p


def check_skin_lines(lines):
    p = []
    if lines[:5] != SKIN_LINES:
        p.append("skin lines differ: %s" % lines[:5])
    if lines[:5] != sorted(lines[:5]):
        p.append("skin lines not ascending")
    form = re.compile(r"^\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\}\.zip$")
    p += ["bad skin line %r" % line for line in lines[:5] if not form.match(line)]
    return p


def sound_title(line):
    return line[:-len(".mp3")]


def stored_name(line):
    return sound_title(line).replace("-", "").upper()


def check_sound_lines(lines):
    p = []
    sounds = lines[5:]
    form = re.compile(r"^[A-Za-z0-9]+(-[A-Za-z0-9]+)*\.mp3$")
    for n, (line, (line_len, name_len, _, _, _)) in enumerate(zip(sounds, SOUND_LINES), 6):
        if not form.match(line):
            p.append("line %d %r is not hyphen-joined words + .mp3" % (n, line))
        if len(line) != line_len:
            p.append("line %d has %d characters, expected %d" % (n, len(line), line_len))
        if len(stored_name(line)) != name_len:
            p.append("line %d stored name has %d characters, expected %d"
                     % (n, len(stored_name(line)), name_len))
        title = sound_title(line)
        if title == title.lower() or title == title.upper():
            p.append("line %d title is not in mixed case" % n)
    if len(sounds) != len(SOUND_LINES):
        p.append("%d sound lines, expected %d" % (len(sounds), len(SOUND_LINES)))
    return p


def check_sound_order(lines):
    sounds = lines[5:]
    p = []
    # Case-insensitive; "-" before "." (plain ASCII order of the lower-cased text).
    if sounds != sorted(sounds, key=str.lower):
        p.append("sound lines not in case-insensitive ascending order")
    for longer, shorter in ((3, 4), (5, 6)):
        if len(sounds) > shorter and sound_title(sounds[longer]) != sound_title(sounds[shorter]) + "-2":
            p.append("line %d is not line %d's title + \"-2\"" % (longer + 6, shorter + 6))
    names = [stored_name(s) for s in sounds]
    if len(set(names)) != len(names):
        p.append("two sound lines share a stored name")
    return p


def check_pack_files(pack_dir, lines):
    present = set(os.listdir(pack_dir))
    wanted = set(lines) | {MANIFEST_NAME}
    p = ["missing %s" % n for n in sorted(wanted - present)]
    p += ["unlisted file %s" % n for n in sorted(present - wanted)]
    return p


# --- zip, read by hand ---------------------------------------------------------------

LOCAL = struct.Struct("<IHHHHHIIIHH")
CENTRAL = struct.Struct("<IHHHHHHIIIHHHHHII")
EOCD = struct.Struct("<IHHHHIIH")
DESCRIPTOR = struct.Struct("<IIII")


def parse_central(data):
    """EOCD fields and the central records (dicts), found from the end."""
    end = len(data) - EOCD.size
    sig, disk, cd_disk, n_disk, n_total, cd_size, cd_offset, comment_len = \
        EOCD.unpack_from(data, end)
    if sig != 0x06054B50:
        raise ValueError("no end-of-central-directory record in the last 22 bytes")
    eocd = dict(disk=disk, cd_disk=cd_disk, n_disk=n_disk, n_total=n_total,
                cd_size=cd_size, cd_offset=cd_offset, comment_len=comment_len, at=end)
    records = []
    pos = cd_offset
    for _ in range(n_total):
        f = CENTRAL.unpack_from(data, pos)
        if f[0] != 0x02014B50:
            raise ValueError("central record %d has no signature" % len(records))
        rec = dict(made_by=f[1], needed=f[2], flags=f[3], method=f[4], time=f[5],
                   date=f[6], crc=f[7], csize=f[8], usize=f[9], extra_len=f[11],
                   comment_len=f[12], disk=f[13], internal=f[14], external=f[15],
                   offset=f[16], at=pos)
        rec["name"] = data[pos + CENTRAL.size:pos + CENTRAL.size + f[10]].decode("ascii")
        pos += CENTRAL.size + f[10] + f[11] + f[12]
        records.append(rec)
    eocd["cd_end"] = pos
    return eocd, records


def check_zip_end(data):
    eocd, records = parse_central(data)
    p = []
    if eocd["comment_len"] != 0:
        p.append("archive comment present")
    if eocd["at"] + EOCD.size != len(data):
        p.append("bytes after the end record")
    if (eocd["disk"], eocd["cd_disk"]) != (0, 0) or eocd["n_disk"] != eocd["n_total"]:
        p.append("multi-disk fields set")
    if eocd["n_total"] != len(SKIN_MEMBERS):
        p.append("%d members, expected %d" % (eocd["n_total"], len(SKIN_MEMBERS)))
    if eocd["cd_end"] - eocd["cd_offset"] != eocd["cd_size"] or eocd["cd_end"] != eocd["at"]:
        p.append("central directory size or position inconsistent")
    return p


def check_zip_central(data):
    _, records = parse_central(data)
    p = []
    for r in records:
        n = r["name"]
        if r["made_by"] != 20:
            p.append("%s: version made by 0x%04X, expected 20 on MS-DOS" % (n, r["made_by"]))
        if r["needed"] != 20:
            p.append("%s: version needed %d" % (n, r["needed"]))
        if not r["flags"] & 0x0008 or r["flags"] & 0x0001:
            p.append("%s: flags 0x%04X (bit 3 must be set, no encryption)" % (n, r["flags"]))
        if r["method"] != 8:
            p.append("%s: method %d, expected deflate" % (n, r["method"]))
        if r["extra_len"] or r["comment_len"]:
            p.append("%s: extra field or comment" % n)
        if r["disk"] or r["internal"] or r["external"]:
            p.append("%s: disk %d, attributes %d/%d" % (n, r["disk"], r["internal"], r["external"]))
    return p


def walk_locals(data):
    """Follow local header, data and descriptor from offset 0 onwards, in
    central-directory order; yields (central record, local fields, descriptor
    fields, descriptor position, end position)."""
    eocd, records = parse_central(data)
    for r in records:
        f = LOCAL.unpack_from(data, r["offset"])
        name_end = r["offset"] + LOCAL.size + f[9]
        local = dict(sig=f[0], needed=f[1], flags=f[2], method=f[3], time=f[4], date=f[5],
                     crc=f[6], csize=f[7], usize=f[8], extra_len=f[10],
                     name=data[r["offset"] + LOCAL.size:name_end].decode("ascii"))
        desc_at = name_end + f[10] + r["csize"]
        desc = DESCRIPTOR.unpack_from(data, desc_at)
        yield r, local, desc, desc_at, desc_at + DESCRIPTOR.size


def check_zip_locals(data):
    p = []
    for r, local, _, _, _ in walk_locals(data):
        n = r["name"]
        if local["sig"] != 0x04034B50:
            p.append("%s: no local header at offset %d" % (n, r["offset"]))
            continue
        if local["name"] != n:
            p.append("%s: local header names %r" % (n, local["name"]))
        if local["needed"] != 20:
            p.append("%s: local version needed %d" % (n, local["needed"]))
        if not local["flags"] & 0x0008 or local["flags"] != r["flags"]:
            p.append("%s: local flags 0x%04X (bit 3 must be set, as in central)" % (n, local["flags"]))
        if local["method"] != 8:
            p.append("%s: local method %d" % (n, local["method"]))
        if (local["crc"], local["csize"], local["usize"]) != (0, 0, 0):
            p.append("%s: local header carries CRC or sizes" % n)
        if local["extra_len"]:
            p.append("%s: local extra field" % n)
        if (local["time"], local["date"]) != (r["time"], r["date"]):
            p.append("%s: local and central date differ" % n)
    return p


def check_zip_descriptors(data):
    p = []
    for r, _, desc, _, _ in walk_locals(data):
        n = r["name"]
        if desc[0] != 0x08074B50:
            p.append("%s: data descriptor has no signature" % n)
        elif desc[1:] != (r["crc"], r["csize"], r["usize"]):
            p.append("%s: descriptor CRC/sizes differ from the central record" % n)
    return p


def check_zip_layout(data):
    eocd, _ = parse_central(data)
    expected_next = 0
    p = []
    for r, _, _, _, end in walk_locals(data):
        if r["offset"] != expected_next:
            p.append("%s: starts at %d, expected %d (gap or overlap)"
                     % (r["name"], r["offset"], expected_next))
        expected_next = end
    if eocd["cd_offset"] != expected_next:
        p.append("central directory at %d, expected right after the last member (%d)"
                 % (eocd["cd_offset"], expected_next))
    return p


def check_zip_with_zipfile(data):
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        bad = z.testzip()
        p = ["CRC or data error in %s" % bad] if bad else []
        if any(i.is_dir() for i in z.infolist()):
            p.append("folder entries present")
    return p


def check_zip_members(data):
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        names = z.namelist()
    wanted = [m[0] for m in SKIN_MEMBERS]
    if names == wanted:
        return []
    if sorted(names) == sorted(wanted):
        first = next(i for i, (a, b) in enumerate(zip(names, wanted)) if a != b)
        return ["member %d is %s, expected %s (order)" % (first + 1, names[first], wanted[first])]
    return ["members %s, expected %s" % (names, wanted)]


def jpeg_frame(data):
    """(SOF marker, precision, width, height, components) of a JPEG."""
    if data[:2] != b"\xFF\xD8":
        raise ValueError("no JPEG start marker")
    pos = 2
    while pos + 4 <= len(data):
        if data[pos] != 0xFF:
            raise ValueError("marker expected at %d" % pos)
        marker = data[pos + 1]
        if marker == 0xFF:
            pos += 1
            continue
        length = struct.unpack_from(">H", data, pos + 2)[0]
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            precision, height, width, comps = struct.unpack_from(">BHHB", data, pos + 4)
            return marker, precision, width, height, comps
        if marker == 0xDA:
            break
        pos += 2 + length
    raise ValueError("no frame header before the scan")


def png_header(data):
    """IHDR fields of a PNG: width, height, bit depth, colour type."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("no PNG signature")
    length, kind = struct.unpack_from(">I4s", data, 8)
    if kind != b"IHDR" or length != 13:
        raise ValueError("first chunk is not IHDR")
    body = data[16:29]
    if zlib.crc32(kind + body) != struct.unpack_from(">I", data, 29)[0]:
        raise ValueError("IHDR CRC mismatch")
    width, height, depth, colour = struct.unpack(">IIBB", body[:10])
    return width, height, depth, colour


def check_zip_images(data):
    p = []
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        present = set(z.namelist())
        for name, kind, size in SKIN_MEMBERS:
            if kind == "text" or name not in present:
                continue
            body = z.read(name)
            try:
                if kind == "jpeg":
                    marker, precision, w, h, comps = jpeg_frame(body)
                    if marker != 0xC0:
                        p.append("%s: frame marker FF%02X, expected baseline FFC0" % (name, marker))
                    if comps != 3 or precision != 8:
                        p.append("%s: %d components of %d bits" % (name, comps, precision))
                else:
                    w, h, depth, colour = png_header(body)
                    want = 2 if kind == "png-rgb" else 6
                    if depth != 8 or colour != want:
                        p.append("%s: bit depth %d, colour type %d, expected 8 and %d"
                                 % (name, depth, colour, want))
                if (w, h) != size:
                    p.append("%s: %dx%d, expected %dx%d" % (name, w, h, size[0], size[1]))
            except ValueError as e:
                p.append("%s: %s" % (name, e))
    return p


# --- skin.properties ---------------------------------------------------------------

def properties_of(data):
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        return z.read("skin.properties")


def parse_properties(raw):
    """[(key, raw value)] of the key lines; raises on a line without '='."""
    lines = raw.decode("ascii").split("\r\n")[:-1]
    pairs = []
    for line in lines[2:]:
        key, sep, value = line.partition("=")
        if not sep:
            raise ValueError("line %r has no '='" % line)
        pairs.append((key, value))
    return lines, pairs


def check_properties_text(raw):
    p = []
    if any(b >= 0x80 for b in raw):
        p.append("bytes beyond 7 bits")
    if not raw.endswith(b"\r\n") or raw.count(b"\n") != raw.count(b"\r\n") \
            or raw.count(b"\r") != raw.count(b"\r\n"):
        p.append("line ends are not all CR LF")
    lines, _ = parse_properties(raw)
    if not lines or lines[0] != "#":
        p.append("first line is not '#'")
    m = DATE_LINE.match(lines[1]) if len(lines) > 1 else None
    if not m:
        p.append("second line %r is not '#' + weekday month day time zone year"
                 % (lines[1] if len(lines) > 1 else None))
    else:
        month = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split().index(m.group(2)) + 1
        when = datetime.datetime(int(m.group(8)), month, int(m.group(3)), int(m.group(4)),
                                 int(m.group(5)), int(m.group(6)))
        if when.strftime("%a") != m.group(1):
            p.append("%s is not a %s" % (when.date(), m.group(1)))
    return p


def check_properties_keys(raw, line):
    _, pairs = parse_properties(raw)
    order = [k for k, _, _ in PROPERTY_KEYS]
    keys = [k for k, _ in pairs]
    p = []
    for key in keys:
        if key not in order:
            p.append("unknown key %r" % key)
        if key != key.strip():
            p.append("space around '=' after %r" % key)
    if len(set(keys)) != len(keys):
        p.append("a key appears twice")
    known = [k for k in keys if k in order]
    if known != sorted(known, key=order.index):
        p.append("keys out of order: %s" % known)
    for key, presence, valid in PROPERTY_KEYS:
        if presence == "all" and key not in keys:
            p.append("missing %s" % key)
    for key, value in pairs:
        rule = {k: v for k, _, v in PROPERTY_KEYS}.get(key)
        if value != value.lstrip():
            p.append("space after '=' in %s" % key)
        if rule and not rule(value.replace("\\!", "!"), line):
            p.append("%s=%r is not valid" % (key, value))
    return p


def check_properties_escapes(raw):
    _, pairs = parse_properties(raw)
    return ["%s has an unescaped '!'" % k for k, v in pairs if re.search(r"(?<!\\)!", v)]


def check_properties_across_skins(all_raw):
    """Optional keys in exactly the stated number of skins; the '!' escape is
    used somewhere, so readers of the pack meet it."""
    keys_per_skin = [[k for k, _ in parse_properties(raw)[1]] for raw in all_raw]
    p = []
    for key, presence, _ in PROPERTY_KEYS:
        if presence != "all":
            count = sum(key in keys for keys in keys_per_skin)
            if count != presence:
                p.append("%s in %d skins, expected %d" % (key, count, presence))
    escaped = any("\\!" in v for raw in all_raw for k, v in parse_properties(raw)[1]
                  if k in FREE_TEXT_KEYS)
    if not escaped:
        p.append("no free text uses the '\\!' escape")
    return p


# --- sound clips ------------------------------------------------------------------

BITRATES = [None, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, None]
SAMPLE_RATES = [44100, 48000, 32000, None]


def id3v2_length(data):
    if data[:3] != b"ID3":
        raise ValueError("no ID3v2 tag at the start")
    s = data[6:10]
    if any(b & 0x80 for b in s):
        raise ValueError("ID3v2 size is not synchsafe")
    return 10 + ((s[0] << 21) | (s[1] << 14) | (s[2] << 7) | s[3])


def has_id3v1(data):
    return len(data) >= 128 and data[-128:-125] == b"TAG"


def mpeg_frames(data):
    """(offset, header fields) of every frame between the ID3v2 tag and the
    ID3v1 tag (or the end); raises when the frames do not tile that span."""
    pos = id3v2_length(data)
    end = len(data) - (128 if has_id3v1(data) else 0)
    frames = []
    while pos < end:
        if end - pos < 4:
            raise ValueError("%d stray bytes at %d" % (end - pos, pos))
        h = struct.unpack_from(">I", data, pos)[0]
        if h >> 21 != 0x7FF:
            raise ValueError("no frame sync at %d" % pos)
        f = dict(version=(h >> 19) & 3, layer=(h >> 17) & 3, no_crc=(h >> 16) & 1,
                 kbps=BITRATES[(h >> 12) & 15], rate=SAMPLE_RATES[(h >> 10) & 3],
                 padding=(h >> 9) & 1, mode=(h >> 6) & 3)
        if f["version"] != 3 or f["layer"] != 1 or not f["kbps"] or not f["rate"]:
            raise ValueError("frame at %d is not MPEG-1 Layer III with a valid rate" % pos)
        frames.append((pos, f))
        pos += 144000 * f["kbps"] // f["rate"] + f["padding"]
    if pos != end:
        raise ValueError("last frame runs %d bytes past the audio's end" % (pos - end))
    if not frames:
        raise ValueError("no audio frames")
    return frames


def check_clip_frames(data, kbps, rate):
    p = []
    for pos, f in mpeg_frames(data):
        if f["mode"] != 3:
            p.append("frame at %d is not mono" % pos)
        if not f["no_crc"]:
            p.append("frame at %d carries a CRC" % pos)
        if (f["kbps"], f["rate"]) != (kbps, rate):
            p.append("frame at %d is %d kbit/s %d Hz" % (pos, f["kbps"], f["rate"]))
        if len(p) >= 3:
            break
    return p


def check_clip_info_frame(data):
    pos, f = mpeg_frames(data)[0]
    side_info = 17 if f["mode"] == 3 else 32       # MPEG-1 side information
    tag = data[pos + 4 + side_info:pos + 8 + side_info]
    return [] if tag == b"Info" else ["first frame holds %r, not the CBR 'Info' frame" % tag]


def check_clip_id3v2(data, path):
    p = []
    if data[3:6] != b"\x03\x00\x00":
        p.append("ID3v2 version/flags bytes %s, expected 03 00 00" % data[3:6].hex())
    from mutagen.id3 import ID3
    tags = ID3(path, load_v1=False, translate=False)
    if tags.version != (2, 3, 0):
        p.append("mutagen reads ID3v%s" % ".".join(map(str, tags.version)))
    ids = {frame.FrameID for frame in tags.values()}
    p += ["missing %s frame" % i for i in sorted(ID3V2_FRAMES_REQUIRED - ids)]
    p += ["unexpected %s frame" % i for i in sorted(ids - ID3V2_FRAMES_ALLOWED)]
    for frame in tags.getall("TIT2"):
        if not str(frame).strip():
            p.append("empty title")
    return p


def check_clip_id3v1(data, wanted):
    if has_id3v1(data) == wanted:
        return []
    return ["ID3v1 tag %s" % ("missing" if wanted else "present on a clip that must not have one")]


def check_clip_with_mutagen(path, kbps, rate):
    from mutagen.mp3 import MP3, BitrateMode
    info = MP3(path).info
    p = []
    if (info.version, info.layer) != (1, 3):
        p.append("MPEG-%s layer %d" % (info.version, info.layer))
    if info.mode != 3 or info.channels != 1:
        p.append("not mono (mode %d)" % info.mode)
    if info.bitrate_mode != BitrateMode.CBR:
        p.append("bit rate mode %s" % info.bitrate_mode)
    if round(info.bitrate / 1000) != kbps or info.sample_rate != rate:
        p.append("%d bit/s at %d Hz, expected %d kbit/s at %d Hz"
                 % (info.bitrate, info.sample_rate, kbps, rate))
    return p


# --- icon -------------------------------------------------------------------------

def icon_images(data):
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if (reserved, kind) != (0, 1):
        raise ValueError("not an icon file")
    out = []
    for i in range(count):
        w, h, colours, _, planes, bpp, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        if offset + size > len(data):
            raise ValueError("image %d runs past the file's end" % i)
        out.append(dict(w=w or 256, h=h or 256, planes=planes, bpp=bpp,
                        body=data[offset:offset + size]))
    return out


def check_icon_directory(data):
    images = icon_images(data)
    p = []
    if [i["w"] for i in images] != ICON_SIZES or any(i["w"] != i["h"] for i in images):
        p.append("images %s, expected %s square" % ([(i["w"], i["h"]) for i in images], ICON_SIZES))
    p += ["%dpx entry: %d planes, %d bits" % (i["w"], i["planes"], i["bpp"])
          for i in images if (i["planes"], i["bpp"]) != (1, 32)]
    return p


def icon_pixels(image):
    """Parse one BMP-style icon image: list of (r, g, b, a) rows top-down,
    plus the AND mask bits."""
    body = image["body"]
    if body[:4] == b"\x89PNG":
        raise ValueError("%dpx image is PNG-compressed" % image["w"])
    hsize, w, h, planes, bpp, compression = struct.unpack_from("<IiiHHI", body, 0)
    if (hsize, w, h, planes, bpp, compression) != (40, image["w"], 2 * image["w"], 1, 32, 0):
        raise ValueError("%dpx image header: size %d, %dx%d, %d planes, %d bpp, compression %d"
                         % (image["w"], hsize, w, h, planes, bpp, compression))
    n = w
    mask_stride = ((n + 31) // 32) * 4
    need = 40 + n * n * 4 + mask_stride * n
    if len(body) < need:
        raise ValueError("%dpx image has %d bytes, needs %d" % (n, len(body), need))
    rows, mask = [], []
    for y in range(n):
        src = 40 + (n - 1 - y) * n * 4
        rows.append([(body[src + 4 * x + 2], body[src + 4 * x + 1], body[src + 4 * x],
                      body[src + 4 * x + 3]) for x in range(n)])
        msrc = 40 + n * n * 4 + (n - 1 - y) * mask_stride
        mask.append([(body[msrc + x // 8] >> (7 - x % 8)) & 1 for x in range(n)])
    return rows, mask


def check_icon_images(data):
    p = []
    for image in icon_images(data):
        try:
            rows, mask = icon_pixels(image)
        except ValueError as e:
            p.append(str(e))
            continue
        alphas = {px[3] for row in rows for px in row}
        if 0 not in alphas or 255 not in alphas:
            p.append("%dpx image does not use alpha transparency" % image["w"])
        opaque = [px for row in rows for px in row if px[3] == 255]
        yellow = sum(1 for r, g, b, _ in opaque if r > 200 and g > 160 and b < 110)
        black = sum(1 for r, g, b, _ in opaque if max(r, g, b) < 60)
        if yellow < len(opaque) // 5 or black < len(opaque) // 10:
            p.append("%dpx image is not yellow with black outlines (%d yellow, %d black of %d)"
                     % (image["w"], yellow, black, len(opaque)))
        wrong = sum(1 for row, mrow in zip(rows, mask) for px, m in zip(row, mrow)
                    if (px[3] == 0) != bool(m))
        if wrong:
            p.append("%dpx image: AND mask disagrees with alpha at %d pixels" % (image["w"], wrong))
    return p


# --- logo -------------------------------------------------------------------------

def logo_header(data):
    f = struct.unpack_from("<2sIHHIIiiHHIIiiII", data, 0)
    return dict(type=f[0], file_size=f[1], offset=f[4], header=f[5], width=f[6],
                height=f[7], planes=f[8], bpp=f[9], compression=f[10], image_size=f[11])


def check_logo_header(data):
    h = logo_header(data)
    w, ht = LOGO_SIZE
    stride = (w * 3 + 3) & ~3
    expected = dict(type=b"BM", file_size=LOGO_FILE_BYTES, offset=54, header=40, width=w,
                    height=ht, planes=1, bpp=24, compression=0)
    p = ["%s is %r, expected %r" % (k, h[k], v) for k, v in expected.items() if h[k] != v]
    if len(data) != LOGO_FILE_BYTES:
        p.append("file has %d bytes, expected %d" % (len(data), LOGO_FILE_BYTES))
    if h["image_size"] not in (0, stride * ht):
        p.append("image size field %d" % h["image_size"])
    return p


def logo_pixels(data):
    w, h = LOGO_SIZE
    stride = (w * 3 + 3) & ~3
    hd = logo_header(data)
    if hd["height"] <= 0 or hd["bpp"] != 24 or len(data) < 54 + stride * h:
        raise ValueError("not a bottom-up 24-bit picture of the expected size")
    rows = []
    for y in range(h):
        src = 54 + (h - 1 - y) * stride
        rows.append([(data[src + 3 * x + 2], data[src + 3 * x + 1], data[src + 3 * x])
                     for x in range(w)])
    return rows


def check_logo_edges(data):
    rows = logo_pixels(data)
    w, h = LOGO_SIZE
    edge = rows[0] + rows[-1] + [rows[y][0] for y in range(1, h - 1)] \
        + [rows[y][-1] for y in range(1, h - 1)]
    share = sum(px == LOGO_GROUND for px in edge) / len(edge)
    if share < LOGO_EDGE_SHARE:
        return ["only %.0f%% of the edge pixels are RGB%s" % (share * 100, LOGO_GROUND)]
    return []


def check_logo_content(data):
    """A lighter yellow glow and a silver emblem are really there."""
    pixels = [px for row in logo_pixels(data) for px in row]
    gr, gg, gb = LOGO_GROUND
    glow = sum(1 for r, g, b in pixels if r >= gr and g > gg + 8 and gb < b < g and g <= r)
    silver = sum(1 for r, g, b in pixels
                 if max(r, g, b) - min(r, g, b) < 16 and 110 <= r <= 235)
    p = []
    if glow < 500:
        p.append("%d lighter yellow pixels, too few for a glow" % glow)
    if silver < 150:
        p.append("%d silver pixels, too few for the emblem's outline" % silver)
    return p


# --- running all rules --------------------------------------------------------------

def check_payload(payload_dir):
    res = Results()
    pack = os.path.join(payload_dir, "pack")
    manifest_path = os.path.join(pack, MANIFEST_NAME)
    if not os.path.isfile(manifest_path):
        res.rule("manifest.exists", MANIFEST_NAME, lambda: ["missing"])
        lines = []
    else:
        data = read(manifest_path)
        res.rule("manifest.bytes", MANIFEST_NAME, check_manifest_bytes, data)
        res.rule("manifest.line-ends", MANIFEST_NAME, check_manifest_line_ends, data)
        try:
            lines = manifest_lines(data)
        except UnicodeDecodeError:
            lines = []
        res.rule("manifest.shape", MANIFEST_NAME, check_manifest_shape, lines)
        res.rule("manifest.skin-lines", MANIFEST_NAME, check_skin_lines, lines)
        res.rule("manifest.sound-lines", MANIFEST_NAME, check_sound_lines, lines)
        res.rule("manifest.sound-order", MANIFEST_NAME, check_sound_order, lines)
        res.rule("pack.files", "pack/", check_pack_files, pack, lines)

    all_properties = []
    for line in SKIN_LINES:
        path = os.path.join(pack, line)
        if not os.path.isfile(path):
            continue                           # reported by pack.files
        data = read(path)
        for rule, fn in (("zip.end", check_zip_end), ("zip.central", check_zip_central),
                         ("zip.local", check_zip_locals), ("zip.descriptor", check_zip_descriptors),
                         ("zip.layout", check_zip_layout), ("zip.crc", check_zip_with_zipfile),
                         ("zip.members", check_zip_members), ("zip.images", check_zip_images)):
            res.rule(rule, line, fn, data)
        try:
            raw = properties_of(data)
        except Exception as e:        # damaged archive: already a zip.* failure
            problem = "skin.properties unreadable: %s" % e
            res.rule("props.text", line, lambda: [problem])
            continue
        all_properties.append(raw)
        res.rule("props.text", line, check_properties_text, raw)
        res.rule("props.keys", line, check_properties_keys, raw, line)
        res.rule("props.escape", line, check_properties_escapes, raw)
    if len(all_properties) == len(SKIN_LINES):
        res.rule("props.pack", "skins", check_properties_across_skins, all_properties)

    sound_lines = lines[5:12] if len(lines) >= 12 else []
    for line, (_, _, kbps, rate, v1) in zip(sound_lines, SOUND_LINES):
        path = os.path.join(pack, line)
        if not os.path.isfile(path):
            continue
        data = read(path)
        res.rule("clip.frames", line, check_clip_frames, data, kbps, rate)
        res.rule("clip.info-frame", line, check_clip_info_frame, data)
        res.rule("clip.id3v2", line, check_clip_id3v2, data, path)
        res.rule("clip.id3v1", line, check_clip_id3v1, data, v1)
        res.rule("clip.mutagen", line, check_clip_with_mutagen, path, kbps, rate)

    icon = os.path.join(payload_dir, "icon", "MAINICON.ico")
    logo = os.path.join(payload_dir, "logo", "logo.bmp")
    for subject, path, rules in (
            ("icon/MAINICON.ico", icon, (("icon.directory", check_icon_directory),
                                         ("icon.images", check_icon_images))),
            ("logo/logo.bmp", logo, (("logo.header", check_logo_header),
                                     ("logo.edges", check_logo_edges),
                                     ("logo.content", check_logo_content)))):
        if not os.path.isfile(path):
            res.rule(rules[0][0], subject, lambda: ["missing"])
            continue
        data = read(path)
        for rule, fn in rules:
            res.rule(rule, subject, fn, data)
    return res


# --- self-test: every corruption must be reported ---------------------------------------

def rewrite_zip(path, edit, descriptor_signature=True):
    """Rebuild an archive in the pack's layout after edit(list of [name,
    data]) has changed its members."""
    with zipfile.ZipFile(path) as z:
        members = [[i.filename, z.read(i.filename), i.date_time] for i in z.infolist()]
    edit(members)
    out, central = bytearray(), bytearray()
    for name, data, dt in members:
        raw = name.encode("ascii")
        c = zlib.compressobj(9, zlib.DEFLATED, -15)
        packed = c.compress(data) + c.flush()
        crc = zlib.crc32(data)
        time = (dt[3] << 11) | (dt[4] << 5) | (dt[5] // 2)
        date = ((dt[0] - 1980) << 9) | (dt[1] << 5) | dt[2]
        offset = len(out)
        out += LOCAL.pack(0x04034B50, 20, 8, 8, time, date, 0, 0, 0, len(raw), 0) + raw + packed
        if descriptor_signature:
            out += DESCRIPTOR.pack(0x08074B50, crc, len(packed), len(data))
        else:
            out += struct.pack("<III", crc, len(packed), len(data))
        central += CENTRAL.pack(0x02014B50, 20, 20, 8, 8, time, date, crc, len(packed),
                                len(data), len(raw), 0, 0, 0, 0, 0, offset) + raw
    cd = len(out)
    out += central + EOCD.pack(0x06054B50, 0, 0, len(members), len(members), len(central), cd, 0)
    with open(path, "wb") as f:
        f.write(out)


def patch(path, fn):
    data = bytearray(read(path))
    fn(data)
    with open(path, "wb") as f:
        f.write(data)


def set_member(name, fn):
    """An edit for rewrite_zip that changes one member's bytes."""
    def edit(members):
        for m in members:
            if m[0] == name:
                m[1] = fn(bytearray(m[1]))
    return edit


def swap_members(a, b):
    def edit(members):
        ia = next(i for i, m in enumerate(members) if m[0] == a)
        ib = next(i for i, m in enumerate(members) if m[0] == b)
        members[ia], members[ib] = members[ib], members[ia]
    return edit


def png_ihdr(index, value):
    """Change one IHDR byte (24: bit depth, 25: colour type), keeping the
    chunk's CRC valid so only the changed field is wrong."""
    def change(body):
        body[index] = value
        body[29:33] = struct.pack(">I", zlib.crc32(bytes(body[12:29])))
        return bytes(body)
    return change


def jpeg_sof(fn):
    def change(body):
        pos = 2
        while body[pos + 1] not in range(0xC0, 0xC4):
            pos += 2 + struct.unpack_from(">H", body, pos + 2)[0]
        fn(body, pos)
        return bytes(body)
    return change


def text_replace(old, new):
    return lambda body: bytes(body).replace(old, new, 1)


def clear_first_local_flag(data):
    data[6:8] = b"\x00\x00"


def set_first_central(offset, value):
    def fn(data):
        eocd = len(data) - EOCD.size
        cd = struct.unpack_from("<I", data, eocd + 16)[0]
        struct.pack_into("<H", data, cd + offset, value)
    return fn


def each_frame(fn):
    def change(data):
        for pos, _ in mpeg_frames(bytes(data)):
            h = struct.unpack_from(">I", data, pos)[0]
            struct.pack_into(">I", data, pos, fn(h))
    return change


def first_frame_tag(data):
    pos, _ = mpeg_frames(bytes(data))[0]
    data[pos + 21:pos + 25] = b"Xing"


def icon_bpp24(data):
    struct.pack_into("<H", data, 6 + 6, 24)


def icon_png(data):
    offset = struct.unpack_from("<I", data, 6 + 12)[0]
    data[offset:offset + 8] = b"\x89PNG\r\n\x1a\n"


def icon_opaque(data):
    """Make every pixel of every image opaque: no transparency left."""
    for i in range(3):
        size = ICON_SIZES[i]
        offset = struct.unpack_from("<I", data, 6 + 16 * i + 12)[0]
        for px in range(size * size):
            data[offset + 40 + 4 * px + 3] = 255


def logo_top_down(data):
    struct.pack_into("<i", data, 22, -LOGO_SIZE[1])


def logo_grey_edges(data):
    stride = (LOGO_SIZE[0] * 3 + 3) & ~3
    for y in range(LOGO_SIZE[1]):
        for x in (0, 1, LOGO_SIZE[0] - 1):
            data[54 + y * stride + 3 * x:54 + y * stride + 3 * x + 3] = b"\x80\x80\x80"
    for x in range(LOGO_SIZE[0]):
        data[54 + 3 * x:54 + 3 * x + 3] = b"\x80\x80\x80"


def logo_plain(data):
    stride = (LOGO_SIZE[0] * 3 + 3) & ~3
    for y in range(LOGO_SIZE[1]):
        for x in range(LOGO_SIZE[0]):
            data[54 + y * stride + 3 * x:54 + y * stride + 3 * x + 3] = bytes(reversed(LOGO_GROUND))


def manifest_edit(fn):
    def change(data):
        text = fn(bytes(data).decode("ascii"))
        data[:] = text.encode("ascii")
    return change


def swap_lines(i, j):
    def fn(text):
        lines = text.split("\r\n")
        lines[i], lines[j] = lines[j], lines[i]
        return "\r\n".join(lines)
    return fn


def swap_text_lines(body, a, b):
    lines = bytes(body).split(b"\r\n")
    ia = next(i for i, line in enumerate(lines) if line.startswith(a))
    ib = next(i for i, line in enumerate(lines) if line.startswith(b))
    lines[ia], lines[ib] = lines[ib], lines[ia]
    return b"\r\n".join(lines)


def rename_frame(data, old, new):
    at = data.find(old, 10, id3v2_length(bytes(data)))
    if at < 0:
        raise ValueError("no %s frame to rename" % old.decode())
    data[at:at + 4] = new


SKIN1, SKIN3 = SKIN_LINES[0], SKIN_LINES[2]
PROPS = "skin.properties"

# (what is broken, file under pack/ (or payload/), how, rule that must report it)
# Each guards against a fault that would pass unnoticed into the executable.
CORRUPTIONS = [
    ("flag bit 3 cleared in a local header", SKIN1, lambda p: patch(p, clear_first_local_flag), "zip.local"),
    ("version made by Unix", SKIN1, lambda p: patch(p, set_first_central(4, 0x0314)), "zip.central"),
    ("external attributes set", SKIN1, lambda p: patch(p, set_first_central(38, 0x20)), "zip.central"),
    ("descriptor without signature", SKIN1,
     lambda p: rewrite_zip(p, lambda m: None, descriptor_signature=False), "zip.descriptor"),
    ("bytes after the end record", SKIN1, lambda p: patch(p, lambda d: d.extend(b"\0\0")), "zip.end"),
    ("deflated data damaged", SKIN1, lambda p: patch(p, lambda d: d.__setitem__(60, d[60] ^ 0xFF)), "zip.crc"),
    ("two members swapped", SKIN1, lambda p: rewrite_zip(p, swap_members("btnNext.jpg", "btnStop.jpg")),
     "zip.members"),
    ("a member missing", SKIN1, lambda p: rewrite_zip(p, lambda m: m.pop()), "zip.members"),
    ("16-bit PNG", SKIN1, lambda p: rewrite_zip(p, set_member("imgHeadPhones.png", png_ihdr(24, 16))), "zip.images"),
    ("RGB PNG where RGBA is listed", SKIN1,
     lambda p: rewrite_zip(p, set_member("Preview.png", png_ihdr(25, 2))), "zip.images"),
    ("progressive JPEG", SKIN1,
     lambda p: rewrite_zip(p, set_member("btnPlay.jpg", jpeg_sof(lambda b, i: b.__setitem__(i + 1, 0xC2)))),
     "zip.images"),
    ("grey JPEG (one component)", SKIN1,
     lambda p: rewrite_zip(p, set_member("imgShort.jpg", jpeg_sof(lambda b, i: b.__setitem__(i + 9, 1)))),
     "zip.images"),
    ("JPEG of the wrong width", SKIN1,
     lambda p: rewrite_zip(p, set_member("btnHelp.jpg", jpeg_sof(lambda b, i: b.__setitem__(i + 8, 22)))),
     "zip.images"),
    ("properties with LF line ends", SKIN3,
     lambda p: rewrite_zip(p, set_member(PROPS, lambda b: bytes(b).replace(b"\r\n", b"\n"))), "props.text"),
    ("weekday not matching the date", SKIN3,
     lambda p: rewrite_zip(p, set_member(PROPS, text_replace(b"#Tue ", b"#Wed "))), "props.text"),
    ("unescaped '!'", SKIN3, lambda p: rewrite_zip(p, set_member(PROPS, text_replace(b"\\!", b"!"))),
     "props.escape"),
    ("keys out of order", SKIN3,
     lambda p: rewrite_zip(p, set_member(PROPS, lambda b: swap_text_lines(b, b"public=", b"author="))),
     "props.keys"),
    ("skinid not the manifest line", SKIN3,
     lambda p: rewrite_zip(p, set_member(PROPS, text_replace(b"skinid={9", b"skinid={8"))), "props.keys"),
    ("space before '='", SKIN3,
     lambda p: rewrite_zip(p, set_member(PROPS, text_replace(b"version=", b"version ="))), "props.keys"),
    ("required key dropped", SKIN3,
     lambda p: rewrite_zip(p, set_member(PROPS, text_replace(b"public=true\r\n", b""))), "props.keys"),
    ("comment in a second skin", SKIN1,
     lambda p: rewrite_zip(p, set_member(PROPS, text_replace(b"skinid=", b"comment=Extra\r\nskinid="))),
     "props.pack"),
    ("manifest one byte longer", MANIFEST_NAME,
     lambda p: patch(p, manifest_edit(lambda t: t.replace("Toss.mp3", "Tosss.mp3", 1))), "manifest.bytes"),
    ("sound line of the wrong length", MANIFEST_NAME,
     lambda p: patch(p, manifest_edit(lambda t: t.replace("Toss.mp3", "Tosss.mp3", 1))), "manifest.sound-lines"),
    ("manifest with a lone LF", MANIFEST_NAME,
     lambda p: patch(p, manifest_edit(lambda t: t.replace("\r\n", "\n", 1))), "manifest.line-ends"),
    ("skin lines swapped", MANIFEST_NAME, lambda p: patch(p, manifest_edit(swap_lines(0, 1))),
     "manifest.skin-lines"),
    ("sound lines swapped", MANIFEST_NAME, lambda p: patch(p, manifest_edit(swap_lines(8, 9))),
     "manifest.sound-order"),
    ("a space in the manifest", MANIFEST_NAME,
     lambda p: patch(p, manifest_edit(lambda t: t.replace("-Msg", " Msg", 1))), "manifest.bytes"),
    ("stray file in the pack", "stray.txt", lambda p: open(p, "wb").close(), "pack.files"),
    ("ID3v1 tag on a clip without one", 7,
     lambda p: patch(p, lambda d: d.extend(b"TAG" + bytes(125))), "clip.id3v1"),
    ("ID3v1 tag missing", 12, lambda p: patch(p, lambda d: d.__delitem__(slice(-128, None))), "clip.id3v1"),
    ("ID3v2.4 tag", 6, lambda p: patch(p, lambda d: d.__setitem__(3, 4)), "clip.id3v2"),
    ("ID3v2 flags set", 8, lambda p: patch(p, lambda d: d.__setitem__(5, 0x20)), "clip.id3v2"),
    ("TYER frame missing", 9, lambda p: patch(p, lambda d: rename_frame(d, b"TYER", b"TDAT")), "clip.id3v2"),
    ("frames with CRC", 10, lambda p: patch(p, each_frame(lambda h: h & ~(1 << 16))), "clip.frames"),
    ("stereo frames", 11, lambda p: patch(p, each_frame(lambda h: h & ~(3 << 6))), "clip.frames"),
    ("48 kHz frames where 44.1 kHz is listed", 6,
     lambda p: patch(p, each_frame(lambda h: (h & ~(3 << 10)) | (1 << 10))), "clip.frames"),
    ("Xing instead of Info", 7, lambda p: patch(p, first_frame_tag), "clip.info-frame"),
    ("audio cut short", 8, lambda p: patch(p, lambda d: d.__delitem__(slice(-100, None))), "clip.frames"),
    ("icon at 24 bits per pixel", "../icon/MAINICON.ico", lambda p: patch(p, icon_bpp24), "icon.directory"),
    ("PNG-compressed icon image", "../icon/MAINICON.ico", lambda p: patch(p, icon_png), "icon.images"),
    ("icon without transparency", "../icon/MAINICON.ico", lambda p: patch(p, icon_opaque), "icon.images"),
    ("logo stored top-down", "../logo/logo.bmp", lambda p: patch(p, logo_top_down), "logo.header"),
    ("logo one byte longer", "../logo/logo.bmp", lambda p: patch(p, lambda d: d.append(0)), "logo.header"),
    ("logo edges grey", "../logo/logo.bmp", lambda p: patch(p, logo_grey_edges), "logo.edges"),
    ("logo without emblem", "../logo/logo.bmp", lambda p: patch(p, logo_plain), "logo.content"),
]


def self_test(payload_dir):
    base = check_payload(payload_dir)
    if base.failures:
        print("self-test needs a payload that passes; it has %d failures:" % len(base.failures))
        for rule, subject, msg in base.failures:
            print("  %s %s: %s" % (rule, subject, msg))
        return 1
    print("unchanged payload: %d rules pass" % base.passed)
    with open(os.path.join(payload_dir, "pack", MANIFEST_NAME), "rb") as f:
        lines = manifest_lines(f.read())
    missed = 0
    for what, target, corrupt, rule in CORRUPTIONS:
        with tempfile.TemporaryDirectory(prefix="payload-selftest-") as tmp:
            copy = os.path.join(tmp, "payload")
            for sub in ("pack", "icon", "logo"):
                shutil.copytree(os.path.join(payload_dir, sub), os.path.join(copy, sub))
            name = lines[target - 1] if isinstance(target, int) else target
            corrupt(os.path.normpath(os.path.join(copy, "pack", name)))
            res = check_payload(copy)
        # One file is damaged per case and the unchanged payload passes, so
        # the expected rule can only fail because of this damage.
        if res.failed(rule):
            print("caught  %-42s -> %s" % (what, rule))
        else:
            missed += 1
            print("MISSED  %-42s (expected %s; got %s)"
                  % (what, rule, sorted({r for r, _, _ in res.failures}) or "no failure"))
    print("%d of %d corruptions caught" % (len(CORRUPTIONS) - missed, len(CORRUPTIONS)))
    return 1 if missed else 0


def main(argv):
    args = argv[1:]
    selftest = "--self-test" in args
    args = [a for a in args if a != "--self-test"]
    if len(args) > 1 or any(a.startswith("-") for a in args):
        print(__doc__.strip())
        return 2
    here = os.path.dirname(os.path.abspath(__file__))
    payload_dir = args[0] if args else os.path.join(here, "..", "..", "payload")
    if selftest:
        return self_test(payload_dir)
    res = check_payload(payload_dir)
    for rule, subject, msg in res.failures:
        print("FAIL %s [%s]: %s" % (rule, subject, msg))
    print("%d passed, %d failed" % (res.passed, len(res.failures)))
    return 1 if res.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
