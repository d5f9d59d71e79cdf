#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over the project's sources, as
# the build compiles them: every file of build/compile_commands.json except
# what the build generates. Fails when any check has a finding, naming each.
#
#   bash scripts/lint.sh [-j N] [-p BUILD_DIR] [--no-cache] [PATH...]
#
# PATH limits the run to the sources below those folders or those files
# (relative to the repository). The build directory must have been
# configured (cmake -S . -B build); its generated headers must exist, so
# build it first. Parallel jobs: the machine's cores unless -j says otherwise.
#
# A file's findings are kept under BUILD_DIR/lint-cache, keyed by its
# preprocessed text, its compile command, .clang-tidy and clang-tidy's
# version: a file is checked again only when one of those changed.
set -euo pipefail

jobs=$(nproc)
build=build
cache=1
while [ $# -gt 0 ]; do
  case "$1" in
    -j) jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    -p) build=$2; shift 2 ;;
    --no-cache) cache=0; shift ;;
    -h|--help) sed -n 2,15p "$0"; exit 0 ;;
    --) shift; break ;;
    -*) echo "lint: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
[ -n "$tidy" ] || { echo "lint: clang-tidy is not installed (scripts/install-deps.sh)" >&2; exit 1; }
db="$build/compile_commands.json"
[ -f "$db" ] || { echo "lint: $db is missing: configure the build first (cmake -S . -B $build)" >&2; exit 1; }

exec python3 - "$tidy" "$db" "$root" "$(cd "$build" && pwd)" "$jobs" "$cache" "$@" <<'PY'
import concurrent.futures, hashlib, json, os, re, shlex, subprocess, sys, time

tidy, db, root, build, jobs, use_cache, *paths = sys.argv[1:]
jobs = max(1, int(jobs))
start = time.monotonic()

# The sources: the database's files inside the repository and outside the
# build directory, limited to the PATHs given.
want = [os.path.normpath(os.path.join(root, p)) for p in paths]
entries, seen = [], set()
for e in json.load(open(db)):
    f = os.path.normpath(os.path.join(e.get("directory", ""), e["file"]))
    if f in seen or not f.startswith(root + os.sep) or f.startswith(build + os.sep):
        continue
    if want and not any(f == w or f.startswith(w + os.sep) for w in want):
        continue
    seen.add(f)
    entries.append((f, e))
if not entries:
    sys.exit("lint: no source matches " + " ".join(paths))

cache_dir = os.path.join(build, "lint-cache")
os.makedirs(cache_dir, exist_ok=True)
version = subprocess.run([tidy, "--version"], capture_output=True, text=True).stdout
with open(os.path.join(root, ".clang-tidy"), "rb") as cfg:
    config = cfg.read()


def preprocess(entry):
    """The file's text after the preprocessor, with every header it pulls in."""
    args = entry.get("arguments") or shlex.split(entry["command"])
    if os.path.basename(args[0]) == "ccache":
        args = args[1:]
    out, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        if a == "-o":
            skip = True
            continue
        if a == "-c" or a.startswith("-o"):
            continue
        out.append(a)
    r = subprocess.run(out + ["-E", "-w"], cwd=entry.get("directory", root), capture_output=True)
    return r.stdout if r.returncode == 0 else None


def check(item):
    f, entry = item
    key = None
    if use_cache == "1":
        text = preprocess(entry)
        if text is not None:
            h = hashlib.sha256()
            for part in (version.encode(), config, entry.get("command", "").encode(),
                         json.dumps(entry.get("arguments", [])).encode(), text):
                h.update(part)
                h.update(b"\0")
            key = os.path.join(cache_dir, h.hexdigest())
            if os.path.exists(key):
                with open(key, encoding="utf-8", errors="replace") as k:
                    return f, k.read(), None, True
    r = subprocess.run([tidy, "-p", build, "--quiet", "--extra-arg=-Wno-error", f],
                       capture_output=True, text=True, errors="replace")
    if r.returncode != 0:
        return f, r.stdout, r.stderr, False
    if key:
        tmp = key + ".tmp%d" % os.getpid()
        with open(tmp, "w", encoding="utf-8") as k:
            k.write(r.stdout)
        os.replace(tmp, key)
    return f, r.stdout, None, False


findings, told, failed, reused = [], set(), [], 0
with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
    for f, out, err, hit in pool.map(check, entries):
        reused += hit
        if err is not None:
            failed.append((f, out + err))
        # A finding in a header comes once per file that includes it, and
        # under each include root the build links it from (build/layers/...):
        # each is told once, under its own path.
        for line in out.splitlines():
            m = re.match(r"^([^ :][^:]*):(\d+):(\d+): (warning|error): ", line)
            if not m:
                continue
            text = os.path.relpath(os.path.realpath(m.group(1)), root) + line[len(m.group(1)):]
            if text not in told:
                told.add(text)
                findings.append(text)
for text in sorted(findings):
    print(text)
for f, out in failed:
    print("lint: clang-tidy failed on %s:" % os.path.relpath(f, root), file=sys.stderr)
    for line in [l for l in out.splitlines() if "error" in l][:5]:
        print(line, file=sys.stderr)
print("lint: %d files (%d unchanged since their last check), %d findings, %d files not checked, %d s"
      % (len(entries), reused, len(findings), len(failed), time.monotonic() - start), file=sys.stderr)
sys.exit(1 if findings or failed else 0)
PY
