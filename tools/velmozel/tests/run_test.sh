# SPDX-License-Identifier: Apache-2.0
# velmozel run: scenes, output forms, frame counts, pipes and libraries.
source "$(dirname "$0")/lib.sh"

count() { grep -cF -- "$1" out.txt; }

# The built-in scene on built-in defaults.
expect_ok "default run" run
cp out.txt default.json
expect_valid_json "default run" default.json
expect_output "library" '"library": "single"'
expect_output "no tuning" '"tuning": null'
[ "$(count '"kind": "frame"')" -eq 3 ] || fail "default run: expected 3 frames"
[ "$(count '"kind": "create"')" -eq 1 ] || fail "default run: expected the creation step"
[ "$(count '"rgbir": null')" -eq 4 ] || fail "default run: rgbir is null in every step of the single-pipe library"

# The examples, in every output form.
expect_ok "build example tuning" tuning build "$EXAMPLES/tuning.json" -o example.bin
expect_ok "example json" run --scene "$EXAMPLES/scene.json" --tuning example.bin
cp out.txt example.json
expect_valid_json "example json" example.json
[ "$(count '"kind": "frame"')" -eq 10 ] || fail "example: expected 10 frames (one repeats)"
[ "$(count '"kind": "reset"')" -eq 1 ] || fail "example: expected one reset step"
expect_output "frame comments" '"comment": "touch to focus in the upper left"'
expect_ok "example summary" run --scene "$EXAMPLES/scene.json" --tuning example.bin --format summary
expect_output "summary header" "velmozel: single library, 1 pipe (pipe version 1), tuning example.bin"
expect_output "summary last step" "step 11: frame (scene frame 9, frame_id 9)"
expect_ok "example changes" run --scene "$EXAMPLES/scene.json" --tuning example.bin --format changes
expect_output "changes step" "step 6: frame (scene frame 4, frame_id 5)  colour temperature change"

# Long tables are summarised unless --full.
# (Checked once the engine hands over a record with a long table.)
expect_ok "summarised" run --frames 1 --scene "$EXAMPLES/scene.json"
if grep -qE '^ *"[a-z0-9_]+": \{$' out.txt; then
    grep -qF '"checksum"' out.txt || fail "long tables are not summarised"
    expect_ok "full" run --frames 1 --scene "$EXAMPLES/scene.json" --full
    grep -qF '"checksum"' out.txt && fail "--full still summarises"
fi

# --frames stops early, or repeats the last frame with increasing frame ids.
expect_ok "two frames" run --frames 2
[ "$(count '"kind": "frame"')" -eq 2 ] || fail "--frames 2"
expect_ok "twenty frames" run --frames 20 --format summary
[ "$(count ': frame (')" -eq 20 ] || fail "--frames 20"
expect_output "frame ids go on" "step 20: frame (scene frame 2, frame_id 19)"

# A scene's frames: repeats, resets, per-pipe records and a pipe object that is not there.
cat >scene.json <<'SCENE'
{
  "engine": {"pipe_version": [0, null]},
  "frames": [
    {"frame_id": 100, "exposure": {"analog_gain": 2}, "repeat": 3},
    {"reset": true},
    {"exposure": null, "pipes": [{"effects": ["effect_sepia"]}, {"effects": 4}]}
  ]
}
SCENE
expect_ok "scene" run --scene scene.json --format summary
expect_output "frame ids from the scene" "step 3: frame (scene frame 0, frame_id 102)"
expect_output "reset keeps the frame id" "step 4: reset (scene frame 1, frame_id 102)"
expect_output "then on" "step 5: frame (scene frame 2, frame_id 103)"
expect_ok "no pipe object" run --scene scene.json --pipe-version 2 --frames 1
expect_output "pipe version from the command line" '"pipe_version": [2]'

# Two pipes run on the Vek library, which the single-pipe build hands over to its sibling.
expect_ok "two pipes" run --scene scene.json --pipes 2 --pipe-version 0 --frames 1
expect_output "vek library" '"library": "vek"'
expect_output "two pipes" '"pipe_count": 2'
expect_status "two pipes without a pipe object" 2 "two pipes need a pipe version for both pipes" \
    run --scene scene.json --pipes 2
expect_status "two pipes on the single library" 2 "two pipes need the Vek library" \
    run --pipes 2 --library single
expect_ok "vek library, one pipe" run --library vek --frames 1
expect_output "vek library" '"library": "vek"'
"$(dirname "$VELMOZEL")/velmozel-vek" run --library single --frames 1 >out.txt 2>err.txt || fail "velmozel-vek --library single"
expect_output "and back" '"library": "single"'

# --version gives the version of project() in CMakeLists.txt and the library.
version=$(sed -n 's/^project(VelmoZel VERSION \([0-9.]*\).*/\1/p' "$SOURCE_DIR/CMakeLists.txt")
expect_ok "version" --version
expect_last_line "version" "velmozel $version (single)"
"$(dirname "$VELMOZEL")/velmozel-vek" --version >out.txt 2>err.txt || fail "velmozel-vek --version"
expect_last_line "vek version" "velmozel $version (vek)"

finish
