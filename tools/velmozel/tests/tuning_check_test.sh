# SPDX-License-Identifier: Apache-2.0
# tuning check: a summary for a sound container; for a faulty one, what is wrong and where, and a non-zero
# exit.
source "$(dirname "$0")/lib.sh"

# A sound container.
expect_ok "build example" tuning build "$EXAMPLES/tuning.json" -o example.bin
expect_ok "check example" tuning check example.bin
expect_output "summary" "valid tuning container"
expect_output "ULL2 record" "ULL2 low-light record, 3 entries"
expect_output "gages and ranges" "total_gain"
expect_output "kernels" "bnr (17): parameters"

# What the engine cannot use is listed; --strict makes it fail, for a tuning repository's CI.
expect_output "no warnings" "0 warnings, 2 notes (libVelmoZel)"
expect_ok "check strict" tuning check example.bin --strict
expect_ok "build edge" tuning build "$DATA/edge_tuning.json" -o edge.bin
expect_ok "check edge" tuning check edge.bin
for warning in "record 3 (tuning_index 1), section 0, domain 2 is invalid: it names a gage the section does not have" \
    "domain 3 is invalid: it has more than 3 gages" \
    "domain 4 is invalid: one of its gages has no nodes" \
    "xnr3 (block 28), parameter 1: its shape_rank is 2 but it has no shape, so it is never evaluated" \
    "xnr3 (block 28), parameter 4: its domain (id 2) is invalid, so it is never evaluated" \
    "xnr3 (block 28), parameter 5: domain id 7 names no domain" \
    "xnr3 (block 28), parameter 6: it has no data" \
    "dm (block 19): its parameter count is -1, read as none" \
    "section 1: its gage count is -1, read as none" \
    "block 99: no kernel reads this block" \
    "gage 2: gage type 99 measures nothing" \
    "note: record 1 (ULL2): the low-light table is read only by libVelmoZelVek"; do
    grep -qF "$warning" out.txt || fail "check does not warn: $warning"
done
expect_status "check edge strict" 1 "warnings (--strict)" tuning check edge.bin --strict
expect_ok "check edge for the Vek library" tuning check edge.bin --library vek
expect_output "Vek findings" "(libVelmoZelVek)"
expect_output "unusable low-light table" "warning: record 1 (ULL2): a gain key is NaN: the default low-light table applies"
expect_ok "check example for the Vek library" tuning check example.bin --library vek --strict
expect_output "nothing for the Vek library" "no warnings: the kernels can use every tuned parameter"

# Faulty containers: each names the byte, the record and the item at fault. The small container is laid out
# as: 24-byte container header, 8-byte record header, CPF body at byte 32 (section offsets at 32 and 40),
# section at body offset 16, gage, domain and record tables, then the parameter table at body offset 171, whose
# shape_rank lies at body offset 207 (byte 239).
expect_ok "build small" tuning build "$DATA/small_tuning.json" -o small.bin

cp small.bin section.bin
printf '\xff\xff' | dd of=section.bin bs=1 seek=32 conv=notrunc 2>/dev/null
expect_status "section offset outside the record" 1 "byte 32, record 0, section 0: " tuning check section.bin

cp small.bin shape.bin
printf '\xff\xff\xff\x7f' | dd of=shape.bin bs=1 seek=239 conv=notrunc 2>/dev/null
expect_status "shape larger than the record" 1 "record 0, section 0, record 0 (block 17), parameter 0 (id 4)" \
    tuning check shape.bin

head -c 60 small.bin >truncated.bin
expect_status "truncated container" 1 "record 0: record_size" tuning check truncated.bin

: >empty.bin
expect_status "empty file" 1 "needs a 24-byte header" tuning check empty.bin

expect_status "missing file" 2 "cannot open missing.bin" tuning check missing.bin

# The other commands refuse a faulty container with the same finding.
expect_status "show refuses it" 2 "record 0, section 0, record 0 (block 17), parameter 0 (id 4)" tuning show shape.bin
expect_status "eval refuses it" 2 "record 0, section 0, record 0 (block 17), parameter 0 (id 4)" \
    tuning eval shape.bin --kernel bnr --param 4
expect_status "run refuses it" 2 "the engine rejects this tuning container: byte 32" run --tuning section.bin
[ -s out.txt ] && fail "run printed output for a rejected tuning container"

finish
