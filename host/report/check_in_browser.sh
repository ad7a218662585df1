#!/usr/bin/env bash
# Renders the report of every demo in the README in headless Chromium: each demo's command as
# the README gives it, with --report added. Fails on any script error or an empty plot (the page
# writes its own verdict into #verdict) and keeps a screenshot of each page.
# Run from anywhere after a build; the pages, screenshots and browser logs go to build/reports.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build/reports
rm -rf "$out" && mkdir -p "$out"
browser=(timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run
         --disable-background-networking --disable-component-update --disable-sync --virtual-time-budget=10000)
passed=0 failed=0
while IFS= read -r demo; do
  read -ra command <<<"$demo"
  name=$(basename "${command[2]}" .scn)
  [ -e "$out/$name.html" ] && name=$name-$((passed + failed))
  "${command[@]}" --report "$out/$name.html" --quiet
  profile=$(mktemp -d)
  "${browser[@]}" --user-data-dir="$profile" --dump-dom "file://$PWD/$out/$name.html" >"$out/$name.dom.html" 2>"$out/$name.log"
  rm -rf "$profile" && profile=$(mktemp -d)
  "${browser[@]}" --user-data-dir="$profile" --window-size=1100,1700 --screenshot="$out/$name.png" \
    "file://$PWD/$out/$name.html" >>"$out/$name.log" 2>&1
  rm -rf "$profile"
  verdict=$(grep -o '<footer id="verdict"[^<]*' "$out/$name.dom.html" | sed 's/.*>//' || true)
  if grep -q 'data-verdict="ok"' "$out/$name.dom.html" && [ -s "$out/$name.png" ]; then
    echo "report of $name: $verdict"
    passed=$((passed + 1))
  else
    echo "report of $name: FAILED: ${verdict:-no verdict (see $out/$name.log)}"
    failed=$((failed + 1))
  fi
done < <(grep -o 'build/varnsim run [^`]*' README.md | sed 's/ *$//')
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
