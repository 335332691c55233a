#!/usr/bin/env bash
# The reference the counter benchmark measures Hlasatel against: a naive announcer in shell.
# For every chip code read from standard input it looks up today's meals (not the cancelled or
# zero-piece ones) with the mariadb client, and for each one writes the display
# line, plays the phrase "#ident# - - #pocet# $ks" clip by clip with the mpg123 program, waits
# 300 ms and marks the meal as handed out.
#   naive_announcer.sh DISPLAY-DEVICE MARIADB-COMMAND...
# The clips are taken out of the voice table once, at start.
set -u
display=$1
shift
mariadb=("$@")
clips=$(mktemp -d)
trap 'rm -rf "$clips"' EXIT

"${mariadb[@]}" --batch --skip-column-names -e "select ident, hex(snd) from tsnd where snd is not null" |
  while IFS=$'\t' read -r ident hex; do
    printf '%s' "$hex" |
      python3 -c 'import sys; sys.stdout.buffer.write(bytes.fromhex(sys.stdin.read()))' \
        >"$clips/$ident.mp3"
  done

play() {
  [ -f "$clips/$1.mp3" ] && mpg123 -q -o alsa "$clips/$1.mp3"
}

exec 3>"$display"
echo ready >&2
while IFS= read -r code; do
  meals=$("${mariadb[@]}" --batch --skip-column-names -e "
    select tobj.objednavka_id, tch.chodtxt, tobj.kusu, tsn.ident
    from tobjednavky tobj join tchody tch on tobj.chod_id = tch.chod_id
    join tsnd tsn on tch.snd_id = tsn.snd_id
    join tstravnici ts on tobj.stravnik_id = ts.stravnik_id
    join tcipy tc on ts.cip_id = tc.cip_id
    where tc.cipkod = '$code' and tobj.datum = curdate()
    and tobj.platne >= 0 and tobj.kusu > 0
    order by tch.poradichodu")
  count=$(printf '%s\n' "$meals" | grep -c .)
  n=0
  while IFS=$'\t' read -r id name pieces ident; do
    [ -n "$id" ] || continue
    n=$((n + 1))
    printf '\x0c\x1bl\x01\x01\x18%-16.16s %2sks' "$name" "$pieces" >&3
    case $pieces in 1) ks=kus ;; 2 | 3 | 4) ks=kusy ;; *) ks=kusu ;; esac
    words=("$ident" - - "$pieces" "$ks")
    for i in "${!words[@]}"; do
      word=${words[$i]}
      if [ "$word" = - ]; then
        sleep 0.1
      elif [ "$n" -lt "$count" ] || [ "$i" -lt 4 ]; then
        play "${word}_v" || play "$word"
      else
        play "$word"
      fi
    done
    sleep 0.3
    "${mariadb[@]}" -e "update tobjednavky set VydanoKusu = Kusu where objednavka_id = $id"
  done <<<"$meals"
  echo "done $code" >&2
done
