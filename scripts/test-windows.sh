#!/usr/bin/env bash
# Builds the Windows program and its test programs, and runs them under Wine against the
# private MariaDB of the Linux suite (reached over TCP on 127.0.0.1); the .xls and .xlsx files
# the Windows build writes are read back by FreeXL and openpyxl on the Linux side; last, zel.exe
# from the zip is started on Xvfb, logged in as the sandbox user, and exports both. The
# packages are read back (version resource, manifest, stripped files and their debug zip, the
# MSI's tables, the signatures of a build signed with a certificate made here), and the MSI is
# installed, upgraded while zel.exe runs, and uninstalled in a fresh Wine prefix.
#   test-windows.sh [TEST...]   only the named Windows test programs (and no GUI test)
set -Eeuo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/windows/toolchain.sh"
trap 'printf "\ntest-windows: step \"%s\" failed at: %s\n" "${win_current:-start}" "$BASH_COMMAND" >&2' ERR

# The Linux side first: the server scripts, the sink and the FreeXL check are Linux programs.
win_current="Linux build"
bash "$root/scripts/setup.sh"
win_packages wine64 wine xvfb xdotool x11-utils x11-apps wixl msitools osslsigncode icoutils openssl odbc-mariadb unixodbc
linux="${ZEL_BUILD_DIR:-$root/build}"
# Only what runs here: the FreeXL check (a test program) and the sample data.
cmake -S "$root" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE="${ZEL_BUILD_TYPE:-RelWithDebInfo}" -DBUILD_TESTING=ON >/dev/null
cmake --build "$linux" --parallel "${ZEL_JOBS:-$(nproc)}" --target xls_cases gen_sample_data >/dev/null

build="${ZEL_WINDOWS_BUILD_DIR:-$root/build-windows}"
work="$build/wine"
mkdir -p "$work"

# A higher version of the same program, signed with a certificate made here: the upgrade's
# package. First with a wrong password, which must stop the build at signing with nothing
# shipped under that version.
win_current="signed build"
version="$(sed -n 's/^set(zel_version \([0-9.]*\)).*/\1/p' "$root/CMakeLists.txt")"
IFS=. read -r v1 v2 v3 v4 <<<"$version"
bumped="$v1.$v2.$((v3 + 1)).${v4:-0}"
sign="$work/sign"
rm -rf "$sign" && mkdir -p "$sign"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Zel test CA" -keyout "$sign/ca.key" -out "$sign/ca.pem" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign >/dev/null 2>&1
openssl req -newkey rsa:2048 -nodes -subj "/CN=Velbrook test signing/O=Velbrook" -keyout "$sign/key.pem" -out "$sign/req.pem" >/dev/null 2>&1
printf 'extendedKeyUsage=codeSigning\nkeyUsage=critical,digitalSignature\n' > "$sign/ext.cnf"
openssl x509 -req -in "$sign/req.pem" -CA "$sign/ca.pem" -CAkey "$sign/ca.key" -CAcreateserial -days 2 \
  -extfile "$sign/ext.cnf" -out "$sign/cert.pem" >/dev/null 2>&1
pfx_password="$(head -c 12 /dev/urandom | base64 | tr -d '/+=')"
openssl pkcs12 -export -in "$sign/cert.pem" -inkey "$sign/key.pem" -certfile "$sign/ca.pem" \
  -passout "pass:$pfx_password" -out "$sign/zel.pfx"
win_step "a build of $bumped with a wrong certificate password: must fail at signing"
rc=0
ZEL_WINDOWS_VERSION="$bumped" ZEL_SIGN_PFX="$sign/zel.pfx" ZEL_SIGN_PASSWORD="not-$pfx_password" \
  bash "$root/scripts/build-windows.sh" >"$work/wrong-password.log" 2>&1 || rc=$?
[[ $rc -ne 0 ]] && grep -q 'step "sign" failed' "$work/wrong-password.log" \
  || win_fail "a wrong certificate password did not stop the build at signing (see $work/wrong-password.log)"
! ls "$build"/Zel-"$bumped"-* >/dev/null 2>&1 || win_fail "a build that failed at signing left packages"
! grep -qF "$pfx_password" "$work/wrong-password.log" || win_fail "the build log shows the password"
win_step "a build of $bumped signed with the test's certificate"
ZEL_WINDOWS_VERSION="$bumped" ZEL_SIGN_PFX="$sign/zel.pfx" ZEL_SIGN_PASSWORD="$pfx_password" \
  bash "$root/scripts/build-windows.sh" >"$work/signed.log" 2>&1 || { tail -n 20 "$work/signed.log"; win_fail "the signed build"; }
upgrade="$work/upgrade"
rm -rf "$upgrade" && mkdir -p "$upgrade"
cp -r "$build/pack/Zel-$bumped-win64" "$upgrade/"
cp "$build/Zel-$bumped-x64.msi" "$upgrade/"

win_current="Windows build"
ZEL_WINDOWS_TARGETS=all bash "$root/scripts/build-windows.sh" 2>&1 | tee "$work/build.log"
[[ ${PIPESTATUS[0]} -eq 0 ]] || win_fail "the Windows build"
grep -q "not signed (no certificate given" "$work/build.log" || win_fail "the build without a certificate does not say it did not sign"
win_toolchain >/dev/null  # the prefixes, from the cache the build just used
qt="${ZEL_WIN_PREFIXES%%;*}"
stage="$(find "$build/pack" -mindepth 1 -maxdepth 1 -type d -name 'Zel-*-win64' -print -quit)"

# The test programs run from one folder holding the program's DLLs and plugins (the zip's
# folder) plus QtTest and the offscreen platform that only the tests need.
win_current="test folder"
tests="$work/tests"
rm -rf "$tests" && mkdir -p "$tests"
cp -r "$stage"/. "$tests/"
cp "$qt/bin/Qt6Test.dll" "$tests/"
cp "$qt/plugins/platforms/qoffscreen.dll" "$tests/platforms/"
find "$build/tests" -maxdepth 1 -name '*.exe' -exec cp {} "$tests/" \;

# A Wine prefix of our own, kept between runs (the first boot takes a few seconds).
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
if [[ ! -f "$WINEPREFIX/.zel-ok" ]]; then
  win_step "making the Wine prefix"
  rm -rf "$WINEPREFIX"
  win_run "$wine" wineboot -i >/dev/null 2>&1
  "$wineserver" -w
  touch "$WINEPREFIX/.zel-ok"
fi
stop_wine() { "$wineserver" -k 2>/dev/null || true; }

win_current="test database"
db="$work/testdb"
bash "$root/scripts/testdb.sh" start "$db" "$root/tests/fixtures" >/dev/null
cleanup() {
  stop_wine
  bash "$root/scripts/testdb.sh" stop "$db" >/dev/null 2>&1 || true
}
trap cleanup EXIT

# Windows paths of Linux folders: Wine's drive Z: is the root.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# Wine takes the Windows user locale from the Unix one, which must exist: a Thai locale of
# our own (LOCPATH), since the machine may have none generated.
locales="$work/locale"
if [[ ! -d "$locales/th_TH.UTF-8" ]]; then
  mkdir -p "$locales"
  localedef -i th_TH -f UTF-8 "$locales/th_TH.UTF-8" 2>/dev/null || [[ -d "$locales/th_TH.UTF-8" ]] \
    || win_fail "cannot make the th_TH.UTF-8 locale (package locales)"
fi

# Wine's odbc32 hands every ODBC call to this machine's unixODBC, so the Windows programs reach
# Debian's MariaDB Connector/ODBC; it answers to the name the Windows installer registers.
odbcini="$work/odbcinst"
mkdir -p "$odbcini"
# The machine's own drivers stay (FreeTDS: the ERP's time-out tests).
system_drivers="$(odbcinst -j 2>/dev/null | sed -n 's/^DRIVERS\.*: //p')"
{ cat "${system_drivers:-/etc/odbcinst.ini}" 2>/dev/null || true
  printf '\n[%s]\nDriver=libmaodbc.so\nThreading=0\n' "MariaDB ODBC 3.1 Driver"; } >"$odbcini/odbcinst.ini"
export ODBCSYSINI="$odbcini"

results=()
failed=0
run_test() {  # [--thai] name [args...]
  local locale=(LC_ALL=C.UTF-8) label=""
  if [[ "$1" == --thai ]]; then locale=(LOCPATH="$locales" LC_ALL=th_TH.UTF-8); label="_thai"; shift; fi
  local name="$1" log="$work/$1$label.log" rc=0
  shift
  win_step "under Wine: $name$label"
  # Qt Test's own output file: under Wine its stdout does not reach a pipe or a file.
  # Wine keeps QT_* variables for the Unix side; WINEQT_* reach the program as QT_*. No
  # regular-expression JIT, as zel.exe sets for itself: its per-thread stack crashed as a
  # worker thread ended.
  rm -f "$log"
  # The grid layouts a test saves go to a folder of its own, empty at the start.
  rm -rf "$work/user-config/$name$label"; mkdir -p "$work/user-config/$name$label"
  (cd "$tests" && env "${locale[@]}" ZEL_TESTDB_DIR="$(winpath "$db")" ZEL_CONFIG_DIR="$(winpath "$work/user-config/$name$label")" \
     WINEQT_QPA_PLATFORM=offscreen \
     WINEQT_ENABLE_REGEXP_JIT=0 \
     timeout 300 "$wine" "$tests/$name.exe" -o "$(winpath "$log"),txt" "$@") >"$work/$name$label.wine.log" 2>&1 || rc=$?
  [[ -f "$log" ]] || { echo "no output from $name" > "$log"; rc=${rc/#0/1}; }
  grep -a -E '^(PASS|FAIL!|XFAIL|SKIP|Totals:)' "$log" | grep -v '^PASS' | sed 's/^/  /' || true
  local why="exit $rc"
  # A program that ran all its cases and then never ended is a failure of its own kind. Seen
  # with the window tests that cancel work (test_po_windows, test_invoice_windows), now and
  # then: the last call traced is the main thread's TlsFree (NtSetInformationThread,
  # ThreadZeroTlsCell) just after the workers' threads ended.
  [[ $rc -eq 124 ]] && grep -q '^\*\*\*\*\*\*\*\*\* Finished testing' "$log" && why="its cases ran, then it never exited"
  if [[ $rc -eq 0 ]]; then results+=("PASS  $name$label"); else results+=("FAIL  $name$label ($why, log $log)"); failed=1; fi
}

# A value protected under another Windows user: the same prefix, the profile of another
# user name. The test program must refuse it.
win_current="foreign secret"
foreign="$(cd "$tests" && WINEUSERNAME=zel-other USER=zel-other USERNAME=zel-other \
  "$wine" "$tests/test_win_platform.exe" --protect "another user's password" 2>/dev/null | tr -d '\r' | tail -n 1)"
[[ "$foreign" == dpapi:* ]] || win_fail "no protected value from another user (got: $foreign)"
export ZEL_FOREIGN_SECRET="$foreign"

win_current="Windows tests"
# Not here:
# - test_login: it stops and restarts the server through the Linux scripts and breaks the
#   libsodium key file on purpose;
# - test_frame_window, test_report_balance, test_grnoir, test_xls_writer: they read workbooks
#   back with FreeXL in the same program, and the Windows build has no FreeXL (xls_cases
#   writes under Wine and reads on Linux instead);
# - test_frame_grid, test_frame_user, test_export_sink, test_report_balance_user, test_deposit:
#   their expected texts are the C locale's (no currency sign, "1,234.50"), which Windows has
#   not: QLocale::system() there is the user's (under Wine from LC_ALL=C: en-US, "$100.00"); and
#   their groups follow the Thai collator, which in this Qt (no ICU) is CompareStringEx, here
#   Wine's, whose Thai order splits groups that ICU keeps whole; test_grid_find under the Thai
#   locale (one case of 69 finds no rows) for the same reason.
all_tests=(test_win_platform test_profiles test_named_sql test_multi_row_insert test_connection test_dbmodule
           test_transaction test_timeouts test_workers test_fault_proxy test_chat_notify test_http_sink
           test_main_window test_login_user test_frame_core test_frame_daterange_db test_grid_find
           test_invoice_upload test_invoice_windows test_po_upload test_po_list test_po_windows
           test_mysql_statements test_server_errors test_invoice_connection test_every_window
           test_tls test_odbc_encryption test_odbc_path test_db_sessions test_work_runner)
selected=("$@")
[[ ${#selected[@]} -gt 0 ]] || selected=("${all_tests[@]}")
for t in "${selected[@]}"; do
  [[ -f "$tests/$t.exe" ]] || { results+=("FAIL  $t (not built)"); failed=1; continue; }
  # As on Linux, the frame's core expects a Thai system.
  case "$t" in
    test_frame_core) run_test --thai "$t" ;;
    # The digits of a Thai desk too, under each substitution setting.
    test_win_platform) run_test "$t"; run_test --thai "$t" digitsFollowTheSubstitutionSetting ;;
    *) run_test "$t" ;;
  esac
done

# The .xls files written by the Windows build, read back by FreeXL here.
if [[ $# -eq 0 ]]; then
  win_current="xls read-back"
  out="$work/xls"
  rm -rf "$out" && mkdir -p "$out"
  win_step "under Wine: xls_cases write, then FreeXL and openpyxl on Linux"
  rc=0
  (cd "$tests" && "$wine" "$tests/xls_cases.exe" write "$(winpath "$out")") >"$work/xls_write.log" 2>&1 || rc=$?
  [[ $rc -eq 0 ]] && { "$linux/tests/xls_cases" check "$out" >"$work/xls_check.log" 2>&1 || rc=$?; }
  sed 's/^/  /' "$work/xls_write.log" "$work/xls_check.log" 2>/dev/null | grep -v '^  written' || true
  if [[ $rc -eq 0 ]]; then results+=("PASS  xls_cases (.xls and .xlsx written under Wine, read by FreeXL and openpyxl)"); else results+=("FAIL  xls_cases"); failed=1; fi

  win_current="GUI smoke test"
  stop_wine
  rc=0
  bash "$root/tests/windows/smoke_wine.sh" "$stage" "$work" "$linux" >"$work/smoke.log" 2>&1 || rc=$?
  sed 's/^/  /' "$work/smoke.log" | tail -n 20
  if [[ $rc -eq 0 ]]; then results+=("PASS  smoke_wine (zel.exe from the zip: Thai login, login as demo, stock report searched and exported to .xls and .xlsx, read by FreeXL and openpyxl, program ends on close)"); else results+=("FAIL  smoke_wine (log $work/smoke.log)"); failed=1; fi
fi

if [[ $# -eq 0 ]]; then
  win_current="packages"
  rc=0
  bash "$root/tests/windows/package_checks.sh" "$build" "$version" "$upgrade/Zel-$bumped-win64" \
    "$upgrade/Zel-$bumped-x64.msi" "$sign/ca.pem" >"$work/package.log" 2>&1 || rc=$?
  python3 "$root/tests/windows/msi_rules.py" upgrade "$build/Zel-$version-x64.msi" "$upgrade/Zel-$bumped-x64.msi" \
    >>"$work/package.log" 2>&1 || rc=$?
  sed 's/^/  /' "$work/package.log" | grep -v '^  *ok ' || true
  if [[ $rc -eq 0 ]]; then results+=("PASS  packages (version resource, manifest, icon, stripped with debug zip, licences, README, MSI tables, signatures)"); else results+=("FAIL  packages (log $work/package.log)"); failed=1; fi

  win_current="MSI under Wine"
  stop_wine
  rc=0
  (unset WINEPREFIX; bash "$root/tests/windows/install_wine.sh" "$build/Zel-$version-x64.msi" "$stage" \
     "$upgrade/Zel-$bumped-x64.msi" "$upgrade/Zel-$bumped-win64" "$work" "$db") >"$work/install.log" 2>&1 || rc=$?
  sed 's/^/  /' "$work/install.log" | tail -n 30
  if [[ $rc -eq 0 ]]; then results+=("PASS  install_wine (msiexec /qn install, shortcut start and login, upgrade while running, user files kept, uninstall)"); else results+=("FAIL  install_wine (log $work/install.log)"); failed=1; fi
fi

echo
echo "Windows tests under $(/usr/lib/wine/wine64 --version):"
printf '  %s\n' "${results[@]}"
exit $failed
