#!/usr/bin/env bash
# Runs every benchmark against its floor and prints one table of ratios.
#
#   bench/run-all.sh BUILD_DIR [--quick] [--no-startup]
#
# BUILD_DIR is a configured and built tree (best -DCMAKE_BUILD_TYPE=Release). --quick runs each
# measurement once with the fewest repetitions, which only shows that everything still runs
# (the bench_smoke test does that); its figures mean nothing. --no-startup leaves out the
# start-up measurement, for a tree built without the desktop program.
#
# Start-up is judged against bench_same_widgets, the same widgets made in plain code; the bare
# window is printed beside it. Instructions are counted with callgrind, which does not depend
# on how busy the machine is.
#
# The generated mail script is served by PHP-FPM behind nginx, both started privately in a
# network namespace that holds only loopback, and loaded with wrk beside a floor script that
# does the same job (bench_mail_script.sh); --quick only posts to each a few times.
#
# Needs hyperfine, /usr/bin/time, valgrind, Xvfb, xprop, python3, and for the mail script
# php-fpm, nginx, wrk, curl and unshare. The raw results stay in the folder named at the end.
set -euo pipefail

usage() {
  echo "usage: $0 BUILD_DIR [--quick] [--no-startup]" >&2
  exit 2
}
[ $# -ge 1 ] || usage
BUILD=$(cd "$1" && pwd)
shift
QUICK=0
STARTUP=1
for arg in "$@"; do
  case $arg in
    --quick) QUICK=1 ;;
    --no-startup) STARTUP=0 ;;
    *) usage ;;
  esac
done
HERE=$(cd "$(dirname "$0")" && pwd)
BENCH=$BUILD/bench
COMPANION=$BUILD/src/cli/brelvanto-build

for tool in hyperfine valgrind callgrind_annotate python3 Xvfb xprop; do
  command -v "$tool" >/dev/null || { echo "run-all.sh: $tool is missing" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "run-all.sh: /usr/bin/time is missing" >&2; exit 1; }
programs=(bench_generator bench_generator_count bench_companion_floor bench_exec_args)
[ $STARTUP = 1 ] && programs+=(bench_startup bench_bare_window bench_same_widgets)
for program in "${programs[@]}"; do
  [ -x "$BENCH/$program" ] || { echo "run-all.sh: $BENCH/$program is not built" >&2; exit 1; }
done
[ -x "$COMPANION" ] || { echo "run-all.sh: $COMPANION is not built" >&2; exit 1; }

if [ $QUICK = 1 ]; then
  GB_ARGS=(--benchmark_min_time=0.001 --benchmark_repetitions=1)
  HF_ARGS=(--runs 1)
  RSS_RUNS=1
  COUNT_ROUNDS=(100 1)
else
  GB_ARGS=(--benchmark_min_time=0.2 --benchmark_repetitions=5
           --benchmark_enable_random_interleaving=true)
  HF_ARGS=(--warmup 5 --min-runs 40)
  RSS_RUNS=21
  COUNT_ROUNDS=(10000 3)
fi

OUT=$(mktemp -d "${TMPDIR:-/tmp}/brelvanto-bench.XXXXXX")
XVFB_PID=""
cleanup() {
  local status=$?
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
  # A quick run's figures mean nothing; keep only a real run's raw results, or a failed run's.
  if [ $status -ne 0 ]; then
    echo "run-all.sh: failed; logs are in $OUT" >&2
  elif [ $QUICK = 1 ]; then
    rm -rf "$OUT"
  fi
}
trap cleanup EXIT
trap 'echo "run-all.sh: line $LINENO failed: $BASH_COMMAND" >&2' ERR
export XDG_RUNTIME_DIR=$OUT/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

echo "== generator (Google Benchmark)" >&2
BRELVANTO_BENCH_DIR=$OUT "$BENCH/bench_generator" "${GB_ARGS[@]}" \
  --benchmark_format=json --benchmark_out="$OUT/generator.json" >/dev/null

echo "== generator instructions (callgrind)" >&2
valgrind --tool=callgrind --callgrind-out-file="$OUT/callgrind.out" \
  --toggle-collect='GenerateOnce*' --toggle-collect='CopyOnce*' \
  "$BENCH/bench_generator_count" "${COUNT_ROUNDS[@]}" >/dev/null 2>"$OUT/callgrind.log"
callgrind_annotate --inclusive=yes "$OUT/callgrind.out" >"$OUT/callgrind.txt" 2>/dev/null
echo "${COUNT_ROUNDS[*]}" >"$OUT/callgrind.rounds"

echo "== companion (hyperfine)" >&2
for n in 3 5000; do
  args=$OUT/args$n.txt
  : >"$args"
  for ((i = 1; i <= n; i++)); do
    printf -- '--choice\nRecipient %d\nrecipient%d@example.com\n' "$i" "$i" >>"$args"
  done
  # The bytes the floor writes are those of a real run.
  "$BENCH/bench_exec_args" "$args" "$COMPANION" "$OUT/reference$n.php" >"$OUT/reference$n.html"
  "$BENCH/bench_exec_args" "$args" "$BENCH/bench_companion_floor" "$OUT/reference$n.php" \
    "$OUT/reference$n.html" "$OUT/floor$n.php" >"$OUT/floor$n.html"
  cmp -s "$OUT/reference$n.php" "$OUT/floor$n.php" \
    && cmp -s "$OUT/reference$n.html" "$OUT/floor$n.html" \
    || { echo "run-all.sh: the floor does not write what brelvanto-build writes" >&2; exit 1; }
  bytes="$OUT/reference$n.php $OUT/reference$n.html"
  if [ "$n" -le 100 ]; then
    # Short enough for one command string: no launcher in between.
    quoted=$(python3 -c 'import shlex, sys
print(" ".join(shlex.quote(line.rstrip("\n")) for line in open(sys.argv[1])))' "$args")
    launch=""
  else
    quoted=""
    launch="$BENCH/bench_exec_args $args "
  fi
  run="$launch$COMPANION $OUT/run$n.php $quoted"
  floor="$launch$BENCH/bench_companion_floor $bytes $OUT/run$n.php $quoted"
  durable="$launch$BENCH/bench_companion_floor --durable $bytes $OUT/run$n.php $quoted"
  hyperfine -N "${HF_ARGS[@]}" --export-json "$OUT/companion$n.json" \
    -n companion "$run" -n floor "$floor" -n durable-floor "$durable" >"$OUT/companion$n.log"
done

# Instructions of one whole process (callgrind). A program that forks leaves a second file for
# the child, which repeats the parent's counts up to the fork; only the file named after the
# process started here is counted.
count_instructions() {
  local name=$1 pid
  shift
  valgrind --tool=callgrind --callgrind-out-file="$OUT/instructions-$name.%p" "$@" \
    >/dev/null 2>"$OUT/instructions-$name.log" &
  pid=$!
  wait "$pid"
  sed -n 's/^\(summary\|totals\): *\([0-9]*\).*/\2/p' "$OUT/instructions-$name.$pid" | head -n1 \
    >"$OUT/instructions-$name.txt"
  [ -s "$OUT/instructions-$name.txt" ] \
    || { echo "run-all.sh: no instruction count for $name" >&2; exit 1; }
}

echo "== companion, 5000 recipients from a file (hyperfine, callgrind)" >&2
# The same 5,000 recipients as a --recipients file: the floor reads that file too.
list=$OUT/recipients5000.txt
for ((i = 1; i <= 5000; i++)); do
  printf 'Recipient %d\trecipient%d@example.com\n' "$i" "$i"
done >"$list"
mkdir "$OUT/from-file"
"$COMPANION" --recipients "$list" "$OUT/from-file/reference5000.php" \
  >"$OUT/from-file/reference5000.html"
cmp -s "$OUT/reference5000.php" "$OUT/from-file/reference5000.php" \
  && cmp -s "$OUT/reference5000.html" "$OUT/from-file/reference5000.html" \
  || { echo "run-all.sh: --recipients does not write what the same --choice list writes" >&2; exit 1; }
bytes="$OUT/reference5000.php $OUT/reference5000.html"
hyperfine -N "${HF_ARGS[@]}" --export-json "$OUT/companion-file.json" \
  -n companion "$COMPANION --recipients $list $OUT/run-file.php" \
  -n floor "$BENCH/bench_companion_floor $bytes $OUT/run-file.php --recipients $list" \
  -n durable-floor "$BENCH/bench_companion_floor --durable $bytes $OUT/run-file.php --recipients $list" \
  >"$OUT/companion-file.log"
# One command line may be that long; only one string of it may not. valgrind takes it directly.
mapfile -t choice_args <"$OUT/args5000.txt"
count_instructions companion-choice "$COMPANION" "$OUT/cg-choice.php" "${choice_args[@]}"
count_instructions companion-file "$COMPANION" --recipients "$list" "$OUT/cg-file.php"
count_instructions floor-choice "$BENCH/bench_companion_floor" $bytes "$OUT/cg-floor.php" \
  "${choice_args[@]}"
count_instructions floor-file "$BENCH/bench_companion_floor" $bytes "$OUT/cg-floor.php" \
  --recipients "$list"

if [ $STARTUP = 1 ]; then
  # Start-up is measured on a real X server (Xvfb): the window is mapped, the server sends the
  # expose, and Qt paints in answer, as on a desktop. QT_QPA_PLATFORM=offscreen is measured too,
  # but it exposes a window the moment it is shown and has no server to talk to.
  source "$HERE/../tests/lib/xvfb.sh"
  start_xvfb "$OUT"
  # The same-widgets floor must make the widgets the windows hold, or its ratio means nothing.
  export QT_QPA_PLATFORM=xcb
  "$BENCH/bench_startup" --widgets >"$OUT/widgets-startup.txt"
  "$BENCH/bench_same_widgets" --widgets >"$OUT/widgets-floor.txt"
  if ! diff -u "$OUT/widgets-startup.txt" "$OUT/widgets-floor.txt" >"$OUT/widgets.diff"; then
    cat "$OUT/widgets.diff" >&2
    echo "run-all.sh: bench_same_widgets no longer makes the widgets the windows hold" \
      "(- the windows, + the floor); change bench/bench_same_widgets.cpp to match" >&2
    exit 1
  fi
  startup_names=(startup same-widgets bare-window bare-window-text)
  startup_cmd() {
    case $1 in
      startup) cmd=("$BENCH/bench_startup") ;;
      same-widgets) cmd=("$BENCH/bench_same_widgets") ;;
      bare-window) cmd=("$BENCH/bench_bare_window") ;;
      bare-window-text) cmd=("$BENCH/bench_bare_window" --text) ;;
    esac
  }
  for platform in xcb offscreen; do
    echo "== start-up on $platform (hyperfine, /usr/bin/time)" >&2
    export QT_QPA_PLATFORM=$platform
    hyperfine -N "${HF_ARGS[@]}" --export-json "$OUT/startup-$platform.json" \
      -n startup "$BENCH/bench_startup" \
      -n same-widgets "$BENCH/bench_same_widgets" \
      -n bare-window "$BENCH/bench_bare_window" \
      -n bare-window-text "$BENCH/bench_bare_window --text" >"$OUT/startup-$platform.log"
    for name in "${startup_names[@]}"; do
      startup_cmd "$name"
      for ((i = 0; i < RSS_RUNS; i++)); do
        /usr/bin/time -f %M -o "$OUT/rss.one" "${cmd[@]}" 2>/dev/null
        cat "$OUT/rss.one" >>"$OUT/rss-$platform-$name.txt"
      done
    done
  done
  echo "== start-up instructions on Xvfb (callgrind)" >&2
  export QT_QPA_PLATFORM=xcb
  for name in "${startup_names[@]}"; do
    startup_cmd "$name"
    count_instructions "startup-$name" "${cmd[@]}"
  done
fi

echo "== mail script under PHP-FPM and nginx (wrk)" >&2
mail_args=()
[ $QUICK = 1 ] && mail_args=(--quick)
bash "$HERE/bench_mail_script.sh" "$COMPANION" "$OUT" "${mail_args[@]}"

python3 "$HERE/summary.py" "$OUT"
if [ $QUICK = 0 ]; then
  echo
  echo "Raw results: $OUT"
fi
