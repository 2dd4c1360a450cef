#!/usr/bin/env bash
# What the Windows build ships, read back from the built files: zel.exe's version resource,
# manifest and icon; every file stripped, with a debug file that resolves a crash address;
# the licence texts and README.txt; the MSI's tables; the signatures of a signed build.
#   package_checks.sh BUILD VERSION SIGNED_FOLDER SIGNED_MSI CA.pem
set -Eeuo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$1"; version="$2"; signed="$3"; signed_msi="$4"; ca="$5"
stage="$build/pack/Zel-$version-win64"
debug="$build/pack/debug/Zel-$version-win64-debug"
trap 'echo "package_checks: failed at: $BASH_COMMAND" >&2' ERR

info="$(python3 "$root/tests/windows/pe_info.py" "$stage/zel.exe")"
ZEL_PE_INFO="$info" python3 - "$version" <<'PY'
import json, os, sys
v = sys.argv[1]
info = json.loads(os.environ["ZEL_PE_INFO"])
s = info["version"]["strings"]
four = ".".join((v.split(".") + ["0"] * 4)[:4])
assert info["version"]["FILEVERSION"] == four and info["version"]["PRODUCTVERSION"] == four, info["version"]
for key, want in (("FileVersion", v), ("ProductVersion", v), ("ProductName", "Zel"), ("CompanyName", "Velbrook"),
                  ("FileDescription", "Zel"), ("OriginalFilename", "zel.exe")):
    assert s.get(key) == want, (key, s.get(key))
m = info["manifest"]
assert info["manifest_id"] == [1], info["manifest_id"]
for want in ("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2</dpiAwareness>",
             'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"',
             '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>', 'level="asInvoker"'):
    assert want in m, want
assert {16, 32, 48, 256} <= set(info["icon_sizes"]), info["icon_sizes"]
print(f"zel.exe: version {s['FileVersion']} ({info['version']['FILEVERSION']}), {s['ProductName']} by {s['CompanyName']}, "
      f"\"{s['FileDescription']}\"; manifest: PerMonitorV2, common controls 6, Windows 10/11, asInvoker; "
      f"icon {info['icon_sizes']}")
PY
# A second reader: icoutils' wrestool sees the same resources.
wrestool -l "$stage/zel.exe" | grep -q -- "--type=16 --name=1" || { echo "wrestool finds no version resource"; exit 1; }
wrestool -l "$stage/zel.exe" | grep -q -- "--type=24 --name=1" || { echo "wrestool finds no manifest"; exit 1; }

# Stripped, each with its debug file; a crash address (module + offset, as Windows reports it)
# resolved with addr2line on the debug file at the image base plus the offset.
n=0
while IFS= read -r -d '' f; do
  rel="${f#"$stage"/}"
  ! x86_64-w64-mingw32-objdump -h "$f" | grep -q ' \.debug_' || { echo "$rel still has debug sections"; exit 1; }
  x86_64-w64-mingw32-objdump -h "$f" | grep -q ' \.gnu_debuglink' || { echo "$rel has no debug link"; exit 1; }
  [[ -s "$debug/$rel.debug" ]] || { echo "no debug file for $rel"; exit 1; }
  n=$((n + 1))
done < <(find "$stage" -type f \( -name '*.exe' -o -name '*.dll' \) -print0)
echo "$n files stripped, each with its debug file in Zel-$version-win64-debug.zip"
base="$(x86_64-w64-mingw32-objdump -p "$stage/zel.exe" | awk '$1 == "ImageBase" { print $2 }')"
# A function of the main window's, as a crash inside it would be reported.
addr="$(x86_64-w64-mingw32-nm "$debug/zel.exe.debug" | awk '$2 == "T" && $3 ~ /^_ZN3zel9TMainForm/ && !a { a = $1 } END { print a }')"
offset=$(( 0x$addr - 0x$base ))
where="$(x86_64-w64-mingw32-addr2line -f -C -e "$debug/zel.exe.debug" "$(printf '0x%x' $(( 0x$base + offset )))")"
grep -q '^zel::TMainForm::' <<<"$where" && grep -q 'src/app/MainU.cpp:[0-9]' <<<"$where" \
  || { echo "zel.exe+$(printf '0x%x' $offset) resolves to: $where"; exit 1; }
echo "crash address zel.exe+$(printf '0x%x' $offset) resolves to $(tr '\n' ' ' <<<"$where")"

for l in Qt/LGPL-3.0-only.txt MariaDB-Connector-C/COPYING.LIB.txt libxlsxwriter/License.txt zlib/LICENSE.txt \
         MinGW-w64-runtime/libgcc-libstdc++-copyright.txt MinGW-w64-runtime/winpthreads-copyright.txt; do
  [[ -s "$stage/licenses/$l" ]] || { echo "no licence text $l"; exit 1; }
done
grep -q "RUNTIME LIBRARY EXCEPTION" "$stage/licenses/MinGW-w64-runtime/libgcc-libstdc++-copyright.txt"
[[ "$(head -c 3 "$stage/README.txt" | od -An -tx1 | tr -d ' ')" == efbbbf ]] || { echo "README.txt has no byte-order mark"; exit 1; }
for want in "ODBC Driver 18 for SQL Server" '%APPDATA%\Zel' "Zel.ini" "msiexec /i Zel-$version-x64.msi /qn" "ที่เก็บการตั้งค่า"; do
  grep -qF "$want" "$stage/README.txt" || { echo "README.txt does not say $want"; exit 1; }
done
echo "licence texts of Qt, Connector/C, libxlsxwriter, zlib and the MinGW-w64 run-time; Thai README.txt"

python3 "$root/tests/windows/msi_rules.py" check "$build/Zel-$version-x64.msi" "$version" | sed 's/^/  /'
files="$(mktemp -d)"; trap 'rm -rf "$files"' EXIT
# From inside the folder: msiextract writes the Icon table's streams to the current one.
(cd "$files" && msiextract -C "$files" "$build/Zel-$version-x64.msi" >/dev/null)
diff -r -q "$stage" "$(find "$files" -type d -name Zel -path '*Programs*' -print -quit)" >/dev/null \
  || { echo "the MSI's files are not the program folder's"; exit 1; }
echo "the MSI holds the program folder, file for file"

# The signed build: every executable and the MSI verify against the test's own CA.
count=0
while IFS= read -r -d '' f; do
  osslsigncode verify -CAfile "$ca" -in "$f" >"$files/verify.log" 2>&1 || { cat "$files/verify.log"; echo "signature of ${f#"$signed"/}"; exit 1; }
  grep -q "Message digest algorithm  : SHA256" "$files/verify.log"
  count=$((count + 1))
done < <(find "$signed" -type f \( -name '*.exe' -o -name '*.dll' \) -print0)
osslsigncode verify -CAfile "$ca" -in "$signed_msi" >"$files/verify.log" 2>&1 || { cat "$files/verify.log"; exit 1; }
echo "signed build: $count executables and $(basename "$signed_msi") verified (SHA-256, the test's own CA)"
