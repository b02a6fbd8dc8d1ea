#!/usr/bin/env bash
# The settings window's "Start automatically" entry in the real Windows
# program under Wine, used from the keyboard as a user would:
#   - after the question is answered Yes, the Startup folder holds
#     Tallbell.lnk, which the shell's link object reads back as pointing at
#     the program (in a folder with a blank and a letter beyond ASCII), with
#     that folder as working folder, the program as icon, no arguments and a
#     normal window; the program says so in an information box;
#   - when the Startup folder cannot take the file (a file of that name is in
#     its place), the program warns, and nothing is left behind.
#
#   tests/wine/autostart.sh TALLBELL_EXE WINDRIVER_EXE
#
# Exit code 0 passed, 1 failed, 77 skipped (no X server could be started).
set -uo pipefail

[ $# -eq 2 ] || { echo "usage: autostart.sh TALLBELL_EXE WINDRIVER_EXE" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$(realpath "$1")
driverExe=$(realpath "$2")
# shellcheck source=SCRIPTDIR/session.sh
. "$here/session.sh"

programPid=""
# shellcheck disable=SC2317 # called at the end by session.sh
scriptCleanup() { [ -n "$programPid" ] && kill "$programPid" 2>/dev/null; }

driver() { "$wineRun" "$driverExe" "$@"; }
# The Windows name of a path of this machine (Wine's drive Z: is its root).
winPath() { printf 'Z:%s' "${1//\//\\}"; }
# Prints windriver output indented under the check it belongs to.
indent() { while IFS= read -r line; do echo "  | $line"; done <<<"$1"; }
# The value after "LABEL: " in windriver output.
valueOf() { sed -n "s/^$2: //p" <<<"$1"; }

# shellcheck disable=SC2119 # no Xvfb arguments
startDisplay
startPrefix
app="$work/My Apps ü"
mkdir -p "$app"
cp "$program" "$app/Tallbell.exe"
exe=$app/Tallbell.exe
# NOTE: a fresh prefix has no Startup folder yet; Wine makes it, spelt
# StartUp, when a program first asks for it. A Windows account always has one.
startMenu=""
for folder in "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu; do
  case $folder in */users/Public/*) continue ;; esac
  [ -d "$folder" ] && { startMenu=$folder; break; }
done
[ -d "$startMenu" ] || { echo "FAIL: no Start Menu folder in the prefix"; exit 1; }
startup=$(find "$startMenu/Programs" -maxdepth 1 -type d -iname startup 2>/dev/null | head -n1)
[ -n "$startup" ] || startup=$startMenu/Programs/StartUp
mkdir -p "$startup"

"$wineRun" "$exe" -LicenseAgree >"$work/program.log" 2>&1 &
programPid=$!
if ! driver wait 194 visible 30000 >/dev/null; then
  fail "the display window did not appear within 30 s"
  cat "$work/program.log"
  exit 1
fi
driver key 194 ctrl+x >/dev/null
driver wait 109 visible 10000 >/dev/null || { fail "Ctrl+X did not open the settings window"; exit 1; }

# Alt+P opens the Program menu, A picks "Start automatically...". Prints the
# question box, or returns 1 when there is none (or no Program menu opens).
chooseAutostart() {
  driver key 109 alt+p >/dev/null
  if ! driver menu-open 3000 Tallbell.exe >/dev/null; then
    echo "the settings window's Program menu does not open"
    return 1
  fi
  driver key 109 a >/dev/null
  driver wait-window "Question" 10000 Tallbell.exe
}

# --- yes -----------------------------------------------------------------------
box=$(chooseAutostart) || fail "the autostart entry asks no question"
indent "$box"
check "the entry asks first" grep -q '^static: Add a shortcut to your Startup folder' <<<"$box"
driver click "Question" Yes 5000 Tallbell.exe >/dev/null
if info=$(driver wait-window "Information" 10000 Tallbell.exe); then
  check "the program says the shortcut was added" \
    grep -q '^static: A shortcut to the program has been added to your Startup folder' <<<"$info"
  driver click "Information" OK 5000 Tallbell.exe >/dev/null
else
  fail "no information box after Yes"
fi
link="$startup/Tallbell.lnk"
check "the Startup folder holds Tallbell.lnk" test -f "$link"
check "nothing else is left in the Startup folder" \
  test "$(find "$startup" -mindepth 1 | wc -l)" = 1
fields=$(driver link "$(winPath "$link")")
indent "$fields"
target=$(winPath "$exe")
check "the link points at the program" test "$(valueOf "$fields" target)" = "$target"
check "the program's folder is the working folder" test "$(valueOf "$fields" folder)" = "$(winPath "$app")\\"
check "the program is the icon" test "$(valueOf "$fields" icon)" = "$target,0"
check "the link has no arguments" test -z "$(valueOf "$fields" arguments)"
check "the link opens a normal window" test "$(valueOf "$fields" show)" = 1

# --- a Startup folder that cannot take the file --------------------------------
rm -rf "$startup"
printf 'not a folder' >"$startup"
box=$(chooseAutostart) || fail "no question the second time"
driver click "Question" Yes 5000 Tallbell.exe >/dev/null
if warning=$(driver wait-window "Warning" 10000 Tallbell.exe); then
  indent "$warning"
  check "the program warns" \
    grep -q '^static: The shortcut could not be created in the Startup folder.' <<<"$warning"
  driver click "Warning" OK 5000 Tallbell.exe >/dev/null
else
  fail "no warning when the Startup folder is a file"
fi
check "the file in the folder's place is untouched" test "$(cat "$startup")" = "not a folder"
check "no link or temporary file is left beside it" \
  test -z "$(find "$(dirname "$startup")" -mindepth 1 -maxdepth 1 \( -iname 'Tallbell*' -o -iname '*.tmp' \))"

[ "$failures" = 0 ] && echo "autostart: all checks passed" || echo "autostart: $failures check(s) failed"
[ "$failures" = 0 ]
