"""The layers of src/ and what each may include: a folder's quoted includes
name files of its own folder or of the layers below it. The window layer
(components) stands on the system's services (system), which stand on the
pure rules; a service that included a window header would tie the install's
plumbing to the window again."""

import pathlib
import re

# Each folder of src/ and the folders its files may include from. Files at
# the top of src/ (the program's start) may include any.
MAY_INCLUDE = {
    "rules": {"rules"},
    "system": {"system", "rules"},
    "components": {"components", "system", "rules"},
    "allAccounts": {"allAccounts", "system", "rules"},
    "foMain": {"foMain", "components", "system", "rules"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def crossings(src):
    """Every include in `src` that crosses the layers, as a line of text;
    empty when there is none."""
    src = pathlib.Path(src).resolve()
    found = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or path.parent == src:
            continue
        folder = path.relative_to(src).parts[0]
        allowed = MAY_INCLUDE.get(folder)
        where = path.relative_to(src).as_posix()
        if allowed is None:
            found.append(f"{where}: src/{folder} is in no layer of layer_checks.MAY_INCLUDE")
            continue
        for included in INCLUDE.findall(path.read_text(encoding="utf-8")):
            target = (path.parent / included).resolve()
            parts = target.relative_to(src).parts if target.is_relative_to(src) else ()
            if len(parts) < 2:
                found.append(f'{where} includes "{included}", outside the layers of src/')
            elif parts[0] not in allowed:
                found.append(f'{where} includes "{included}" of src/{parts[0]}, '
                             f"above src/{folder}, which may include only {sorted(allowed)}")
    return found
