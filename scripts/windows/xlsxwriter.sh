# Sourced by build-windows.sh after the toolchain: zlib and libxlsxwriter for the .xlsx export,
# cross-built as static libraries from Debian's own source packages into a prefix of their own.
# A stage apart from toolchain.sh, with a cache key of its own (this script, its patch, the
# MinGW toolchain file and the compiler), so that a change here never rebuilds Qt.

win_xlsx_here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

win_xlsx_key() {
  local gccv
  gccv="$(x86_64-w64-mingw32-gcc-posix -dumpfullversion 2>/dev/null || echo none)"
  cat "$win_xlsx_here/xlsxwriter.sh" "$win_xlsx_here/mingw.cmake" "$win_xlsx_here"/xlsxwriter/*.patch <(echo "$gccv") \
    | sha256sum | cut -c1-12
}

# zlib: only its static library; libxlsxwriter's own minizip writes the zip container.
win_xlsx_zlib() {
  local prefix="$1" cache="$2" src build
  [[ -f "$prefix/.zlib-ok" ]] && return 0
  src="$(win_cache="$cache" win_source zlib)"
  win_current="zlib"
  build="$cache/work/zlib"
  win_step "building zlib for Windows"
  win_run cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$(win_toolchain_file)" -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
  win_run cmake --build "$build" --parallel "$win_jobs" --target zlibstatic
  mkdir -p "$prefix/lib" "$prefix/include"
  win_run cp "$build/libzlibstatic.a" "$prefix/lib/libz.a"
  win_run cp "$src/zlib.h" "$build/zconf.h" "$prefix/include/"
  touch "$prefix/.zlib-ok"
}

# libxlsxwriter: static, its bundled minizip, the locale-free number conversion (printf would
# write a decimal comma under some locales), and wide-character file names under MinGW.
win_xlsx_library() {
  local prefix="$1" cache="$2" src build
  [[ -f "$prefix/.xlsxwriter-ok" ]] && return 0
  src="$(win_cache="$cache" win_source libxlsxwriter)"
  win_current="libxlsxwriter"
  local patch="$win_xlsx_here/xlsxwriter/mingw-wide-paths.patch"
  if ! patch -d "$src" -p1 -R --dry-run -s -f < "$patch" >/dev/null 2>&1; then
    win_run patch -d "$src" -p1 -s -f < "$patch"
  fi
  build="$cache/work/libxlsxwriter"
  win_step "building libxlsxwriter for Windows"
  win_run cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$(win_toolchain_file)" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DUSE_SYSTEM_MINIZIP=OFF \
    -DUSE_DTOA_LIBRARY=ON -DUSE_OPENSSL_MD5=OFF \
    -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" >/dev/null
  win_run cmake --build "$build" --parallel "$win_jobs"
  win_run cmake --install "$build" >/dev/null
  [[ -f "$prefix/lib/libxlsxwriter.a" && -f "$prefix/include/xlsxwriter.h" ]] \
    || win_fail "libxlsxwriter.a or xlsxwriter.h missing under $prefix"
  touch "$prefix/.xlsxwriter-ok"
}

# Builds what is missing and adds the prefix to ZEL_WIN_PREFIXES (searched by mingw.cmake).
win_xlsxwriter() {
  local cache
  cache="${ZEL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zel-windows}/xlsxwriter-$(win_xlsx_key)"
  mkdir -p "$cache" || { win_current="xlsxwriter cache"; win_fail "cannot make $cache"; }
  echo "libxlsxwriter cache: $cache"
  win_xlsx_zlib "$cache/prefix" "$cache"
  win_xlsx_library "$cache/prefix" "$cache"
  ZEL_WIN_XLSX_PREFIX="$cache/prefix"
  export ZEL_WIN_PREFIXES="$ZEL_WIN_PREFIXES;$ZEL_WIN_XLSX_PREFIX"
}
