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
