#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# `make docs`: the API reference of the public C++ headers (Doxygen) and of the Python package (its docstrings),
# under BUILD/docs. Fails on any public name left undocumented. Usage: scripts/build-docs.sh BUILD
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."
docs=$(pwd)/$build/docs
rm -rf "$docs"
mkdir -p "$docs/cpp" "$docs/python"

VELMOZEL_DOCS_DIR=$docs doxygen docs/Doxyfile
echo "C++ reference: $docs/cpp/html/index.html"

ninja -C "$build" velmozel_python >/dev/null
PYTHONPATH=$build/python /usr/bin/python3 scripts/python_docs.py "$docs/python"
echo "Python reference: $docs/python/velmozel.html"
