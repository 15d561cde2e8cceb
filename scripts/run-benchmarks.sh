#!/usr/bin/env bash
# Runs every benchmark and load program built under <build>/bench, one after another.
set -euo pipefail
build=${1:-build}
found=0
# Everything the programs print also goes to a log the goal figures below are read from.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
while IFS= read -r -d '' program; do
  found=1
  echo "== ${program#"$build"/}"
  # The battle's memory is measured in a window too: give it a virtual display when there is none.
  if [ "$(basename "$program")" = bench_battle_memory ] && [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x720x24" "$program" </dev/null | tee -a "$log"
  else
    "$program" </dev/null | tee -a "$log"
  fi
done < <(find "$build/bench" -maxdepth 2 -type f -perm -u+x -name 'bench_*' -print0 2>/dev/null | sort -z)
[ "$found" -eq 1 ] || echo "no benchmarks built under $build/bench"

# --- Goals: each figure next to its goal, then the goals missed. ---------------------------
missed=()
# goal NAME VALUE OP LIMIT UNIT: prints the line and notes a miss (op: ge or le).
goal() {
  local name=$1 value=$2 op=$3 limit=$4 unit=$5 verdict=met sign='>='
  [ "$op" = le ] && sign='<='
  if [ -z "$value" ] || ! awk -v v="$value" -v l="$limit" -v op="$op" \
      'BEGIN { exit !((op == "ge" && v >= l) || (op == "le" && v <= l)) }'; then
    verdict=MISSED
    missed+=("$name")
  fi
  printf '%-56s %10s %-3s (goal %s %s%s)  %s\n' "$name" "${value:-?}" "$unit" "$sign" "$limit" "${unit:+ $unit}" \
    "$verdict"
}
# One core for the single-threaded figures, where taskset is there.
one_core=()
command -v taskset >/dev/null && one_core=(taskset -c "$(( $(nproc) - 1 ))")
bench=$build/bench
echo "== goals"

battle=$("${one_core[@]}" "$bench/battle/battle_load" 60 2>&1 | tee -a "$log")
echo "$battle"
goal "battle, 12 tanks, one core: real time" \
  "$(sed -n 's/.*real-time factor \([0-9.]*\)x.*/\1/p' <<<"$battle")" ge 100 x

render=$("${one_core[@]}" "$bench/render/render_bench" --benchmark_filter='BM_BattleFrame|BM_TreePanelFrame' 2>&1)
goal "software-rendered battle frame (mean CPU)" \
  "$(awk '/BM_BattleFrame.*_mean/ { print $4 }' <<<"$render")" le 8 ms
goal "software-rendered tank tree panel frame (mean CPU)" \
  "$(awk '/BM_TreePanelFrame.*_mean/ { print $4 }' <<<"$render")" le 8 ms

# From start to the login screen's first frame drawn off-screen (and the picture written).
shot=$(mktemp --suffix=.png)
start=$(date +%s.%N)
"$build/tanks" --scene Authorization --screenshot "$shot" --frames 1 >/dev/null 2>&1 || true
end=$(date +%s.%N)
rm -f "$shot"
goal "login screen: start to first frame" "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')" le 0.5 s

# The main menu with its four trees and the hero way built, every tank icon drawn once.
shot=$(mktemp --suffix=.png)
start=$(date +%s.%N)
"$build/tanks" --scene MainMenu --guest --screenshot "$shot" --frames 1 >/dev/null 2>&1 || true
end=$(date +%s.%N)
rm -f "$shot"
goal "main menu with trees and hero way: start to first frame" \
  "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')" le 1 s

# The relay at 80 rooms and the minimal relay, its yardstick, in turns under the same load:
# on a shared machine the moment's load moves the latency more than any relay does, so the
# minimal relay's figures stand beside the room server's.
relay=$("$bench/relay/bench_relay" --relay both --seconds 10 --rounds 2 2>&1 || true)
echo "$relay"
# relay_figure KIND PATTERN FIELD: a figure of the room or the minimal relay's block.
relay_figure() {
  awk -v kind="$1 relay:" -v pattern="$2" -v field="$3" \
    'index($0, kind) == 1 { r = 1; next } / relay: / { r = 0 } r && $0 ~ pattern { print $field; exit }' <<<"$relay"
}
room_rate=$(relay_figure room 'delivered per CPU-s' 4)
minimal_rate=$(relay_figure minimal 'delivered per CPU-s' 4)
goal "relay: delivered per CPU-s, ratio to the minimal relay" \
  "$(awk -v r="$room_rate" -v m="$minimal_rate" 'BEGIN { if (m > 0 && r != "") printf "%.2f", r / m }')" ge 0.8 ""
goal "relay: latency p99 at 80 rooms" "$(relay_figure room 'relay latency p99 ' 4)" le 1.5 ms
printf '%-56s %10s ms (the same load on the minimal relay, in turns)\n' "relay: minimal relay's latency p99 at 80 rooms" \
  "$(relay_figure minimal 'relay latency p99 ' 4)"
printf '%-56s %10s s/s room, %s s/s minimal (of %s threads)\n' "relay: the load program's client threads CPU" \
  "$(relay_figure room 'client threads CPU' 4)" "$(relay_figure minimal 'client threads CPU' 4)" \
  "$(relay_figure room 'client threads CPU' 7 | tr -d ')')"

accounts=$("$bench/accounts/accounts_load" --seconds 3 --login-seconds 1 2>&1 || true)
echo "$accounts"
for phase in saves reads; do
  rate=$(awk -v p="$phase" '$1 == p && $2 == "max" { print $9; exit }' <<<"$accounts")
  goal "accounts: $phase per second (flat out)" "${rate%/s}" ge "$([ "$phase" = saves ] && echo 5000 || echo 20000)" /s
  goal "accounts: $phase p99 at the goal rate" \
    "$(awk -v p="$phase @goal" 'index($0, p) == 1 { for (i = 1; i < NF; ++i) if ($i == "p99") { print $(i + 1); exit } }' <<<"$accounts")" le 10 ms
done
# The same load on PostgreSQL (its server on cores of its own), side by side with SQLite.
for phase in saves reads; do
  sqlite_rate=$(awk -v p="$phase" '$1 == p && $2 == "max" { print $9; exit }' <<<"$accounts")
  pg_rate=$(awk -v p="pg-$phase" '$1 == p && $2 == "max" { print $9; exit }' <<<"$accounts")
  printf '%-56s %10s %-3s\n' "accounts: PostgreSQL $phase per second (flat out)" "${pg_rate%/s}" /s
  goal "accounts: PostgreSQL $phase per second, ratio to SQLite" \
    "$(awk -v p="${pg_rate%/s}" -v s="${sqlite_rate%/s}" 'BEGIN { if (s > 0 && p != "") printf "%.2f", p / s }')" ge 0.5 x
done

slow=$("$bench/accounts/accounts_slow_clients" --seconds 5 2>&1 || true)
echo "$slow"
goal "accounts: /v1/health p99 during 200 slowloris connections" \
  "$(awk '/^health latency/ { for (i = 1; i < NF; ++i) if ($i == "p99") { print $(i + 1); exit } }' <<<"$slow")" le 100 ms

slowTls=$("$bench/accounts/accounts_slow_clients" --tls --seconds 5 2>&1 || true)
echo "$slowTls"
goal "accounts: /v1/health p99 during 200 TLS no-hello connections" \
  "$(awk '/^health latency/ { for (i = 1; i < NF; ++i) if ($i == "p99") { print $(i + 1); exit } }' <<<"$slowTls")" le 100 ms

# The object flood ran above: 48 players each instantiating 512 objects of 8 KB.
goal "relay: resident growth under the object flood" \
  "$(awk '/^relay resident/ { v = $9; sub(/^\+/, "", v); print v; exit }' "$log")" le 32 MB

# The connect flood ran above: 12,000 forged requests a second from 70,000 addresses, one in
# ten in the player's own name.
goal "relay: a player's connect during a 70,000-address connect flood (worst)" \
  "$(awk '/^player connect under the flood/ { print $10; exit }' "$log")" le 2 s

# The largest recording a player may open, of one-byte messages (ran above).
goal "replay: peak resident memory to open the largest" \
  "$(awk '/^replay open:/ { print $(NF - 1); exit }' "$log")" le 256 MB

# A tank state update on the wire (ran above): each update is delivered to the room's other
# players, so the delivery is the figure that counts.
goal "wire: bytes per tank state delivered, above UDP" \
  "$(awk '/^wire bytes/ { r = 1 } r && /down \(server to player\)/ { print $5; exit }' "$log")" le 26 B

# 64 bots in 8 rooms in one bot host against one tanks-server: the cores each uses.
bots=$(bash "$(dirname "$0")/../bench/bots/bot_load.sh" --build "$build" --bots 64 --rooms 8 --warmup 20 \
  --seconds 30 --every 30 2>&1 || true)
echo "$bots"
goal "bots: 64 bots in 8 rooms, bot host CPU" \
  "$(sed -n 's/^bots: .* host \([0-9.]*\) cores.*/\1/p' <<<"$bots")" le 1.5 cores

# The battle's resident memory ran above (off-screen and in a window): the larger peak.
goal "battle resident memory (peak)" \
  "$(awk '/^  (off-screen|window)/ { for (i = 1; i < NF; ++i) if ($i == "peak") print $(i + 1) }' "$log" | sort -n | tail -1)" le 150 MB

# The lobby in real time: a lone player's way into a battle with bots, and twelve matchmaking
# bots finding their rooms.
alone=$("$bench/lobby/lobby_load" alone 2>&1 || true)
echo "$alone"
goal "lobby: alone, \"В БОЙ!\" to the battle with bots (bot wait 15 s)" \
  "$(sed -n 's/.*battle scene \([0-9.]*\) s after.*/\1/p' <<<"$alone")" le 18 s
matchmake=$("$bench/lobby/lobby_load" matchmake 12 2>&1 || true)
echo "$matchmake"
goal "lobby: 12 matchmaking bots all in battle" \
  "$(sed -n 's/.*in battle after \([0-9.]*\) s.*/\1/p' <<<"$matchmake")" le 20 s
goal "lobby: rooms those 12 bots play in" \
  "$(sed -n 's/.*s, in \([0-9]*\) rooms.*/\1/p' <<<"$matchmake")" le 2 ""

if [ ${#missed[@]} -eq 0 ]; then
  echo "every goal met"
else
  echo "goals missed (${#missed[@]}):"
  printf '  %s\n' "${missed[@]}"
fi
