#!/usr/bin/env bash
# The MSI in a fresh Wine prefix, installed silently as an IT department would: the files, the
# Start-menu shortcut and the Apps & Features entry; zel.exe started from the shortcut's target
# and logged in; an upgrade to a higher version while zel.exe runs, keeping the profiles,
# Settings.ini and %APPDATA%\Zel byte for byte; the new version logged in; the uninstall, after
# which only those user files are left.
#   install_wine.sh OLD.msi OLD_FOLDER NEW.msi NEW_FOLDER WORK DB
# OLD_FOLDER and NEW_FOLDER are the program folders the packages were made from; DB a server
# folder of scripts/testdb.sh.
set -Eeuo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
old_msi="$1"; old_stage="$2"; new_msi="$3"; new_stage="$4"; work="$5/install"; db="$6"
. "$root/tests/windows/wine_gui.sh"
trap 'echo "install_wine: failed at: $BASH_COMMAND" >&2' ERR
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
winpath() { printf 'Z:%s' "${1//\//\\}"; }

rm -rf "$work" && mkdir -p "$work"
# No menu entries on the Linux desktop of whoever runs the tests.
export WINEPREFIX="$work/prefix" WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() {
  [[ -n "${zel_pid:-}" ]] && kill "$zel_pid" 2>/dev/null || true
  "$wineserver" -k 2>/dev/null || true
  [[ -n "${gui_xvfb:-}" ]] && kill "$gui_xvfb" 2>/dev/null || true
}
trap cleanup EXIT
# The display first: Wine's desktop process, started by the first program of the prefix,
# draws the windows of every later one on the display it was given.
gui_display
# The first start in a new prefix builds its font cache.
gui_login_wait=240
"$wine" wineboot -i >/dev/null 2>&1
"$wineserver" -w
user_dir="$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public -print -quit)"
program="$user_dir/AppData/Local/Programs/Zel"
roaming="$user_dir/AppData/Roaming/Zel"
shortcut="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Zel.lnk"

msiexec() {  # LOG ARGS...: msiexec's exit code in msi_rc; fails unless 0
  local log="$1" rc=0
  shift
  # msiexec returns when it is done (no wineserver -w: zel.exe may be running).
  "$wine" msiexec "$@" /qn /l*v "$(winpath "$work/$log")" >/dev/null 2>&1 || rc=$?
  # A Unix exit status keeps the low byte: 194 is 3010 ("restart needed"), 67 is 1603.
  case $rc in 194) rc=3010 ;; 67) rc=1603 ;; esac
  msi_rc=$rc
  [[ $rc -eq 0 ]]
}
same_files() {  # FOLDER: the installed program is FOLDER's, file for file, byte for byte
  local extra
  diff -r -q "$1" "$program" -x Zel.ini -x Dovel.ini -x Tarnbeck.ini -x Settings.ini >"$work/diff.txt" \
    || { echo "the installed files are not those of $1:"; head "$work/diff.txt"; return 1; }
}
entries() {  # the Apps & Features entries of Zel: version and publisher, one a line
  local hive
  for hive in HKCU HKLM; do
    "$wine" reg query "$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /s 2>/dev/null | tr -d '\r'
  done | awk '/^HKEY_/ { if (n == "Zel") print v " " p; n = v = p = "" }
              $1 == "DisplayName" { n = $3 } $1 == "DisplayVersion" { v = $3 } $1 == "Publisher" { p = $3 }
              END { if (n == "Zel") print v " " p }'
}
installed_version() { python3 "$root/tests/windows/pe_info.py" "$program/zel.exe" | python3 -c 'import json,sys; print(json.load(sys.stdin)["version"]["strings"]["FileVersion"])'; }
version_of() { python3 "$root/tests/windows/pe_info.py" "$1/zel.exe" | python3 -c 'import json,sys; print(json.load(sys.stdin)["version"]["strings"]["FileVersion"])'; }
old_version="$(version_of "$old_stage")"; new_version="$(version_of "$new_stage")"

# From the shortcut: what it starts and in which folder.
start_from_shortcut() {
  [[ -f "$shortcut" ]] || { echo "no Start-menu shortcut at $shortcut"; return 1; }
  mapfile -t lnk < <(python3 "$root/tests/windows/lnk_target.py" "$shortcut")
  local target="${lnk[0]}" folder="${lnk[1]}"
  [[ "${target,,}" == *'\appdata\local\programs\zel\zel.exe' ]] || { echo "the shortcut starts $target"; return 1; }
  (cd "$program" && exec "$wine" "$target") >"$work/zel-$1.log" 2>&1 &
  zel_pid=$!
  echo "zel.exe started from the shortcut's target $target (in $folder)"
}
stop_zel() {
  kill "$zel_pid" 2>/dev/null || true
  wait "$zel_pid" 2>/dev/null || true
  zel_pid=""
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w
}

echo "== install $(basename "$old_msi")"
msiexec install.log /i "$(winpath "$old_msi")" || { echo "msiexec /i ended with $msi_rc"; exit 1; }
same_files "$old_stage"
echo "installed under ${program#"$WINEPREFIX/"}: $(find "$program" -type f | wc -l) files, those of the package"
[[ "$(installed_version)" == "$old_version" ]]
[[ "$(entries)" == "$old_version Velbrook" ]] || { echo "Apps & Features: $(entries)"; exit 1; }
echo "Apps & Features: Zel $old_version, Velbrook"

# A first run: no profile files yet, and the login dialog opens all the same (to guide the
# user to its profile buttons); opening it writes nothing.
start_from_shortcut first
login="$(gui_wait_window 'เข้าสู่ระบบ' "$gui_login_wait")"
echo "first run without profiles: the login dialog opens (window $login)"
stop_zel
! ls "$program"/*.ini >/dev/null 2>&1 || { echo "the first run wrote profile files"; exit 1; }
# The user's own files, as the user leaves them.
gui_users "$db"
gui_profiles "$program"
mkdir -p "$roaming"
printf '{"report": {"field": "Code", "descending": false}}\n' > "$roaming/grid-layouts.json"
user_files() { (cd "$user_dir" && sha256sum AppData/Local/Programs/Zel/{Zel,Dovel,Tarnbeck,Settings}.ini && find AppData/Roaming/Zel -type f -exec sha256sum {} + | sort); }
user_files > "$work/user-files.before"

start_from_shortcut old
gui_login

# The upgrade while zel.exe runs: Windows Installer replaces what it can and schedules the
# files in use for the next start of Windows (exit code 3010, "restart needed").
echo "== upgrade to $(basename "$new_msi") while zel.exe runs"
msiexec upgrade.log /i "$(winpath "$new_msi")" || true
rc=$msi_rc
echo "msiexec /i while running: exit code $rc"
[[ $rc -eq 0 || $rc -eq 3010 ]] || exit 1
stop_zel
if [[ $rc -eq 3010 ]]; then "$wine" wineboot -r >/dev/null 2>&1; "$wineserver" -w; echo "Windows restarted (wineboot -r)"; fi
same_files "$new_stage"
[[ "$(installed_version)" == "$new_version" ]]
[[ "$(entries)" == "$new_version Velbrook" ]] || { echo "Apps & Features after the upgrade: $(entries)"; exit 1; }
echo "upgraded: the files are $new_version's, one Apps & Features entry (Zel $new_version, Velbrook)"
user_files > "$work/user-files.after"
diff -u "$work/user-files.before" "$work/user-files.after" || { echo "the upgrade changed the user's files"; exit 1; }
echo "the profiles, Settings.ini and %APPDATA%\\Zel are unchanged, byte for byte"

start_from_shortcut new
gui_login
stop_zel

echo "== a lower version over the higher one"
msiexec downgrade.log /i "$(winpath "$old_msi")" || true
rc=$msi_rc
[[ $rc -ne 0 && "$(installed_version)" == "$new_version" ]] || { echo "the lower version was taken (exit $rc)"; exit 1; }
echo "refused (exit code $rc), $new_version stays"

echo "== uninstall"
msiexec uninstall.log /x "$(winpath "$new_msi")" || { echo "msiexec /x ended with $msi_rc"; exit 1; }
left="$(cd "$user_dir" && find AppData/Local/Programs AppData/Roaming/Zel -type f | sort)"
echo "left behind:"; sed 's/^/  /' <<<"$left"
expected="$(printf '%s\n' AppData/Local/Programs/Zel/{Dovel,Settings,Tarnbeck,Zel}.ini AppData/Roaming/Zel/grid-layouts.json | sort)"
[[ "$left" == "$expected" ]] || { echo "expected only the user's files"; exit 1; }
user_files > "$work/user-files.uninstalled"
diff -u "$work/user-files.before" "$work/user-files.uninstalled" || { echo "the uninstall changed the user's files"; exit 1; }
[[ ! -e "$shortcut" ]] || { echo "the shortcut is still there"; exit 1; }
[[ -z "$(entries)" ]] || { echo "Apps & Features still lists: $(entries)"; exit 1; }
! "$wine" reg query 'HKCU\Software\Velbrook' >/dev/null 2>&1 || { echo "HKCU\\Software\\Velbrook is still there"; exit 1; }
echo "uninstalled: no program file, shortcut, entry or registry value left; the user's files unchanged"
