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

# A parameter without a shape is never evaluated: build says so.
run_tool tuning build "$DATA/edge_tuning.json" -o edge2.bin
grep -qF "warning: " err.txt || fail "build gives no warning for a parameter without a shape"

finish
