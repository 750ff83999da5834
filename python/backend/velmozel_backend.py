# SPDX-License-Identifier: Apache-2.0
"""The build backend of the velmozel Python package (PEP 517 hooks, and PEP 660 for editable installs).

The package is what the project's CMake build lays out and installs as its ``python`` component: the
pure-Python modules, ``_version.py`` from project(), both extension modules, their stubs and ``py.typed``. A
wheel is that component, installed (stripped) from a CMake build tree into a scratch directory and packed with
the metadata of the ``[project]`` table of pyproject.toml and the licence. The wheel is built for the
interpreter that runs this backend, and tagged so.

The hooks take these config settings (``pip -C KEY=VALUE``, ``python -m build -C KEY=VALUE``):

- ``build-dir``: the CMake build tree, relative to the source root (default ``build-python``). A tree that is
  already configured (``build``, the tree of ``make build``) is built as it is configured; a new one is
  configured for the package alone: no tests, no tools, for this interpreter.
- ``build-type``: the CMAKE_BUILD_TYPE of a new tree (default RelWithDebInfo).

An editable install puts the build tree's ``python`` directory on the environment's path: a rebuild of that
tree (``cmake --build BUILD_DIR --target velmozel_python``) is what the environment imports next.

Nothing but the standard library is needed to run it (so ``requires`` is empty); the build needs what the CMake
build needs (cmake, a C++ compiler, pybind11 and the interpreter's headers).
"""

from __future__ import annotations

import base64
import hashlib
import io
import os
import re
import runpy
import shutil
import subprocess
import sys
import sysconfig
import tarfile
import tempfile
import time
import tomllib
import zipfile
from pathlib import Path
from typing import Any, Optional

ROOT = Path(__file__).resolve().parents[2]
PACKAGE = "velmozel"  # the import package, as the CMake build lays it out
LICENCE = "LICENSE"
# The config settings and their defaults.
SETTINGS = {"build-dir": "build-python", "build-type": "RelWithDebInfo"}
# The [project] keys this backend turns into metadata; any other key is refused rather than left out.
PROJECT_KEYS = {"name", "description", "license", "requires-python", "dependencies", "dynamic"}


class BackendError(RuntimeError):
    pass


# ---- PEP 517 / PEP 660 hooks ----

def get_requires_for_build_wheel(config_settings: Optional[dict[str, Any]] = None) -> list[str]:
    return []


def get_requires_for_build_sdist(config_settings: Optional[dict[str, Any]] = None) -> list[str]:
    return []


def get_requires_for_build_editable(config_settings: Optional[dict[str, Any]] = None) -> list[str]:
    return []


def build_wheel(wheel_directory: str, config_settings: Optional[dict[str, Any]] = None,
                metadata_directory: Optional[str] = None) -> str:
    """The wheel of the python component that the build tree installs."""
    build_dir = _build(config_settings)
    with tempfile.TemporaryDirectory() as staging:
        package_dir = _install_component(build_dir, Path(staging))
        files = [(PACKAGE + "/" + p.relative_to(package_dir).as_posix(), p)
                 for p in sorted(package_dir.rglob("*")) if p.is_file()]
        return _write_wheel(Path(wheel_directory), _version_of(package_dir), files)


def build_editable(wheel_directory: str, config_settings: Optional[dict[str, Any]] = None,
                   metadata_directory: Optional[str] = None) -> str:
    """A wheel of a .pth file that puts the build tree's python directory on the path."""
    package_dir = _laid_out(_build(config_settings))
    version = _version_of(package_dir)
    pth = "__editable__.%s-%s.pth" % (_dist_name(), version)
    return _write_wheel(Path(wheel_directory), version, [],
                        {pth: (str(package_dir.parent) + "\n").encode()})


def build_sdist(sdist_directory: str, config_settings: Optional[dict[str, Any]] = None) -> str:
    """The source tree (what git does not ignore) with PKG-INFO."""
    _settings(config_settings)
    version = _project_version()
    base = "%s-%s" % (_dist_name(), version)
    path = Path(sdist_directory) / (base + ".tar.gz")
    metadata = _metadata(version).encode()
    with tarfile.open(path, "w:gz", format=tarfile.PAX_FORMAT) as tar:
        for name in _source_files():
            tar.add(ROOT / name, arcname=base + "/" + name, recursive=False)
        info = tarfile.TarInfo(base + "/PKG-INFO")
        info.size = len(metadata)
        info.mtime = _timestamp()
        info.mode = 0o644
        tar.addfile(info, io.BytesIO(metadata))
    return path.name


# ---- the CMake build ----

def _settings(config_settings: Optional[dict[str, Any]]) -> dict[str, str]:
    """SETTINGS with those given; a key this backend does not know is refused, not ignored."""
    settings = dict(SETTINGS)
    for key, value in (config_settings or {}).items():
        if key not in SETTINGS:
            raise BackendError("config setting %s: not a setting of this backend (it knows %s)" %
                               (key, ", ".join(SETTINGS)))
        settings[key] = str(value[-1] if isinstance(value, list) else value)  # given twice: the last counts
    return settings


def _run(*command: str) -> None:
    print("velmozel backend: " + " ".join(command), file=sys.stderr, flush=True)
    subprocess.run(command, check=True)


def _build(config_settings: Optional[dict[str, Any]]) -> Path:
    """Configures the build tree if it is new, builds both extension modules in it and returns it."""
    if shutil.which("cmake") is None:
        raise BackendError("cmake is not installed; the package builds with cmake, a C++ compiler, pybind11 "
                           "and the interpreter's headers (on Debian: scripts/install-deps.sh)")
    settings = _settings(config_settings)
    build_dir = ROOT / settings["build-dir"]
    if not (build_dir / "CMakeCache.txt").exists():
        command = ["cmake", "-S", str(ROOT), "-B", str(build_dir),
                   "-DCMAKE_BUILD_TYPE=" + settings["build-type"],
                   "-DVELMOZEL_BUILD_TESTS=OFF", "-DVELMOZEL_BUILD_TOOLS=OFF",
                   "-DPython_EXECUTABLE=" + os.path.realpath(sys.executable)]
        if shutil.which("ninja"):
            command += ["-G", "Ninja"]
        _run(*command)
    _run("cmake", "--build", str(build_dir), "--target", "velmozel_python")
    _check_built_for_this_interpreter(_laid_out(build_dir), build_dir)
    return build_dir


def _laid_out(build_dir: Path) -> Path:
    """Where the build lays the package out (PYTHONPATH=BUILD_DIR/python imports it)."""
    return build_dir / "python" / PACKAGE


def _check_built_for_this_interpreter(package_dir: Path, build_dir: Path) -> None:
    """A tree configured for another interpreter builds modules this one cannot import: refused, not packed."""
    suffix = sysconfig.get_config_var("EXT_SUFFIX")
    for module in ("_velmozel_single", "_velmozel_vek"):
        if not (package_dir / (module + suffix)).exists():
            found = sorted(p.name for p in package_dir.glob(module + ".*.so"))
            raise BackendError("%s has no %s%s for %s (found: %s); the tree was configured for another Python: "
                               "use a build-dir of its own for this one" %
                               (build_dir, module, suffix, sys.executable, ", ".join(found) or "none"))


def _cache_entry(build_dir: Path, name: str) -> str:
    pattern = re.compile(r"^%s:[A-Z]+=(.*)$" % re.escape(name))
    for line in (build_dir / "CMakeCache.txt").read_text().splitlines():
        match = pattern.match(line)
        if match:
            return match.group(1)
    raise BackendError("%s/CMakeCache.txt has no %s" % (build_dir, name))


def _install_component(build_dir: Path, staging: Path) -> Path:
    """Installs the python component into ``staging``; the package directory in it."""
    _run("cmake", "--install", str(build_dir), "--component", "python", "--prefix", str(staging), "--strip")
    package_dir = staging / _cache_entry(build_dir, "VELMOZEL_PYTHON_INSTALL_DIR")
    if not (package_dir / "__init__.py").exists():
        raise BackendError("cmake --install put no %s package in %s" % (PACKAGE, package_dir))
    return package_dir


# ---- metadata ----

def _project() -> dict[str, Any]:
    with open(ROOT / "pyproject.toml", "rb") as f:
        project: dict[str, Any] = tomllib.load(f)["project"]
    unknown = sorted(set(project) - PROJECT_KEYS)
    if unknown:
        raise BackendError("pyproject.toml: [project] %s: not turned into metadata by this backend "
                           "(it knows %s)" % (", ".join(unknown), ", ".join(sorted(PROJECT_KEYS))))
    if project.get("dynamic") != ["version"]:
        raise BackendError('pyproject.toml: [project] dynamic must be ["version"] '
                           "(the version is project()'s)")
    return project


def _metadata(version: str) -> str:
    project = _project()
    lines = ["Metadata-Version: 2.1", "Name: " + project["name"], "Version: " + version]
    if "description" in project:
        lines.append("Summary: " + project["description"])
    if "license" in project:
        if "text" not in project["license"]:
            raise BackendError("pyproject.toml: [project] license: this backend takes {text = ...}")
        lines.append("License: " + project["license"]["text"])
    lines.append("License-File: " + LICENCE)
    if "requires-python" in project:
        lines.append("Requires-Python: " + project["requires-python"])
    lines += ["Requires-Dist: " + d for d in project.get("dependencies", [])]
    return "\n".join(lines) + "\n"


def _dist_name() -> str:
    """The project's name as file names of distributions write it."""
    return re.sub(r"[-_.]+", "_", _project()["name"]).lower()


def _version_of(package_dir: Path) -> str:
    """The version the built package states (its _version.py, written from project())."""
    return str(runpy.run_path(str(package_dir / "_version.py"))["__version__"])


def _project_version() -> str:
    """The version in project() of the root CMakeLists.txt (for the sdist, which is made without a build)."""
    match = re.search(r"^project\(\s*\w+\s+VERSION\s+([0-9.]+)", (ROOT / "CMakeLists.txt").read_text(), re.M)
    if not match:
        raise BackendError("CMakeLists.txt: no project(... VERSION x.y.z)")
    return match.group(1)


def _wheel_tag() -> str:
    """interpreter-abi-platform of this interpreter, e.g. cp311-cp311-linux_x86_64."""
    soabi = sysconfig.get_config_var("SOABI") or ""
    if sys.implementation.name != "cpython" or not soabi.startswith("cpython-"):
        raise BackendError("the extension modules are built for CPython, not %s" % sys.implementation.name)
    interpreter = "cp%d%d" % sys.version_info[:2]
    abi = "cp" + soabi.split("-")[1]
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return "%s-%s-%s" % (interpreter, abi, platform)


# ---- archives ----

def _timestamp() -> int:
    """SOURCE_DATE_EPOCH when given (a reproducible archive), else now."""
    return int(os.environ.get("SOURCE_DATE_EPOCH", "0")) or int(time.time())


def _write_wheel(wheel_directory: Path, version: str, files: list[tuple[str, Path]],
                 extra: Optional[dict[str, bytes]] = None) -> str:
    """A wheel of ``files`` (name in the wheel, file) and ``extra`` (name, contents), with its .dist-info."""
    tag = _wheel_tag()
    dist_info = "%s-%s.dist-info" % (_dist_name(), version)
    contents = [(name, p.read_bytes(), p.stat().st_mode & 0o777) for name, p in files]
    contents += [(name, data, 0o644) for name, data in (extra or {}).items()]
    contents += [
        (dist_info + "/METADATA", _metadata(version).encode(), 0o644),
        (dist_info + "/WHEEL", ("Wheel-Version: 1.0\nGenerator: velmozel_backend\nRoot-Is-Purelib: false\n"
                                "Tag: %s\n" % tag).encode(), 0o644),
        (dist_info + "/" + LICENCE, (ROOT / LICENCE).read_bytes(), 0o644),
    ]
    record = "".join("%s,sha256=%s,%d\n" % (name, _digest(data), len(data)) for name, data, _ in contents)
    contents.append((dist_info + "/RECORD", (record + dist_info + "/RECORD,,\n").encode(), 0o644))

    wheel_name = "%s-%s-%s.whl" % (_dist_name(), version, tag)
    date_time = time.gmtime(max(_timestamp(), 315532800))[:6]  # zip dates start in 1980
    wheel_directory.mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(wheel_directory / wheel_name, "w", zipfile.ZIP_DEFLATED) as wheel:
        for name, data, mode in contents:
            info = zipfile.ZipInfo(name, date_time)
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(info, data)
    return wheel_name


def _digest(data: bytes) -> str:
    return base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()


def _source_files() -> list[str]:
    """The files of the sdist: those of this git checkout that git does not ignore."""
    try:
        out = subprocess.run(["git", "-C", str(ROOT), "ls-files", "-z", "--cached", "--others",
                              "--exclude-standard"], check=True, capture_output=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        raise BackendError("an sdist is made from a git checkout (it holds the files git does not ignore): %s"
                           % e) from e
    return sorted(name for name in out.decode().split("\0") if name and (ROOT / name).is_file())
