#!/usr/bin/env bash
# Transfer benchmark: corvane-cli beside curl, lftp and wget, all in active
# mode against the same local pyftpdlib server, in one run. Prints each
# figure (median of RUNS runs) and the ratio corvane/peer.
#
#   bench/transfer_bench.sh            # RUNS=5 by default
#   RUNS=3 BIG_MIB=256 bench/transfer_bench.sh
#
# Files live on tmpfs (/dev/shm) so that the disk is not what is measured.
# Active mode leaves a socket in TIME_WAIT per data connection; before every
# measured run the script waits (at most 90 s) until fewer than
# TW_LIMIT remain, so earlier runs do not slow later ones.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/common.sh
ensure_packages curl lftp wget time iproute2
root="$(pwd)"
build="$root/build-bench"
build_tree "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cli="$build/src/app/corvane-cli"

RUNS="${RUNS:-5}"
BIG_MIB="${BIG_MIB:-1024}"
UP_MIB="${UP_MIB:-100}"
TW_LIMIT="${TW_LIMIT:-2000}"

work="$(mktemp -d /dev/shm/corvane-bench.XXXXXX)"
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

site="$work/site"
mkdir -p "$site/up" "$work/out" "$work/src"
echo "Preparing files on tmpfs ..." >&2
head -c "$((BIG_MIB * 1048576))" /dev/urandom > "$site/big.bin"
head -c "$((UP_MIB * 1048576))" /dev/urandom > "$work/src/up.bin"
python3 - "$site/tree" <<'PY'
import os, random, sys
root = sys.argv[1]
rnd = random.Random(7)
for d in range(20):
    folder = os.path.join(root, "d%02d" % d)
    os.makedirs(folder)
    for f in range(100):
        with open(os.path.join(folder, "f%03d.bin" % f), "wb") as out:
            out.write(os.urandom(rnd.randint(1024, 8192)))
PY
cp -r "$site/tree" "$work/src/tree"

"$root/tests/servers/ftpd.py" --root "$site" --user bench --password bench --port 0 \
  > "$work/server.out" &
server_pid=$!
for _ in $(seq 100); do grep -q '^PORT ' "$work/server.out" 2>/dev/null && break; sleep 0.1; done
port="$(awk '/^PORT /{print $2}' "$work/server.out")"
url="ftp://bench:bench@127.0.0.1:$port"

drain_time_wait() {
  for _ in $(seq 90); do
    local n
    n=$(ss -tan state time-wait | wc -l)
    [ "$n" -lt "$TW_LIMIT" ] && return 0
    sleep 1
  done
}

# timed "label" command...: median elapsed seconds and peak RSS (KiB) of RUNS runs
# of the command, each after `reset_out` and a TIME_WAIT drain.
declare -A SECONDS_OF RSS_OF
timed() {
  local label="$1"
  shift
  local times=() rss=()
  for _ in $(seq "$RUNS"); do
    reset_out
    drain_time_wait
    local line
    /usr/bin/time -o "$work/time.out" -f "%e %M" "$@" >/dev/null 2>&1 || {
      echo "failed: $label" >&2
      exit 1
    }
    line=$(tail -1 "$work/time.out")
    times+=("${line% *}")
    rss+=("${line#* }")
  done
  SECONDS_OF[$label]=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  RSS_OF[$label]=$(printf '%s\n' "${rss[@]}" | sort -g | tail -1)
}

reset_out() { rm -rf "$work/out" "$site/up"; mkdir -p "$work/out" "$site/up"; }

# Checks the last download/upload against its source before the figures count.
verify() {
  if ! diff -rq "$1" "$2" >/dev/null; then
    echo "MISMATCH: $1 vs $2" >&2
    exit 1
  fi
}

echo "Measuring ($RUNS runs each, median) ..." >&2
# 1 GiB download
timed big.corvane "$cli" --home "$work/home" get "$url/big.bin" "$work/out"
verify "$site/big.bin" "$work/out/big.bin"
timed big.curl curl -s -P - -o "$work/out/big.bin" "$url/big.bin"
timed big.lftp lftp -e "set ftp:passive-mode off; get big.bin -o $work/out/big.bin; bye" \
  -u bench,bench "ftp://127.0.0.1:$port"

# 100 MiB upload
timed up.corvane "$cli" --home "$work/home" put "$work/src/up.bin" "$url/up"
verify "$work/src/up.bin" "$site/up/up.bin"
timed up.curl curl -s -P - -T "$work/src/up.bin" "$url/up/"
timed up.lftp lftp -e "set ftp:passive-mode off; put $work/src/up.bin -o /up/up.bin; bye" \
  -u bench,bench "ftp://127.0.0.1:$port"

# 2,000 small files, down
timed tree_down.corvane "$cli" --home "$work/home" get "$url/tree" "$work/out"
verify "$site/tree" "$work/out/tree"
timed tree_down.wget wget -q -r -nH --no-passive-ftp -P "$work/out" "$url/tree/"
timed tree_down.lftp lftp -e "set ftp:passive-mode off; mirror /tree $work/out/tree; bye" \
  -u bench,bench "ftp://127.0.0.1:$port"
curl_glob_out="$work/out/#1_#2"
timed tree_down.curl curl -s -P - --create-dirs "$url/tree/d[00-19]/f[000-099].bin" -o "$curl_glob_out"

# 2,000 small files, up
timed tree_up.corvane "$cli" --home "$work/home" put "$work/src/tree" "$url/up"
verify "$work/src/tree" "$site/up/tree"
curl_up_args=()
for d in "$work"/src/tree/d*; do
  for f in "$d"/*; do
    curl_up_args+=(-T "$f" "$url/up/tree/$(basename "$d")/")
  done
done
timed tree_up.curl curl -s -P - --ftp-create-dirs "${curl_up_args[@]}"
timed tree_up.lftp lftp -e "set ftp:passive-mode off; mirror -R $work/src/tree /up/tree; bye" \
  -u bench,bench "ftp://127.0.0.1:$port"

big_mib="$BIG_MIB"
report_rate() { # label unit amount
  awk -v s="${SECONDS_OF[$1]}" -v a="$3" -v u="$2" -v l="$1" \
    'BEGIN { printf "%-20s %8.2f s  %10.1f %s\n", l, s, a / s, u }'
}
ratio() { # what corvane peer (time ratio inverted: >1 means corvane is faster)
  awk -v c="${SECONDS_OF[$2]}" -v p="${SECONDS_OF[$3]}" -v w="$1" -v peer="${3#*.}" \
    'BEGIN { printf "  %-14s corvane/%-5s = %.2f\n", w, peer, p / c }'
}

echo
echo "== corvane transfer benchmark (pyftpdlib, active mode, tmpfs, median of $RUNS)"
for l in big.corvane big.curl big.lftp; do report_rate "$l" "MiB/s" "$big_mib"; done
for l in up.corvane up.curl up.lftp; do report_rate "$l" "MiB/s" "$UP_MIB"; done
for l in tree_down.corvane tree_down.wget tree_down.lftp tree_down.curl; do report_rate "$l" "files/s" 2000; done
for l in tree_up.corvane tree_up.curl tree_up.lftp; do report_rate "$l" "files/s" 2000; done
echo "Peak memory of the ${BIG_MIB} MiB download: corvane ${RSS_OF[big.corvane]} KiB, curl ${RSS_OF[big.curl]} KiB, lftp ${RSS_OF[big.lftp]} KiB"
echo "Ratios (throughput, above 1 means corvane is faster):"
ratio download big.corvane big.curl
ratio download big.corvane big.lftp
ratio upload up.corvane up.curl
ratio upload up.corvane up.lftp
ratio tree-down tree_down.corvane tree_down.wget
ratio tree-down tree_down.corvane tree_down.lftp
ratio tree-down tree_down.corvane tree_down.curl
ratio tree-up tree_up.corvane tree_up.curl
ratio tree-up tree_up.corvane tree_up.lftp
