# SPDX-License-Identifier: Apache-2.0
# velmozel replay: a run recorded with --out is reproduced record for record, with what the runtime dumps lack
# taken from the scene or from calibration files; differences are put in their class; unusable dumps are
# reported.
source "$(dirname "$0")/lib.sh"

SCENE="$EXAMPLES/scene.json"
expect_ok "build example tuning" tuning build "$EXAMPLES/tuning.json" -o example.bin

# The README's example: the shipped scene, with static defects and a resolution change with its reset.
expect_ok "record" run --scene "$SCENE" --tuning example.bin --out rec --format summary
[ -f rec/ZelDump_Zel_RunTimeParams9.bin ] || fail "run --out wrote no runtime dump per frame"
[ -f rec/ZelDump_Zel_ispConfigOut9.bin ] || fail "run --out wrote no kernel-record image per frame"
[ -f rec/ZelDump_Zel_cpConfigOut9.bin ] || fail "run --out wrote no video-HDR image per frame"
[ -f rec/ZelDump_Zel_RunTimeParams10.bin ] && fail "run --out wrote a dump for the reset step"
expect_ok "replay with the scene" replay rec/ZelDump --tuning example.bin --scene "$SCENE"
expect_output "what the scene adds" "added to the runtime dumps from $SCENE, matched by frame_id: the static defect list"
expect_output "the reset between dumps 8 and 9" "reset (scene frame 8, frame_id 8): from the scene"
expect_last_line "every dump reproduced" "all 10 compared dumps reproduced exactly"

expect_ok "record on the Vek library" run --scene "$SCENE" --tuning example.bin --library vek --out vek \
    --format summary
expect_ok "replay on the Vek library" replay vek/ZelDump --tuning example.bin --scene "$SCENE" --library vek
expect_output "the library as given" "vek library"
expect_last_line "Vek recording reproduced" "all 10 compared dumps reproduced exactly"

# Two video-HDR pipes: a reset before the first frame, the tone-map curve, linear_gamma, ull2_enable and the
# second pipe copying the first pipe's configuration. Ids 1 and 2 replay together through the facade.
TWO="$DATA/two_pipe_scene.json"
expect_ok "record two pipes" run --scene "$TWO" --tuning example.bin --out two --format summary
[ -f two/ZelDump_Zel_RunTimeParams0_2.bin ] || fail "the second pipe's dumps carry the suffix _2"
expect_ok "replay two pipes" replay two/ZelDump --tuning example.bin --scene "$TWO"
expect_output "two pipes" "vek library, 2 pipes (ids 1 and 2), pipe version 2 (from the records) on both"
expect_output "the reset before the first dump" "reset (scene frame 0, frame_id 0): from the scene"
expect_output "the second pipe's dump" "dump 5_2 (frame_id 5): all 18 records match"
expect_last_line "two pipes reproduced" "all 12 compared dumps reproduced exactly"
# The second pipe alone lacks the first pipe's records, which the facade copies and pairs into it.
expect_ok "replay the second pipe alone" replay two/ZelDump --id 2 --tuning example.bin --scene "$TWO"
expect_output "one pipe" "vek library, 1 pipe (id 2), pipe version 2"
expect_output "copied and paired records" "vhdr (total_exposure) - it depends on the first pipe's records"
expect_last_line "second pipe alone" \
    "0 of 6 compared dumps reproduced exactly; 6 differ in records whose inputs the dumps lack (the first pipe's records); 0 differ although every input was present"
cp two/ZelDump_Zel_RunTimeParams0_2.bin two/ZelDump_Zel_RunTimeParams0_3.bin
expect_status "several ids" 2 "runtime dumps of several ids (1, 2, 3): choose one with --id" replay two/ZelDump
rm two/ZelDump_Zel_RunTimeParams0_3.bin two/ZelDump_Zel_RunTimeParams4_2.bin
expect_status "a pipe's dump missing" 2 "dump 4 has no runtime dump of id 2: give --id to replay one pipe" \
    replay two/ZelDump

# Without the scene the differences are those of the inputs the dumps lack: named, exit 0 (1 with --strict).
expect_ok "replay without the scene" replay rec/ZelDump --tuning example.bin
expect_output "what the dumps lack" "not in a runtime dump, so not reproduced: the static defect list, the tone-map curve"
expect_output "a named input" "dpc (dpc_num_of_dp_gr, dpc_num_of_dp_bg, dpc_lut_gr_elems, dpc_lut_bg_elems) - it depends on the static defect list"
expect_output "a reset no dump shows" "a reset the dumps do not show (the frame window changes here)"
expect_output "no fault" "0 differ although every input was present"
expect_status "strict" 1 "" replay rec/ZelDump --tuning example.bin --strict

# The dumps carry no tuning identity. Without --tuning, the records the tuning decides depend on an input the
# replay lacks (exit 0, 1 with --strict); with another tuning than the recording's, they differ only in what
# the tuning decides, which the replay says, exit 1: it did not reproduce with what it was given.
expect_ok "replay without the tuning" replay rec/ZelDump --scene "$SCENE"
expect_output "the tuning lacking" "bnr (tuned_24, tuned_4, tuned_6, tuned_7, blend_w0, blend_w1, ...) - it depends on the tuning (give it with --tuning), which this replay lacks"
expect_output "a record the tuning withholds" "dpc (recorded, now null) - it depends on the tuning"
expect_last_line "no fault claimed" \
    "0 of 10 compared dumps reproduced exactly; 10 differ in records whose inputs the dumps lack (the tuning (give it with --tuning)); 0 differ although every input was present"
expect_status "without the tuning, strict" 1 "" replay rec/ZelDump --scene "$SCENE" --strict
expect_ok "build the full tuning" tuning build "$EXAMPLES/full_tuning.json" -o full.bin
expect_status "another tuning" 1 "" replay rec/ZelDump --scene "$SCENE" --tuning full.bin --explain
expect_output "the tuning differs" "bnr (tuned_0, tuned_1, tuned_2, tuned_24, tuned_25, tuned_26, ...) - every field that differs is tuned: the tuning given is likely not the recording's"
expect_output "where a differing field came from" "  bnr.blend_w0 <- bnr parameter 9 of tuning record 0, section 0: total_gain 1 at node 0 (1)"
expect_last_line "the verdict" \
    "0 of 10 compared dumps reproduced exactly; 0 differ in records whose inputs the dumps lack; 10 differ only in what the tuning decides: the tuning given is likely not the recording's (the dumps carry no tuning identity); 0 differ although every input was present"

# Where the scene and a dump disagree, the dump wins, and replay says so once.
sed 's/"analog_gain": 4.0/"analog_gain": 5.0/' "$SCENE" >other_gain.json
expect_ok "replay with a disagreeing scene" replay rec/ZelDump --tuning example.bin --scene other_gain.json
expect_output "the dump wins" \
    "dump 2 (frame_id 2): the dump and the scene differ in exposure; the dump's values are used (named once)"
[ "$(grep -c "the dump and the scene differ" out.txt)" = 1 ] || fail "the disagreement is not named once"
expect_last_line "the dump's values reproduce" "all 10 compared dumps reproduced exactly"

# A planted change in a record whose inputs were all present is the class that points at a fault.
printf '\x07' | dd of=rec/ZelDump_Zel_ispConfigOut3.bin bs=1 seek=161341 conv=notrunc 2>/dev/null
expect_status "a difference" 1 "" replay rec/ZelDump --tuning example.bin --scene "$SCENE"
expect_output "the differing record" "dump 3 (frame_id 3): 17 records match; differs: dm (fixed_0) - every input it reads was present"
expect_last_line "one differs" \
    "9 of 10 compared dumps reproduced exactly; 0 differ in records whose inputs the dumps lack; 1 differs although every input was present"

# A field capture without a scene: the camera's defect list and tone-map curve complete it. (This recording
# has no characterisation record and no reset, which only a scene could give.)
python3 - "$SCENE" <<'EOF' >capture_scene.json
import json, sys
scene = json.load(open(sys.argv[1]))
scene["engine"] = {"pipe_version": 2}
scene["frames"] = [f for f in scene["frames"] if not f.get("reset")]
scene["frames"][0]["tone_curves"]["tone_map_lut"] = [0, 0.25, 0.5, 0.7, 0.85, 0.95, 1]
json.dump(scene, sys.stdout)
EOF
python3 -c 'import json, sys; json.dump(json.load(open(sys.argv[1]))["frames"][0]["static_defects"], sys.stdout)' \
    capture_scene.json >defects.json
echo '[0, 0.25, 0.5, 0.7, 0.85, 0.95, 1]' >tone_map.json
expect_ok "record a capture" run --scene capture_scene.json --tuning example.bin --library vek --out cap \
    --format summary
expect_ok "replay a capture" replay cap/ZelDump --tuning example.bin --defects defects.json --tone-map tone_map.json
expect_output "the files" "added to the runtime dumps: the static defect list (--defects) and the tone-map curve (--tone-map)"
expect_last_line "capture reproduced" "all 10 compared dumps reproduced exactly"
expect_ok "replay a capture without its tone map" replay cap/ZelDump --tuning example.bin --defects defects.json
expect_output "tone map lacking" "vhdr (tone_map_samples) - it depends on the tone-map curve"
echo '{"max_per_row": 1, "positions": [[3, 5], [3, 9]]}' >bad_defects.json
expect_status "a bad defect list" 2 "bad_defects.json: static_defects.positions: row 3 holds more than max_per_row" \
    replay cap/ZelDump --defects bad_defects.json
echo '{"tone_map_lut": [0, 1]}' >bad_tone_map.json
expect_status "a bad tone map" 2 "bad_tone_map.json: tone_map_lut" replay cap/ZelDump --tone-map bad_tone_map.json

# Every input a runtime dump holds, and none it lacks, on both libraries and on the second of two pipes.
expect_ok "record every dumped input" run --scene "$DATA/replay_scene.json" --tuning example.bin --out all \
    --format summary
expect_ok "replay every dumped input" replay all/ZelDump --tuning example.bin --scene "$DATA/replay_scene.json" \
    --pipe-version 1 --library single
expect_output "pipe version" "pipe version 1 (as given)"
expect_last_line "every dumped input reproduced" "all 6 compared dumps reproduced exactly"
expect_ok "record every dumped input, Vek" run --scene "$DATA/replay_scene.json" --tuning example.bin \
    --library vek --out all-vek --format summary
expect_ok "replay every dumped input, Vek" replay all-vek/ZelDump --tuning example.bin \
    --scene "$DATA/replay_scene.json"
expect_last_line "every dumped input reproduced, Vek" "all 6 compared dumps reproduced exactly"
expect_ok "record every dumped input, two pipes" run --scene "$DATA/replay_scene.json" --tuning example.bin \
    --pipes 2 --pipe-version 0 --out all-two --format summary
expect_ok "replay the second of two pipes" replay all-two/ZelDump --id 2 --tuning example.bin \
    --scene "$DATA/replay_scene.json"
expect_last_line "second pipe reproduced" "all 6 compared dumps reproduced exactly"

# A second recording into the same directory would mix two runs' files.
expect_status "dump directory in use" 2 "already holds dump files" run --scene "$SCENE" --out rec
[ -s out.txt ] && fail "run printed output before refusing the dump directory"

# A capture cut short: a runtime dump cut short, a kernel-record image of the wrong size and a runtime dump
# removed. The files that cannot be read are named and left out, the scene's frames run in place of the
# missing dumps, the rest reproduces, and the unreadable files are a class of their own.
expect_ok "record a capture to cut" run --scene "$SCENE" --tuning example.bin --out cut --format summary
head -c 100 cut/ZelDump_Zel_RunTimeParams2.bin >part.bin && mv part.bin cut/ZelDump_Zel_RunTimeParams2.bin
head -c 1000 cut/ZelDump_Zel_ispConfigOut4.bin >part.bin && mv part.bin cut/ZelDump_Zel_ispConfigOut4.bin
rm cut/ZelDump_Zel_RunTimeParams6.bin
expect_ok "replay a capture cut short" replay cut/ZelDump --tuning example.bin --scene "$SCENE"
expect_output "the dump cut short" \
    "left out: cut/ZelDump_Zel_RunTimeParams2.bin: not a well-formed runtime dump (cut short, or not a runtime dump)"
expect_output "the image of the wrong size" \
    "left out: cut/ZelDump_Zel_ispConfigOut4.bin: a kernel-record image is 288132 bytes, not 1000"
expect_output "the frame of the dump cut short" "1 frame from the scene, not dumped (frame_id 2)"
expect_output "the frame of the removed dump" "1 frame from the scene, not dumped (frame_id 6)"
expect_output "the dump without its image" "dump 4 (frame_id 4): replayed; its kernel-record image cannot be read"
expect_last_line "the rest reproduced" "all 7 compared dumps reproduced exactly; 2 files unreadable, left out"
expect_status "a capture cut short, strict" 1 "" replay cut/ZelDump --tuning example.bin --scene "$SCENE" --strict
# Without the scene the gaps are calls the dumps do not show.
expect_ok "replay a capture cut short without the scene" replay cut/ZelDump --tuning example.bin
expect_output "a gap the dumps do not show" "frames the dumps do not show (frame_id 1 to 3)"
expect_output "the unreadable files counted" "; 2 files unreadable, left out"

# Dumps that cannot be used.
expect_status "no dumps" 2 "no runtime dumps" replay nothing/ZelDump
mkdir none
cp cut/ZelDump_Zel_RunTimeParams2.bin none/
expect_status "no readable runtime dump" 2 "none/ZelDump_Zel_RunTimeParams2.bin: not a well-formed runtime dump" \
    replay none/ZelDump
grep -qF "no runtime dump can be read" err.txt || fail "no readable runtime dump: not said"
[ -s out.txt ] && fail "replay printed output before refusing the dumps"

finish
