# SPDX-License-Identifier: Apache-2.0
# velmozel report: the page of the example scene and tuning holds a section per step and, in every chart, the
# values of the record it draws (checked against `velmozel run --format json --full`) or of `tuning eval`.
source "$(dirname "$0")/lib.sh"
CHECK="$SOURCE_DIR/tools/velmozel/tests/report_check.py"

expect_ok "build example tuning" tuning build "$EXAMPLES/tuning.json" -o example.bin
expect_ok "report" report --scene "$EXAMPLES/scene.json" --tuning example.bin -o report.html
[ -s report.html ] || fail "report: no page written"
expect_ok "run" run --scene "$EXAMPLES/scene.json" --tuning example.bin --format json --full
cp out.txt run.json
python3 "$CHECK" report.html run.json "$VELMOZEL" example.bin "$EXAMPLES/scene.json" ||
    fail "example report: structure check"

# Each step gives, per pipe, where every tuned field came from: the account `run --explain` prints.
expect_ok "run --explain" run --scene "$EXAMPLES/scene.json" --tuning example.bin --explain
cp out.txt explain.json
python3 - report.html explain.json <<'PY' || fail "example report: the steps' accounts"
import html, json, re, sys
page = open(sys.argv[1]).read()
run = json.load(open(sys.argv[2]))
blocks = [json.loads(html.unescape(b)) for b in
          re.findall(r'<script type="application/json" class="account-data">(.*?)</script>', page, re.S)]
printed = {(s["step"], p): a for s in run["steps"] for p, a in enumerate(s["account"]) if a is not None}
assert len(blocks) == len(printed) > 0, (len(blocks), len(printed))
for b in blocks:
    assert b["account"] == printed[(b["step"], b["pipe"])], (b["step"], b["pipe"])
assert 'data-field="blend_w0"><td>blend_w0</td><td>bnr parameter 9 of tuning record 0' in page
PY

# The built-in scene without tuning: the tuning part says so.
cat >scene.json <<'SCENE'
{"frames": [{"resolution": {"output_width": 640, "output_height": 480},
             "tone_curves": {"gamma_lut": [0, 0.5, 1]}, "focus_rect": {"left": 0, "top": 0, "right": 100, "bottom": 100}},
            {"reset": true}, {"exposure": {"analog_gain": 4}}]}
SCENE
expect_ok "report without tuning" report --scene scene.json -o plain.html
grep -qF "No tuning: every kernel uses its built-in defaults." plain.html || fail "no-tuning note"
expect_ok "run without tuning" run --scene scene.json --format json --full
cp out.txt plain.json
python3 "$CHECK" plain.html plain.json "$VELMOZEL" - scene.json || fail "report without tuning: structure check"

# Parameters over one gage (curves, one per element) and over two (heat maps), in two sections by frame use.
expect_ok "build eval tuning" tuning build "$DATA/eval_tuning.json" -o eval.bin
cat >eval_scene.json <<'SCENE'
{"frames": [{"exposure": {"analog_gain": 2}},
            {"exposure": {"analog_gain": 2.5}, "awb_results": {"color_temperature": 5000}},
            {"frame_use": 1}]}
SCENE
expect_ok "report of curves" report --scene eval_scene.json --tuning eval.bin -o curves.html
expect_ok "run of curves" run --scene eval_scene.json --tuning eval.bin --format json --full
cp out.txt curves.json
python3 "$CHECK" curves.html curves.json "$VELMOZEL" eval.bin eval_scene.json || fail "curves: structure check"
[ "$(grep -o 'data-chart="tuning"' curves.html | wc -l)" -eq 8 ] || fail "curves: expected 8 tuning charts"
# A parameter its gate keeps from being read is charted with the reason the engine does not use it.
grep -qF 'xnr3 reads it as u16 into denoise_level. At step 0 the engine does not use it: it is read only when parameter 9 is tuned.' curves.html ||
    fail "curves: the gated level is not said to be unused"
grep -qF '>Frame-use index 1, tuning_index 0: 1 tuned parameters<' curves.html || fail "curves: second section"
grep -qF '"samples":[{"gage":' curves.html || fail "curves: no curve samples"
grep -qF '"cell_values":' curves.html || fail "curves: no heat map"

# Two pipes run on the Vek library, which the single-pipe build hands over to.
sed 's/^{/{"engine": {"pipes": 2, "pipe_version": 0},/' scene.json >two.json
expect_ok "report of two pipes" report --scene two.json -o two.html
grep -qF "<h2>pipe 1</h2>" two.html || fail "two pipes: no section of the second pipe"
grep -qF "vek library, 2 pipes" two.html || fail "two pipes: not on the Vek library"

# What cannot be used.
expect_status "no output file" 2 "--output is required" report --scene scene.json
expect_status "missing scene" 2 "cannot open" report --scene missing.json -o x.html
expect_status "bad tuning" 2 "" report --scene scene.json --tuning scene.json -o x.html
[ -e x.html ] && fail "a failed report leaves a file"
expect_status "unwritable output" 2 "cannot create" report --scene scene.json -o /nonexistent/dir/r.html

finish
