#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Renders the report of the example scene and tuning in headless Chromium: the page must load without
# script errors (its script, run to the end, marks <body data-ready="N"> with the number of charts whose data
# it read) and a screenshot of it must not be blank. The page of `tuning diff --format html` must load as well. Then drives `velmozel explore` in the same Chromium
# (explore_test.mjs, with the npm package playwright-core installed here by `npm ci`).
#
# usage: browser_test.sh VELMOZEL SOURCE_DIR [SCREENSHOT [EXPLORE_SCREENSHOTS]]
#   SCREENSHOT: also keep the report's screenshot there; EXPLORE_SCREENSHOTS: a directory to keep the
#   explorer's (explore.png, explore-records.png) in. The README's pictures are made this way.
set -euo pipefail
VELMOZEL="$(realpath "$1")"
SOURCE_DIR="$(realpath "$2")"
KEEP="${3:+$(realpath -m "$3")}"
KEEP_EXPLORE="${4:+$(realpath -m "$4")}"
HERE="$SOURCE_DIR/tools/velmozel/tests/browser"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

CHROMIUM="$(command -v chromium || command -v chromium-browser || true)"
if [ -z "$CHROMIUM" ]; then
    echo "browser test: chromium is not installed (make test-browser installs it)" >&2
    exit 1
fi
chromium_run() {
    timeout 120 "$CHROMIUM" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --user-data-dir="$(mktemp -d -p "$WORK")" --enable-logging=stderr --v=0 "$@"
}

cp "$SOURCE_DIR/examples/scene.json" scene.json
"$VELMOZEL" tuning build "$SOURCE_DIR/examples/tuning.json" -o tuning.bin
"$VELMOZEL" report --scene scene.json --tuning tuning.bin -o report.html
url="file://$WORK/report.html"
failures=0

# The page's script runs to its end without an error.
chromium_run --dump-dom "$url" >dom.html 2>console.log || true
charts="$(grep -o 'class="chart-data"' report.html | wc -l)"
if ! grep -q "data-ready=\"$charts\"" dom.html; then
    echo "FAIL: the page's script did not finish (expected data-ready=\"$charts\" on <body>)" >&2
    failures=$((failures + 1))
fi
if grep -E 'CONSOLE\([0-9]+\)\].*(Uncaught|[Ee]rror)' console.log >&2; then
    echo "FAIL: the page logged errors" >&2
    failures=$((failures + 1))
fi

# A screenshot of a step with a touch-to-focus rectangle is not blank.
chromium_run --hide-scrollbars --window-size=1400,2000 --screenshot="$WORK/report.png" "$url#step=7" \
    >/dev/null 2>&1 || true
if [ ! -s report.png ]; then
    echo "FAIL: no screenshot" >&2
    failures=$((failures + 1))
elif ! python3 "$HERE/png_check.py" report.png; then
    failures=$((failures + 1))
elif [ -n "$KEEP" ]; then
    cp report.png "$KEEP"
fi

# The tuning diff's page: the example tuning against one with a node of a surface, an element of a table and
# the domain of a parameter changed, and a parameter removed; it loads without errors like the report.
python3 - "$SOURCE_DIR/examples/tuning.json" edited.json <<'EDIT'
import json, sys
d = json.load(open(sys.argv[1]))
s = next(r for r in d["records"] if r.get("kind") == "cpf")["sections"][0]
k = {r["kernel"]: r for r in s["records"]}
param = lambda kernel, i: next(x for x in k[kernel]["params"] if x["id"] == i)
param("bnr", 4)["data"][1][1] = 33
param("lin", 0)["data"][0][1][5] += 300
s["domains"].append({"id": 4, "gages": [1]})
param("anr", 38).update(domain=4, data=[64, 72, 96])
k["yeenr"]["params"] = [x for x in k["yeenr"]["params"] if x["id"] != 8]
json.dump(d, open(sys.argv[2], "w"))
EDIT
status=0
"$VELMOZEL" tuning diff tuning.bin edited.json --format html -o diff.html || status=$?
diff_charts="$(grep -o 'class="chart-data"' diff.html | wc -l)"
if [ "$status" -ne 1 ] || [ "$diff_charts" -ne 4 ]; then
    echo "FAIL: tuning diff --format html exited with $status and drew $diff_charts charts (expected 1 and 4)" >&2
    failures=$((failures + 1))
fi
chromium_run --dump-dom "file://$WORK/diff.html" >diff-dom.html 2>diff-console.log || true
if ! grep -q "data-ready=\"$diff_charts\"" diff-dom.html; then
    echo "FAIL: the diff page's script did not finish (expected data-ready=\"$diff_charts\" on <body>)" >&2
    failures=$((failures + 1))
fi
if grep -E 'CONSOLE\([0-9]+\)\].*(Uncaught|[Ee]rror)' diff-console.log >&2; then
    echo "FAIL: the diff page logged errors" >&2
    failures=$((failures + 1))
fi

# The explorer: controls, edits and save against the tool's own answers; screenshots not blank.
(cd "$HERE" && npm ci --no-audit --no-fund --loglevel=error)
mkdir -p explore-shots
if ! node "$HERE/explore_test.mjs" "$VELMOZEL" "$SOURCE_DIR" "$WORK" "$WORK/explore-shots"; then
    failures=$((failures + 1))
fi
for shot in explore.png explore-records.png; do
    if [ ! -s "explore-shots/$shot" ] || ! python3 "$HERE/png_check.py" "explore-shots/$shot"; then
        echo "FAIL: the explorer's screenshot $shot is missing or blank" >&2
        failures=$((failures + 1))
    elif [ -n "$KEEP_EXPLORE" ]; then
        cp "explore-shots/$shot" "$KEEP_EXPLORE/$shot"
    fi
done

if [ "$failures" -ne 0 ]; then
    echo "browser test: $failures check(s) failed" >&2
    exit 1
fi
echo "browser test: the report of the example scene loads without errors ($charts charts) and renders;" \
    "so does the tuning diff's page ($diff_charts charts); the explorer passes its checks"
