#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent and
# quiet when everything is there already; needs root (or sudo) otherwise.
#
# The 32-bit installer runs under 32-bit Wine (wine32 from the i386
# architecture). Where the kernel cannot run 32-bit programs itself, qemu-user
# from bookworm-backports runs them (Debian 12's own qemu 7.2 cannot run
# 32-bit Wine), through an i386 entry in binfmt_misc registered here.
set -euo pipefail

packages=(
  cmake ninja-build g++ googletest libgtest-dev
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  wine wine64 wine32:i386 fonts-wine
  xvfb xauth xdotool x11-utils imagemagick
  icoutils python3-pefile python3-mutagen python3-pytest python3-pytest-timeout python3-pil python3-xlib
  file util-linux
  osslsigncode openssl faketime
)
emulator=qemu-user-static
backports_list=/etc/apt/sources.list.d/qv-bookworm-backports.list
binfmt=/proc/sys/fs/binfmt_misc
i386_entry=$binfmt/qemu-i386
i386_interpreter=/usr/libexec/qemu-binfmt/i386-binfmt-P

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# Runs a 52+32+12-byte i386 ELF program that exits with code 42: the kernel
# runs it itself, or through a binfmt entry, or not at all.
runs_i386() {
  local probe rc
  probe=$(mktemp)
  printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00'`
        `'\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00'`
        `'\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00'`
        `'\x00\x00\x00\x00'`
        `'\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08'`
        `'\x60\x00\x00\x00\x60\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00'`
        `'\xbb\x2a\x00\x00\x00\xb8\x01\x00\x00\x00\xcd\x80' >"$probe"
  chmod 755 "$probe"
  rc=0
  "$probe" 2>/dev/null || rc=$?
  rm -f "$probe"
  [ "$rc" -eq 42 ]
}

need_emulator=
runs_i386 || need_emulator=1

missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
[ -n "$need_emulator" ] && ! installed "$emulator" && missing+=("$emulator/bookworm-backports")

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo[@]}" dpkg --add-architecture i386
  fi
  if [ -n "$need_emulator" ] && [ ! -e "$backports_list" ]; then
    # Backports are never chosen on their own: apt gives them a low priority,
    # and only the emulator is asked for from there, by name.
    echo "deb http://deb.debian.org/debian bookworm-backports main" |
      "${sudo[@]}" tee "$backports_list" >/dev/null
  fi
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [ -n "$need_emulator" ]; then
  # The kernel's table of foreign formats is gone after a reboot, and a
  # machine whose first process is not systemd does not mount it.
  [ -e "$binfmt/register" ] || "${sudo[@]}" mount -t binfmt_misc binfmt_misc "$binfmt"
  if [ ! -e "$i386_entry" ]; then
    # qemu's own i386 ELF magic and mask (executables and shared objects of
    # any i386 ABI version); F opens the emulator now, so it also serves
    # other mount namespaces.
    printf '%s' ':qemu-i386:M::'`
      `'\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:'`
      `'\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:'`
      `"$i386_interpreter:OPF" | "${sudo[@]}" tee "$binfmt/register" >/dev/null
  fi
  # Not fatal: the 32-bit tests then fail with Wine's own words, and the
  # run command falls back to the 64-bit build.
  runs_i386 || echo "setup.sh: 32-bit programs do not run here, even through $i386_interpreter" >&2
fi
