#!/usr/bin/env bash
# Transfer benchmark: corvane-cli beside curl, wget and lftp, all in the
# same data mode (DATA_MODE=active, the default, or passive), against
# pyftpdlib and vsftpd on loopback, in one run.
#
#   bench/transfer_bench.sh                      # 5 rounds, full sizes
#   ROUNDS=1 BIG_MIB=64 UP_MIB=16 TREE_DIRS=2 LIST_ENTRIES=500 bench/transfer_bench.sh
#   DATA_MODE=passive bench/transfer_bench.sh    # every client passive
#   TLS=1 bench/transfer_bench.sh                # the TLS runs (below)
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
#
# TLS=1 measures explicit FTPS instead (AUTH TLS, then PROT P): the BIG_MIB
# download and the UP_MIB upload, corvane-cli (ftpes:// and --trust with the
# certificate's SHA-256 fingerprint) beside curl --ssl-reqd -k and lftp
# (ftp:ssl-force, ftp:ssl-protect-data, no certificate check). The script
# makes a self-signed certificate for 127.0.0.1; pyftpdlib runs with
# --tls-required, vsftpd with force_local_logins_ssl, force_local_data_ssl
# and require_ssl_reuse, and before measuring the script makes sure that
# both refuse a plain login and a clear data connection. Not every peer
# build manages every case (curl 7.88 does no TLS in active mode, for one),
# so each peer first moves a PROBE_KIB file in each scenario on each server,
# up to 3 tries of at most PROBE_SECONDS: a peer that never gets through is
# left out of that case. A peer run that fails while measuring is tried
# again, up to 3 times in all; corvane-cli gets one try. The report names
# every peer left out and every retry, and what vsftpd saw of the TLS
# connections.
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
TLS="${TLS:-0}"
case "$TLS" in
  0) curl_tls=(); tries=1 ;;
  1) curl_tls=(--ssl-reqd -k); tries=3; SCENARIOS="${SCENARIOS:-big up}" ;;
  *) echo "TLS is 0 or 1" >&2; exit 2 ;;
esac
if [ "$TLS" = 1 ] && [ -n "$(tr ' ' '\n' <<< "$SCENARIOS" | grep -vx 'big\|up\|')" ]; then
  echo "over TLS the scenarios are big and up" >&2
  exit 2
fi
PROBE_KIB="${PROBE_KIB:-1024}"
PROBE_SECONDS="${PROBE_SECONDS:-20}"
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
# The files of the big and up scenarios (the probes swap in smaller ones).
big_file=big.bin
up_file=up.bin
if [ "$TLS" = 1 ]; then
  head -c "$((PROBE_KIB * 1024))" /dev/urandom > "$site/probe.bin"
  cp "$site/probe.bin" "$work/src/probe.bin"
else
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
fi
tree_files=$((TREE_DIRS * 100))

corvane_cmd=("$cli" --home "$work/home" $corvane_mode)
corvane_scheme=ftp
curl_cmd=(curl -sS "${curl_mode[@]}" "${curl_tls[@]}")
lftp_settings="set ftp:passive-mode $lftp_passive; set net:max-retries 1; set cmd:fail-exit yes"
vsftpd_log=NO
if [ "$TLS" = 1 ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 \
    -addext subjectAltName=IP:127.0.0.1 -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
  fingerprint="$(openssl x509 -in "$work/cert.pem" -noout -fingerprint -sha256)"
  corvane_cmd+=(--trust "${fingerprint#*=}")
  corvane_scheme=ftpes
  lftp_settings+="; set ftp:ssl-force true; set ftp:ssl-protect-data true; set ssl:verify-certificate no"
  vsftpd_log=YES # where debug_ssl writes
fi

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

declare -A URL
start_pyftpdlib() {
  local tls=()
  [ "$TLS" = 1 ] && tls=(--tls-cert "$work/cert.pem" --tls-key "$work/key.pem" --tls-required)
  "$root/tests/servers/ftpd.py" --root "$site" --user bench --password bench --port 0 "${tls[@]}" \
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
xferlog_enable=$vsftpd_log
dirmessage_enable=NO
max_per_ip=0
max_clients=0
EOF
  if [ "$TLS" = 1 ]; then
    cat >> "$work/vsftpd.conf" <<EOF
ssl_enable=YES
rsa_cert_file=$work/cert.pem
rsa_private_key_file=$work/key.pem
force_local_logins_ssl=YES
force_local_data_ssl=YES
require_ssl_reuse=YES
ssl_ciphers=HIGH
debug_ssl=YES
vsftpd_log_file=$work/vsftpd.log
EOF
  fi
  vsftpd "$work/vsftpd.conf" > "$work/vsftpd.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do
    curl -s "${curl_tls[@]}" -o /dev/null "ftp://$VSFTPD_USER:$VSFTPD_PASSWORD@127.0.0.1:$port/" && break
    sleep 0.1
  done
  URL[vsftpd]="ftp://$VSFTPD_USER:$VSFTPD_PASSWORD@127.0.0.1:$port"
}

for server in $SERVERS; do "start_$server"; done
if [ "$TLS" = 1 ]; then
  # Every figure has to be one over TLS: no server may take a plain login,
  # nor a data connection in the clear.
  for server in $SERVERS; do
    if curl -s --max-time 20 -o /dev/null "${URL[$server]}/"; then
      echo "$server takes a login without TLS" >&2; exit 1
    fi
    if curl -s --max-time 20 -k --ftp-ssl-control -o /dev/null "${URL[$server]}/"; then
      echo "$server takes a data connection without TLS" >&2; exit 1
    fi
  done
fi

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
  [ "$(id -u)" -eq 0 ] && id "$VSFTPD_USER" >/dev/null 2>&1 && chown -R "$VSFTPD_USER" "$site/up"
  return 0
}

lftp_command() { # url commands
  local url="$1" user pass hostport
  user="${url#ftp://}"; user="${user%%@*}"
  hostport="${url##*@}"
  pass="${user#*:}"; user="${user%%:*}"
  cmd=(lftp -e "$lftp_settings; $2; bye" -u "$user,$pass" "ftp://$hostport")
}

# Sets `cmd` to the command of one client in one scenario.
command_for() { # scenario client url
  local url="$3"
  local site_url="$corvane_scheme${url#ftp}" # the site as corvane-cli names it
  case "$1.$2" in
    big.corvane) cmd=("${corvane_cmd[@]}" get "$site_url/$big_file" "$work/out") ;;
    big.curl) cmd=("${curl_cmd[@]}" -o "$work/out/$big_file" "$url/$big_file") ;;
    big.wget) cmd=(wget -q "${wget_mode[@]}" -O "$work/out/$big_file" "$url/$big_file") ;;
    big.lftp) lftp_command "$url" "get /$big_file -o $work/out/$big_file" ;;
    up.corvane) cmd=("${corvane_cmd[@]}" put "$work/src/$up_file" "$site_url/up") ;;
    up.curl) cmd=("${curl_cmd[@]}" -T "$work/src/$up_file" "$url/up/") ;;
    up.lftp) lftp_command "$url" "put $work/src/$up_file -o /up/$up_file" ;;
    tree_down.corvane) cmd=("${corvane_cmd[@]}" get "$site_url/tree" "$work/out") ;;
    tree_down.wget) cmd=(wget -q -r -nH "${wget_mode[@]}" -P "$work/out" "$url/tree/") ;;
    tree_down.lftp) lftp_command "$url" "mirror /tree $work/out/tree" ;;
    tree_down.curl)
      cmd=("${curl_cmd[@]}" --create-dirs -o "$work/out/tree/d#1/f#2.bin"
           "$url/tree/d[00-$(printf %02d $((TREE_DIRS - 1)))]/f[000-099].bin") ;;
    tree_up.corvane) cmd=("${corvane_cmd[@]}" put "$work/src/tree" "$site_url/up") ;;
    tree_up.curl)
      cmd=("${curl_cmd[@]}" --ftp-create-dirs)
      local d f
      for d in "$work"/src/tree/d*; do
        for f in "$d"/*; do cmd+=(-T "$f" "$url/up/tree/${d##*/}/"); done
      done ;;
    tree_up.lftp) lftp_command "$url" "mirror -R $work/src/tree /up/tree" ;;
    list.corvane) cmd=("${corvane_cmd[@]}" ls "$site_url/many") ;;
    list.curl) cmd=("${curl_cmd[@]}" "$url/many/") ;;
    list.lftp) lftp_command "$url" "cls -l /many" ;;
    mirror.corvane) cmd=("${corvane_cmd[@]}" update "$work/src/tree" "$site_url/up/tree") ;;
    mirror.lftp) lftp_command "$url" "mirror -R --delete $work/src/tree /up/tree" ;;
    mirror_again.corvane) cmd=("${corvane_cmd[@]}" update "$work/src/tree2" "$site_url/up/tree") ;;
    mirror_again.lftp) lftp_command "$url" "mirror -R --delete $work/src/tree2 /up/tree" ;;
    *) echo "no command for $1.$2" >&2; return 1 ;;
  esac
}

# What every client's result must equal before its figure counts.
verify() { # scenario
  local a b
  case "$1" in
    big) a="$site/$big_file"; b="$work/out/$big_file" ;;
    up) a="$work/src/$up_file"; b="$site/up/$up_file" ;;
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
# Over TLS the peers are curl and lftp.
[ "$TLS" = 1 ] && CLIENTS[big]="corvane curl lftp"

# Retries, and the peers that the TLS probes leave out, for the report.
notes="$work/notes.tsv"
: > "$notes"
note() { # server scenario client round text
  printf '%s\t%s\t%s\t%s\t%s\n' "$@" >> "$notes"
}
# The last thing the client said on stderr, or what `problem` means.
failure_text() { # problem [exit status]
  local text
  text="$(tail -1 "$work/stderr" | tr -d '\r')"
  [ "$1" = MISMATCH ] && text="its result differs from the original"
  echo "${text:-exit status ${2:-?}}"
}

# The clients of each server and scenario that take part.
declare -A TAKING_PART=()
# Whether a peer gets through a small transfer of the scenario, the probe
# files standing in for the big ones.
probe() { # server scenario client
  local big_file=probe.bin up_file=probe.bin try status
  for try in 1 2 3; do
    reset_out "$2"
    command_for "$2" "$3" "${URL[$1]}"
    status=0
    timeout "$PROBE_SECONDS" "${cmd[@]}" > "$work/stdout" 2> "$work/stderr" || status=$?
    if [ "$status" = 0 ]; then
      verify "$2" && return 0
      probe_failure="$(failure_text MISMATCH)"
    elif [ "$status" = 124 ]; then
      probe_failure="no end within $PROBE_SECONDS s"
      return 1 # a client that hangs once hangs again
    else
      probe_failure="$(failure_text failed "$status")"
    fi
  done
  return 1
}
if [ "$TLS" = 1 ]; then
  echo "Probing the peers with $PROBE_KIB KiB over TLS ..." >&2
  for server in $SERVERS; do
    for scenario in $SCENARIOS; do
      taking_part=""
      for client in ${CLIENTS[$scenario]}; do
        if [ "$client" = corvane ] || probe "$server" "$scenario" "$client"; then
          taking_part+=" $client"
        else
          echo "  $client left out of $scenario on $server: $probe_failure" >&2
          note "$server" "$scenario" "$client" - "left out: its $PROBE_KIB KiB probe failed 3 times or hung; last: $probe_failure"
        fi
      done
      TAKING_PART["$server $scenario"]="$taking_part"
    done
  done
fi

results="$work/results.tsv"
: > "$results"
echo "Measuring: $ROUNDS rounds, servers: $SERVERS ..." >&2
for round in $(seq "$ROUNDS"); do
  for server in $SERVERS; do
    for scenario in $SCENARIOS; do
      read -ra clients <<< "${TAKING_PART[$server $scenario]:-${CLIENTS[$scenario]}}"
      n=${#clients[@]}
      for i in $(seq 0 $((n - 1))); do
        client="${clients[$(((i + round) % n))]}"
        attempts=$tries
        [ "$client" = corvane ] && attempts=1
        for attempt in $(seq "$attempts"); do
          reset_out "$scenario"
          drain_time_wait
          command_for "$scenario" "$client" "${URL[$server]}"
          status=0
          "$root/bench/timed_run.py" "$work/time.out" "${cmd[@]}" \
            > "$work/stdout" 2> "$work/stderr" || status=$?
          if [ "$status" != 0 ]; then
            problem=failed
          elif ! verify "$scenario"; then
            problem=MISMATCH
          else
            problem=""
            break
          fi
          if [ "$attempt" -lt "$attempts" ]; then
            note "$server" "$scenario" "$client" "$round" \
              "try $attempt failed, tried again: $(failure_text "$problem" "$status")"
          fi
        done
        if [ "$problem" = failed ]; then
          echo "failed: $server $scenario $client" >&2
          cat "$work/stderr" >&2
          exit 1
        fi
        if [ "$problem" = MISMATCH ]; then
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

DATA_MODE="$DATA_MODE" TLS="$TLS" NOTES="$notes" VSFTPD_LOG="$work/vsftpd.log" \
  python3 - "$results" "$BIG_MIB" "$UP_MIB" "$tree_files" "$LIST_ENTRIES" <<'PY'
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
mode = os.environ.get("DATA_MODE", "active")
tls = os.environ.get("TLS") == "1"
notes = collections.defaultdict(list)  # (server, scenario) -> lines
if tls:
    title = {k: v + " over TLS" for k, v in title.items()}
    for line in open(os.environ["NOTES"]):
        server, scenario, client, rnd, text = line.rstrip("\n").split("\t")
        where = "" if rnd == "-" else f" (round {rnd})"
        notes[(server, scenario)].append(f"{client}{where}: {text}")
    print(f"== corvane transfer benchmark over TLS: explicit FTPS, AUTH TLS and PROT P"
          f" ({mode} mode, loopback, tmpfs)")
    print("   corvane-cli ftpes:// --trust SHA-256; curl --ssl-reqd -k; lftp ftp:ssl-force,"
          " ftp:ssl-protect-data, ssl:verify-certificate no")
    print("   every server refused a plain login and a clear data connection before measuring")
    try:
        seen = collections.Counter()
        for line in open(os.environ["VSFTPD_LOG"]):
            if '"SSL version: ' in line:
                # SSL version: TLSv1.3, SSL cipher: NAME, reused, no cert
                version, cipher, reuse = line.split('"SSL version: ', 1)[1].split(", ")[:3]
                seen[(version, cipher.replace("SSL cipher: ", ""), reuse)] += 1
        if seen:
            print("   vsftpd's TLS connections, the script's checks and probes included"
                  " (a control connection starts a session, its data connections reuse it):")
        for (version, cipher, reuse), count in sorted(seen.items()):
            print(f"   {count:6} {version} {cipher}, session {reuse}")
    except FileNotFoundError:
        pass
    print()
else:
    print("== corvane transfer benchmark (%s mode, loopback, tmpfs)" % mode)
print("ratio = peer time / corvane time; above 1 means corvane is faster\n")
summary = []
for server, scenario in order:
    clients = runs[(server, scenario)]
    rounds = sorted(clients["corvane"])
    print(f"-- {server}: {title[scenario]}")
    for text in notes[(server, scenario)]:
        print(f"   ! {text}")
    for client, by_round in clients.items():
        secs = [by_round[r][0] for r in rounds]
        cpu = [by_round[r][1] for r in rounds]
        rss = max(by_round[r][2] for r in rounds)
        n, unit = amount[scenario]
        print(f"   {client:8} median {med(secs):8.3f} s {n / med(secs):10.1f} {unit:9}"
              f" CPU {med(cpu):6.3f} s   peak {rss / 1024:6.1f} MiB   rounds "
              + " ".join(f"{x:.3f}" for x in secs))
    peers = [c for c in clients if c != "corvane"]
    if not peers:
        print("   no peer took part\n")
        summary.append((server, title[scenario], float("nan")))
        continue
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
