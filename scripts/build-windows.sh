#!/usr/bin/env bash
# Cross-builds zel.exe for 64-bit Windows and writes, in build-windows/, Zel-<version>-x64.msi
# (per-user installer), Zel-<version>-win64.zip (the same folder, to unpack by hand) and
# Zel-<version>-win64-debug.zip (the debug information of every shipped file).
# The first run builds the toolchain into a cache outside the checkout (see scripts/windows/).
#   ZEL_WINDOWS_BUILD_DIR  the build folder (default build-windows/)
#   ZEL_WINDOWS_TARGETS    what to build besides the program (test-windows.sh: the tests)
#   ZEL_WINDOWS_VERSION    another version than the project's (the installer's upgrade test)
#   ZEL_SIGN_*             a certificate to sign with (scripts/windows/package/package.sh)
set -Eeuo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/windows/toolchain.sh"
. "$root/scripts/windows/xlsxwriter.sh"
. "$root/scripts/windows/package/package.sh"
trap 'printf "\nbuild-windows: step \"%s\" failed at: %s\n" "${win_current:-start}" "$BASH_COMMAND" >&2' ERR
started=$SECONDS
win_toolchain wixl msitools osslsigncode

build="${ZEL_WINDOWS_BUILD_DIR:-$root/build-windows}"
qt="${ZEL_WIN_PREFIXES%%;*}"
mariadb="${ZEL_WIN_PREFIXES#*;}"
win_xlsxwriter
toolchain_s=$((SECONDS - started))

win_current="configure Zel"
win_step "configuring Zel for Windows in $build"
win_run cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$(win_toolchain_file)" -DCMAKE_PREFIX_PATH="$ZEL_WIN_PREFIXES" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DBUILD_TESTING=ON \
  -DZEL_VERSION_OVERRIDE="${ZEL_WINDOWS_VERSION:-}" >/dev/null

win_current="build Zel"
win_step "building Zel for Windows ($win_jobs jobs)"
# shellcheck disable=SC2086  # the targets are words
win_run cmake --build "$build" --parallel "$win_jobs" --target zel ${ZEL_WINDOWS_TARGETS:-}

# The program folder: zel.exe, the plugins in the folders Qt looks for beside it, and every
# DLL that one of them imports and Windows itself does not have.
win_current="pack"
version="$(cat "$build/zel-version.txt" 2>/dev/null || true)"
[[ -n "$version" ]] || win_fail "no version in $build/zel-version.txt"
name="Zel-$version-win64"
msi="Zel-$version-x64.msi"
stage="$build/pack/$name"
out="$build/pack/out"
win_step "packing $name"
# Nothing of an earlier run stays under these names: what is there at the end is whole.
rm -rf "$build/pack" "$build/$name.zip" "$build/$name-debug.zip" "$build/$msi"
mkdir -p "$stage" "$out"
cp "$build/src/bin/zel.exe" "$stage/" 2>/dev/null || cp "$build/bin/zel.exe" "$stage/" \
  || win_fail "zel.exe not found in $build"
plugins=(platforms/qwindows.dll sqldrivers/qsqlmysql.dll sqldrivers/qsqlodbc.dll
         styles/qwindowsvistastyle.dll tls/qschannelbackend.dll)
for p in "${plugins[@]}"; do
  [[ -f "$qt/plugins/$p" ]] || win_fail "Qt plugin $p was not built"
  mkdir -p "$stage/$(dirname "$p")"
  cp "$qt/plugins/$p" "$stage/$p"
done
# Print support is part of Qt6PrintSupport.dll on Windows (no plugin since Qt 6).
gccdir="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")"
dll_dirs=("$qt/bin" "$mariadb/lib/mariadb" "$mariadb/lib" "$gccdir" /usr/x86_64-w64-mingw32/lib)
from_windows=()
copy_imports() {
  local file="$1" dll dir found
  while read -r dll; do
    [[ -e "$stage/$dll" ]] && continue
    found=""
    for dir in "${dll_dirs[@]}"; do
      if [[ -f "$dir/$dll" ]]; then found="$dir/$dll"; break; fi
    done
    if [[ -z "$found" ]]; then
      [[ " ${from_windows[*]} " == *" $dll "* ]] || from_windows+=("$dll")
      continue
    fi
    cp "$found" "$stage/$dll"
    copy_imports "$stage/$dll"
  done < <(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
}
while IFS= read -r -d '' f; do copy_imports "$f"; done < <(find "$stage" -name '*.exe' -print0 -o -name '*.dll' -print0)
for need in Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6Network.dll Qt6Sql.dll Qt6PrintSupport.dll libmariadb.dll \
            libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  [[ -f "$stage/$need" ]] || win_fail "$need is missing from the program folder"
done
unstripped_zip="$(cd "$build/pack" && zip -qr9 - "$name" | wc -c)"

debug="$build/pack/debug/$name-debug"
win_split_debug "$stage" "$debug"
win_licenses "$stage/licenses"
win_readme "$stage" "$version"
if win_signing_given; then
  win_step "signing zel.exe and its DLLs"
  mapfile -d '' pe < <(win_pe_files "$stage")
  win_sign "${pe[@]}"
  signed="signed"
else
  signed="not signed (no certificate given: ZEL_SIGN_PFX or ZEL_SIGN_CERT and ZEL_SIGN_KEY)"
fi

win_current="zip"
(cd "$build/pack" && zip -qr9 "$out/$name.zip" "$name") || win_fail "zip"
(cd "$build/pack/debug" && zip -qr9 "$out/$name-debug.zip" "$name-debug") || win_fail "debug zip"
win_step "writing $msi"
win_msi "$stage" "$version" "$build/src/zel.ico" "$out/$msi"
win_signing_given && win_sign "$out/$msi"
win_current="pack"
mv "$out/$name.zip" "$out/$name-debug.zip" "$out/$msi" "$build/" || win_fail "cannot move the packages into $build"

total_s=$((SECONDS - started))
echo
size() { du -h --apparent-size "$1" | cut -f1; }
echo "Windows program, $signed:"
echo "  $build/$msi ($(size "$build/$msi"))"
echo "  $build/$name.zip ($(size "$build/$name.zip"); $((unstripped_zip / 1024 / 1024)) MB before stripping)"
echo "  $build/$name-debug.zip ($(size "$build/$name-debug.zip"))"
echo "  beside zel.exe: $(cd "$stage" && find . -name '*.dll' | sed 's|^\./||' | sort | tr '\n' ' ')"
echo "  from Windows itself: ${from_windows[*]}"
echo "  time: $((total_s / 60)) min $((total_s % 60)) s (toolchain $((toolchain_s / 60)) min $((toolchain_s % 60)) s), $win_jobs jobs"
