# SPDX-License-Identifier: Apache-2.0
# tuning build and show: show reads a container back into its description, and building that description
# gives the same bytes.
source "$(dirname "$0")/lib.sh"

for description in "$EXAMPLES/tuning.json" "$DATA/edge_tuning.json"; do
    name="$(basename "$description" .json)"
    expect_ok "build $name" tuning build "$description" -o "$name.bin"
    expect_ok "show $name" tuning show "$name.bin"
    cp out.txt "$name.shown.json"
    expect_valid_json "show $name" "$name.shown.json"
    expect_ok "rebuild $name" tuning build "$name.shown.json" -o "$name.again.bin"
    cmp -s "$name.bin" "$name.again.bin" || fail "$name: build(show(x)) differs from x"
    expect_ok "show -o $name" tuning show "$name.again.bin" -o "$name.again.json"
    cmp -s "$name.shown.json" "$name.again.json" || fail "$name: show is not stable"
done

# What the edge description holds comes back with its names and numbers.
run_tool tuning show edge_tuning.bin
expect_output "magic" '"magic": "CPFF"'
expect_output "raw record" '"body": "00ff10"'
expect_output "NaN key" '"gain_key": "nan"'
expect_output "use" '"use": [1, 0]'
expect_output "numbered gage type" '"type": 5'
expect_output "numbered kernel" '"kernel": 99'
expect_output "nested data" '[[0, 4294967295], [1, 2], [3, 4]]'
expect_output "float node" '"nodes": [0.1, 2.5, 1000000]'

expect_output "scalar shape without an array" '"shape": [], "shape_rank": -1'
expect_output "rank without a shape" '"shape": [], "shape_rank": 2'
expect_output "trailing data" '"data": [1, 2, 3, 4]'
expect_output "negative count" '"param_count": -1'

# What the engine cannot use, build says.
run_tool tuning build "$DATA/edge_tuning.json" -o edge2.bin
for warning in "shape_rank 2 without a shape: the parameter is never evaluated" \
    "2 values beyond the 2 the nodes hold are stored but never read" \
    "no gage has id 5 in this section: the domain is invalid" \
    "no domain has id 7: the engine evaluates it over the section's first domain (id 1)" \
    "a negative count is read as no entries"; do
    grep -qF "$warning" err.txt || fail "build does not warn: $warning"
done

# A container holding bytes the description does not (here byte 8 of the header, which nothing reads) shows
# with a note: its description builds the same tuning, not the same bytes.
cp edge_tuning.bin other.bin
printf '\x01' | dd of=other.bin bs=1 seek=8 conv=notrunc 2>/dev/null
expect_ok "show other layout" tuning show other.bin
grep -qF "note: laid out otherwise than \`tuning build\` writes it" err.txt || fail "show gives no note for another layout"
cmp -s out.txt edge_tuning.shown.json || fail "show of the same tuning in another layout differs"

finish
