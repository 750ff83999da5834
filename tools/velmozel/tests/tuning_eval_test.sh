# SPDX-License-Identifier: Apache-2.0
# tuning eval: the value the engine uses for one parameter, against interpolation results worked out by hand.
source "$(dirname "$0")/lib.sh"

expect_ok "build" tuning build "$DATA/eval_tuning.json" -o eval.bin

# eval_is DESCRIPTION EXPECTED ARGS...: the values eval prints (its last line).
eval_is() {
    local what="$1" expected="$2"
    shift 2
    expect_ok "$what" tuning eval eval.bin "$@"
    expect_last_line "$what" "$expected"
}

# Parameter 0 of bnr over total gain [1, 3] (linear) x colour temperature [2000, 6000] (nearest):
# node (gain 1) = 100, 200; node (gain 3) = 300, 400.
eval_is "at a node" 100 --kernel bnr --param 0 --gain 1 --cct 2000
eval_is "at the far node" 400 --kernel bnr --param 0 --gain 3 --cct 6000
eval_is "linear halfway, nearest takes the lower node" 200 --kernel bnr --param 0 --gain 2 --cct 3000
eval_is "nearest takes the upper node" 300 --kernel bnr --param 0 --gain 2 --cct 5000
eval_is "nearest tie takes the lower node" 200 --kernel bnr --param 0 --gain 2 --cct 4000
eval_is "a quarter of the way" 250 --kernel bnr --param 0 --gain 1.5 --cct 6000
eval_is "below the first node" 100 --kernel bnr --param 0 --gain 0.25 --cct 100
eval_is "above the last node" 400 --kernel bnr --param 0 --gain 50 --cct 9000
eval_is "total gain is analog x digital; no colour temperature reads as 6500" 300 \
    --kernel bnr --param 0 --gain 1 --digital-gain 2
eval_is "no exposure reads as gain 1" 200 --kernel 17 --param 0
expect_output "gage values" "gages: total_gain = 1, color_temperature = 6500"

# Rounding: the integer part of the blend plus one half, then what the read type holds.
eval_is "2.5 stores 3" 3 --kernel bnr --param 1 --gain 2
eval_is "-1.5 stores -1 as stored" -1 --kernel bnr --param 2 --gain 2 --stored
eval_is "-1 read as u8 is 255 in tuned_2" 255 --kernel bnr --param 2 --gain 2
expect_output "what reads it" "bnr reads it as u8 into tuned_2"
eval_is "the low byte in a one-byte result" 44 --kernel bnr --param 0 --gain 3 --cct 2000 --as u8
eval_is "a parameter named by its field" 200 --kernel bnr --field tuned_0 --gain 2 --cct 3000

# Several elements per node, into a field of six (the rest stays at its default).
eval_is "three elements" "15 25 35" --kernel awb_fr --param 6 --gain 2
expect_output "computed further" "the kernel computes further from it: shift from their sum"
expect_ok "sweep" tuning eval eval.bin --kernel awb_fr --param 6 --sweep gain=1:3:1
expect_output "sweep row 1" "1              0 10 20"
expect_output "sweep row 2" "2              15 25 35"
expect_last_line "sweep row 3" "3              30 40 50"
# Two sweeps: a table, gain down, colour temperature across.
expect_ok "table" tuning eval eval.bin --kernel bnr --param 0 --sweep gain=1:3:1 --sweep cct=2000:6000:4000
expect_output "table header" "gain           cct=2000       cct=6000"
expect_output "table row 2" "2              200            300"
expect_last_line "table row 3" "3              300            400"

# A description is read as the container it builds.
expect_ok "a description" tuning eval "$DATA/eval_tuning.json" --kernel bnr --param 0 --gain 3 --cct 6000
expect_last_line "a description" 400

# The defaults of the inputs are in the help.
expect_ok "help" tuning eval --help
expect_output "default colour temperature" "default 6500"
expect_output "default gain" "default 1"

# Frame use 1 reads the second section; frame use 2 reads the first.
eval_is "second section" 7 --kernel bnr --param 0 --frame-use 1
eval_is "frame use 2 reads the first section" 200 --kernel bnr --param 0 --frame-use 2

# What the engine does not use.
expect_status "missing parameter" 1 "not in the tuning" tuning eval eval.bin --kernel bnr --param 77
expect_status "more elements than the field" 1 "more elements per node than its destination" \
    tuning eval eval.bin --kernel dm --param 5 --gain 2
expect_status "gated" 1 "reads it only when it has read parameter 9" tuning eval eval.bin --kernel xnr3 --param 10
expect_status "not on this pipe version" 1 "yeenr does not run on pipe version 1" \
    tuning eval eval.bin --kernel yeenr --param 0 --pipe-version 1
eval_is "on its pipe version" 7 --kernel yeenr --param 0 --pipe-version 0 --gain 2
expect_status "unknown kernel" 2 'unknown kernel "bnx"' tuning eval eval.bin --kernel bnx --param 0
expect_status "bad sweep" 2 "--sweep" tuning eval eval.bin --kernel bnr --param 0 --sweep gain=3:1:0

finish
