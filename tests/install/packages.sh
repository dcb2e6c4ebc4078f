#!/usr/bin/env bash
# Builds the Debian packages as a packager would (a build with the /usr prefix,
# without tests and benchmarks), checks them with lintian (no error and no
# warning), unpacks each with dpkg-deb -x and runs what it holds: vestra-verify
# and vestra-report on a sample, the Python module's import and a verification.
#   tests/install/packages.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

cmake -S "$source_dir" -B "$work/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DVESTRA_BUILD_TESTS=OFF -DVESTRA_BUILD_BENCH=OFF -DPython3_EXECUTABLE=/usr/bin/python3 >"$work/configure.log"
cmake --build "$work/build" -j"$(nproc)" >"$work/build.log"
(cd "$work/build" && cpack -G DEB >"$work/cpack.log")

status=0
for deb in "$work/build"/*.deb; do
  name=$(basename "$deb")
  tags=$(lintian "$deb" 2>&1 | grep -E '^[EW]: ' || true)
  if [[ -n $tags ]]; then
    echo "lintian on $name:"
    echo "$tags"
    status=1
  fi
  dpkg-deb -x "$deb" "$work/root"
  echo "$name: $(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version), depends on: $(dpkg-deb -f "$deb" Depends)"
done

root=$work/root
sample=$work/sample
"$root/usr/bin/vestra-sample" --scenario mining --out "$sample" >/dev/null
(cd "$sample" && "$root/usr/bin/vestra-verify") >"$work/verify.txt"
head -n 1 "$work/verify.txt" | grep -qx 'Check successfully!' || { echo "unpacked vestra-verify:"; cat "$work/verify.txt"; status=1; }
"$root/usr/bin/vestra-report" --catalogue "$sample/VESTRA_Asteroids_Data.txt" --json "$sample/Result.txt" >"$work/report.json" ||
  { echo "unpacked vestra-report failed"; status=1; }
grep -q '"valid":true' "$work/report.json" || { echo "unpacked vestra-report:"; cat "$work/report.json"; status=1; }
for page in vestra-verify vestra-report vestra-sample; do
  [[ -f $root/usr/share/man/man1/$page.1.gz ]] || { echo "no manual page for $page"; status=1; continue; }
  # Every installed file the page names (a path, or a page of the documentation) is there.
  text=$(zcat "$root/usr/share/man/man1/$page.1.gz" | groff -man -Tascii -P-c -P-b -P-u 2>/dev/null)
  for path in $(grep -o '/usr/share/[A-Za-z0-9/._-]*' <<<"$text") \
              $(grep -o '[a-z-]*\.md' <<<"$text" | sed 's|^|/usr/share/doc/vestra/|'); do
    [[ -e $root$path ]] || { echo "$page names $path, which the packages do not install"; status=1; }
  done
done
site=$(find "$root/usr/lib" -type d -name dist-packages | head -n 1)
if [[ -n $site ]]; then
  PYTHONPATH=$site /usr/bin/python3 -c "
import sys, vestra
r = vestra.verify(sys.argv[1], vestra.Catalogue.load(sys.argv[2]))
assert r.valid, r.verdict
print('unpacked Python module: valid')" "$sample/Result.txt" "$sample/VESTRA_Asteroids_Data.txt" || status=1
fi
[[ $status -eq 0 ]] && echo "the packages are lintian clean and what they hold runs"
exit $status
