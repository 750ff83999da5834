# SPDX-License-Identifier: Apache-2.0
# The full example tuning: the committed file is what scripts/full_tuning.py writes from the table of what
# every kernel reads, so the two cannot drift apart, and the engine can use every parameter of it.
source "$(dirname "$0")/lib.sh"

expect_ok "the table of reads" tuning reads -o reads.json
expect_valid_json "the table of reads" reads.json
if ! /usr/bin/python3 "$SOURCE_DIR/scripts/full_tuning.py" reads.json -o full_tuning.json; then
    fail "scripts/full_tuning.py failed"
elif ! cmp -s full_tuning.json "$EXAMPLES/full_tuning.json"; then
    fail "examples/full_tuning.json is not what scripts/full_tuning.py writes from the table (make full-tuning)"
fi

expect_ok "build the full tuning" tuning build "$EXAMPLES/full_tuning.json" -o full.bin
expect_ok "check it for the Vek library" tuning check full.bin --strict --library vek
expect_output "no warnings" "0 warnings, 42 notes (libVelmoZelVek)"
expect_ok "check it for the single-pipe library" tuning check full.bin --strict
expect_output "every parameter in every section" "16 kernels, 263 parameters"
finish
