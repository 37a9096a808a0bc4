#!/usr/bin/python3
"""Static checks of the built installer executable.

    check_exe.py --machine CPU --payload PAYLOAD_DIR EXE              check EXE
    check_exe.py --machine CPU --payload PAYLOAD_DIR --self-test EXE  patch copies of EXE,
                                                                      show each fault is caught

CPU is the build's processor (i686 or x86_64). The checks read the PE headers,
the import table and the resource table with pefile, decode the version block,
icon group and application manifest on their own, and compare every stored
pack item with the file in PAYLOAD_DIR/pack it was built from.

Prints one line per failed check and a closing "N passed, M failed"; exits
non-zero on any failure.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

import pefile

# --- what the executable must be ----------------------------------------------------

MACHINES = {
    # CPU name: (machine field, optional header magic, readable name)
    "i686": (0x014C, 0x010B, "i386 / PE32"),
    "x86_64": (0x8664, 0x020B, "AMD64 / PE32+"),
}
CPU_ALIASES = {"i386": "i686", "i486": "i686", "i586": "i686", "i686": "i686", "x86": "i686",
               "x86_64": "x86_64", "amd64": "x86_64", "x64": "x86_64"}
SUBSYSTEM_WINDOWS_GUI = 2

# The system's KnownDLLs (HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\KnownDLLs):
# the loader takes these from the system folder only, never from the folder the
# installer was started from, so a file planted beside it cannot stand in for
# them. Any other DLL, system or not, is loaded at run time from the system
# folder; the MinGW runtime (libstdc++, libgcc, libwinpthread) not at all.
KNOWN_DLLS = {
    "advapi32.dll", "clbcatq.dll", "combase.dll", "comdlg32.dll", "coml2.dll", "difxapi.dll",
    "gdi32.dll", "gdiplus.dll", "imagehlp.dll", "imm32.dll", "kernel32.dll", "msctf.dll",
    "msvcrt.dll", "normaliz.dll", "nsi.dll", "ole32.dll", "oleaut32.dll", "psapi.dll",
    "rpcrt4.dll", "sechost.dll", "setupapi.dll", "shcore.dll", "shell32.dll", "shlwapi.dll",
    "user32.dll", "wldap32.dll", "ws2_32.dll",
}

RT_ICON = 3
RT_RCDATA = 10
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24

LANG_GERMAN = 0x0407  # 1031, the language the pack, icon and version are stored in
LANG_NEUTRAL = 0

MANIFEST_NAME = "CONTENTS.txt"
PACK_TYPES = ("TXT", "ZIP", "MP3")

VERSION_NUMBER = (1, 0, 0, 0)
VERSION_FIXED = {
    # VS_FIXEDFILEINFO field: expected value
    "dwSignature": 0xFEEF04BD,
    "dwFileVersionMS": VERSION_NUMBER[0] << 16 | VERSION_NUMBER[1],
    "dwFileVersionLS": VERSION_NUMBER[2] << 16 | VERSION_NUMBER[3],
    "dwProductVersionMS": VERSION_NUMBER[0] << 16 | VERSION_NUMBER[1],
    "dwProductVersionLS": VERSION_NUMBER[2] << 16 | VERSION_NUMBER[3],
    "dwFileFlagsMask": 0x3F,
    "dwFileFlags": 0,
    "dwFileOS": 0x4,
    "dwFileType": 1,
    "dwFileSubtype": 0,
    "dwFileDateMS": 0,
    "dwFileDateLS": 0,
}
FIXED_FIELDS = ("dwSignature", "dwStrucVersion", "dwFileVersionMS", "dwFileVersionLS",
                "dwProductVersionMS", "dwProductVersionLS", "dwFileFlagsMask", "dwFileFlags",
                "dwFileOS", "dwFileType", "dwFileSubtype", "dwFileDateMS", "dwFileDateLS")
STRING_TABLE = "040704E4"
# Keys in their stored order; None: any non-empty text.
VERSION_STRINGS = [
    ("CompanyName", None),
    ("FileDescription", "Brimlet Pack"),
    ("FileVersion", "1.0.0.0"),
    ("InternalName", "1541"),
    ("LegalCopyright", ""),
    ("LegalTrademarks", ""),
    ("OriginalFilename", ""),
    ("ProductName", ""),
    ("ProductVersion", "1.0.0.0"),
    ("Comments", ""),
]
TRANSLATION = struct.pack("<HH", 0x0407, 0x04E4)

ICON_GROUP = "MAINICON"
ICON_SIZES = [48, 32, 16]  # in the group's order, stored as RT_ICON 1, 2, 3
ICON_BITS = 32

WINDOW_NAME = "TFORM1"
WINDOW_START = b"object Form1: TForm1"

# libstdc++'s own terminate handler writes these to a console the installer
# does not have; they mark that the program's own handler was not linked in.
CONSOLE_TERMINATE_TEXTS = (b"terminate called after throwing", b"terminate called without an active exception")

ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
TRUST_NAMESPACES = ("urn:schemas-microsoft-com:asm.v2", "urn:schemas-microsoft-com:asm.v3")
COMMON_CONTROLS = "microsoft.windows.common-controls"

# --- the pack manifest ---------------------------------------------------------------


def manifest_lines(data):
    """CR LF, a lone LF and a lone CR end a line; a NUL ends the text; a break
    at the very end adds no empty line."""
    data = data.split(b"\0", 1)[0]
    lines = []
    at = 0
    while at < len(data):
        end = at
        while end < len(data) and data[end] not in b"\r\n":
            end += 1
        lines.append(data[at:end])
        at = end
        if data[at:at + 1] == b"\r":
            at += 1
        if data[at:at + 1] == b"\n":
            at += 1
    return lines


def pack_item(line):
    """(type, stored name) for a manifest line, or None for a line that is
    neither a sound nor a skin."""
    if line.endswith(b".mp3"):
        key = line[:-len(b".mp3")].replace(b"-", b"")
        return "MP3", key.upper().decode("latin-1")
    if line.endswith(b".zip"):
        key = b"X" + line[:-len(b".zip")].replace(b"{", b"").replace(b"}", b"").replace(b"-", b"")
        return "ZIP", key.upper().decode("latin-1")
    return None


# --- reading the executable ----------------------------------------------------------


class Exe:
    """The parsed executable and its resource table as
    {type: {name: {language: bytes}}}; types and names are ints or the exact
    stored strings."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.raw = f.read()
        self.pe = pefile.PE(data=self.raw, fast_load=True)
        self.pe.parse_data_directories(directories=[
            pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"],
            pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT"],
            pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"],
        ])
        self.resources = {}
        self.stored_names = []  # every string name of a type or item, as stored
        self.places = {}  # (type, name, language) -> (language entry, data entry, name rva)
        root = getattr(self.pe, "DIRECTORY_ENTRY_RESOURCE", None)
        if root is None:
            return
        for type_entry in root.entries:
            rtype = self.entry_key(type_entry)
            names = self.resources.setdefault(rtype, {})
            for name_entry in getattr(type_entry, "directory", None).entries:
                name = self.entry_key(name_entry)
                languages = names.setdefault(name, {})
                for lang_entry in name_entry.directory.entries:
                    data = lang_entry.data.struct
                    languages[lang_entry.id] = self.pe.get_data(data.OffsetToData, data.Size)
                    name_rva = name_entry.name.get_rva() if name_entry.name is not None else None
                    self.places[(rtype, name, lang_entry.id)] = (lang_entry, data, name_rva)

    def entry_key(self, entry):
        if entry.name is None:
            return entry.id
        # Read the counted UTF-16 string ourselves, exactly as stored.
        rva = entry.name.get_rva()
        (count,) = struct.unpack("<H", self.pe.get_data(rva, 2))
        name = self.pe.get_data(rva + 2, 2 * count).decode("utf-16-le")
        self.stored_names.append(name)
        return name

    def file_offset(self, rva):
        return self.pe.get_offset_from_rva(rva)

    def imports(self):
        dlls = []
        for attr in ("DIRECTORY_ENTRY_IMPORT", "DIRECTORY_ENTRY_DELAY_IMPORT"):
            for entry in getattr(self.pe, attr, []):
                dlls.append(entry.dll.decode("latin-1"))
        return dlls


def describe(key):
    return str(key) if isinstance(key, int) else '"%s"' % key


def only_entry(exe, rtype, name, language):
    """The data of the one item (rtype, name, language), after making sure the
    item has no other language."""
    items = exe.resources.get(rtype, {})
    if name not in items:
        raise CheckFailure("no item %s under type %s" % (describe(name), describe(rtype)))
    languages = items[name]
    if sorted(languages) != [language]:
        raise CheckFailure("item %s under type %s has languages %s, not just %d" % (
            describe(name), describe(rtype), sorted(languages), language))
    return languages[language]


class CheckFailure(Exception):
    pass


# --- the checks ----------------------------------------------------------------------
# Each check returns nothing when it holds and raises CheckFailure otherwise.


def check_machine(exe, cpu):
    machine = exe.pe.FILE_HEADER.Machine
    if machine != MACHINES[cpu][0]:
        raise CheckFailure("machine field is 0x%04X, the %s build needs 0x%04X (%s)" % (
            machine, cpu, MACHINES[cpu][0], MACHINES[cpu][2]))


def check_pe_format(exe, cpu):
    magic = exe.pe.OPTIONAL_HEADER.Magic
    if magic != MACHINES[cpu][1]:
        raise CheckFailure("optional header magic is 0x%03X, the %s build needs 0x%03X (%s)" % (
            magic, cpu, MACHINES[cpu][1], MACHINES[cpu][2]))


def check_subsystem(exe, _cpu):
    subsystem = exe.pe.OPTIONAL_HEADER.Subsystem
    if subsystem != SUBSYSTEM_WINDOWS_GUI:
        raise CheckFailure("subsystem is %d, not Windows GUI (%d)" % (subsystem, SUBSYSTEM_WINDOWS_GUI))


def check_imports(exe, _cpu):
    dlls = exe.imports()
    if not dlls:
        raise CheckFailure("no import table read")
    unknown = [dll for dll in dlls if dll.lower() not in KNOWN_DLLS]
    if unknown:
        raise CheckFailure("imports DLLs that are not KnownDLLs: " + ", ".join(unknown))


def check_names_upper_case(exe, _cpu):
    lower = sorted({name for name in exe.stored_names if name != name.upper()})
    if lower:
        raise CheckFailure("names not stored in upper case: " + ", ".join(lower))


class Pack:
    """The pack as built from: the manifest bytes and, per line, the item the
    installer will ask for."""

    def __init__(self, payload):
        self.folder = os.path.join(payload, "pack")
        with open(os.path.join(self.folder, MANIFEST_NAME), "rb") as f:
            self.manifest = f.read()
        self.lines = manifest_lines(self.manifest)

    def items(self):
        """[(line text, type, name)] for the lines that name an item."""
        found = []
        for line in self.lines:
            item = pack_item(line)
            if item is not None:
                found.append((line.decode("latin-1"),) + item)
        return found


def check_pack_lines(pack):
    if not pack.lines:
        raise CheckFailure("%s names no items" % MANIFEST_NAME)
    others = [line.decode("latin-1") for line in pack.lines if pack_item(line) is None]
    if others:
        raise CheckFailure("lines neither .mp3 nor .zip: " + ", ".join(others))
    keys = [(rtype, name) for _, rtype, name in pack.items()]
    repeated = sorted({"%s/%s" % key for key in keys if keys.count(key) > 1})
    if repeated:
        raise CheckFailure("lines give the same stored name: " + ", ".join(repeated))


def check_pack_manifest(exe, pack):
    stored = only_entry(exe, "TXT", "CONTENTS", LANG_GERMAN)
    if stored != pack.manifest:
        raise CheckFailure("TXT CONTENTS (%d bytes) differs from %s (%d bytes)" % (
            len(stored), MANIFEST_NAME, len(pack.manifest)))


def check_pack_item(exe, pack, line, rtype, name):
    stored = only_entry(exe, rtype, name, LANG_GERMAN)
    with open(os.path.join(pack.folder, line), "rb") as f:
        expected = f.read()
    if stored != expected:
        raise CheckFailure("%s %s (%d bytes) differs from pack/%s (%d bytes)" % (
            rtype, name, len(stored), line, len(expected)))


def check_pack_nothing_else(exe, pack):
    expected = {("TXT", "CONTENTS", LANG_GERMAN)}
    expected |= {(rtype, name, LANG_GERMAN) for _, rtype, name in pack.items()}
    stored = {(rtype, name, language)
              for rtype in PACK_TYPES
              for name, languages in exe.resources.get(rtype, {}).items()
              for language in languages}
    extra = sorted(stored - expected, key=str)
    missing = sorted(expected - stored, key=str)
    problems = []
    if extra:
        problems.append("not in the manifest: " + ", ".join("%s/%s/%s" % item for item in extra))
    if missing:
        problems.append("missing: " + ", ".join("%s/%s/%s" % item for item in missing))
    if problems:
        raise CheckFailure("; ".join(problems))


# The version block: nested (wLength, wValueLength, wType, key, value, children)
# records, each aligned to 4 bytes from the start of the resource.


class VersionNode:
    def __init__(self, key, value_type, value, children):
        self.key = key
        self.value_type = value_type
        self.value = value
        self.children = children

    def text(self):
        units = self.value.decode("utf-16-le", "replace")
        return units.split("\0", 1)[0]


def align4(offset):
    return (offset + 3) & ~3


def read_version_node(data, offset, limit):
    if offset + 6 > limit:
        raise CheckFailure("version record at %d runs past its parent" % offset)
    length, value_length, value_type = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    if length < 6 or end > limit:
        raise CheckFailure("version record at %d has length %d, past its parent" % (offset, length))
    at = offset + 6
    key = []
    while True:
        if at + 2 > end:
            raise CheckFailure("version record at %d has an unterminated key" % offset)
        (unit,) = struct.unpack_from("<H", data, at)
        at += 2
        if unit == 0:
            break
        key.append(unit)
    key = struct.pack("<%dH" % len(key), *key).decode("utf-16-le")
    at = align4(at)
    value_size = value_length * 2 if value_type == 1 else value_length
    if at + value_size > end:
        raise CheckFailure("version record %r has a value past its end" % key)
    value = data[at:at + value_size]
    at = align4(at + value_size)
    children = []
    while at < end:
        children.append(read_version_node(data, at, end))
        at = align4(at + struct.unpack_from("<H", data, at)[0])
    return VersionNode(key, value_type, value, children)


def version_root(exe):
    if sorted(exe.resources.get(RT_VERSION, {})) != [1]:
        raise CheckFailure("version resources are %s, not just id 1" % sorted(exe.resources.get(RT_VERSION, {}), key=str))
    data = only_entry(exe, RT_VERSION, 1, LANG_GERMAN)
    root = read_version_node(data, 0, len(data))
    if root.key != "VS_VERSION_INFO":
        raise CheckFailure("version block key is %r" % root.key)
    return root


def version_child(node, key):
    found = [child for child in node.children if child.key == key]
    if len(found) != 1:
        raise CheckFailure("%r holds %d %r blocks, not one" % (node.key, len(found), key))
    return found[0]


def check_version_fixed(exe):
    root = version_root(exe)
    if len(root.value) != 4 * len(FIXED_FIELDS):
        raise CheckFailure("fixed file info is %d bytes, not %d" % (len(root.value), 4 * len(FIXED_FIELDS)))
    fields = dict(zip(FIXED_FIELDS, struct.unpack("<%dI" % len(FIXED_FIELDS), root.value)))
    wrong = ["%s 0x%X (wanted 0x%X)" % (field, fields[field], wanted)
             for field, wanted in VERSION_FIXED.items() if fields[field] != wanted]
    if wrong:
        raise CheckFailure("fixed file info: " + ", ".join(wrong))


def check_version_strings(exe):
    root = version_root(exe)
    tables = version_child(root, "StringFileInfo").children
    if [table.key for table in tables] != [STRING_TABLE]:
        raise CheckFailure("string tables are %s, not just %s" % ([t.key for t in tables], STRING_TABLE))
    strings = tables[0].children
    keys = [string.key for string in strings]
    expected_keys = [key for key, _ in VERSION_STRINGS]
    if keys != expected_keys:
        raise CheckFailure("keys are %s, wanted %s" % (keys, expected_keys))
    problems = []
    for string, (key, wanted) in zip(strings, VERSION_STRINGS):
        if string.value_type != 1:
            problems.append("%s is stored as binary" % key)
        text = string.text()
        if wanted is None:
            if not text.strip():
                problems.append("%s is empty" % key)
        elif text != wanted:
            problems.append("%s is %r, wanted %r" % (key, text, wanted))
    if problems:
        raise CheckFailure(", ".join(problems))


def check_version_translation(exe):
    root = version_root(exe)
    variables = version_child(root, "VarFileInfo").children
    if [var.key for var in variables] != ["Translation"]:
        raise CheckFailure("VarFileInfo holds %s, not just Translation" % [var.key for var in variables])
    if variables[0].value != TRANSLATION:
        raise CheckFailure("Translation is %s, wanted %s" % (variables[0].value.hex(), TRANSLATION.hex()))


def check_icon_group(exe):
    groups = exe.resources.get(RT_GROUP_ICON, {})
    if list(groups) != [ICON_GROUP]:
        raise CheckFailure("icon groups are %s, not just %s" % ([describe(g) for g in groups], ICON_GROUP))
    data = only_entry(exe, RT_GROUP_ICON, ICON_GROUP, LANG_GERMAN)
    if len(data) < 6:
        raise CheckFailure("group directory is %d bytes" % len(data))
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if (reserved, kind) != (0, 1) or len(data) != 6 + 14 * count:
        raise CheckFailure("group directory header %d, %d, %d does not fit its %d bytes" % (
            reserved, kind, count, len(data)))
    entries = [struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i) for i in range(count)]
    listed = [(width, height, bits, icon_id) for width, height, _, _, _, bits, _, icon_id in entries]
    wanted = [(size, size, ICON_BITS, index + 1) for index, size in enumerate(ICON_SIZES)]
    if listed != wanted:
        raise CheckFailure("group lists (width, height, bits, id) %s, wanted %s" % (listed, wanted))
    problems = []
    for width, _, colors, reserved, planes, _, size, icon_id in entries:
        if (colors, reserved, planes) != (0, 0, 1):
            problems.append("image %d has colors %d, reserved %d, planes %d" % (icon_id, colors, reserved, planes))
        stored = exe.resources.get(RT_ICON, {}).get(icon_id, {}).get(LANG_GERMAN)
        if stored is not None and len(stored) != size:
            problems.append("image %d is listed as %d bytes but is %d" % (icon_id, size, len(stored)))
    if problems:
        raise CheckFailure(", ".join(problems))


def ico_images(path):
    with open(path, "rb") as f:
        data = f.read()
    _, _, count = struct.unpack_from("<HHH", data, 0)
    images = []
    for i in range(count):
        _, _, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        images.append(data[offset:offset + size])
    return images


def check_icon_images(exe, payload):
    icons = exe.resources.get(RT_ICON, {})
    wanted_ids = list(range(1, len(ICON_SIZES) + 1))
    if sorted(icons, key=str) != wanted_ids:
        raise CheckFailure("icon images are %s, not just %s" % (sorted(icons, key=str), wanted_ids))
    source = ico_images(os.path.join(payload, "icon", "MAINICON.ico"))
    problems = []
    for icon_id, size in zip(wanted_ids, ICON_SIZES):
        stored = only_entry(exe, RT_ICON, icon_id, LANG_GERMAN)
        header = struct.unpack_from("<IiiHH", stored, 0) if len(stored) >= 16 else None
        if header != (40, size, 2 * size, 1, ICON_BITS):
            problems.append("image %d header %s is not %d px at %d bits" % (icon_id, header, size, ICON_BITS))
        if icon_id > len(source) or stored != source[icon_id - 1]:
            problems.append("image %d differs from image %d of icon/MAINICON.ico" % (icon_id, icon_id))
    if problems:
        raise CheckFailure(", ".join(problems))


def check_window_description(exe):
    languages = exe.resources.get(RT_RCDATA, {}).get(WINDOW_NAME, {})
    if LANG_NEUTRAL not in languages:
        raise CheckFailure("no RCDATA %s under language 0 (languages: %s)" % (WINDOW_NAME, sorted(languages)))
    data = languages[LANG_NEUTRAL]
    if not data.startswith(WINDOW_START):
        raise CheckFailure("RCDATA %s starts with %r" % (WINDOW_NAME, data[:len(WINDOW_START)]))


def application_manifest(exe):
    manifests = exe.resources.get(RT_MANIFEST, {})
    if list(manifests) != [1]:
        raise CheckFailure("RT_MANIFEST items are %s, not just 1" % sorted(manifests, key=str))
    data = only_entry(exe, RT_MANIFEST, 1, LANG_NEUTRAL)
    try:
        root = ElementTree.fromstring(data)
    except ElementTree.ParseError as error:
        raise CheckFailure("manifest is not well-formed XML: %s" % error)
    if root.tag != "{%s}assembly" % ASM_V1:
        raise CheckFailure("manifest root is %s" % root.tag)
    return root


def split_tag(tag):
    if tag.startswith("{"):
        namespace, local = tag[1:].split("}", 1)
        return namespace, local
    return "", tag


def check_manifest_execution_level(exe):
    root = application_manifest(exe)
    # The request counts only where Windows looks for it.
    path = ["trustInfo", "security", "requestedPrivileges", "requestedExecutionLevel"]
    found = []

    def walk(element, depth):
        for child in element:
            namespace, local = split_tag(child.tag)
            if local == path[depth] and namespace in TRUST_NAMESPACES:
                if depth == len(path) - 1:
                    found.append(child)
                else:
                    walk(child, depth + 1)

    walk(root, 0)
    anywhere = [e for e in root.iter() if split_tag(e.tag)[1] == "requestedExecutionLevel"]
    if len(found) != 1 or len(anywhere) != 1:
        raise CheckFailure("%d execution level requests in place, %d in all; wanted one" % (len(found), len(anywhere)))
    level = found[0].get("level")
    ui_access = found[0].get("uiAccess", "false")
    if level != "asInvoker" or ui_access != "false":
        raise CheckFailure("requests level=%r uiAccess=%r, wanted asInvoker without uiAccess" % (level, ui_access))


def check_manifest_common_controls(exe):
    root = application_manifest(exe)
    for element in root.iter():
        if split_tag(element.tag)[1] == "assemblyIdentity" and \
                (element.get("name") or "").lower() == COMMON_CONTROLS:
            raise CheckFailure("manifest names %s" % element.get("name"))


def check_manifest_dpi_aware(exe):
    # The window lays itself out for the screen's density, so it must not be
    # stretched by the system as a program that knows nothing of densities.
    root = application_manifest(exe)
    declared = []
    for element in root.iter():
        local = split_tag(element.tag)[1]
        text = (element.text or "").strip().lower()
        if local == "dpiAware" and text.startswith("true"):
            declared.append(local)
        if local == "dpiAwareness" and text:
            declared.append(local)
    if not declared:
        raise CheckFailure("manifest declares no DPI awareness")


def check_own_terminate_handler(exe):
    found = [text.decode("ascii") for text in CONSOLE_TERMINATE_TEXTS if text in exe.raw]
    if found:
        raise CheckFailure("holds libstdc++'s console terminate handler: " + ", ".join(repr(t) for t in found))


def check_pe_checksum(exe):
    # The installer refuses to run when this does not hold.
    stored = exe.pe.OPTIONAL_HEADER.CheckSum
    computed = exe.pe.generate_checksum()
    if stored != computed:
        raise CheckFailure("header checksum is 0x%08X, the file's bytes give 0x%08X" % (stored, computed))


# --- running the checks --------------------------------------------------------------


def run_checks(exe_path, payload, cpu):
    """[(check name, problem or None)] for every check, in order."""
    results = []

    def record(name, fn, *args):
        try:
            fn(*args)
            results.append((name, None))
        except CheckFailure as failure:
            results.append((name, str(failure)))
        except (pefile.PEFormatError, struct.error, ValueError, KeyError, OSError) as error:
            results.append((name, "unreadable: %s: %s" % (type(error).__name__, error)))

    try:
        exe = Exe(exe_path)
    except (pefile.PEFormatError, struct.error, ValueError, OSError) as error:
        return [("pe file", "cannot read %s: %s" % (exe_path, error))]
    try:
        pack = Pack(payload)
    except OSError as error:
        return [("pack manifest lines", "cannot read the pack: %s" % error)]

    record("machine", check_machine, exe, cpu)
    record("pe format", check_pe_format, exe, cpu)
    record("subsystem", check_subsystem, exe, cpu)
    record("imports", check_imports, exe, cpu)
    record("resource names upper case", check_names_upper_case, exe, cpu)
    record("pack manifest lines", check_pack_lines, pack)
    record("pack manifest", check_pack_manifest, exe, pack)
    for line, rtype, name in pack.items():
        record("pack item " + line, check_pack_item, exe, pack, line, rtype, name)
    record("pack holds nothing else", check_pack_nothing_else, exe, pack)
    record("version fixed info", check_version_fixed, exe)
    record("version strings", check_version_strings, exe)
    record("version translation", check_version_translation, exe)
    record("icon group", check_icon_group, exe)
    record("icon images", check_icon_images, exe, payload)
    record("window description", check_window_description, exe)
    record("manifest execution level", check_manifest_execution_level, exe)
    record("manifest common controls", check_manifest_common_controls, exe)
    record("manifest dpi aware", check_manifest_dpi_aware, exe)
    record("own terminate handler", check_own_terminate_handler, exe)
    record("pe checksum", check_pe_checksum, exe)
    return results


def report(results):
    failed = [(name, problem) for name, problem in results if problem is not None]
    for name, problem in failed:
        print("FAIL %s: %s" % (name, problem))
    print("%d passed, %d failed" % (len(results) - len(failed), len(failed)))
    return 1 if failed else 0


# --- showing that the checks catch faults --------------------------------------------
# Each case patches a copy of the executable (or of the payload) and names the
# checks that must fail; every other check must still pass.


def resource_data_offset(exe, rtype, name, language):
    _, data, _ = exe.places[(rtype, name, language)]
    return exe.file_offset(data.OffsetToData), data.Size


def flip_byte(raw, offset):
    raw[offset] ^= 0xFF


def replace_once(raw, start, end, old, new):
    assert len(old) == len(new)
    at = raw.find(old, start, end)
    if at < 0 or raw.find(old, at + 1, end) >= 0:
        raise RuntimeError("expected exactly one %r in the patched region" % old)
    raw[at:at + len(old)] = new


def align_to(value, alignment):
    return (value + alignment - 1) // alignment * alignment


def append_section(exe, raw, content):
    """Adds a section holding content to the end of the image; returns its RVA."""
    pe = exe.pe
    header = pe.OPTIONAL_HEADER
    table_end = pe.sections[-1].get_file_offset() + 40
    if table_end + 40 > header.SizeOfHeaders or any(raw[table_end:table_end + 40]):
        raise RuntimeError("no room for another section header")
    last = max(pe.sections, key=lambda section: section.VirtualAddress)
    rva = align_to(last.VirtualAddress + max(last.Misc_VirtualSize, last.SizeOfRawData), header.SectionAlignment)
    file_at = align_to(len(raw), header.FileAlignment)
    raw_size = align_to(len(content), header.FileAlignment)
    raw[table_end:table_end + 40] = struct.pack("<8sIIIIIIHHI", b".patch", len(content), rva, raw_size,
                                                file_at, 0, 0, 0, 0, 0x40000040)  # initialized, readable
    set_word(raw, pe.FILE_HEADER.get_field_absolute_offset("NumberOfSections"), pe.FILE_HEADER.NumberOfSections + 1)
    set_word(raw, header.get_field_absolute_offset("SizeOfImage"),
             align_to(rva + len(content), header.SectionAlignment), "<I")
    raw.extend(bytes(file_at - len(raw)))
    raw.extend(content + bytes(raw_size - len(content)))
    return rva


def replace_resource(exe, raw, rtype, name, language, content):
    """Points the item's data entry at content placed in a new section."""
    _, data, _ = exe.places[(rtype, name, language)]
    rva = append_section(exe, raw, content)
    set_word(raw, data.get_field_absolute_offset("OffsetToData"), rva, "<I")
    set_word(raw, data.get_field_absolute_offset("Size"), len(content), "<I")


def restamp_checksum(raw):
    """Writes the checksum of the patched bytes, so that a case shows only its
    own fault."""
    pe = pefile.PE(data=bytes(raw), fast_load=True)
    set_word(raw, pe.OPTIONAL_HEADER.get_field_absolute_offset("CheckSum"), pe.generate_checksum(), "<I")


def write_at(raw, offset, data):
    raw[offset:offset + len(data)] = data


def set_word(raw, offset, value, fmt="<H"):
    struct.pack_into(fmt, raw, offset, value)


def other_cpu(cpu):
    return "x86_64" if cpu == "i686" else "i686"


MANIFEST_HEAD = (b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                 b'<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">')
MANIFEST_TRUST = (b'<trustInfo xmlns="urn:schemas-microsoft-com:asm.v3"><security><requestedPrivileges>'
                  b'<requestedExecutionLevel level="%s"/></requestedPrivileges></security></trustInfo>')
MANIFEST_COMMON_CONTROLS = (b'<dependency><dependentAssembly><assemblyIdentity type="win32" '
                            b'name="Microsoft.Windows.Common-Controls" version="6.0.0.0" processorArchitecture="*" '
                            b'publicKeyToken="6595b64144ccf1df" language="*"/></dependentAssembly></dependency>')
MANIFEST_DPI = (b'<application xmlns="urn:schemas-microsoft-com:asm.v3"><windowsSettings>'
                b'<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>'
                b'<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2</dpiAwareness>'
                b'</windowsSettings></application>')


def manifest_text(*pieces):
    return MANIFEST_HEAD + b"".join(pieces) + b"</assembly>"


def fault_cases(exe, pack, cpu):
    """[(case, patch(raw, payload_copy), cpu to check against, checks that must fail)]"""
    zip_line, zip_type, zip_name = next(item for item in pack.items() if item[1] == "ZIP")
    mp3_line, mp3_type, mp3_name = [item for item in pack.items() if item[1] == "MP3"][-1]
    version_offset, version_size = resource_data_offset(exe, RT_VERSION, 1, LANG_GERMAN)
    group_offset, _ = resource_data_offset(exe, RT_GROUP_ICON, ICON_GROUP, LANG_GERMAN)
    kernel32 = next(entry for entry in exe.pe.DIRECTORY_ENTRY_IMPORT if entry.dll.lower() == b"kernel32.dll")
    fixed_start = version_offset + align4(6 + 2 * len("VS_VERSION_INFO\0"))
    fixed_flags = fixed_start + 4 * FIXED_FIELDS.index("dwFileFlags")
    version_region = (version_offset, version_offset + version_size)
    subsystem_offset = exe.pe.OPTIONAL_HEADER.get_field_absolute_offset("Subsystem")
    machine_offset = exe.pe.FILE_HEADER.get_field_absolute_offset("Machine")
    checksum_offset = exe.pe.OPTIONAL_HEADER.get_field_absolute_offset("CheckSum")

    def data_middle(rtype, name, language):
        offset, size = resource_data_offset(exe, rtype, name, language)
        return offset + size // 2

    def name_char(rtype, name, index):
        name_rva = exe.places[(rtype, name, LANG_GERMAN)][2]
        return exe.file_offset(name_rva + 2 + 2 * index)

    def language_id(rtype, name, language):
        lang_entry = exe.places[(rtype, name, language)][0]
        return lang_entry.struct.get_field_absolute_offset("Name")

    def flip_payload_file(payload_copy, line):
        path = os.path.join(payload_copy, "pack", line)
        with open(path, "r+b") as f:
            f.seek(os.path.getsize(path) // 2)
            byte = f.read(1)[0]
            f.seek(-1, os.SEEK_CUR)
            f.write(bytes([byte ^ 0xFF]))

    renamed = "Q" if mp3_name[0] != "Q" else "Z"
    company = next(string.text() for string in version_child(version_root(exe), "StringFileInfo").children[0].children
                   if string.key == "CompanyName")
    return [
        ("unchanged copy", lambda raw, _: None, cpu, set()),
        ("checked as the other build", lambda raw, _: None, other_cpu(cpu), {"machine", "pe format"}),
        ("machine field of the other build",
         lambda raw, _: set_word(raw, machine_offset, MACHINES[other_cpu(cpu)][0]), cpu, {"machine"}),
        ("console subsystem", lambda raw, _: set_word(raw, subsystem_offset, 3), cpu, {"subsystem"}),
        ("imports a MinGW runtime DLL",
         lambda raw, _: write_at(raw, exe.file_offset(kernel32.struct.Name), b"libgcc.dll\0"), cpu, {"imports"}),
        ("imports a system DLL that is not a KnownDLL",
         lambda raw, _: write_at(raw, exe.file_offset(kernel32.struct.Name), b"COMCTL32.dll"), cpu, {"imports"}),
        ("pack manifest byte flipped",
         lambda raw, _: flip_byte(raw, data_middle("TXT", "CONTENTS", LANG_GERMAN)), cpu, {"pack manifest"}),
        ("skin item byte flipped",
         lambda raw, _: flip_byte(raw, data_middle(zip_type, zip_name, LANG_GERMAN)), cpu,
         {"pack item " + zip_line}),
        ("sound file in the payload differs",
         lambda _, payload_copy: flip_payload_file(payload_copy, mp3_line), cpu, {"pack item " + mp3_line}),
        ("skin item under another language",
         lambda raw, _: set_word(raw, language_id(zip_type, zip_name, LANG_GERMAN), 0x0409, "<I"), cpu,
         {"pack item " + zip_line, "pack holds nothing else"}),
        ("sound item renamed",
         lambda raw, _: write_at(raw, name_char(mp3_type, mp3_name, 0), renamed.encode("utf-16-le")), cpu,
         {"pack item " + mp3_line, "pack holds nothing else"}),
        ("sound item name in lower case",
         lambda raw, _: write_at(raw, name_char(mp3_type, mp3_name, 0), mp3_name[0].lower().encode("utf-16-le")),
         cpu,
         {"resource names upper case", "pack item " + mp3_line, "pack holds nothing else"}),
        ("version file flags set",
         lambda raw, _: set_word(raw, fixed_flags, 1, "<I"), cpu, {"version fixed info"}),
        ("version description changed",
         lambda raw, _: replace_once(raw, *version_region, "Brimlet Pack".encode("utf-16-le"),
                                     "Brimlet Pock".encode("utf-16-le")), cpu, {"version strings"}),
        ("version company name blank",
         lambda raw, _: replace_once(raw, *version_region, company.encode("utf-16-le"),
                                     (" " * len(company)).encode("utf-16-le")), cpu, {"version strings"}),
        ("version key renamed",
         lambda raw, _: replace_once(raw, *version_region, "Comments".encode("utf-16-le"),
                                     "Commentz".encode("utf-16-le")), cpu, {"version strings"}),
        ("version string table of another language",
         lambda raw, _: replace_once(raw, *version_region, STRING_TABLE.encode("utf-16-le"),
                                     "040904E4".encode("utf-16-le")), cpu, {"version strings"}),
        ("version translation changed",
         lambda raw, _: replace_once(raw, *version_region, TRANSLATION, struct.pack("<HH", 0x0407, 0x04B0)), cpu,
         {"version translation"}),
        ("icon group lists 8-bit images",
         lambda raw, _: set_word(raw, group_offset + 6 + 6, 8), cpu, {"icon group"}),
        ("icon group lists another image id",
         lambda raw, _: set_word(raw, group_offset + 6 + 12, 7), cpu, {"icon group"}),
        ("icon image byte flipped",
         lambda raw, _: flip_byte(raw, data_middle(RT_ICON, 2, LANG_GERMAN)), cpu, {"icon images"}),
        ("window description renamed class",
         lambda raw, _: replace_once(raw, *resource_data_offset_range(exe, RT_RCDATA, WINDOW_NAME, LANG_NEUTRAL),
                                     b"TForm1", b"TForm2"), cpu, {"window description"}),
        ("manifest asks for administrator",
         lambda raw, _: replace_resource(exe, raw, RT_MANIFEST, 1, LANG_NEUTRAL,
                                         manifest_text(MANIFEST_TRUST % b"requireAdministrator", MANIFEST_DPI)), cpu,
         {"manifest execution level"}),
        ("manifest without execution level",
         lambda raw, _: replace_resource(exe, raw, RT_MANIFEST, 1, LANG_NEUTRAL, manifest_text(MANIFEST_DPI)), cpu,
         {"manifest execution level"}),
        ("manifest depends on common controls",
         lambda raw, _: replace_resource(exe, raw, RT_MANIFEST, 1, LANG_NEUTRAL,
                                         manifest_text(MANIFEST_COMMON_CONTROLS, MANIFEST_TRUST % b"asInvoker",
                                                       MANIFEST_DPI)),
         cpu, {"manifest common controls"}),
        ("manifest without DPI awareness",
         lambda raw, _: replace_resource(exe, raw, RT_MANIFEST, 1, LANG_NEUTRAL,
                                         manifest_text(MANIFEST_TRUST % b"asInvoker")),
         cpu, {"manifest dpi aware"}),
        ("manifest declaring DPI awareness is accepted",
         lambda raw, _: replace_resource(exe, raw, RT_MANIFEST, 1, LANG_NEUTRAL,
                                         manifest_text(MANIFEST_TRUST % b"asInvoker", MANIFEST_DPI)),
         cpu, set()),
    ] + [
        ("holds %r" % text.decode("ascii"),
         lambda raw, _, text=text: append_section(exe, raw, text + b"\0"), cpu, {"own terminate handler"})
        for text in CONSOLE_TERMINATE_TEXTS
    ] + [
        ("checksum left stale after a change in the DOS stub",
         lambda raw, _: replace_once(raw, 0, 0x100, b"DOS mode", b"DOS MODE"), cpu, {"pe checksum"}),
        ("checksum field zeroed", lambda raw, _: set_word(raw, checksum_offset, 0, "<I"), cpu, {"pe checksum"}),
        ("checksum one off", lambda raw, _: set_word(raw, checksum_offset, exe.pe.OPTIONAL_HEADER.CheckSum + 1, "<I"),
         cpu, {"pe checksum"}),
    ]


def resource_data_offset_range(exe, rtype, name, language):
    offset, size = resource_data_offset(exe, rtype, name, language)
    return offset, offset + size


def copy_payload(payload, into):
    for part in ("pack", "icon"):
        shutil.copytree(os.path.join(payload, part), os.path.join(into, part))
    return into


def self_test(exe_path, payload, cpu):
    try:
        exe = Exe(exe_path)
        cases = fault_cases(exe, Pack(payload), cpu)
        with open(exe_path, "rb") as f:
            original = f.read()
    except (CheckFailure, pefile.PEFormatError, struct.error, ValueError, KeyError, StopIteration,
            AttributeError, OSError) as error:
        print("FAIL preparing the cases from %s: %s: %s" % (exe_path, type(error).__name__, error))
        print("0 passed, 1 failed")
        return 1
    passed = failed = 0
    with tempfile.TemporaryDirectory(prefix="check_exe.") as work:
        for number, (case, patch, check_cpu, must_fail) in enumerate(cases):
            folder = os.path.join(work, str(number))
            os.mkdir(folder)
            payload_copy = copy_payload(payload, os.path.join(folder, "payload"))
            patched = os.path.join(folder, os.path.basename(exe_path))
            raw = bytearray(original)
            try:
                patch(raw, payload_copy)
                if "pe checksum" not in must_fail:
                    restamp_checksum(raw)
            except (RuntimeError, IndexError, struct.error, StopIteration, KeyError) as error:
                print("FAIL %s: could not patch: %s" % (case, error))
                failed += 1
                continue
            with open(patched, "wb") as f:
                f.write(raw)
            results = run_checks(patched, payload_copy, check_cpu)
            did_fail = {name for name, problem in results if problem is not None}
            if did_fail != must_fail:
                print("FAIL %s: checks that failed %s, expected %s" % (case, sorted(did_fail), sorted(must_fail)))
                failed += 1
            else:
                passed += 1

        # The command line itself: exit status and closing line.
        for case, patch, must_succeed in [
            ("command line on an unchanged copy", None, True),
            ("command line on a console build",
             lambda raw: set_word(raw, exe.pe.OPTIONAL_HEADER.get_field_absolute_offset("Subsystem"), 3), False),
        ]:
            raw = bytearray(original)
            if patch:
                patch(raw)
                restamp_checksum(raw)
            patched = os.path.join(work, "cli.exe")
            with open(patched, "wb") as f:
                f.write(raw)
            run = subprocess.run([sys.executable, os.path.abspath(__file__), "--machine", cpu,
                                  "--payload", payload, patched], capture_output=True, text=True)
            lines = run.stdout.splitlines()
            last = lines[-1] if lines else ""
            if must_succeed:
                ok = run.returncode == 0 and last.endswith(" passed, 0 failed") and len(lines) == 1
            else:
                ok = (run.returncode != 0 and last.endswith(" passed, 1 failed") and len(lines) == 2
                      and lines[0].startswith("FAIL subsystem:"))
            if ok:
                passed += 1
            else:
                print("FAIL %s: exit %d, output %r" % (case, run.returncode, run.stdout + run.stderr))
                failed += 1
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--machine", required=True, help="the build's processor: i686 or x86_64")
    parser.add_argument("--payload", required=True, help="the payload folder the exe was built from")
    parser.add_argument("--self-test", action="store_true", help="patch copies of EXE and show each fault is caught")
    parser.add_argument("exe")
    args = parser.parse_args()
    cpu = CPU_ALIASES.get(args.machine.lower())
    if cpu is None:
        parser.error("unknown machine %r" % args.machine)
    if args.self_test:
        return self_test(args.exe, args.payload, cpu)
    return report(run_checks(args.exe, args.payload, cpu))


if __name__ == "__main__":
    sys.exit(main())
