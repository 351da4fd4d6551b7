#!/usr/bin/env bash
# Prints, for each test of CTest's last run in <build folder> that failed, the lines of its output
# that say what failed (QtTest's FAIL! and its Actual/Expected/Loc lines, a sanitizer's summary, a
# fatal message), else the last lines of its output. run-tests.sh calls it after a failed run, so
# that the end of the log says what failed also where only its start and end are kept.
set -uo pipefail
build=${1:?usage: failed-tests.sh <build folder>}
failed=$build/Testing/Temporary/LastTestsFailed.log
log=$build/Testing/Temporary/LastTest.log
[ -r "$failed" ] && [ -r "$log" ] || exit 0
echo
echo "What failed (each failed test's own words; its whole output is above):"
while IFS=: read -r _ name; do
  [ -n "$name" ] || continue
  echo "== $name"
  awk -v name="$name" '
    $0 ~ "^[0-9]+/[0-9]+ Testing: " name "$" { inside = 1; next }
    inside && /^<end of output>/ { exit }
    inside && /^Output:/ { output = 1; next }
    inside && output {
      tail[n++ % 15] = $0
      if ($0 ~ /^(FAIL!|XPASS|QFATAL)|^   (Actual|Expected|Loc)|^ *(Actual|Expected) *\(|Received a fatal error|ERROR: (AddressSanitizer|LeakSanitizer)|^SUMMARY: |runtime error:/ && shown < 40) {
        print "  " substr($0, 1, 400); shown++
      }
    }
    END {
      if (!shown) {
        start = n > 15 ? n - 15 : 0
        for (i = start; i < n; i++) print "  " substr(tail[i % 15], 1, 400)
      }
    }' "$log"
done < "$failed"
