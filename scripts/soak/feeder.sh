#!/usr/bin/env bash
# feeder.sh SOAK-DIR TERMINALS SECONDS BEGAN: the diners. Each terminal reads its own chips
# one after another, now and then one it read before ("already handed out"); once a minute
# terminals 0 and 1 read the same chip at the same moment. Before each read the terminal has
# been silent (display, sound, errors) for a moment, so what it shows can be told by chip;
# every read goes into t<T>/reads.log as "time code display-offset", the last one, the probe,
# with "probe" and the number of lines on standard error before it.
set -uo pipefail
soak=$1 terminals=$2 seconds=$3 began=$4
end=$((began + seconds))

shown() { # bytes the terminal's displays received so far
  cat "$soak/t$1"/display*.raw 2>/dev/null | wc -c
}
activity() { # what the terminal has shown, played and reported so far
  echo "$(shown "$1") $(cat "$soak/t$1/sound.bytes" 2>/dev/null) $(wc -c <"$soak/t$1/stderr.log")"
}
quiet() { # waits until terminal T has been silent for 3 s (at most 30 s): its last chip is done
  local last now still=0 i
  last=$(activity "$1")
  for i in $(seq 60); do
    sleep 0.5
    now=$(activity "$1")
    if [ "$now" = "$last" ] && [ ! -e "$soak/t$1/stalled" ]; then
      still=$((still + 1))
    else
      still=0
    fi
    ((still >= 6)) && return
    last=$now
  done
}
read_chip() { # read_chip T CODE
  echo "$(date +%s.%N) $2 $(shown "$1")" >>"$soak/t$1/reads.log"
  echo "$2" >"$soak/t$1/codes.fifo"
}

terminal() {
  local t=$1 k=0 n=0 code
  local -a mine=() earlier=()
  mapfile -t mine < <(awk -v t="$t" -v n="$terminals" 'NR % n == t' "$soak/dealt")
  while (($(date +%s) < end)); do
    quiet "$t"
    # Terminals 0 and 1 read shared chip k together at minute k (+30 s).
    if ((t < 2)) && (($(date +%s) >= began + 30 + 60 * k - 3)); then
      k=$((k + 1))
      code=$(sed -n "${k}p" "$soak/shared")
      [ -n "$code" ] || continue
      while (($(date +%s) < began + 30 + 60 * (k - 1))); do sleep 0.05; done
      read_chip "$t" "$code"
      continue
    fi
    code=${mine[n]:-}
    if [ -z "$code" ] || ((${#earlier[@]} > 0 && RANDOM % 5 == 0)); then
      # Once its own chips are used up, the terminal serves diners who come back until the
      # run's time is over: the run lasts as long as it was asked to.
      ((${#earlier[@]} > 0)) || break
      code=${earlier[RANDOM % ${#earlier[@]}]}
    else
      n=$((n + 1))
      earlier+=("$code")
    fi
    read_chip "$t" "$code"
  done
  # After every fault, one more chip: the terminal still reads when it answers this one.
  quiet "$t"
  code=$(sed -n "$((t + 1))p" "$soak/probes")
  echo "$(date +%s.%N) $code $(shown "$t") probe $(wc -l <"$soak/t$t/stderr.log")" \
    >>"$soak/t$t/reads.log"
  echo "$code" >"$soak/t$t/codes.fifo"
  quiet "$t"
}

for t in $(seq 0 $((terminals - 1))); do
  terminal "$t" &
done
wait
