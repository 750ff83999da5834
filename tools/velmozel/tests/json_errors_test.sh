# SPDX-License-Identifier: Apache-2.0
# Bad input: a clear error naming the place, a non-zero exit, and nothing written.
source "$(dirname "$0")/lib.sh"

# scene_error DESCRIPTION PATTERN SCENE-TEXT: `run` rejects the scene with PATTERN and prints nothing.
scene_error() {
    printf '%s\n' "$3" >scene.json
    expect_status "$1" 2 "$2" run --scene scene.json
    [ -s out.txt ] && fail "$1: run printed output"
}

scene_error "invalid JSON with line and column" "scene.json: line 3, column 3: invalid JSON" \
    '{"frames": [
  {"exposure": {"analog_gain": 1.0}
  ]}'
scene_error "unknown field" "frames[1].exposure.analog_gian: unknown field" \
    '{"frames": [{}, {"exposure": {"analog_gian": 2.0}}]}'
scene_error "unknown top-level field" "framez: unknown field (expected one of: engine, frames)" '{"framez": []}'
scene_error "unknown effect" 'frames[0].effects[1]: unknown effect "effect_sepa"' \
    '{"frames": [{"effects": ["effect_blue", "effect_sepa"]}]}'
scene_error "out of range for the field's width" "frames[0].manual_brightness: value 200 is out of range for s8 (-128..127)" \
    '{"frames": [{"manual_brightness": 200}]}'
scene_error "negative unsigned" "frames[0].resolution.output_width: value -1 is out of range for u16" \
    '{"frames": [{"resolution": {"output_width": -1}}]}'
# (a non-negative number below a range that starts above zero)
scene_error "zero below a range from one" "frames[0].repeat: value 0 is out of range for a repeat count (1..1000000)" \
    '{"frames": [{"repeat": 0}]}'
scene_error "not an integer" "frames[0].tuning_index: expected an integer, found 1.5" \
    '{"frames": [{"tuning_index": 1.5}]}'
scene_error "wrong array length" "frames[0].color_params.black_level: expected 4 values, found 3" \
    '{"frames": [{"color_params": {"black_level": [64, 64, 64]}}]}'
scene_error "weights do not fill the grid" "frames[1].ae_weight_grid: weights (width x height) holds 4 values" \
    '{"frames": [{"ae_weight_grid": {"width": 2, "height": 2, "weights": [1, 1, 1, 1]}},
                 {"ae_weight_grid": {"width": 3}}]}'
scene_error "too many defects in a row" "static_defects.positions: row 5 holds more than max_per_row (1)" \
    '{"frames": [{"static_defects": {"max_per_row": 1, "positions": [[5, 10], [5, 20]]}}]}'
scene_error "a record that is not an object" "frames[0].exposure: expected an object, found an array" \
    '{"frames": [{"exposure": [1, 2]}]}'
scene_error "no frames" "frames: a scene needs at least one frame" '{"frames": [{"reset": true}]}'
expect_status "missing scene file" 2 "cannot open missing.json" run --scene missing.json
expect_status "missing tuning file" 2 "cannot open missing.bin" run --tuning missing.bin

# description_error DESCRIPTION PATTERN DESCRIPTION-TEXT: `tuning build` rejects it with PATTERN and leaves no
# output file (nor a temporary one) behind.
description_error() {
    printf '%s\n' "$3" >description.json
    expect_status "$1" 2 "$2" tuning build description.json -o out.bin
    ls out.bin* >/dev/null 2>&1 && fail "$1: an output file was left behind"
}

section='"gages": [{"id": 1, "type": "total_gain", "nodes": [1, 4]}], "domains": [{"id": 1, "gages": [1]}]'
description_error "invalid JSON" "description.json: line 1, column 14: invalid JSON" '{"records": [}'
description_error "unknown kernel" 'records[0].sections[0].records[0].kernel: unknown kernel "bnx"' \
    "{\"records\": [{\"kind\": \"cpf\", \"sections\": [{$section, \"records\": [{\"kernel\": \"bnx\"}]}]}]}"
description_error "unknown field" "records[0].sections[0].gage: unknown field" \
    "{\"records\": [{\"kind\": \"cpf\", \"sections\": [{$section, \"gage\": []}]}]}"
description_error "value out of range for the element type" "data[1]: value 300 is out of range for u8 (0..255)" \
    "{\"records\": [{\"kind\": \"cpf\", \"sections\": [{$section, \"records\": [{\"kernel\": \"dm\",
      \"params\": [{\"id\": 0, \"type\": \"u8\", \"domain\": 1, \"data\": [1, 300]}]}]}]}]}"
description_error "data shorter than its nodes" "data: expected 2 values (2: nodes of the domain's gages" \
    "{\"records\": [{\"kind\": \"cpf\", \"sections\": [{$section, \"records\": [{\"kernel\": \"dm\",
      \"params\": [{\"id\": 0, \"type\": \"u8\", \"domain\": 1, \"data\": [1]}]}]}]}]}"
description_error "a shape shorter than its rank" "shape_rank: shape_rank 2 needs as many sizes" \
    "{\"records\": [{\"kind\": \"cpf\", \"sections\": [{$section, \"records\": [{\"kernel\": \"dm\",
      \"params\": [{\"id\": 0, \"domain\": 1, \"shape\": [1], \"shape_rank\": 2, \"data\": [1, 2]}]}]}]}]}"
description_error "a count for a table with entries" "param_count: a count is given only for a table without entries" \
    "{\"records\": [{\"kind\": \"cpf\", \"sections\": [{$section, \"records\": [{\"kernel\": \"dm\",
      \"param_count\": -1, \"params\": [{\"id\": 0, \"domain\": 1, \"data\": [1, 2]}]}]}]}]}"
# A count stands in for a table only when negative (no entries): 81 entries without their table are refused.
description_error "a positive count without entries" \
    "param_count: value 81 is out of range for a negative count (-2147483648..-1)" \
    "{\"records\": [{\"kind\": \"cpf\", \"sections\": [{$section, \"records\": [{\"kernel\": \"bnr\",
      \"param_count\": 81}]}]}]}"
description_error "unknown record kind" 'records[0].kind: unknown record kind "cpff"' '{"records": [{"kind": "cpff"}]}'
description_error "a container the engine would not read" "the engine would reject this container" \
    '{"records": [{"kind": "ull2", "entries": []}]}'
expect_status "missing description" 2 "cannot open missing.json" tuning build missing.json -o out.bin
ls out.bin* >/dev/null 2>&1 && fail "missing description: an output file was left behind"

# A failed build keeps the file that was there.
expect_ok "build" tuning build "$DATA/small_tuning.json" -o kept.bin
cp kept.bin kept.orig
printf '{"records": [}' >bad.json
expect_status "failed build over an existing file" 2 "invalid JSON" tuning build bad.json -o kept.bin
cmp -s kept.bin kept.orig || fail "a failed build changed the existing output file"
expect_status "unwritable output" 2 "cannot create" tuning build "$DATA/small_tuning.json" -o no/such/dir/x.bin

# Usage errors exit with 2 as well.
expect_status "unknown option" 2 "--bogus" run --bogus
expect_status "missing subcommand" 2 "subcommand" tuning

finish
