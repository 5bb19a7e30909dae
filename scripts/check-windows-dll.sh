#!/usr/bin/env bash
# Checks a Windows DLL of the driver: it exports exactly the eight names the
# host looks up, undecorated, and imports only DLLs of the system.
#
# usage: scripts/check-windows-dll.sh ARCH DLL     (ARCH: x86_64 or i686)
set -euo pipefail
arch=${1:?usage: check-windows-dll.sh ARCH DLL}
dll=${2:?usage: check-windows-dll.sh ARCH DLL}
objdump=$arch-w64-mingw32-objdump

wanted='CommandeComposante
Execution
TermLibrary
bDLLCompatible
bInitKSCalcFromVM
bInitKSConvFromVM
bInitLibrary
piQueryInterface'
# The export table's name list: "[ordinal] name" lines after its heading.
actual=$("$objdump" -p "$dll" | awk '/\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
  on && /^\s*\[ *[0-9]+\]/ { print $NF; next } on { on = 0 }' | LC_ALL=C sort)
if [ "$actual" != "$(echo "$wanted" | LC_ALL=C sort)" ]; then
  echo "exports of $dll differ:"
  diff <(echo "$wanted" | LC_ALL=C sort) <(echo "$actual") || true
  exit 1
fi

# Windows' own DLLs; the C runtime msvcrt.dll ships with every Windows.
system='^(kernel32|ntdll|msvcrt|ws2_32|advapi32|user32)\.dll$'
imports=$("$objdump" -p "$dll" | awk '/DLL Name:/ { print tolower($3) }' | sort -u)
foreign=$(echo "$imports" | grep -Ev "$system" || true)
if [ -n "$foreign" ]; then
  echo "$dll imports DLLs that are not the system's: $foreign"
  exit 1
fi
echo "$(basename "$dll"): 8 exports as expected; imports $(echo $imports)"
