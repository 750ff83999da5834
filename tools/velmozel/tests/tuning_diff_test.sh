# SPDX-License-Identifier: Apache-2.0
# tuning diff: planted changes against the example tuning, the records part against `velmozel run`
# (tuning_diff_check.py), the command line's statuses, and git's textconv and external diff drivers.
source "$(dirname "$0")/lib.sh"

/usr/bin/python3 "$SOURCE_DIR/tools/velmozel/tests/tuning_diff_check.py" "$VELMOZEL" "$SOURCE_DIR" ||
    fail "planted changes and the records part"

expect_ok "build example tuning" tuning build "$EXAMPLES/tuning.json" -o example.bin
sed 's/\[\[16, 16, 16\], \[28, 28, 28\], \[40, 40, 40\]\]/[[19, 16, 16], [28, 28, 28], [40, 40, 40]]/' \
    "$EXAMPLES/tuning.json" >changed.json
cmp -s "$EXAMPLES/tuning.json" changed.json && fail "the planted change did not apply"
expect_ok "build changed tuning" tuning build changed.json -o changed.bin

expect_ok "same tuning" tuning diff example.bin "$EXAMPLES/tuning.json"
expect_output "same tuning" "same tuning:"
expect_status "different tunings" 1 "" tuning diff example.bin changed.bin
expect_output "summary" "bnr parameter 4 (tuned_4) changed: 1 of 9 values changed, largest change 3"
expect_output "records" "bnr.tuned_4: moved at"
expect_status "unreadable tuning" 2 "cannot open" tuning diff example.bin missing.bin
expect_status "unusable grid" 2 "--grid" tuning diff example.bin changed.bin --grid gain=1:4
expect_status "html not in this build" 2 "--format html" tuning diff example.bin changed.bin --format html

# git: containers diff as their description (textconv) and through the tool (external diff driver).
if command -v git >/dev/null 2>&1; then
    git init -q repo && cd repo || fail "git init"
    git config user.email test@example.invalid && git config user.name test
    echo '*.bin diff=velmozel-tuning' >.gitattributes
    git config diff.velmozel-tuning.textconv "$VELMOZEL tuning show"
    git config diff.velmozel-tuning.command "$VELMOZEL tuning diff"
    cp ../example.bin tuning.bin && git add .gitattributes tuning.bin && git commit -qm one
    cp ../changed.bin tuning.bin && git commit -qam two
    git diff --no-ext-diff HEAD~1 HEAD >../textconv.txt 2>../git_err.txt || fail "git diff through textconv"
    grep -q '^-.*\[\[16, 16, 16\], \[28, 28, 28\], \[40, 40, 40\]\]' ../textconv.txt &&
        grep -q '^+.*\[\[19, 16, 16\], \[28, 28, 28\], \[40, 40, 40\]\]' ../textconv.txt ||
        fail "textconv: the changed node as text"
    git diff HEAD~1 HEAD >../external.txt 2>../git_err.txt || fail "git diff through the external driver"
    grep -qF "velmozel tuning diff a/tuning.bin b/tuning.bin" ../external.txt &&
        grep -qF "bnr parameter 4 (tuned_4) changed: 1 of 9 values changed" ../external.txt ||
        fail "external driver: the summary"
    git show --ext-diff HEAD~1 -- tuning.bin >../added.txt 2>../git_err.txt || fail "git show of an added file"
    grep -qF "record 1: CPF tuning record (tuning_index 0) added" ../added.txt || fail "external driver: added file"
    cd ..
fi

finish
