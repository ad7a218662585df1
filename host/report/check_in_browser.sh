#!/usr/bin/env bash
# Renders the report of every demo in the README in headless Chromium: each demo's command as
# the README gives it, with --report added. Two verdicts must both be "ok": the page's own (no
# script error, every plot and the 3D view drawn: #verdict) and that of check_page.js, which is
# added to a copy of the page and compares what the page drew with the trace in it (steps, not
# ramps, between rows far apart; every event marked on every time plot; the 3D view's canvas
# drawn where a vessel flew; one cursor and one zoom for all time plots: #check). A screenshot
# of each page is kept.
# Run from anywhere after a build; the pages, screenshots and browser logs go to build/reports.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build/reports
rm -rf "$out" && mkdir -p "$out"
# Software WebGL for the 3D view, as a machine without a graphics card has it.
browser=(timeout 120 chromium --headless --no-sandbox --disable-gpu --enable-unsafe-swiftshader --disable-quic
         --no-first-run --disable-background-networking --disable-component-update --disable-sync
         --virtual-time-budget=10000)
passed=0 failed=0 skipped=0
while IFS= read -r demo; do
  read -ra command <<<"$demo"
  name=$(basename "${command[2]}" .scn)
  [ -e "$out/$name.html" ] && name=$name-$((passed + failed))
  # A demo of modules built outside this build (the README's own steps make them) is left out.
  missing=
  for ((k = 3; k + 1 < ${#command[@]}; k++)); do
    case ${command[k]} in --modules | --config) [ -d "${command[k + 1]}" ] || missing=${command[k + 1]} ;; esac
  done
  if [ -n "$missing" ]; then
    echo "report of $name: skipped, $missing is not there (the README's steps make it)"
    skipped=$((skipped + 1))
    continue
  fi
  "${command[@]}" --report "$out/$name.html" --quiet || true  # a failed run writes its report too
  if [ ! -s "$out/$name.html" ]; then
    echo "report of $name: FAILED: the run wrote no report"
    failed=$((failed + 1))
    continue
  fi
  # The page with the check after its own scripts: it ends "</body>\n</html>\n".
  { head -n -2 "$out/$name.html"; printf '<script>\n'; cat host/report/check_page.js; printf '</script>\n</body>\n</html>\n'; } \
    >"$out/$name.checked.html"
  profile=$(mktemp -d)
  "${browser[@]}" --user-data-dir="$profile" --dump-dom "file://$PWD/$out/$name.checked.html" >"$out/$name.dom.html" 2>"$out/$name.log"
  rm -rf "$profile" && profile=$(mktemp -d)
  "${browser[@]}" --user-data-dir="$profile" --window-size=1100,1700 --screenshot="$out/$name.png" \
    "file://$PWD/$out/$name.html" >>"$out/$name.log" 2>&1
  rm -rf "$profile"
  verdict=$(grep -o '<footer id="verdict"[^<]*' "$out/$name.dom.html" | sed 's/.*>//' || true)
  check=$(grep -o '<footer id="check"[^<]*' "$out/$name.dom.html" | sed 's/.*>//' || true)
  if grep -q '<footer id="verdict" data-verdict="ok"' "$out/$name.dom.html" &&
     grep -q '<footer id="check" data-check="ok"' "$out/$name.dom.html" &&
     [ -s "$out/$name.png" ]; then
    echo "report of $name: $verdict; $check"
    passed=$((passed + 1))
  else
    echo "report of $name: FAILED: ${verdict:-no verdict (see $out/$name.log)}; ${check:-no check}"
    failed=$((failed + 1))
  fi
done < <(grep -o 'build/varnsim run [^`]*' README.md | sed 's/ *$//')
echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
