#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The Python package as pip users get it: a wheel made by `python -m build --no-isolation --wheel` from the
# suite's own build tree (nothing is compiled again), installed with pip into a fresh virtual environment
# (Debian's NumPy through --system-site-packages, no package index), where the module's own tests and mypy run
# on the installed copy; then an editable install of the same tree into that environment.
# Usage: wheel_test.sh PYTHON SOURCE_DIR BUILD_DIR TOOL
set -euo pipefail
python=$1
source_dir=$2
build=$3
tool=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
unset PYTHONPATH

fail() {
  echo "wheel test: $*" >&2
  exit 1
}

"$python" -m build --no-isolation --wheel --outdir "$scratch/dist" -C build-dir="$build" "$source_dir" \
  >"$scratch/build.log" 2>&1 || { cat "$scratch/build.log"; fail "python -m build failed"; }
wheels=("$scratch"/dist/*.whl)
[ ${#wheels[@]} -eq 1 ] || fail "expected one wheel, got: ${wheels[*]}"
wheel=${wheels[0]}
echo "== $(basename "$wheel"): $(stat -c %s "$wheel") bytes"

"$python" -m venv --system-site-packages "$scratch/env"
env=$scratch/env/bin
"$env/pip" install --no-index --disable-pip-version-check -q "$wheel"

# What the wheel holds and says, read in the environment it was installed into (the checks use `packaging`,
# which Debian's python3-build brings, for the tag).
cd "$scratch"
"$env/python" - "$wheel" "$source_dir/LICENSE" <<'PY'
import importlib.metadata
import sys
import sysconfig
import zipfile

from packaging.tags import sys_tags
from packaging.utils import parse_wheel_filename

import velmozel

wheel, licence = sys.argv[1], sys.argv[2]
assert velmozel.__file__.startswith(sys.prefix), "imported %s, not the installed copy" % velmozel.__file__
version = importlib.metadata.version("velmozel")
assert version == velmozel.__version__, (version, velmozel.__version__)
dist = importlib.metadata.distribution("velmozel")
assert dist.requires == ["numpy"], dist.requires

name, wheel_version, _, tags = parse_wheel_filename(wheel.rsplit("/", 1)[-1])
assert (name, str(wheel_version)) == ("velmozel", velmozel.__version__), (name, wheel_version)
# One tag, for this interpreter, its ABI and its platform: not a pure wheel, not the stable ABI.
assert len(tags) == 1, tags
tag = next(iter(tags))
assert tag in set(sys_tags()), "%s is not a tag of this interpreter" % tag
assert tag.interpreter == tag.abi == "cp%d%d" % sys.version_info[:2], tag
assert tag.platform == sysconfig.get_platform().replace("-", "_").replace(".", "_"), tag

with zipfile.ZipFile(wheel) as z:
    names = set(z.namelist())
    dist_info = "velmozel-%s.dist-info/" % version
    suffix = sysconfig.get_config_var("EXT_SUFFIX")
    for module in ("_velmozel_single", "_velmozel_vek"):
        for f in (module + suffix, module + ".pyi"):
            assert "velmozel/" + f in names, "the wheel has no velmozel/%s" % f
    for f in ("velmozel/py.typed", "velmozel/_version.py", dist_info + "LICENSE", dist_info + "RECORD"):
        assert f in names, "the wheel has no %s" % f
    assert z.read(dist_info + "LICENSE") == open(licence, "rb").read(), "the licence in the wheel differs"
    assert not [n for n in names if "__pycache__" in n], "the wheel holds byte code"
print("velmozel %s installed from a wheel for %s" % (version, tag))
PY

# The module's own tests, on the installed copy (the tests' directory is the only source directory on the path).
VELMOZEL_TOOL=$tool VELMOZEL_SOURCE_DIR=$source_dir MPLBACKEND=Agg \
  "$env/python" -m unittest discover -s "$source_dir/python/tests" -t "$source_dir/python/tests" ||
  fail "the module's tests failed on the installed wheel"

# The installed package is typed: mypy --strict finds its stubs and py.typed in site-packages (no MYPYPATH).
"$env/python" -m mypy --config-file "$source_dir/python/mypy.ini" --cache-dir "$scratch/mypy" -p velmozel ||
  fail "mypy on the installed package"
"$env/python" -m mypy --config-file "$source_dir/python/mypy.ini" --cache-dir "$scratch/mypy" \
  "$source_dir/examples/python" || fail "mypy on the examples against the installed package"

# An editable install of the same tree imports the tree's own package.
"$env/pip" install --no-index --disable-pip-version-check --no-build-isolation -q \
  --config-settings build-dir="$build" -e "$source_dir" >"$scratch/editable.log" 2>&1 ||
  { cat "$scratch/editable.log"; fail "pip install -e failed"; }
imported=$("$env/python" -c 'import velmozel; print(velmozel.__file__)')
[ "$imported" = "$build/python/velmozel/__init__.py" ] || fail "the editable install imports $imported"
echo "wheel test: passed"
