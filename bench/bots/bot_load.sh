#!/usr/bin/env bash
# Bots at scale: one `tanks --bot N --rooms R` process against one tanks-server on loopback.
# After a warm-up (the rooms fill and their battles start) it measures the CPU each process
# uses, in cores, and samples the resident memory of both every --every seconds; with a long
# --seconds it is the soak test (no crash, memory flat after the first minutes).
#
#   bot_load.sh [--build DIR] [--bots 64] [--rooms 8] [--warmup 20] [--seconds 30] [--every 60]
#   (BOT_LOG=info shows the bot host's room joins in its log, kept when a process dies)
#
# Prints per sample "t=... host ... MB ... server ... MB", then the summary lines
#   bots: N bots in R rooms, host C cores, server C cores
#   bots: resident memory host A -> B MB (+G %), server A -> B MB (+G %)
# and exits 1 when either process died.
set -euo pipefail
build=build bots=64 rooms=8 warmup=20 seconds=30 every=60
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2 ;;
    --bots) bots=$2 ;;
    --rooms) rooms=$2 ;;
    --warmup) warmup=$2 ;;
    --seconds) seconds=$2 ;;
    --every) every=$2 ;;
    *) echo "bot_load.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done

work=$(mktemp -d)
server_pid='' host_pid='' keep=0
cleanup() {
  # Only the two processes started here.
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  if [ "$keep" = 1 ]; then echo "bots: logs kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# A free pair of ports: the server says when it cannot bind, then another pair is tried.
for try in 1 2 3 4 5 6 7 8; do
  port=$(( 20000 + RANDOM % 20000 ))
  "$build/tanks-server" --rooms-port "$port" --http-port "$(( port + 1 ))" --db "$work/accounts.db" \
    --peers-per-address "$(( bots + 8 ))" --connects-per-address "$(( bots * 2 ))" \
    >"$work/server.log" 2>&1 </dev/null &
  server_pid=$!
  for _ in $(seq 50); do
    grep -q 'rooms on udp' "$work/server.log" 2>/dev/null && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q 'rooms on udp' "$work/server.log" && break
  wait "$server_pid" 2>/dev/null || true
  server_pid=''
done
[ -n "$server_pid" ] || { echo "bots: the server did not start"; cat "$work/server.log"; exit 1; }

"$build/tanks" --bot "$bots" --rooms "$rooms" --server "127.0.0.1:$port" --log "${BOT_LOG:-warning}" \
  >"$work/host.log" 2>&1 </dev/null &
host_pid=$!

ticks=$(getconf CLK_TCK)
# CPU seconds (user + system) of a process so far.
cpu() { awk -v t="$ticks" '{ sub(/.*\) /, ""); print ($12 + $13) / t }' "/proc/$1/stat"; }
rss() { awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
alive() { kill -0 "$host_pid" 2>/dev/null && kill -0 "$server_pid" 2>/dev/null; }
# Which process ended and how, with the end of both logs; the logs are kept.
died() {
  keep=1
  local name pid status
  for name in host server; do
    pid=${name}_pid
    kill -0 "${!pid}" 2>/dev/null && continue
    status=0
    wait "${!pid}" || status=$?
    echo "bots: the $name ended with status $status"
    eval "${name}_pid=''"
  done
  tail -n 20 "$work/host.log" "$work/server.log"
}

sleep "$warmup"
alive || { echo "bots: a process died during the warm-up"; died; exit 1; }
start=$(date +%s.%N)
host_cpu0=$(cpu "$host_pid") server_cpu0=$(cpu "$server_pid")
host_rss0=$(rss "$host_pid") server_rss0=$(rss "$server_pid")
echo "t=0s host $host_rss0 MB server $server_rss0 MB"
elapsed=0
while [ "$elapsed" -lt "$seconds" ]; do
  step=$(( seconds - elapsed < every ? seconds - elapsed : every ))
  sleep "$step"
  elapsed=$(( elapsed + step ))
  alive || break
  echo "t=${elapsed}s host $(rss "$host_pid") MB server $(rss "$server_pid") MB"
done
if ! alive; then
  echo "bots: a process died after ${elapsed}s"
  died
  exit 1
fi
end=$(date +%s.%N)
host_cpu1=$(cpu "$host_pid") server_cpu1=$(cpu "$server_pid")
host_rss1=$(rss "$host_pid") server_rss1=$(rss "$server_pid")
awk -v b="$bots" -v r="$rooms" -v s="$start" -v e="$end" -v h0="$host_cpu0" -v h1="$host_cpu1" \
    -v s0="$server_cpu0" -v s1="$server_cpu1" \
  'BEGIN { w = e - s; printf "bots: %d bots in %d rooms, host %.2f cores, server %.2f cores\n", b, r, (h1 - h0) / w, (s1 - s0) / w }'
awk -v h0="$host_rss0" -v h1="$host_rss1" -v s0="$server_rss0" -v s1="$server_rss1" \
  'BEGIN { printf "bots: resident memory host %.1f -> %.1f MB (%+.1f %%), server %.1f -> %.1f MB (%+.1f %%)\n",
           h0, h1, (h1 / h0 - 1) * 100, s0, s1, (s1 / s0 - 1) * 100 }'
# What went wrong in the host, if anything: errors are few and worth a look.
errors=$(grep -c -i 'error' "$work/host.log" || true)
echo "bots: $errors error lines in the host's log"
