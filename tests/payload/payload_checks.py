"""What the installer's payload (pack/, icon/, logo/) must hold, and the
checks that read it.

The checks read every format with their own struct-level parsing (plus
Python's zipfile and mutagen as second opinions) and share no code with the
generator, so a generator bug cannot hide itself here.

Each check takes a Payload (and, for a skin or a clip, which one) and fails
with an assert that shows what was expected and what the payload holds.
conftest.py has pytest rewrite this module's asserts to show both sides.
"""

import datetime
import functools
import io
import re
import struct
import zipfile
import zlib
from pathlib import Path
from typing import NamedTuple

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


class Clip(NamedTuple):
    line_length: int
    stored_name_length: int
    kbps: int
    rate: int
    id3v1: bool                 # an ID3v1 tag at the end


# The sound lines by manifest line number.
SOUND_LINES = {
    6: Clip(35, 26, 56, 44100, True),
    7: Clip(40, 30, 56, 44100, False),
    8: Clip(47, 38, 128, 48000, False),
    9: Clip(43, 34, 128, 48000, False),
    10: Clip(41, 33, 128, 48000, False),
    11: Clip(28, 21, 128, 44100, True),
    12: Clip(26, 20, 56, 44100, True),
}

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
# skins carry it ("all" or a count), what its value must be, the rule.
PROPERTY_KEYS = [
    ("name", "all", "empty", lambda v, line: v == ""),
    ("color.tray.foreground", 2, "six hex digits", lambda v, line: HEX6.match(v)),
    ("is_short_image", "all", "true", lambda v, line: v == "true"),
    ("color.display.background", "all", "six hex digits", lambda v, line: HEX6.match(v)),
    ("public", "all", "true", lambda v, line: v == "true"),
    ("author", "all", "not blank", lambda v, line: v.strip() != ""),
    ("keywords", "all", "comma-separated, none blank",
     lambda v, line: all(p.strip() for p in v.split(","))),
    ("color.tray.background", 1, "six hex digits", lambda v, line: HEX6.match(v)),
    ("comment", 1, "not blank", lambda v, line: v.strip() != ""),
    ("skinid", "all", "the manifest line without .zip", lambda v, line: v == line[:-len(".zip")]),
    ("version", "all", "2.0", lambda v, line: v == "2.0"),
    ("title", "all", "not blank", lambda v, line: v.strip() != ""),
    ("buttonskin.leftmargin", "all", "18", lambda v, line: v == "18"),
    ("color.display.foreground", "all", "six hex digits", lambda v, line: HEX6.match(v)),
]
FREE_TEXT_KEYS = ("author", "keywords", "comment", "title")
DATE_LINE = re.compile(r"^#(Mon|Tue|Wed|Thu|Fri|Sat|Sun) "
                       r"(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                       r"(\d\d) (\d\d):(\d\d):(\d\d) ([A-Z]{3,5}) (\d{4})$")

ID3V2_FRAMES_REQUIRED = {"TXXX", "TIT2", "TYER"}
ID3V2_FRAMES_ALLOWED = ID3V2_FRAMES_REQUIRED | {"PRIV", "TPE1"}

ICON_FILE = "icon/MAINICON.ico"
ICON_SIZES = [48, 32, 16]

LOGO_FILE = "logo/logo.bmp"
LOGO_SIZE = (142, 111)
LOGO_FILE_BYTES = 47562
LOGO_GROUND = (233, 211, 23)
LOGO_EDGE_SHARE = 0.95          # "nearly every" edge pixel is the ground colour


# --- reading a payload folder -------------------------------------------------------

class Payload:
    """One payload folder; each file is read once."""

    def __init__(self, folder):
        self.folder = Path(folder)

    @functools.cache
    def read(self, relative):
        path = self.folder / relative
        assert path.is_file(), "%s is missing from %s" % (relative, self.folder)
        return path.read_bytes()

    def manifest(self):
        return self.read("pack/" + MANIFEST_NAME)

    def lines(self):
        return manifest_lines(self.manifest())

    def skin(self, line):
        return self.read("pack/" + line)

    def properties(self, line):
        with zipfile.ZipFile(io.BytesIO(self.skin(line))) as z:
            return z.read("skin.properties")

    def clip_path(self, number):
        """The clip that manifest line `number` names."""
        lines = self.lines()
        assert len(lines) >= number, "the manifest has no line %d" % number
        return self.folder / "pack" / lines[number - 1]

    def clip(self, number):
        return self.read(self.clip_path(number).relative_to(self.folder))


# --- manifest -------------------------------------------------------------------

def manifest_lines(data):
    return data.decode("ascii").split("\r\n")[:-1]


def manifest_bytes(payload):
    data = payload.manifest()
    size = len(data)
    assert size == MANIFEST_SIZE, "manifest size"
    forbidden = sorted({"0x%02X" % b for b in data if b >= 0x80 or b in (0, 0x20, 0x09)})
    assert forbidden == [], "bytes beyond 7 bits, NUL, space or tab"


def manifest_line_ends(payload):
    data = payload.manifest()
    assert data[-2:] == b"\r\n", "the last line is ended by CR LF"
    pairs = data.count(b"\r\n")
    assert (data.count(b"\r"), data.count(b"\n")) == (pairs, pairs), "no lone CR or LF"


def manifest_shape(payload):
    lines = payload.lines()
    assert len(lines) == len(SKIN_LINES) + len(SOUND_LINES)
    assert "" not in lines


def manifest_skin_lines(payload):
    skins = payload.lines()[:5]
    form = re.compile(r"^\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\}\.zip$")
    assert [line for line in skins if not form.match(line)] == [], "lines not {lower-case GUID}.zip"
    assert skins == sorted(skins), "skin lines ascending"
    assert skins == SKIN_LINES


def sound_title(line):
    return line[:-len(".mp3")]


def stored_name(line):
    return sound_title(line).replace("-", "").upper()


def manifest_sound_lines(payload):
    sounds = payload.lines()[5:]
    form = re.compile(r"^[A-Za-z0-9]+(-[A-Za-z0-9]+)*\.mp3$")
    assert len(sounds) == len(SOUND_LINES)
    for (number, clip), line in zip(SOUND_LINES.items(), sounds):
        title = sound_title(line)
        seen = dict(hyphen_joined_words_mp3=bool(form.match(line)), length=len(line),
                    stored_name_length=len(stored_name(line)),
                    mixed_case=title not in (title.lower(), title.upper()))
        wanted = dict(hyphen_joined_words_mp3=True, length=clip.line_length,
                      stored_name_length=clip.stored_name_length, mixed_case=True)
        assert seen == wanted, "manifest line %d: %r" % (number, line)


def manifest_sound_order(payload):
    sounds = payload.lines()[5:]
    # Case-insensitive; "-" before "." (plain ASCII order of the lower-cased text).
    assert sounds == sorted(sounds, key=str.lower), "case-insensitive ascending order"
    for longer, shorter in ((3, 4), (5, 6)):
        if len(sounds) > shorter:
            assert sound_title(sounds[longer]) == sound_title(sounds[shorter]) + "-2", \
                "line %d is line %d's title + \"-2\"" % (longer + 6, shorter + 6)
    names = [stored_name(s) for s in sounds]
    assert sorted({n for n in names if names.count(n) > 1}) == [], "stored names shared by two lines"


def pack_files(payload):
    present = {p.name for p in (payload.folder / "pack").iterdir()}
    assert present == set(payload.lines()) | {MANIFEST_NAME}, "the pack holds the manifest's files"


# --- zip, read by hand ---------------------------------------------------------------

LOCAL = struct.Struct("<IHHHHHIIIHH")
CENTRAL = struct.Struct("<IHHHHHHIIIHHHHHII")
EOCD = struct.Struct("<IHHHHIIH")
DESCRIPTOR = struct.Struct("<IIII")
LOCAL_SIGNATURE, CENTRAL_SIGNATURE = 0x04034B50, 0x02014B50
EOCD_SIGNATURE, DESCRIPTOR_SIGNATURE = 0x06054B50, 0x08074B50


def parse_central(data):
    """EOCD fields and the central records (dicts). The end record is the
    last one in the file, so bytes after it are seen, not skipped."""
    end = data.rfind(struct.pack("<I", EOCD_SIGNATURE))
    assert end >= 0 and end + EOCD.size <= len(data), "an end-of-central-directory record"
    sig, disk, cd_disk, n_disk, n_total, cd_size, cd_offset, comment_len = \
        EOCD.unpack_from(data, end)
    eocd = dict(disk=disk, cd_disk=cd_disk, n_disk=n_disk, n_total=n_total,
                cd_size=cd_size, cd_offset=cd_offset, comment_len=comment_len, at=end)
    records = []
    pos = cd_offset
    for _ in range(n_total):
        f = CENTRAL.unpack_from(data, pos)
        assert f[0] == CENTRAL_SIGNATURE, "central record %d signature" % len(records)
        rec = dict(made_by=f[1], needed=f[2], flags=f[3], method=f[4], time=f[5],
                   date=f[6], crc=f[7], csize=f[8], usize=f[9], extra_len=f[11],
                   comment_len=f[12], disk=f[13], internal=f[14], external=f[15],
                   offset=f[16], at=pos)
        rec["name"] = data[pos + CENTRAL.size:pos + CENTRAL.size + f[10]].decode("ascii")
        pos += CENTRAL.size + f[10] + f[11] + f[12]
        records.append(rec)
    eocd["cd_end"] = pos
    return eocd, records


def zip_end(payload, line):
    data = payload.skin(line)
    eocd, _ = parse_central(data)
    seen = dict(bytes_after=len(data) - eocd["at"] - EOCD.size, comment=eocd["comment_len"],
                disk=eocd["disk"], cd_disk=eocd["cd_disk"], members_on_disk=eocd["n_disk"],
                members=eocd["n_total"], cd_size=eocd["cd_size"], cd_end=eocd["cd_offset"] + eocd["cd_size"])
    # The directory's size and position as the records that were read give them.
    wanted = dict(bytes_after=0, comment=0, disk=0, cd_disk=0, members_on_disk=len(SKIN_MEMBERS),
                  members=len(SKIN_MEMBERS), cd_size=eocd["cd_end"] - eocd["cd_offset"], cd_end=eocd["at"])
    assert seen == wanted


def zip_central(payload, line):
    _, records = parse_central(payload.skin(line))
    for r in records:
        seen = dict(made_by=r["made_by"], needed=r["needed"], data_descriptor=bool(r["flags"] & 0x0008),
                    encrypted=bool(r["flags"] & 0x0001), method=r["method"], extra=r["extra_len"],
                    comment=r["comment_len"], disk=r["disk"], internal=r["internal"], external=r["external"])
        # made by version 2.0 on MS-DOS (20); method 8 is deflate.
        wanted = dict(made_by=20, needed=20, data_descriptor=True, encrypted=False, method=8, extra=0,
                      comment=0, disk=0, internal=0, external=0)
        assert seen == wanted, r["name"]


def walk_locals(data):
    """Follow local header, data and descriptor from offset 0 onwards, in
    central-directory order; yields (central record, local fields, descriptor
    fields, end position)."""
    _, records = parse_central(data)
    for r in records:
        f = LOCAL.unpack_from(data, r["offset"])
        name_end = r["offset"] + LOCAL.size + f[9]
        local = dict(sig=f[0], needed=f[1], flags=f[2], method=f[3], time=f[4], date=f[5],
                     crc=f[6], csize=f[7], usize=f[8], extra_len=f[10],
                     name=data[r["offset"] + LOCAL.size:name_end].decode("ascii", "replace"))
        desc_at = name_end + f[10] + r["csize"]
        desc = DESCRIPTOR.unpack_from(data, desc_at)
        yield r, local, desc, desc_at + DESCRIPTOR.size


def zip_local(payload, line):
    for r, local, _, _ in walk_locals(payload.skin(line)):
        assert "0x%08X" % local["sig"] == "0x%08X" % LOCAL_SIGNATURE, \
            "%s: local header at offset %d" % (r["name"], r["offset"])
        seen = dict(name=local["name"], needed=local["needed"], flags=local["flags"],
                    data_descriptor=bool(local["flags"] & 0x0008), method=local["method"],
                    crc_and_sizes=(local["crc"], local["csize"], local["usize"]), extra=local["extra_len"],
                    time_and_date=(local["time"], local["date"]))
        # With a data descriptor, the CRC and sizes come after the data.
        wanted = dict(name=r["name"], needed=20, flags=r["flags"], data_descriptor=True, method=8,
                      crc_and_sizes=(0, 0, 0), extra=0, time_and_date=(r["time"], r["date"]))
        assert seen == wanted, "%s: local header as the central record says" % r["name"]


def zip_descriptor(payload, line):
    for r, _, desc, _ in walk_locals(payload.skin(line)):
        assert "0x%08X" % desc[0] == "0x%08X" % DESCRIPTOR_SIGNATURE, "%s: data descriptor signature" % r["name"]
        assert desc[1:] == (r["crc"], r["csize"], r["usize"]), \
            "%s: descriptor CRC and sizes as in the central record" % r["name"]


def zip_layout(payload, line):
    data = payload.skin(line)
    eocd, _ = parse_central(data)
    expected_next = 0
    for r, _, _, end in walk_locals(data):
        assert r["offset"] == expected_next, "%s starts right after the member before it" % r["name"]
        expected_next = end
    assert eocd["cd_offset"] == expected_next, "central directory right after the last member"


def zip_crc(payload, line):
    """Python's zipfile as a second opinion: every member inflates to its CRC."""
    with zipfile.ZipFile(io.BytesIO(payload.skin(line))) as z:
        for info in z.infolist():
            try:
                z.read(info)
                damage = None
            except (zipfile.BadZipFile, zlib.error) as e:
                damage = "%s: %s" % (type(e).__name__, e)
            assert damage is None, info.filename
        assert [i.filename for i in z.infolist() if i.is_dir()] == [], "folder entries"


def zip_members(payload, line):
    with zipfile.ZipFile(io.BytesIO(payload.skin(line))) as z:
        assert z.namelist() == [m[0] for m in SKIN_MEMBERS]


def jpeg_frame(data):
    """(SOF marker, precision, width, height, components) of a JPEG."""
    assert data[:2] == b"\xFF\xD8", "JPEG start marker"
    pos = 2
    while pos + 4 <= len(data):
        assert data[pos] == 0xFF, "a marker at %d" % pos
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
    raise AssertionError("no frame header before the scan")


def png_header(data):
    """IHDR fields of a PNG: width, height, bit depth, colour type."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "PNG signature"
    length, kind = struct.unpack_from(">I4s", data, 8)
    assert (kind, length) == (b"IHDR", 13), "first chunk"
    body = data[16:29]
    assert zlib.crc32(kind + body) == struct.unpack_from(">I", data, 29)[0], "IHDR CRC"
    width, height, depth, colour = struct.unpack(">IIBB", body[:10])
    return width, height, depth, colour


def zip_images(payload, line):
    with zipfile.ZipFile(io.BytesIO(payload.skin(line))) as z:
        present = set(z.namelist())
        for name, kind, size in SKIN_MEMBERS:
            if kind == "text" or name not in present:
                continue
            body = z.read(name)
            if kind == "jpeg":
                marker, precision, w, h, comps = jpeg_frame(body)
                seen = dict(frame_marker="FF%02X" % marker, components=comps, bits=precision, size=(w, h))
                wanted = dict(frame_marker="FFC0", components=3, bits=8, size=size)  # baseline colour
            else:
                w, h, depth, colour = png_header(body)
                seen = dict(bit_depth=depth, colour_type=colour, size=(w, h))
                wanted = dict(bit_depth=8, colour_type=2 if kind == "png-rgb" else 6, size=size)
            assert seen == wanted, name


# --- skin.properties ---------------------------------------------------------------

def parse_properties(raw):
    """The text lines and [(key, raw value)] of the key lines."""
    lines = raw.decode("ascii").split("\r\n")[:-1]
    pairs = []
    for line in lines[2:]:
        key, sep, value = line.partition("=")
        assert sep, "line %r has an '='" % line
        pairs.append((key, value))
    return lines, pairs


def props_text(payload, line):
    raw = payload.properties(line)
    assert [b for b in raw if b >= 0x80] == [], "bytes beyond 7 bits"
    pairs = raw.count(b"\r\n")
    assert (raw[-2:], raw.count(b"\r"), raw.count(b"\n")) == (b"\r\n", pairs, pairs), "every line ends in CR LF"
    lines, _ = parse_properties(raw)
    assert lines[:1] == ["#"], "first line"
    second = lines[1] if len(lines) > 1 else None
    m = DATE_LINE.match(second or "")
    assert m, "second line %r is '#' + weekday month day time zone year" % second
    month = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split().index(m.group(2)) + 1
    when = datetime.datetime(int(m.group(8)), month, int(m.group(3)), int(m.group(4)),
                             int(m.group(5)), int(m.group(6)))
    assert m.group(1) == when.strftime("%a"), "weekday of %s" % when.date()


def props_keys(payload, line):
    _, pairs = parse_properties(payload.properties(line))
    order = [k for k, _, _, _ in PROPERTY_KEYS]
    keys = [k for k, _ in pairs]
    assert [k for k in keys if k != k.strip()] == [], "keys with a space around '='"
    assert [k for k in keys if k not in order] == [], "unknown keys"
    assert sorted({k for k in keys if keys.count(k) > 1}) == [], "keys given twice"
    known = [k for k in keys if k in order]
    assert known == sorted(known, key=order.index), "keys in their order"
    assert [k for k, presence, _, _ in PROPERTY_KEYS if presence == "all" and k not in keys] == [], \
        "required keys missing"
    assert [k for k, v in pairs if v != v.lstrip()] == [], "values after a space after '='"
    rules = {k: (must, rule) for k, _, must, rule in PROPERTY_KEYS}
    invalid = ["%s=%s (must be %s)" % (k, v, rules[k][0]) for k, v in pairs
               if k in rules and not rules[k][1](v.replace("\\!", "!"), line)]
    assert invalid == [], "values"


def props_escape(payload, line):
    _, pairs = parse_properties(payload.properties(line))
    assert [k for k, v in pairs if re.search(r"(?<!\\)!", v)] == [], "values with an unescaped '!'"


def props_pack(payload):
    """Optional keys in exactly the stated number of skins; the '!' escape is
    used somewhere, so readers of the pack meet it."""
    pairs_per_skin = [parse_properties(payload.properties(line))[1] for line in SKIN_LINES]
    optional = {key: presence for key, presence, _, _ in PROPERTY_KEYS if presence != "all"}
    seen = {key: sum(key in dict(pairs) for pairs in pairs_per_skin) for key in optional}
    assert seen == optional, "how many skins carry each optional key"
    escaped = [k for pairs in pairs_per_skin for k, v in pairs if k in FREE_TEXT_KEYS and "\\!" in v]
    assert escaped, "free text (%s) using the '\\!' escape" % ", ".join(FREE_TEXT_KEYS)


# --- sound clips ------------------------------------------------------------------

BITRATES = [None, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, None]
SAMPLE_RATES = [44100, 48000, 32000, None]


def id3v2_length(data):
    assert data[:3] == b"ID3", "an ID3v2 tag at the start"
    s = data[6:10]
    assert not any(b & 0x80 for b in s), "ID3v2 size is synchsafe"
    return 10 + ((s[0] << 21) | (s[1] << 14) | (s[2] << 7) | s[3])


def has_id3v1(data):
    return len(data) >= 128 and data[-128:-125] == b"TAG"


def mpeg_frames(data):
    """(offset, header fields) of every frame between the ID3v2 tag and the
    ID3v1 tag (or the end); fails when the frames do not tile that span."""
    pos = id3v2_length(data)
    end = len(data) - (128 if has_id3v1(data) else 0)
    frames = []
    while pos < end:
        assert end - pos >= 4, "%d stray bytes at %d" % (end - pos, pos)
        h = struct.unpack_from(">I", data, pos)[0]
        assert "%03X" % (h >> 21) == "7FF", "frame sync at %d" % pos
        f = dict(version=(h >> 19) & 3, layer=(h >> 17) & 3, no_crc=(h >> 16) & 1,
                 kbps=BITRATES[(h >> 12) & 15], rate=SAMPLE_RATES[(h >> 10) & 3],
                 padding=(h >> 9) & 1, mode=(h >> 6) & 3)
        assert f["version"] == 3 and f["layer"] == 1 and f["kbps"] and f["rate"], \
            "frame at %d is MPEG-1 Layer III with a valid rate: %s" % (pos, f)
        frames.append((pos, f))
        pos += 144000 * f["kbps"] // f["rate"] + f["padding"]
    assert pos == end, "the last frame ends where the audio ends"
    assert frames, "audio frames"
    return frames


def clip_frames(payload, number):
    clip = SOUND_LINES[number]
    for pos, f in mpeg_frames(payload.clip(number)):
        seen = dict(mode=f["mode"], crc=not f["no_crc"], kbps=f["kbps"], rate=f["rate"])
        wanted = dict(mode=3, crc=False, kbps=clip.kbps, rate=clip.rate)    # mode 3: mono
        assert seen == wanted, "frame at %d" % pos


def clip_info_frame(payload, number):
    data = payload.clip(number)
    pos, f = mpeg_frames(data)[0]
    side_info = 17 if f["mode"] == 3 else 32       # MPEG-1 side information
    assert data[pos + 4 + side_info:pos + 8 + side_info] == b"Info", "the first frame is the CBR 'Info' frame"


def clip_id3v2(payload, number):
    from mutagen.id3 import ID3
    assert payload.clip(number)[3:6].hex() == "030000", "ID3v2.3 with no flags"
    tags = ID3(payload.clip_path(number), load_v1=False, translate=False)
    assert tags.version == (2, 3, 0), "mutagen's reading"
    ids = {frame.FrameID for frame in tags.values()}
    assert sorted(ID3V2_FRAMES_REQUIRED - ids) == [], "missing frames"
    assert sorted(ids - ID3V2_FRAMES_ALLOWED) == [], "unexpected frames"
    assert [str(f) for f in tags.getall("TIT2") if not str(f).strip()] == [], "empty titles"


def clip_id3v1(payload, number):
    tagged = has_id3v1(payload.clip(number))
    assert tagged == SOUND_LINES[number].id3v1, "an ID3v1 tag at the end"


def clip_mutagen(payload, number):
    from mutagen.mp3 import MP3, BitrateMode
    clip = SOUND_LINES[number]
    info = MP3(payload.clip_path(number)).info
    seen = dict(version=info.version, layer=info.layer, mode=info.mode, channels=info.channels,
                bitrate_mode=info.bitrate_mode, kbps=round(info.bitrate / 1000), rate=info.sample_rate)
    wanted = dict(version=1, layer=3, mode=3, channels=1, bitrate_mode=BitrateMode.CBR,
                  kbps=clip.kbps, rate=clip.rate)
    assert seen == wanted, "mutagen's reading"


# --- icon -------------------------------------------------------------------------

def icon_images(data):
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    assert (reserved, kind) == (0, 1), "an icon file"
    out = []
    for i in range(count):
        w, h, colours, _, planes, bpp, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        assert offset + size <= len(data), "image %d ends within the file" % i
        out.append(dict(w=w or 256, h=h or 256, planes=planes, bpp=bpp,
                        body=data[offset:offset + size]))
    return out


def icon_directory(payload):
    images = icon_images(payload.read(ICON_FILE))
    assert [(i["w"], i["h"]) for i in images] == [(s, s) for s in ICON_SIZES], "image sizes"
    assert [(i["planes"], i["bpp"]) for i in images] == [(1, 32)] * len(images), "planes and bits per pixel"


def icon_pixels(image):
    """Parse one BMP-style icon image: list of (r, g, b, a) rows top-down,
    plus the AND mask bits."""
    body = image["body"]
    n = image["w"]
    assert body[:4] != b"\x89PNG", "%dpx image is PNG-compressed" % n
    hsize, w, h, planes, bpp, compression = struct.unpack_from("<IiiHHI", body, 0)
    assert dict(header=hsize, width=w, height=h, planes=planes, bits=bpp, compression=compression) \
        == dict(header=40, width=n, height=2 * n, planes=1, bits=32, compression=0), "%dpx image header" % n
    mask_stride = ((n + 31) // 32) * 4
    assert len(body) >= 40 + n * n * 4 + mask_stride * n, "%dpx image's bytes" % n
    rows, mask = [], []
    for y in range(n):
        src = 40 + (n - 1 - y) * n * 4
        rows.append([(body[src + 4 * x + 2], body[src + 4 * x + 1], body[src + 4 * x],
                      body[src + 4 * x + 3]) for x in range(n)])
        msrc = 40 + n * n * 4 + (n - 1 - y) * mask_stride
        mask.append([(body[msrc + x // 8] >> (7 - x % 8)) & 1 for x in range(n)])
    return rows, mask


def icon_pictures(payload):
    for image in icon_images(payload.read(ICON_FILE)):
        size = image["w"]
        rows, mask = icon_pixels(image)
        alphas = {px[3] for row in rows for px in row}
        assert {0, 255} - alphas == set(), "%dpx image: alpha values missing (0 see-through, 255 opaque)" % size
        opaque = [px for row in rows for px in row if px[3] == 255]
        yellow = sum(1 for r, g, b, _ in opaque if r > 200 and g > 160 and b < 110)
        black = sum(1 for r, g, b, _ in opaque if max(r, g, b) < 60)
        assert yellow >= len(opaque) // 5, "%dpx image: yellow pixels, a fifth of the opaque ones" % size
        assert black >= len(opaque) // 10, "%dpx image: black outline pixels, a tenth of the opaque ones" % size
        wrong = sum(1 for row, mrow in zip(rows, mask) for px, m in zip(row, mrow)
                    if (px[3] == 0) != bool(m))
        assert wrong == 0, "%dpx image: pixels where the AND mask disagrees with alpha" % size


# --- logo -------------------------------------------------------------------------

def logo_fields(data):
    f = struct.unpack_from("<2sIHHIIiiHHIIiiII", data, 0)
    return dict(type=f[0], file_size=f[1], offset=f[4], header=f[5], width=f[6],
                height=f[7], planes=f[8], bpp=f[9], compression=f[10], image_size=f[11])


def logo_header(payload):
    data = payload.read(LOGO_FILE)
    h = logo_fields(data)
    w, ht = LOGO_SIZE
    stride = (w * 3 + 3) & ~3
    # A positive height: stored bottom-up.
    wanted = dict(type=b"BM", file_size=LOGO_FILE_BYTES, offset=54, header=40, width=w,
                  height=ht, planes=1, bpp=24, compression=0)
    assert {k: h[k] for k in wanted} == wanted
    size = len(data)
    assert size == LOGO_FILE_BYTES, "file size"
    assert h["image_size"] in (0, stride * ht), "image size field"


def logo_pixels(data):
    w, h = LOGO_SIZE
    stride = (w * 3 + 3) & ~3
    hd = logo_fields(data)
    assert hd["height"] > 0 and hd["bpp"] == 24 and len(data) >= 54 + stride * h, \
        "a bottom-up 24-bit picture of %dx%d" % LOGO_SIZE
    rows = []
    for y in range(h):
        src = 54 + (h - 1 - y) * stride
        rows.append([(data[src + 3 * x + 2], data[src + 3 * x + 1], data[src + 3 * x])
                     for x in range(w)])
    return rows


def logo_edges(payload):
    rows = logo_pixels(payload.read(LOGO_FILE))
    h = LOGO_SIZE[1]
    edge = rows[0] + rows[-1] + [rows[y][0] for y in range(1, h - 1)] \
        + [rows[y][-1] for y in range(1, h - 1)]
    share = sum(px == LOGO_GROUND for px in edge) / len(edge)
    assert share >= LOGO_EDGE_SHARE, "share of the edge pixels that are RGB%s" % (LOGO_GROUND,)


def logo_content(payload):
    """A lighter yellow glow and a silver emblem are really there."""
    pixels = [px for row in logo_pixels(payload.read(LOGO_FILE)) for px in row]
    gr, gg, gb = LOGO_GROUND
    glow = sum(1 for r, g, b in pixels if r >= gr and g > gg + 8 and gb < b < g and g <= r)
    silver = sum(1 for r, g, b in pixels
                 if max(r, g, b) - min(r, g, b) < 16 and 110 <= r <= 235)
    assert glow >= 500, "lighter yellow pixels, enough for a glow"
    assert silver >= 150, "silver pixels, enough for the emblem's outline"


# --- the checks by what they look at ------------------------------------------------------

# check(payload)
PAYLOAD_CHECKS = [manifest_bytes, manifest_line_ends, manifest_shape, manifest_skin_lines,
                  manifest_sound_lines, manifest_sound_order, pack_files, props_pack]
# check(payload, skin line)
SKIN_CHECKS = [zip_end, zip_central, zip_local, zip_descriptor, zip_layout, zip_crc,
               zip_members, zip_images, props_text, props_keys, props_escape]
# check(payload, manifest line number of the clip)
CLIP_CHECKS = [clip_frames, clip_info_frame, clip_id3v2, clip_id3v1, clip_mutagen]
# check(payload)
ICON_CHECKS = [icon_directory, icon_pictures]
LOGO_CHECKS = [logo_header, logo_edges, logo_content]
