#!/usr/bin/env bash
# Transfer benchmark: corvane-cli beside curl, wget and lftp, all in the
# same data mode (DATA_MODE=active, the default, or passive), against
# pyftpdlib and vsftpd on loopback, in one run.
#
#   bench/transfer_bench.sh                      # 5 rounds, full sizes
#   ROUNDS=1 BIG_MIB=64 UP_MIB=16 TREE_DIRS=2 LIST_ENTRIES=500 bench/transfer_bench.sh
#   DATA_MODE=passive bench/transfer_bench.sh    # every client passive
#
# Each round runs every scenario on every server once per client, the
# clients in a rotating order, so that a slow moment of the machine hits
# everyone alike. The report gives, per server and scenario, each client's
# median time and CPU (user + system), the ratio peer time / corvane time
# of every round (above 1 means corvane is faster) and its median, against
# each peer and against the round's best peer.
#
# Scenarios: a BIG_MIB download, an UP_MIB upload, a tree of TREE_DIRS x 100
# small files down and up, a folder of LIST_ENTRIES entries listed, and a
# directory update of the tree (corvane-cli update beside lftp mirror -R):
# onto an empty site folder ("mirror"), and again with 20 files changed
# locally onto a site folder that has the rest ("mirror_again").
#
# vsftpd runs as a standalone server on a loopback port from a config file
# written here; it logs in a local user "corvbench" (created when the script
# runs as root; otherwise set VSFTPD_USER/VSFTPD_PASSWORD to an existing
# one, or SERVERS=pyftpdlib). Files live on tmpfs (/dev/shm) so that the
# disk is not what is measured.
#
# Active mode leaves a socket in TIME_WAIT per data connection, and every
# such socket holds a local port: with tens of thousands of them, finding a
# free port for the next data connection costs the client and the server
# seconds of system time per tree, and the figures measure the kernel's
# port search. Run as root, the script caps the TIME_WAIT sockets of this
# network namespace at TW_BUCKETS for its duration (the old value comes back
# on exit); otherwise it waits before each run until fewer than TW_LIMIT
# remain.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/common.sh

ROUNDS="${ROUNDS:-5}"
DATA_MODE="${DATA_MODE:-active}"
case "$DATA_MODE" in
  active) corvane_mode=--active; curl_mode=(-P -); wget_mode=(--no-passive-ftp); lftp_passive=off ;;
  passive) corvane_mode=--passive; curl_mode=(); wget_mode=(); lftp_passive=on ;;
  *) echo "DATA_MODE is active or passive" >&2; exit 2 ;;
esac
BIG_MIB="${BIG_MIB:-1024}"
UP_MIB="${UP_MIB:-200}"
TREE_DIRS="${TREE_DIRS:-20}"
LIST_ENTRIES="${LIST_ENTRIES:-20000}"
TW_LIMIT="${TW_LIMIT:-4000}"
TW_BUCKETS="${TW_BUCKETS:-2000}"
SERVERS="${SERVERS:-pyftpdlib vsftpd}"
VSFTPD_USER="${VSFTPD_USER:-corvbench}"
VSFTPD_PASSWORD="${VSFTPD_PASSWORD:-corvbench}"

had_vsftpd=1
dpkg-query -W -f='${Status}' vsftpd 2>/dev/null | grep -q "install ok installed" || had_vsftpd=0
ensure_packages curl lftp wget time iproute2 vsftpd
if [ "$had_vsftpd" = 0 ] && command -v systemctl >/dev/null && systemctl is-active -q vsftpd 2>/dev/null; then
  # The package starts a system-wide server; this script only wants its own.
  systemctl disable --now vsftpd >/dev/null 2>&1 || true
fi

root="$(pwd)"
build="$root/build-bench"
build_tree "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cli="$build/src/app/corvane-cli"

work="$(mktemp -d /dev/shm/corvane-bench.XXXXXX)"
chmod 755 "$work"
pids=()
tw_sysctl=/proc/sys/net/ipv4/tcp_max_tw_buckets
tw_saved=""
if [ "$(id -u)" -eq 0 ] && [ -w "$tw_sysctl" ]; then
  tw_saved="$(cat "$tw_sysctl")"
  echo "$TW_BUCKETS" > "$tw_sysctl"
fi
cleanup() {
  local status=$?
  local p
  [ -n "$tw_saved" ] && echo "$tw_saved" > "$tw_sysctl"
  for p in "${pids[@]}"; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap "exit 130" INT TERM

site="$work/site"
mkdir -p "$site/up" "$work/out" "$work/src" "$work/home"
echo "Preparing files on tmpfs ..." >&2
head -c "$((BIG_MIB * 1048576))" /dev/urandom > "$site/big.bin"
head -c "$((UP_MIB * 1048576))" /dev/urandom > "$work/src/up.bin"
python3 - "$site" "$TREE_DIRS" "$LIST_ENTRIES" <<'PY'
import os, random, sys
site, dirs, entries = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rnd = random.Random(7)
for d in range(dirs):
    folder = os.path.join(site, "tree", "d%02d" % d)
    os.makedirs(folder)
    for f in range(100):
        with open(os.path.join(folder, "f%03d.bin" % f), "wb") as out:
            out.write(os.urandom(rnd.randint(1024, 8192)))
many = os.path.join(site, "many")
os.makedirs(many)
for i in range(entries):
    with open(os.path.join(many, "entry %05d.txt" % i), "wb") as out:
        out.write(b"x" * (i % 97))
PY
cp -r "$site/tree" "$work/src/tree"
# The tree again with 20 files changed (other sizes), for the second update.
cp -rp "$work/src/tree" "$work/src/tree2"
for f in $(find "$work/src/tree2" -type f | sort | head -20); do
  printf 'changed %s\n' "$f" >> "$f"
done
tree_files=$((TREE_DIRS * 100))

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

declare -A URL
start_pyftpdlib() {
  "$root/tests/servers/ftpd.py" --root "$site" --user bench --password bench --port 0 \
    > "$work/pyftpdlib.out" &
  pids+=($!)
  local port=""
  for _ in $(seq 100); do
    port="$(awk '/^PORT /{print $2}' "$work/pyftpdlib.out" 2>/dev/null)"
    [ -n "$port" ] && break
    sleep 0.1
  done
  URL[pyftpdlib]="ftp://bench:bench@127.0.0.1:$port"
}

start_vsftpd() {
  if [ "$(id -u)" -eq 0 ]; then
    id "$VSFTPD_USER" >/dev/null 2>&1 || useradd -M -s /bin/bash "$VSFTPD_USER"
    echo "$VSFTPD_USER:$VSFTPD_PASSWORD" | chpasswd
    # vsftpd enters the home folder before its local_root.
    usermod -d "$site" "$VSFTPD_USER"
    chown -R "$VSFTPD_USER" "$site"
  fi
  local port
  port="$(free_port)"
  cat > "$work/vsftpd.conf" <<EOF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
anonymous_enable=NO
local_enable=YES
write_enable=YES
local_umask=022
local_root=$site
chroot_local_user=YES
allow_writeable_chroot=YES
port_enable=YES
connect_from_port_20=NO
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
pam_service_name=vsftpd
xferlog_enable=NO
dirmessage_enable=NO
max_per_ip=0
max_clients=0
EOF
  vsftpd "$work/vsftpd.conf" > "$work/vsftpd.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do
    curl -s -o /dev/null "ftp://$VSFTPD_USER:$VSFTPD_PASSWORD@127.0.0.1:$port/" && break
    sleep 0.1
  done
  URL[vsftpd]="ftp://$VSFTPD_USER:$VSFTPD_PASSWORD@127.0.0.1:$port"
}

for server in $SERVERS; do "start_$server"; done

time_waits() { ss -s | awk '/^TCP:/ { gsub(/[^0-9 ]/, " "); print $NF }'; }
drain_time_wait() {
  for _ in $(seq 120); do
    [ "$(time_waits)" -lt "$TW_LIMIT" ] && return 0
    sleep 1
  done
}

reset_out() { # scenario
  rm -rf "$work/out" "$site/up"
  mkdir -p "$work/out" "$site/up"
  case "$1" in
    mirror) mkdir -p "$site/up/tree" ;;
    mirror_again) cp -rp "$work/src/tree" "$site/up/tree" ;; # the site has the old tree
  esac
  [ "$(id -u)" -eq 0 ] && chown -R "$VSFTPD_USER" "$site/up"
  return 0
}

lftp_command() { # url commands
  local url="$1" user pass hostport
  user="${url#ftp://}"; user="${user%%@*}"
  hostport="${url##*@}"
  pass="${user#*:}"; user="${user%%:*}"
  cmd=(lftp -e "set ftp:passive-mode $lftp_passive; set net:max-retries 1; set cmd:fail-exit yes; $2; bye"
       -u "$user,$pass" "ftp://$hostport")
}

# Sets `cmd` to the command of one client in one scenario.
command_for() { # scenario client url
  local url="$3"
  case "$1.$2" in
    big.corvane) cmd=("$cli" --home "$work/home" $corvane_mode get "$url/big.bin" "$work/out") ;;
    big.curl) cmd=(curl -sS "${curl_mode[@]}" -o "$work/out/big.bin" "$url/big.bin") ;;
    big.wget) cmd=(wget -q "${wget_mode[@]}" -O "$work/out/big.bin" "$url/big.bin") ;;
    big.lftp) lftp_command "$url" "get /big.bin -o $work/out/big.bin" ;;
    up.corvane) cmd=("$cli" --home "$work/home" $corvane_mode put "$work/src/up.bin" "$url/up") ;;
    up.curl) cmd=(curl -sS "${curl_mode[@]}" -T "$work/src/up.bin" "$url/up/") ;;
    up.lftp) lftp_command "$url" "put $work/src/up.bin -o /up/up.bin" ;;
    tree_down.corvane) cmd=("$cli" --home "$work/home" $corvane_mode get "$url/tree" "$work/out") ;;
    tree_down.wget) cmd=(wget -q -r -nH "${wget_mode[@]}" -P "$work/out" "$url/tree/") ;;
    tree_down.lftp) lftp_command "$url" "mirror /tree $work/out/tree" ;;
    tree_down.curl)
      cmd=(curl -sS "${curl_mode[@]}" --create-dirs -o "$work/out/tree/d#1/f#2.bin"
           "$url/tree/d[00-$(printf %02d $((TREE_DIRS - 1)))]/f[000-099].bin") ;;
    tree_up.corvane) cmd=("$cli" --home "$work/home" $corvane_mode put "$work/src/tree" "$url/up") ;;
    tree_up.curl)
      cmd=(curl -sS "${curl_mode[@]}" --ftp-create-dirs)
      local d f
      for d in "$work"/src/tree/d*; do
        for f in "$d"/*; do cmd+=(-T "$f" "$url/up/tree/${d##*/}/"); done
      done ;;
    tree_up.lftp) lftp_command "$url" "mirror -R $work/src/tree /up/tree" ;;
    list.corvane) cmd=("$cli" --home "$work/home" $corvane_mode ls "$url/many") ;;
    list.curl) cmd=(curl -sS "${curl_mode[@]}" "$url/many/") ;;
    list.lftp) lftp_command "$url" "cls -l /many" ;;
    mirror.corvane) cmd=("$cli" --home "$work/home" $corvane_mode update "$work/src/tree" "$url/up/tree") ;;
    mirror.lftp) lftp_command "$url" "mirror -R --delete $work/src/tree /up/tree" ;;
    mirror_again.corvane) cmd=("$cli" --home "$work/home" $corvane_mode update "$work/src/tree2" "$url/up/tree") ;;
    mirror_again.lftp) lftp_command "$url" "mirror -R --delete $work/src/tree2 /up/tree" ;;
    *) echo "no command for $1.$2" >&2; return 1 ;;
  esac
}

# What every client's result must equal before its figure counts.
verify() { # scenario
  local a b
  case "$1" in
    big) a="$site/big.bin"; b="$work/out/big.bin" ;;
    up) a="$work/src/up.bin"; b="$site/up/up.bin" ;;
    tree_down) a="$site/tree"; b="$work/out/tree" ;;
    tree_up) a="$work/src/tree"; b="$site/up/tree" ;;
    list) [ "$(grep -c 'entry ' "$work/stdout")" -eq "$LIST_ENTRIES" ]; return ;;
    mirror) a="$work/src/tree"; b="$site/up/tree" ;;
    mirror_again) a="$work/src/tree2"; b="$site/up/tree" ;;
  esac
  diff -rq "$a" "$b" >/dev/null
}

declare -A CLIENTS=(
  [big]="corvane curl wget lftp"
  [up]="corvane curl lftp"
  [tree_down]="corvane wget lftp curl"
  [tree_up]="corvane curl lftp"
  [list]="corvane curl lftp"
  [mirror]="corvane lftp"
  [mirror_again]="corvane lftp"
)
SCENARIOS="${SCENARIOS:-big up tree_down tree_up list mirror mirror_again}"

results="$work/results.tsv"
: > "$results"
echo "Measuring: $ROUNDS rounds, servers: $SERVERS ..." >&2
for round in $(seq "$ROUNDS"); do
  for server in $SERVERS; do
    for scenario in $SCENARIOS; do
      read -ra clients <<< "${CLIENTS[$scenario]}"
      n=${#clients[@]}
      for i in $(seq 0 $((n - 1))); do
        client="${clients[$(((i + round) % n))]}"
        reset_out "$scenario"
        drain_time_wait
        command_for "$scenario" "$client" "${URL[$server]}"
        if ! "$root/bench/timed_run.py" "$work/time.out" "${cmd[@]}" \
            > "$work/stdout" 2> "$work/stderr"; then
          echo "failed: $server $scenario $client" >&2
          cat "$work/stderr" >&2
          exit 1
        fi
        if ! verify "$scenario"; then
          echo "MISMATCH: $server $scenario $client" >&2
          exit 1
        fi
        printf '%s\t%s\t%s\t%s\t%s\n' "$server" "$scenario" "$client" "$round" \
          "$(tail -1 "$work/time.out" | tr ' ' '\t')" >> "$results"
      done
    done
    echo "  round $round on $server done" >&2
  done
done

DATA_MODE="$DATA_MODE" python3 - "$results" "$BIG_MIB" "$UP_MIB" "$tree_files" "$LIST_ENTRIES" <<'PY'
import collections, os, statistics, sys
path, big, up, tree, entries = sys.argv[1], *map(int, sys.argv[2:])
runs = collections.defaultdict(dict)  # (server, scenario) -> {client: {round: row}}
order = []
for line in open(path):
    server, scenario, client, rnd, sec, user, system, rss = line.split("\t")
    key = (server, scenario)
    if key not in runs:
        order.append(key)
    runs[key].setdefault(client, {})[int(rnd)] = (float(sec), float(user) + float(system), int(rss))
amount = {"big": (big, "MiB/s"), "up": (up, "MiB/s"), "tree_down": (tree, "files/s"),
          "tree_up": (tree, "files/s"), "list": (entries, "entries/s"),
          "mirror": (tree, "files/s"), "mirror_again": (tree, "files/s")}
title = {"big": f"{big} MiB download", "up": f"{up} MiB upload",
         "tree_down": f"{tree} small files down", "tree_up": f"{tree} small files up",
         "list": f"{entries}-entry folder listed",
         "mirror": f"update of {tree} files onto nothing",
         "mirror_again": f"update, 20 of {tree} changed"}
med = statistics.median
print("== corvane transfer benchmark (%s mode, loopback, tmpfs)" % os.environ.get("DATA_MODE", "active"))
print("ratio = peer time / corvane time; above 1 means corvane is faster\n")
summary = []
for server, scenario in order:
    clients = runs[(server, scenario)]
    rounds = sorted(clients["corvane"])
    print(f"-- {server}: {title[scenario]}")
    for client, by_round in clients.items():
        secs = [by_round[r][0] for r in rounds]
        cpu = [by_round[r][1] for r in rounds]
        rss = max(by_round[r][2] for r in rounds)
        n, unit = amount[scenario]
        print(f"   {client:8} median {med(secs):8.3f} s {n / med(secs):10.1f} {unit:9}"
              f" CPU {med(cpu):6.3f} s   peak {rss / 1024:6.1f} MiB   rounds "
              + " ".join(f"{x:.3f}" for x in secs))
    peers = [c for c in clients if c != "corvane"]
    for peer in peers + ["best"]:
        ratios = []
        for r in rounds:
            mine = clients["corvane"][r][0]
            theirs = (min(clients[p][r][0] for p in peers) if peer == "best"
                      else clients[peer][r][0])
            ratios.append(theirs / mine)
        label = "best peer" if peer == "best" else peer
        print(f"   vs {label:9} rounds " + " ".join(f"{x:5.2f}" for x in ratios)
              + f"   median {med(ratios):5.2f}")
        if peer == "best":
            summary.append((server, title[scenario], med(ratios)))
    print()
print("-- median ratio against the round's best peer")
for server, what, ratio in summary:
    print(f"   {server:10} {what:32} {ratio:5.2f}")
PY
