# velmozel replay: a run recorded with --out is reproduced record for record; differences and unusable dumps
# are reported.
source "$(dirname "$0")/lib.sh"

expect_ok "build example tuning" tuning build "$EXAMPLES/tuning.json" -o example.bin
expect_ok "record" run --scene "$DATA/replay_scene.json" --tuning example.bin --out rec --format summary
[ -f rec/ZelDump_Zel_RunTimeParams5.bin ] || fail "run --out wrote no runtime dump per frame"
[ -f rec/ZelDump_Zel_ispConfigOut5.bin ] || fail "run --out wrote no kernel-record image per frame"
[ -f rec/ZelDump_Zel_cpConfigOut5.bin ] || fail "run --out wrote no video-HDR image per frame"

expect_ok "replay" replay rec/ZelDump --tuning example.bin --scene "$DATA/replay_scene.json" --pipe-version 1
expect_output "what the dumps lack" "not in a runtime dump, so not reproduced: the static defect list"
expect_output "pipe version" "pipe version 1 (as given)"
expect_last_line "every record reproduced" "6 of 6 compared dumps reproduced exactly"

# A second recording into the same directory would mix two runs' files.
expect_status "dump directory in use" 2 "already holds dump files" run --scene "$DATA/replay_scene.json" --out rec
[ -s out.txt ] && fail "run printed output before refusing the dump directory"

# A record that differs from the recording is named. (An RGB-IR record would otherwise make the replay pick the
# Vek library, whose RGB-IR block publishes one.)
printf '\x01' | dd of=rec/ZelDump_Zel_ispConfigOut3.bin bs=1 seek=288130 conv=notrunc 2>/dev/null
expect_status "a difference" 1 "" replay rec/ZelDump --tuning example.bin --scene "$DATA/replay_scene.json" \
    --pipe-version 1 --library single
expect_output "the differing record" "dump 3 (frame_id 3): "
expect_output "the differing record" "differs: rgbir (recorded, now null)"
expect_last_line "one differs" "5 of 6 compared dumps reproduced exactly"

# A recording of the Vek library holds an RGB-IR record: the replay runs on the Vek library too.
expect_ok "record on the Vek library" run --scene "$DATA/replay_scene.json" --tuning example.bin --library vek \
    --out vek --format summary
expect_ok "replay on the Vek library" replay vek/ZelDump --tuning example.bin --scene "$DATA/replay_scene.json"
expect_output "the library follows the records" "vek library"
expect_last_line "Vek recording reproduced" "6 of 6 compared dumps reproduced exactly"

# Two pipes: pipe 1 writes dump number 2; a replay picks one pipe's files.
expect_ok "record two pipes" run --scene "$DATA/replay_scene.json" --tuning example.bin --pipes 2 --pipe-version 0 \
    --out two --format summary
[ -f two/ZelDump_Zel_RunTimeParams0_2.bin ] || fail "the second pipe's dumps carry the suffix _2"
expect_status "several ids" 2 "choose one with --id" replay two/ZelDump
expect_ok "replay the second pipe" replay two/ZelDump --id 2 --tuning example.bin --scene "$DATA/replay_scene.json"
expect_last_line "second pipe reproduced" "6 of 6 compared dumps reproduced exactly"

# Dumps that cannot be used.
expect_status "no dumps" 2 "no runtime dumps" replay nothing/ZelDump
head -c 20 rec/ZelDump_Zel_RunTimeParams2.bin >cut.bin && mv cut.bin rec/ZelDump_Zel_RunTimeParams2.bin
expect_status "a broken runtime dump" 2 "ZelDump_Zel_RunTimeParams2.bin: not a well-formed runtime dump" \
    replay rec/ZelDump
[ -s out.txt ] && fail "replay printed output before refusing the dumps"

finish
