#!/usr/bin/env bash
# Segmented download benchmark: a file from a server that limits every
# connection (pyftpdlib, THROTTLE bytes/s per connection), fetched by
# corvane-cli over one connection and over five, beside lftp's pget -n 5, in
# one run with the clients interleaved round by round.
#
#   bench/segment_bench.sh                       # 50 MiB at 2 MiB/s, 3 rounds
#   ROUNDS=1 FILE_MIB=10 bench/segment_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/common.sh
ensure_packages lftp time

ROUNDS="${ROUNDS:-3}"
FILE_MIB="${FILE_MIB:-50}"
THROTTLE="${THROTTLE:-2097152}"

root="$(pwd)"
build="$root/build-bench"
build_tree "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cli="$build/src/app/corvane-cli"

work="$(mktemp -d /dev/shm/corvane-segbench.XXXXXX)"
server_pid=""
cleanup() {
  local status=$?
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap "exit 130" INT TERM

mkdir -p "$work/site" "$work/out" "$work/home"
head -c "$((FILE_MIB * 1048576))" /dev/urandom > "$work/site/big.bin"
"$root/tests/servers/ftpd.py" --root "$work/site" --user bench --password bench --port 0 \
  --throttle "$THROTTLE" > "$work/server.out" &
server_pid=$!
for _ in $(seq 100); do grep -q '^PORT ' "$work/server.out" 2>/dev/null && break; sleep 0.1; done
port="$(awk '/^PORT /{print $2}' "$work/server.out")"
url="ftp://bench:bench@127.0.0.1:$port"

command_for() { # client
  case "$1" in
    one) cmd=("$cli" --home "$work/home" --segments 1 get "$url/big.bin" "$work/out") ;;
    five) cmd=("$cli" --home "$work/home" --segments 5 get "$url/big.bin" "$work/out") ;;
    pget) cmd=(lftp -e "set ftp:passive-mode off; set net:max-retries 1; set cmd:fail-exit yes; pget -n 5 /big.bin -o $work/out/big.bin; bye"
               -u bench,bench "ftp://127.0.0.1:$port") ;;
  esac
}

results="$work/results.tsv"
: > "$results"
clients=(one five pget)
for round in $(seq "$ROUNDS"); do
  for i in 0 1 2; do
    client="${clients[$(((i + round) % 3))]}"
    rm -rf "$work/out" && mkdir -p "$work/out"
    command_for "$client"
    "$root/bench/timed_run.py" "$work/time.out" "${cmd[@]}" > /dev/null 2> "$work/stderr" || {
      echo "failed: $client" >&2; cat "$work/stderr" >&2; exit 1; }
    cmp -s "$work/site/big.bin" "$work/out/big.bin" || { echo "MISMATCH: $client" >&2; exit 1; }
    printf '%s\t%s\t%s\n' "$client" "$round" "$(cut -d' ' -f1 "$work/time.out")" >> "$results"
  done
  echo "  round $round done" >&2
done

python3 - "$results" "$FILE_MIB" "$THROTTLE" <<'PY'
import collections, statistics, sys
path, mib, throttle = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
t = collections.defaultdict(dict)
for line in open(path):
    client, rnd, sec = line.split("\t")
    t[client][int(rnd)] = float(sec)
rounds = sorted(t["five"])
med = statistics.median
print(f"== segmented download: {mib} MiB, pyftpdlib at {throttle / 1048576:.1f} MiB/s per connection")
for client in ("one", "five", "pget"):
    secs = [t[client][r] for r in rounds]
    print(f"   {client:5} median {med(secs):7.2f} s  {mib / med(secs):6.2f} MiB/s   rounds "
          + " ".join(f"{s:.2f}" for s in secs))
for label, a, b in (("five segments vs one", "one", "five"), ("five segments vs lftp pget -n 5", "pget", "five")):
    ratios = [t[a][r] / t[b][r] for r in rounds]
    print(f"   {label:32} rounds " + " ".join(f"{x:.2f}" for x in ratios) + f"   median {med(ratios):.2f}")
PY
