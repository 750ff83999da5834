#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Mutation check: how many planted faults in the engine's sources does the test suite catch?

    scripts/mutate.py --seed 7 --count 30            # a sample of 30 mutants (make mutate)
    scripts/mutate.py --list                         # the mutation sites, per file
    scripts/mutate.py --only 'src/kernels/yuv/iefd.cpp:120:31:<=>:<'   # those mutants again

The tree (the files git knows, committed or not) is copied to a scratch directory (--scratch, default
build-mutate), built there once as `make build` builds it (RelWithDebInfo) and the suite run once on it; it
must pass. Then one mutant at a time is planted in the copy's src/, ninja rebuilds what it changes, and the
release ctest runs (stopping at its first failure). A mutant is

  killed      a test failed (or timed out): the suite caught it;
  survived    every test passed: a fault the suite misses, or a mutant that changes nothing;
  same code   a .cpp mutant after which the code and data of both shared libraries are byte for byte as
              before (their debug information aside): it changes nothing (counted as equivalent without
              running the suite);
  stillborn   it does not compile: not a mutant of the program; the next site of the sample takes its place.

Mutants: one operator or one constant at one place. Binary operators are recognised by their spacing (the
sources are clang-formatted: a binary operator has a space on each side, a template bracket, a pointer or a
reference does not): < <= > >= == != swap with their neighbours (< with <=, == with != ...), + with -, * with /,
% with /, && with ||, & with |, ^ with |, << with >>, and each compound assignment with its pair. An integer
literal n becomes n + 1 and (when n > 0) n - 1; a floating literal moves by one in its last written digit
(0.5f gives 0.6f, 0.6931472f gives 0.6931473f). Comments, strings, preprocessor lines and static_asserts are
left alone.

The sample: every site of src/ in a fixed order, shuffled by the seed; the first --count mutants that compile
are the sample. The same seed on the same sources gives the same sample. Survivors are listed with their ids
(file:line:column:from:to), which --only takes to run them again once a test is added.

The suite is the release ctest without the Debian package test: that one builds the whole tree a second time
(build-package) and checks the packages' contents and that the packaged tool and module run, which the tool's
and the module's tests check on their records too; it alone takes a minute. --exclude adds regular expressions
of tests to leave out, and the summary names them.

With ccache on the PATH the copy is built through it (its cache in the scratch directory): taking a mutant
back out then costs a link instead of a compile, which matters for a mutant in a header the tests include.
"""

import argparse
import decimal
import hashlib
import os
import random
import re
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Binary operators by their mutants; the lexer matches the longest operator first.
OPERATOR_MUTANTS = {
    "<": ["<="], "<=": ["<"], ">": [">="], ">=": [">"], "==": ["!="], "!=": ["=="],
    "+": ["-"], "-": ["+"], "*": ["/"], "/": ["*"], "%": ["/"],
    "&&": ["||"], "||": ["&&"], "&": ["|"], "|": ["&"], "^": ["|"], "<<": [">>"], ">>": ["<<"],
    "+=": ["-="], "-=": ["+="], "*=": ["/="], "/=": ["*="], "&=": ["|="], "|=": ["&="],
    "<<=": [">>="], ">>=": ["<<="],
}
PUNCTUATORS = sorted(
    set(OPERATOR_MUTANTS) | {"->*", "->", "::", "++", "--", "...", "%=", "^=", "!", "~", "=", "?", ":", ";",
                             ",", ".", "(", ")", "[", "]", "{", "}"},
    key=len, reverse=True)

NUMBER = re.compile(r"(?:0[xX][0-9a-fA-F']+|\d[\d']*\.?[\d']*(?:[eE][+-]?\d+)?|\.\d+(?:[eE][+-]?\d+)?)"
                    r"[a-zA-Z]*")
IDENTIFIER = re.compile(r"[A-Za-z_]\w*")


class Site:
    """One mutant: the text at [start, end) of `path` replaced by `new`."""

    def __init__(self, path, text, start, end, new):
        self.path, self.start, self.end, self.new = path, start, end, new
        self.old = text[start:end]
        self.line = text.count("\n", 0, start) + 1
        self.column = start - (text.rfind("\n", 0, start) + 1) + 1

    @property
    def id(self):
        return f"{self.path}:{self.line}:{self.column}:{self.old}:{self.new}"

    def source_line(self, text):
        begin = text.rfind("\n", 0, self.start) + 1
        end = text.find("\n", self.start)
        return text[begin:end if end >= 0 else len(text)].strip()


def integer_mutants(literal):
    m = re.match(r"(0[xX][0-9a-fA-F]+|\d+)([a-zA-Z]*)$", literal)
    if not m:
        return []
    digits, suffix = m.groups()
    if digits.lower().startswith("0x"):
        value, shown = int(digits, 16), lambda v: digits[:2] + format(v, "X").rjust(len(digits) - 2, "0")
    elif len(digits) > 1 and digits.startswith("0"):
        return []  # octal: none in the sources
    else:
        value, shown = int(digits), str
    out = [shown(value + 1) + suffix]
    if value > 0:
        out.append(shown(value - 1) + suffix)
    return out


def float_mutants(literal):
    m = re.match(r"(\d*\.?\d*)([eE][+-]?\d+)?([fFlL]?)$", literal)
    if not m or not m.group(1) or m.group(1) == ".":
        return []
    mantissa, exponent, suffix = m.group(1), m.group(2) or "", m.group(3)
    d = decimal.Decimal(mantissa)
    places = len(mantissa.split(".")[1]) if "." in mantissa else 0
    moved = d + decimal.Decimal(1).scaleb(-places)
    text = f"{moved:.{places}f}" if places else str(moved)
    if "." in mantissa and places == 0:
        text += "."  # "1." stays a floating literal
    return [text + exponent + suffix]


def literal_mutants(literal):
    if "'" in literal:
        return []
    is_hex = literal[:2].lower() == "0x"
    if not is_hex and ("." in literal or re.search(r"[eE][+-]?\d", literal) or literal[-1] in "fF"):
        return float_mutants(literal)
    return integer_mutants(literal)


def sites_of(path, text):
    """The mutation sites of one source file."""
    sites = []
    i, n = 0, len(text)
    line_start = True  # only blanks since the last newline
    skip_until = -1  # end of a static_assert being skipped
    while i < n:
        c = text[i]
        if c == "\n":
            line_start = True
            i += 1
            continue
        if c in " \t\r":
            i += 1
            continue
        if line_start and c == "#":  # a preprocessor line, with its continuations
            while i < n and text[i] != "\n":
                i += 2 if text.startswith("\\\n", i) else 1
            continue
        line_start = False
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
            continue
        if text.startswith("/*", i):
            i = text.find("*/", i + 2) + 2
            i = n if i < 2 else i
            continue
        if c in "\"'":
            raw = re.match(r'R"([^(]*)\(', text[i:]) if c == '"' and text[i - 1:i] == "R" else None
            if raw:
                i = text.find(")" + raw.group(1) + '"', i) + len(raw.group(1)) + 2
                continue
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        ident = IDENTIFIER.match(text, i)
        if ident:
            if ident.group() == "static_assert":
                skip_until = statement_end(text, ident.end())
            i = ident.end()
            continue
        number = NUMBER.match(text, i)
        if number and (c.isdigit() or c == "."):
            if i >= skip_until:
                for new in literal_mutants(number.group()):
                    sites.append(Site(path, text, i, number.end(), new))
            i = number.end()
            continue
        op = next((p for p in PUNCTUATORS if text.startswith(p, i)), None)
        if op is None:
            i += 1
            continue
        end = i + len(op)
        spaced = text[i - 1:i] == " " and text[end:end + 1] in (" ", "\n")
        if op in OPERATOR_MUTANTS and spaced and i >= skip_until:
            for new in OPERATOR_MUTANTS[op]:
                sites.append(Site(path, text, i, end, new))
        i = end
    return sites


def statement_end(text, at):
    """The end of the statement that starts before `at` (the next ';' outside brackets)."""
    depth = 0
    for j in range(at, len(text)):
        if text[j] in "([{":
            depth += 1
        elif text[j] in ")]}":
            depth -= 1
        elif text[j] == ";" and depth <= 0:
            return j + 1
    return len(text)


def source_files(tree):
    out = []
    for dirpath, _, names in os.walk(os.path.join(tree, "src")):
        for name in names:
            if name.endswith((".cpp", ".h")):
                out.append(os.path.relpath(os.path.join(dirpath, name), tree))
    return sorted(out)


def all_sites(tree):
    sites = []
    for rel in source_files(tree):
        with open(os.path.join(tree, rel), encoding="utf-8") as f:
            sites.extend(sites_of(rel, f.read()))
    return sites


# ---- the scratch tree and its build ------------------------------------------------------------------------

def tracked_files():
    out = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"], cwd=ROOT,
                         check=True, capture_output=True).stdout.decode()
    return [p for p in out.split("\0") if p and os.path.isfile(os.path.join(ROOT, p))]


def sync_tree(tree):
    """Makes `tree` hold the files of the worktree. A file written gets a new time, so that ninja rebuilds
    what depends on it (a mutant's object is newer than the source it was planted in)."""
    wanted = set(tracked_files())
    for rel in wanted:
        src, dst = os.path.join(ROOT, rel), os.path.join(tree, rel)
        with open(src, "rb") as f:
            data = f.read()
        if os.path.isfile(dst):
            with open(dst, "rb") as f:
                if f.read() == data:
                    continue
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        with open(dst, "wb") as f:
            f.write(data)
        shutil.copymode(src, dst)
    for dirpath, _, names in os.walk(tree):
        for name in names:
            rel = os.path.relpath(os.path.join(dirpath, name), tree)
            if rel not in wanted:
                os.remove(os.path.join(dirpath, name))


def run(cmd, log, timeout=None, **kw):
    with open(log, "w") as out:
        try:
            return subprocess.run(cmd, stdout=out, stderr=subprocess.STDOUT, timeout=timeout, **kw).returncode
        except subprocess.TimeoutExpired:
            return None


def libraries_digest(build):
    """A digest of the code and data of both shared libraries: without their debug information (which holds
    the columns of the source) and their build id (a digest of the whole file)."""
    h = hashlib.sha256()
    for name in ("libVelmoZel.so", "libVelmoZelVek.so"):
        stripped = os.path.join(build, name + ".digest")
        subprocess.run(["objcopy", "--strip-all", "--remove-section=.note.gnu.build-id",
                        os.path.join(build, name), stripped], check=True)
        with open(stripped, "rb") as f:
            h.update(f.read())
        os.remove(stripped)
    return h.hexdigest()


class Suite:
    def __init__(self, scratch, jobs, excludes, test_timeout, suite_timeout):
        self.tree = os.path.join(scratch, "tree")
        self.build = os.path.join(scratch, "build")
        self.logs = os.path.join(scratch, "logs")
        self.jobs, self.excludes = jobs, excludes
        self.test_timeout, self.suite_timeout = test_timeout, suite_timeout
        os.makedirs(self.tree, exist_ok=True)
        os.makedirs(self.logs, exist_ok=True)
        # With ccache, taking a mutant back out costs a link, not a compile: the sources are then as
        # compiled before.
        self.ccache = shutil.which("ccache") is not None
        os.environ["CCACHE_DIR"] = os.path.join(scratch, "ccache")

    def prepare(self):
        sync_tree(self.tree)
        launcher = "ccache" if self.ccache else ""
        cmd = ["cmake", "-S", self.tree, "-B", self.build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
               f"-DCMAKE_C_COMPILER_LAUNCHER={launcher}", f"-DCMAKE_CXX_COMPILER_LAUNCHER={launcher}"]
        if run(cmd, os.path.join(self.logs, "configure.log")) != 0:
            sys.exit(f"mutate: configuring the copy failed (see {self.logs}/configure.log)")
        if not self.compile("baseline"):
            sys.exit(f"mutate: the copy does not build (see {self.logs}/baseline-build.log)")
        self.digest = libraries_digest(self.build)
        result, detail, seconds = self.test("baseline")
        if result != "passed":
            sys.exit(f"mutate: the suite fails before any mutant ({detail}; see {self.logs}/baseline-test.log)")
        return seconds

    def compile(self, name):
        log = os.path.join(self.logs, name + "-build.log")
        return run(["ninja", "-C", self.build, "-j", str(self.jobs)], log) == 0

    def test(self, name):
        log = os.path.join(self.logs, name + "-test.log")
        cmd = ["ctest", "--test-dir", self.build, "-j", str(self.jobs), "--stop-on-failure", "--timeout",
               str(self.test_timeout)]
        if self.excludes:
            cmd += ["-E", "|".join(f"({e})" for e in self.excludes)]
        start = time.monotonic()
        status = run(cmd, log, timeout=self.suite_timeout)
        seconds = time.monotonic() - start
        if status is None:
            return "killed", "the suite ran past its time", seconds
        if status == 0:
            return "passed", "", seconds
        with open(log, errors="replace") as f:
            text = f.read()
        # "The following tests FAILED:" and then "  12 - VelmoZel.Foo.Bar (Failed)"
        failed = re.findall(r"^\s*\d+ - (\S+) \(([^)]*)\)", text, re.M)
        if failed:
            test, how = failed[0]
            return "killed", (test if how == "Failed" else f"{test} ({how.lower()})"), seconds
        return "killed", f"ctest exited with {status}", seconds

    def path(self, site):
        return os.path.join(self.tree, site.path)


def evaluate(suite, site, number):
    path = suite.path(site)
    with open(path, encoding="utf-8") as f:
        original = f.read()
    if original[site.start:site.end] != site.old:
        return "stillborn", "the site moved", 0.0
    start = time.monotonic()
    name = f"mutant-{number:03d}"
    try:
        with open(path, "w", encoding="utf-8") as f:
            f.write(original[:site.start] + site.new + original[site.end:])
        if not suite.compile(name):
            return "stillborn", "does not compile", time.monotonic() - start
        if site.path.endswith(".cpp") and libraries_digest(suite.build) == suite.digest:
            return "same code", "both libraries as before", time.monotonic() - start
        result, detail, _ = suite.test(name)
        return ("killed" if result == "killed" else "survived"), detail, time.monotonic() - start
    finally:
        with open(path, "w", encoding="utf-8") as f:
            f.write(original)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--seed", type=int, default=1, help="chooses the sample (default 1)")
    ap.add_argument("--count", type=int, default=30, help="mutants in the sample that compile (default 30)")
    ap.add_argument("--only", nargs="+", metavar="ID", help="run these mutants (ids as the summary lists them)")
    ap.add_argument("--list", action="store_true", help="list the sites per file and stop")
    ap.add_argument("--scratch", default=os.path.join(ROOT, "build-mutate"), help="scratch directory")
    ap.add_argument("--jobs", type=int, default=os.cpu_count(), help="build and test jobs")
    ap.add_argument("--exclude", action="append", default=[], metavar="REGEX", help="tests to leave out")
    ap.add_argument("--test-timeout", type=int, default=120, help="seconds per test (default 120)")
    ap.add_argument("--suite-timeout", type=int, default=1800, help="seconds per suite run (default 1800)")
    args = ap.parse_args()

    if args.list:
        sites = all_sites(ROOT)
        per_file = {}
        for s in sites:
            per_file[s.path] = per_file.get(s.path, 0) + 1
        for path, count in sorted(per_file.items()):
            print(f"{count:6d}  {path}")
        print(f"{len(sites):6d}  sites in {len(per_file)} files")
        return 0

    excludes = [r"^package\."] + args.exclude
    suite = Suite(os.path.abspath(args.scratch), args.jobs, excludes, args.test_timeout, args.suite_timeout)
    began = time.monotonic()
    print(f"mutate: preparing {suite.tree} and its build ...", flush=True)
    baseline = suite.prepare()
    print(f"mutate: the suite passes on the copy ({baseline:.0f} s; left out: {', '.join(excludes)}); "
          f"{'with' if suite.ccache else 'without'} ccache", flush=True)

    sites = all_sites(suite.tree)
    if args.only:
        by_id = {s.id: s for s in sites}
        missing = [i for i in args.only if i not in by_id]
        if missing:
            sys.exit("mutate: no such mutant: " + ", ".join(missing))
        order, wanted = [by_id[i] for i in args.only], len(args.only)
    else:
        order = sites[:]
        random.Random(args.seed).shuffle(order)
        wanted = args.count

    texts = {}
    results = []
    stillborn = 0
    for site in order:
        if len(results) >= wanted:
            break
        result, detail, seconds = evaluate(suite, site, len(results) + stillborn + 1)
        if result == "stillborn":
            stillborn += 1
            continue
        if site.path not in texts:
            with open(suite.path(site), encoding="utf-8") as f:
                texts[site.path] = f.read()
        results.append((site, result, detail))
        print(f"[{len(results):3d}/{wanted}] {result:9s} {site.id}  ({seconds:.0f} s)"
              + (f"  {detail}" if detail else ""), flush=True)

    total = time.monotonic() - began
    counts = {k: sum(1 for _, r, _ in results if r == k) for k in ("killed", "survived", "same code")}
    sample = f"seed {args.seed}" if not args.only else "chosen mutants"
    lines = [
        "",
        f"mutate: {sample}: {len(results)} mutants ({stillborn} more did not compile), {total / 60:.1f} min "
        f"on {args.jobs} jobs",
        f"  killed {counts['killed']}, survived {counts['survived']}, same code {counts['same code']}",
        f"  the suite: release ctest, left out: {', '.join(excludes)}; {'with' if suite.ccache else 'without'} "
        "ccache",
    ]
    survivors = [(s, d) for s, r, d in results if r == "survived"]
    if survivors:
        lines.append("survivors (each a missed fault, or a mutant that changes nothing):")
        for site, _ in survivors:
            lines.append(f"  {site.id}")
            lines.append(f"      {site.source_line(texts[site.path])}")
    report = "\n".join(lines)
    print(report)
    name = f"seed-{args.seed}.txt" if not args.only else "only.txt"
    with open(os.path.join(suite.logs, "..", name), "w") as f:
        f.write(report.lstrip() + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
