# Sourced by build-windows.sh and test-windows.sh: the Windows toolchain (Debian's MinGW-w64,
# MariaDB Connector/C and Qt's qtbase cross-built from Debian's own source packages), built
# once into a cache outside the checkout and kept there.
#
# Every step builds in a work folder of its own and writes its stamp only after its last
# command succeeded, so a run that was cut off resumes (ninja keeps what it built) and never
# takes a half-built step for a whole one.

win_here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
win_root="$(cd "$win_here/../.." && pwd)"
win_jobs="${ZEL_JOBS:-$(nproc)}"

win_step() { printf '\n== %s: %s\n' "$(date +%H:%M:%S)" "$*" >&2; }
win_fail() { printf '\nbuild-windows: step "%s" failed: %s\n' "$win_current" "$*" >&2; exit 1; }
win_run() { "$@" || win_fail "command failed: $*"; }

win_sudo() {
  if [[ "$(id -u)" -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

# The cache is keyed by everything that decides what the toolchain is: these scripts and the
# compiler's version. Another key is another folder; old ones can be removed by hand.
win_cache_key() {
  local gccv
  gccv="$(x86_64-w64-mingw32-g++-posix -dumpfullversion 2>/dev/null || echo none)"
  cat "$win_here/toolchain.sh" "$win_here/mingw.cmake" "$win_here"/*.patch <(echo "$gccv") | sha256sum | cut -c1-12
}

win_packages() {
  win_current="packages"
  local pkgs=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
              binutils-mingw-w64-x86-64 ninja-build cmake dpkg-dev qt6-base-dev qt6-base-dev-tools
              qt6-l10n-tools zip unzip)
  local missing=() p
  for p in "${pkgs[@]}" "$@"; do
    [[ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)" == "install ok installed" ]] || missing+=("$p")
  done
  if [[ ${#missing[@]} -gt 0 ]]; then
    win_step "installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    win_run win_sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
    win_run win_sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${missing[@]}"
  fi
}

# A deb-src entry for the suite and mirror of the machine's own Debian entry (no other source).
win_deb_src() {
  win_current="source entry"
  local list=/etc/apt/sources.list.d/zel-deb-src.sources
  [[ -f "$list" ]] && return 0
  local suite uri keyring
  suite="$(. /etc/os-release && echo "$VERSION_CODENAME")"
  [[ -n "$suite" ]] || win_fail "no VERSION_CODENAME in /etc/os-release"
  # deb822 files first, then one-line entries.
  # A machine without .sources files is no failure here: the one-line entries come next.
  uri="$(awk -v s="$suite" '
      function take() { if (!done && t ~ /[: ]deb( |$)/ && su ~ (" " s "( |$)") && u != "") { print u " " k; done = 1 } t = u = su = k = "" }
      FNR == 1 { take() }
      /^[Tt]ypes:/ { t = $0 } /^URIs:/ { u = $2 } /^Suites:/ { su = $0 } /^Signed-By:/ { k = $2 }
      /^[ \t]*$/ { take() }
      END { take() }' \
      /etc/apt/sources.list.d/*.sources 2>/dev/null || true)"
  if [[ -z "$uri" && -f /etc/apt/sources.list ]]; then
    uri="$(awk -v s="$suite" '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { if ($(i+1) == s) { print $i; exit } } }' /etc/apt/sources.list || true)"
  fi
  [[ -n "$uri" ]] || win_fail "no Debian entry for $suite in the machine's apt sources"
  keyring="${uri#* }"; uri="${uri%% *}"
  [[ "$keyring" == "$uri" ]] && keyring=""
  win_step "adding deb-src for $suite from $uri"
  {
    echo "Types: deb-src"
    echo "URIs: $uri"
    echo "Suites: $suite"
    echo "Components: main"
    [[ -n "$keyring" ]] && echo "Signed-By: $keyring"
  } > /tmp/zel-deb-src.$$ || win_fail "cannot write the entry"
  win_run win_sudo install -m 0644 /tmp/zel-deb-src.$$ "$list"
  rm -f /tmp/zel-deb-src.$$
  win_run win_sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
}

# apt-get source PACKAGE into $win_cache/src/PACKAGE; prints the unpacked folder.
win_source() {
  local pkg="$1" dir="$win_cache/src/$1"
  win_current="source $pkg"
  if [[ ! -f "$dir/.ok" ]]; then
    win_step "fetching the Debian source of $pkg"
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && apt-get source -qq "$pkg" >/dev/null) || win_fail "apt-get source $pkg (is the deb-src entry there?)"
    touch "$dir/.ok"
  fi
  find "$dir" -mindepth 1 -maxdepth 1 -type d -print -quit
}

win_toolchain_file() { echo "$win_here/mingw.cmake"; }

# MariaDB Connector/C: the libmariadb folder of Debian's mariadb source, with Schannel TLS and
# its authentication plugins linked in, so that the program needs no plugin folder.
win_build_connector() {
  local prefix="$win_cache/mariadb"
  [[ -f "$prefix/.ok" ]] && return 0
  local src; src="$(win_source mariadb)/libmariadb"
  win_current="Connector/C"
  [[ -f "$src/CMakeLists.txt" ]] || win_fail "no libmariadb/ in the mariadb source"
  # Connector/C 3.3.19 leaves a fetched date's length at 0, and Qt's driver then reads every
  # DATE/DATETIME of a prepared statement as null (Debian's 3.3.20 binary sets it).
  if ! patch -d "$src" -p1 -R --dry-run -s -f < "$win_here/connector-date-length.patch" >/dev/null 2>&1; then
    win_run patch -d "$src" -p1 -s -f < "$win_here/connector-date-length.patch"
  fi
  win_step "building MariaDB Connector/C for Windows"
  rm -rf "$prefix"
  win_run cmake -S "$src" -B "$win_cache/work/mariadb" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$(win_toolchain_file)" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DWITH_SSL=SCHANNEL -DWITH_UNIT_TESTS=OFF -DWITH_CURL=OFF -DWITH_EXTERNAL_ZLIB=OFF \
    -DCLIENT_PLUGIN_DIALOG=STATIC -DCLIENT_PLUGIN_SHA256_PASSWORD=STATIC \
    -DCLIENT_PLUGIN_CACHING_SHA2_PASSWORD=STATIC -DCLIENT_PLUGIN_CLIENT_ED25519=STATIC \
    -DCLIENT_PLUGIN_MYSQL_CLEAR_PASSWORD=STATIC -DCLIENT_PLUGIN_AUTH_GSSAPI_CLIENT=OFF \
    -DCLIENT_PLUGIN_REMOTE_IO=OFF -DCLIENT_PLUGIN_PVIO_NPIPE=STATIC -DCLIENT_PLUGIN_PVIO_SHMEM=STATIC
  win_run cmake --build "$win_cache/work/mariadb" --parallel "$win_jobs"
  win_run cmake --install "$win_cache/work/mariadb"
  touch "$prefix/.ok"
}

# qtbase 6.4.2 with the modules the program uses, host tools from the machine's own Qt.
win_build_qt() {
  local prefix="$win_cache/qt"
  [[ -f "$prefix/.ok" ]] && return 0
  local src; src="$(win_source qt6-base)"
  win_current="Qt"
  local mysql="$win_cache/mariadb"
  # Connector/C names its import library liblibmariadb.dll.a (the DLL is libmariadb.dll).
  local lib="" inc="" cand
  for cand in "$mysql"/lib/mariadb/liblibmariadb.dll.a "$mysql"/lib/mariadb/libmariadb.dll.a "$mysql"/lib/libmariadb.dll.a; do
    [[ -f "$cand" ]] && { lib="$cand"; break; }
  done
  [[ -n "$lib" ]] || win_fail "Connector/C import library not found under $mysql"
  inc="$(find "$mysql/include" -name mysql.h -print -quit)"
  [[ -n "$inc" ]] || win_fail "mysql.h not found under $mysql/include"
  win_step "configuring qtbase for Windows (the first build takes long: $win_jobs jobs)"
  rm -rf "$prefix"
  win_run cmake -S "$src" -B "$win_cache/work/qtbase" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$(win_toolchain_file)" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_openssl=OFF -DFEATURE_schannel=ON -DFEATURE_dbus=OFF \
    -DFEATURE_tabletevent=OFF -DFEATURE_sql=ON -DFEATURE_sql_odbc=ON -DFEATURE_sql_mysql=ON \
    -DFEATURE_sql_psql=OFF -DFEATURE_sql_sqlite=OFF -DFEATURE_sql_db2=OFF -DFEATURE_sql_ibase=OFF \
    -DFEATURE_sql_oci=OFF -DFEATURE_concurrent=ON -DFEATURE_printsupport=ON \
    -DMySQL_INCLUDE_DIR="$(dirname "$inc")" \
    -DMySQL_LIBRARY="$lib"
  win_step "building qtbase for Windows"
  win_run cmake --build "$win_cache/work/qtbase" --parallel "$win_jobs"
  win_run cmake --install "$win_cache/work/qtbase"
  touch "$prefix/.ok"
}

win_toolchain() {
  win_packages "$@"
  win_cache="${ZEL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zel-windows}/$(win_cache_key)"
  mkdir -p "$win_cache" || { win_current="cache"; win_fail "cannot make $win_cache"; }
  echo "Windows toolchain cache: $win_cache"
  win_deb_src
  win_build_connector
  win_build_qt
  export ZEL_WIN_PREFIXES="$win_cache/qt;$win_cache/mariadb"
}
