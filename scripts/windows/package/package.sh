# Sourced by build-windows.sh once the program folder is put together: what ships from it.
# The files are stripped (their debug information goes to a zip of its own), the licence texts
# and a Thai README.txt go beside zel.exe, the files are signed when a certificate is given,
# and the zip, the debug zip and the per-user MSI are written.
#
# Signing, from the environment (never from the checkout):
#   ZEL_SIGN_PFX + ZEL_SIGN_PASSWORD    a PKCS#12 file and its password (set, empty for none)
#   ZEL_SIGN_CERT + ZEL_SIGN_KEY        a PEM certificate (chain) and its key;
#                                       ZEL_SIGN_PASSWORD for an encrypted key
#   ZEL_SIGN_TIMESTAMP                  an RFC 3161 time-stamp server's URL (optional)

win_pack_here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# Every Windows executable under a folder, NUL-separated, in a stable order.
win_pe_files() { find "$1" -type f \( -name '*.exe' -o -name '*.dll' \) -print0 | sort -z; }

# For each file F under STAGE: its debug information in DEBUG/F.debug, F stripped with a
# link to that file (gdb and addr2line find it beside F or by that name).
win_split_debug() {  # STAGE DEBUG
  local stage="$1" debug="$2" f rel dir
  win_current="strip"
  while IFS= read -r -d '' f; do
    rel="${f#"$stage"/}"
    dir="$debug/$(dirname "$rel")"
    mkdir -p "$dir"
    x86_64-w64-mingw32-objcopy --only-keep-debug "$f" "$dir/$(basename "$f").debug" \
      || win_fail "cannot take the debug information out of $rel"
    x86_64-w64-mingw32-strip --strip-all "$f" || win_fail "cannot strip $rel"
    (cd "$dir" && x86_64-w64-mingw32-objcopy --add-gnu-debuglink="$(basename "$f").debug" "$f") \
      || win_fail "cannot link $rel to its debug file"
  done < <(win_pe_files "$stage")
}

# The licence texts of what ships, from the Debian sources the toolchain was built from and
# from the Debian packages of the MinGW-w64 run-time.
win_licenses() {  # LICENSES_FOLDER
  local out="$1" qtsrc mariadbsrc xlsxsrc zlibsrc xlsx_cache
  win_current="licences"
  qtsrc="$(win_source qt6-base)"
  mariadbsrc="$(win_source mariadb)"
  xlsx_cache="${ZEL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zel-windows}/xlsxwriter-$(win_xlsx_key)"
  xlsxsrc="$(win_cache="$xlsx_cache" win_source libxlsxwriter)"
  zlibsrc="$(win_cache="$xlsx_cache" win_source zlib)"
  win_current="licences"
  mkdir -p "$out"/{Qt,MariaDB-Connector-C,libxlsxwriter,zlib,MinGW-w64-runtime}
  local pairs=(
    "$qtsrc/LICENSES/LGPL-3.0-only.txt:Qt/LGPL-3.0-only.txt"
    "$qtsrc/LICENSES/GPL-3.0-only.txt:Qt/GPL-3.0-only.txt"
    "$qtsrc/debian/copyright:Qt/copyright.txt"
    "$mariadbsrc/libmariadb/COPYING.LIB:MariaDB-Connector-C/COPYING.LIB.txt"
    "$xlsxsrc/License.txt:libxlsxwriter/License.txt"
    "$zlibsrc/LICENSE:zlib/LICENSE.txt"
    "/usr/share/doc/gcc-mingw-w64-base/copyright:MinGW-w64-runtime/libgcc-libstdc++-copyright.txt"
    "/usr/share/common-licenses/GPL-3:MinGW-w64-runtime/GPL-3.txt"
    "/usr/share/doc/mingw-w64-common/copyright:MinGW-w64-runtime/winpthreads-copyright.txt"
  )
  local p from to
  for p in "${pairs[@]}"; do
    from="${p%%:*}"; to="${p#*:}"
    [[ -s "$from" ]] || win_fail "no licence text at $from"
    # Notepad's line ends.
    sed 's/\r*$/\r/' "$from" > "$out/$to" || win_fail "cannot copy $from"
  done
}

# README.txt beside zel.exe: UTF-8 with a byte-order mark and CRLF, as Notepad reads it.
win_readme() {  # STAGE VERSION
  win_current="README"
  { printf '\xef\xbb\xbf'; sed -e "s/@VERSION@/$2/g" -e 's/\r*$/\r/' "$win_pack_here/README.txt"; } > "$1/README.txt" \
    || win_fail "cannot write README.txt"
}

win_signing_given() { [[ -n "${ZEL_SIGN_PFX:-}${ZEL_SIGN_CERT:-}${ZEL_SIGN_KEY:-}" ]]; }

# Signs FILES in place, all or none: each is signed into a copy, and the copies replace the
# files only when every one was signed. The password reaches osslsigncode in a private file.
win_sign() {  # FILES...
  win_current="sign"
  local key=() secret="" f
  if [[ -n "${ZEL_SIGN_PFX:-}" ]]; then
    [[ -r "$ZEL_SIGN_PFX" ]] || win_fail "the certificate ZEL_SIGN_PFX ($ZEL_SIGN_PFX) cannot be read"
    [[ -n "${ZEL_SIGN_PASSWORD+set}" ]] || win_fail "ZEL_SIGN_PFX is given without ZEL_SIGN_PASSWORD (set it empty for a file without one)"
    key=(-pkcs12 "$ZEL_SIGN_PFX")
  else
    [[ -r "${ZEL_SIGN_CERT:-}" && -r "${ZEL_SIGN_KEY:-}" ]] \
      || win_fail "signing needs both ZEL_SIGN_CERT and ZEL_SIGN_KEY, readable files"
    key=(-certs "$ZEL_SIGN_CERT" -key "$ZEL_SIGN_KEY")
  fi
  local private; private="$(umask 077 && mktemp -d)" || win_fail "no private temporary folder"
  if [[ -n "${ZEL_SIGN_PASSWORD:-}" ]]; then
    (umask 077 && printf '%s' "$ZEL_SIGN_PASSWORD" > "$private/pass") || win_fail "cannot hand over the password"
    secret="$private/pass"
  fi
  local stamp=()
  [[ -n "${ZEL_SIGN_TIMESTAMP:-}" ]] && stamp=(-ts "$ZEL_SIGN_TIMESTAMP")
  local signed=() out rc=0
  for f in "$@"; do
    out="$f.signing"
    rm -f "$out"
    if ! osslsigncode sign "${key[@]}" ${secret:+-readpass "$secret"} -h sha256 -n "Zel" \
         "${stamp[@]}" -in "$f" -out "$out" >"$private/log" 2>&1; then
      rc=1
      sed 's/^/  osslsigncode: /' "$private/log" >&2
      break
    fi
    signed+=("$out")
  done
  rm -rf "$private"
  if [[ $rc -ne 0 ]]; then
    rm -f "${signed[@]}" "$out"
    win_fail "signing $(basename "$f") failed (certificate, password or time-stamp server); nothing was signed"
  fi
  for f in "$@"; do mv -f "$f.signing" "$f" || win_fail "cannot put the signed $f in place"; done
}

# The per-user MSI of STAGE.
win_msi() {  # STAGE VERSION ICON OUT.msi
  local stage="$1" version="$2" icon="$3" out="$4" work
  win_current="MSI"
  work="$(dirname "$out")/msi-work"
  rm -rf "$work" && mkdir -p "$work"
  python3 "$win_pack_here/wxs.py" "$stage" "$version" "$icon" "$work/zel.wxs" "$work/Upgrade.idt" \
    || win_fail "cannot write the WiX source"
  (cd "$work" && wixl -a x64 -o "$out" zel.wxs 2>wixl.log) || { cat "$work/wixl.log" >&2; win_fail "wixl"; }
  (cd "$work" && msibuild "$out" -i Upgrade.idt) || win_fail "cannot write the Upgrade table"
}
