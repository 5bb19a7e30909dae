#!/usr/bin/env bash
# Runs COMMAND where 32-bit Windows programs run under 32-bit Wine, itself
# run by qemu-i386: for a machine whose kernel refuses 32-bit programs.
# For COMMAND, `wine` (first on PATH) is that Wine: `wine PROGRAM.exe ARG...`
# runs a 32-bit Windows program. The script's status is COMMAND's.
#
# How, and why each step:
# - a private mount namespace in which /usr/lib/wine is a copy whose
#   wine-preloader is a shell shim that starts the real one under
#   qemu-i386: Wine executes its child processes (wineboot, services)
#   through the preloader, natively, and the kernel would refuse them. The
#   copy sits at that very path because Wine finds its libraries from the
#   loader's own path;
# - the preloader is started directly with WINELOADERNOEXEC=1: the wine
#   loader would re-execute it natively; without the preloader Wine's
#   address-space reservation takes minutes under qemu-i386;
# - a win32 prefix whose server is the 32-bit one, started first under
#   qemu-i386: a 64-bit server would make the client a WoW64 process, which
#   then cannot load kernel32.dll.
# The prefix is private and removed afterwards, its server ended.
#
# What qemu-i386 cannot run, whatever is done here: two threads running at
# once (they share their thread-local storage descriptors, and a thread
# reads another's after a segment reload), and any structured exception,
# which ends the process ("Got unexpected trap").
#
# usage: scripts/wine32-qemu.sh COMMAND [ARG...]
set -euo pipefail

if [ "${OV_WINE32_QEMU_NAMESPACE:-}" != 1 ]; then
  unshare=(unshare --mount)
  [ "$(id -u)" = 0 ] || unshare=(unshare --map-root-user --mount)
  OV_WINE32_QEMU_NAMESPACE=1 exec "${unshare[@]}" "$0" "$@"
fi

mount --make-rprivate /
work=$(mktemp -d)
server=
finish() {
  if [ -n "$server" ]; then
    qemu-i386 /usr/lib/wine/wineserver32 -k 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  umount /usr/lib/wine 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

mkdir "$work/lib" "$work/prefix"
cp -a /usr/lib/wine/. "$work/lib/"
mv "$work/lib/wine-preloader" "$work/lib/wine-preloader.real"
cat >"$work/lib/wine-preloader" <<'EOF'
#!/bin/sh
WINELOADERNOEXEC=1 exec qemu-i386 /usr/lib/wine/wine-preloader.real "$@"
EOF
chmod +x "$work/lib/wine-preloader"
mount --bind "$work/lib" /usr/lib/wine
mkdir "$work/bin"
cat >"$work/bin/wine" <<'EOF'
#!/bin/sh
exec /usr/lib/wine/wine-preloader /usr/lib/wine/wine "$@"
EOF
chmod +x "$work/bin/wine"

export PATH=$work/bin:$PATH WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all \
  WINEDLLOVERRIDES="mscoree,mshtml="
# The server's socket: a folder named after the prefix's device and inode.
socket=$(printf '/tmp/.wine-%d/server-%x-%x/socket' "$(id -u)" \
  "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
qemu-i386 /usr/lib/wine/wineserver32 -f -p >/dev/null 2>&1 &
server=$!
for _ in $(seq 600); do
  [ -S "$socket" ] && break
  sleep 0.1
done
# The prefix is made by wineboot, whose services end badly under qemu-i386
# once it is done: its status says nothing, the prefix does.
(wine wineboot.exe --init) >/dev/null 2>&1 || true
if [ ! -d "$WINEPREFIX/drive_c/windows/system32" ]; then
  echo "wine32-qemu: wineboot did not make the Wine prefix" >&2
  exit 1
fi
"$@"
