# SPDX-License-Identifier: Apache-2.0
# velmozel run says why a record is null or on its defaults in every form, and with --explain gives the
# engine's account of every call: where each tuned field came from, why a field kept its default, what
# changed a field after its read.
source "$(dirname "$0")/lib.sh"
CHECK="$SOURCE_DIR/tools/velmozel/tests/explain_check.py"

expect_ok "build example tuning" tuning build "$EXAMPLES/tuning.json" -o example.bin
expect_ok "build full tuning" tuning build "$EXAMPLES/full_tuning.json" -o full.bin

# The scene of the README's run example: no sensor frame parameters, so BNR, the optical-black grid and
# the lens shading are null; without tuning, DPC too (it runs only with its threshold tuned).
cat >readme_scene.json <<'SCENE'
{
  "engine": {"pipe_version": 1, "color_order": 0, "saturation_levels": [1023, 1023, 1023, 1023]},
  "frames": [
    {"resolution": {"input_width": 1920, "input_height": 1080, "output_width": 1920, "output_height": 1080},
     "exposure": {"exposure_time": 10000, "analog_gain": 1.0}, "awb_results": {"color_temperature": 5000}},
    {"comment": "gain ramp", "exposure": {"analog_gain": 2.0}, "repeat": 3}
  ]
}
SCENE
no_frame_params="null: it lacks the sensor frame parameters with their scaling (frame_params)"
expect_ok "summary" run --scene readme_scene.json --tuning example.bin --format summary
expect_output "summary: bnr null, why" "bnr       null  ($no_frame_params)"
expect_output "summary: reset only" "awb_fr    null  (null: the kernel hands its record over at Reset only)"
expect_ok "changes" run --scene readme_scene.json --tuning example.bin --format changes
expect_output "changes: now null, why" "bnr: now null ($no_frame_params)"
expect_ok "json" run --scene readme_scene.json --tuning example.bin --frames 1
expect_output "json: notes" "\"bnr\": \"$no_frame_params\""
expect_ok "summary without tuning" run --scene readme_scene.json --format summary --frames 1
expect_output "dpc needs its threshold" "null: it lacks a tuned parameter it cannot run without (dpc_grad_threshold: the tuning does not have it)"
expect_output "on defaults" "dm        present       8 bytes  checksum f79312b5  (on its defaults: the engine has no tuning)"

# --explain as text: the tuned fields of BNR with their parameter, nodes and weights, the defaults grouped by
# why, and the third blend weight computed from the two tuned ones.
expect_ok "explain text" run --scene "$EXAMPLES/scene.json" --tuning example.bin --format changes --frames 2 \
    --explain --kernel bnr
expect_output "a tuned field" "blend_w0 <- bnr parameter 9 of tuning record 0, section 0: total_gain 2 between nodes 0 (1) and 1 (4), weight 0.333333 on the upper"
expect_output "its blend" "12 x 0.666667 + 10 x 0.333333 = 11.3333 -> 11"
expect_output "defaults by why" "default (the tuning does not have it): tuned_0, tuned_1"
expect_output "a computed field" "blend_w2 = 2 (computed: blend_w2 = 16 - blend_w0 - blend_w1, in 8 bits (17 gives 255)) from blend_w0 = 11, blend_w1 = 3"
grep -qF "  anr: handed over" out.txt && fail "--kernel bnr shows the account of anr"
expect_ok "a tuned kernel of a group" run --scene "$EXAMPLES/scene.json" --tuning example.bin --format summary \
    --frames 1 --explain --kernel chnr
expect_output "its group" "  yuvp1_c0: handed over"
grep -qF "iefd." out.txt && fail "--kernel chnr shows the iefd reads"
expect_status "unknown kernel" 2 "--kernel nope: no such kernel record or tuned kernel" \
    run --explain --kernel nope

# --explain as JSON, checked against the records of the same run, for both libraries, every pipe version,
# the example and the full tuning, one pipe and two.
for library in single vek; do
    for version in 0 1 2; do
        for tuning in example full; do
            case="$library, pipe version $version, $tuning tuning"
            expect_ok "$case" run --library "$library" --pipe-version "$version" --scene "$EXAMPLES/scene.json" \
                --tuning "$tuning.bin" --explain --full
            cp out.txt explain.json
            python3 "$CHECK" explain.json || fail "$case: the account disagrees with the records"
        done
    done
done
expect_ok "two pipes" run --scene "$DATA/two_pipe_scene.json" --tuning full.bin --explain --full
cp out.txt two.json
python3 "$CHECK" two.json || fail "two pipes: the account disagrees with the records"
python3 - two.json <<'PY' || fail "two pipes: the second pipe's copied records"
import json, sys
run = json.load(open(sys.argv[1]))
copied = [c for s in run["steps"] for a in s.get("account", [None, None])[1:] if a
          for k in a["kernels"] for c in k["changes"] if c["cause"] == "first_pipe"]
sys.exit(0 if copied else 1)
PY

[ "$FAILURES" -eq 0 ]
