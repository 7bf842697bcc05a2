#!/usr/bin/env bash
# Synthesises every sound effect of the game into assets/audio/ with sox.
# Deterministic (sox -R seeds noise and dither the same way every run) and
# idempotent: rerunning rewrites the same bytes.
# Usage: tools/gen_sounds.sh [OUT_DIR]   (default: assets/audio)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT="${1:-$ROOT/assets/audio}"
mkdir -p "$OUT"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT

RATE=44100
# Work files are 32-bit so intermediate steps lose nothing; the rate goes before
# -n so no resampler (and its rounding noise) sneaks in.
SYN=(sox -R -V1 -r "$RATE" -c 1 -n -b 32)

# Arithmetic for the parameters (awk, so no extra tool is needed).
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

# syn OUT.wav synth-and-effects...   (a fresh synthesised clip)
syn() { local o=$1; shift; "${SYN[@]}" "$T/$o" "$@"; }
# fx IN OUT effects...               (process a work file)
fx() { local i=$1 o=$2; shift 2; sox -R -V1 "$T/$i" -b 32 "$T/$o" "$@"; }
# mix OUT IN VOL [IN VOL]...         (sum with relative volumes, shorter inputs padded)
# The volumes are scaled to add up to 1 so the sum can never clip; fin restores the level.
mix() {
  local o=$1; shift
  local pairs=("$@") total=0 args=() j
  for ((j = 1; j < ${#pairs[@]}; j += 2)); do total=$(calc "$total + ${pairs[j]}"); done
  for ((j = 0; j < ${#pairs[@]}; j += 2)); do
    args+=(-v "$(calc "${pairs[j + 1]} / $total")" "$T/${pairs[j]}")
  done
  sox -R -V1 -m "${args[@]}" -b 32 "$T/$o"
}
# mixraw OUT IN...                  (plain sum, for cross-fades that must keep their level)
mixraw() { local o=$1; shift; local a=(); for f in "$@"; do a+=(-v 1 "$T/$f"); done; sox -R -V1 -m "${a[@]}" -b 32 "$T/$o"; }
# cat_ OUT IN...                     (one after the other)
cat_() { local o=$1; shift; local a=(); for f in "$@"; do a+=("$T/$f"); done; sox -R -V1 "${a[@]}" -b 32 "$T/$o"; }
# cut SRC OFFSET LEN OUT effects...  (a slice of a long noise bed, so variants differ)
cut() { local s=$1 off=$2 len=$3 o=$4; shift 4; sox -R -V1 "$T/$s" -b 32 "$T/$o" trim "$off" "$len" "$@"; }
# fin IN NAME [loop]                 (16-bit mono 44.1 kHz, peak normalised to -3 dBFS)
# One-shots get 1 ms / 10 ms edge fades so they never start or stop on a click;
# the loop keeps its edges, which already meet.
fin() {
  local edges=(fade t 0.001 -0 0.01)
  [ "${3:-}" = loop ] && edges=()
  sox -R -V1 "$T/$1" -r "$RATE" -c 1 -b 16 -e signed-integer "$OUT/$2.wav" "${edges[@]}" gain -n -3
}

# Percussive decay: three stacked linear fades give a cubic, close to exponential.
decay() { local d=$1; echo fade t 0 "$d" "$d" fade t 0 "$d" "$d" fade t 0 "$d" "$d"; }

# Long noise beds, sliced at different offsets for variety.
syn white.wav synth 8 whitenoise gain -6
syn pink.wav synth 8 pinknoise gain -6
syn brown.wav synth 8 brownnoise gain -6

# A bell-like ding: sine plus a quieter octave and a hint of fifth above it.
ding() { # OUT FREQ LEN
  local o=$1 f=$2 l=$3
  syn "d1_$o" synth "$l" sine "$f" fade t 0.002 $(decay "$l")
  syn "d2_$o" synth "$l" sine "$(calc "$f*2")" fade t 0.002 $(decay "$(calc "$l*0.5")")
  syn "d3_$o" synth "$l" sine "$(calc "$f*3")" fade t 0.001 $(decay "$(calc "$l*0.25")")
  mix "$o" "d1_$o" 1 "d2_$o" 0.35 "d3_$o" 0.12
}

# ---- click: a tiny bright tick with a body underneath ----------------------
syn c_tone.wav synth 0.05 sine 1900:700 fade t 0.001 $(decay 0.05)
cut white.wav 0.3 0.012 c_noise.wav highpass 2500 fade t 0.0005 0.012 0.011
mix c.wav c_tone.wav 1 c_noise.wav 0.5
fin c.wav click

# ---- click_refused: a dull low double buzz ("uh-uh") for a press that is refused
syn cr_a.wav synth 0.07 square 220 lowpass 900 fade t 0.002 0.07 0.03
syn cr_b.wav synth 0.09 square 165 lowpass 800 fade t 0.002 0.09 0.05
fx cr_b.wav cr_bd.wav pad 0.1
mix cr.wav cr_a.wav 1 cr_bd.wav 1
fin cr.wav click_refused

# ---- coin: two quick rising notes, the second rings -----------------------
ding co1.wav 1318.5 0.09
ding co2.wav 1760 0.45
fx co2.wav co2d.wav pad 0.07
mix co.wav co1.wav 0.8 co2d.wav 1
fin co.wav coin

# ---- coins_short: three dings a little apart ------------------------------
ding cs1.wav 1568 0.3
ding cs2.wav 1976 0.3
ding cs3.wav 2349 0.4
fx cs2.wav cs2d.wav pad 0.08
fx cs3.wav cs3d.wav pad 0.17
mix cs.wav cs1.wav 0.8 cs2d.wav 0.9 cs3d.wav 1
fin cs.wav coins_short

# ---- coins_long: a 1.2 s cascade over a pentatonic set ---------------------
notes=(1568 1760 2093 2349 1760 2637 2093 2349 2637 3136 2349 2637 3136)
args=()
i=0
for f in "${notes[@]}"; do
  at=$(calc "$i*0.072")
  len=0.28; [ "$i" -eq $((${#notes[@]} - 1)) ] && len=0.36
  ding "cl$i.wav" "$f" "$len"
  fx "cl$i.wav" "cl${i}d.wav" pad "$at"
  # alternate loudness a little so the cascade does not sound machine-gunned
  v=0.8; [ $((i % 3)) -eq 1 ] && v=0.6; [ $((i % 3)) -eq 2 ] && v=0.7
  args+=("cl${i}d.wav" "$v")
  i=$((i + 1))
done
mix cl.wav "${args[@]}"
fx cl.wav clt.wav trim 0 1.2 fade t 0 1.2 0.05
fin clt.wav coins_long

# ---- arrow_hit: a woody thunk ---------------------------------------------
syn ah_low.wav synth 0.2 sine 190:55 fade t 0.001 $(decay 0.16)
syn ah_knock.wav synth 0.05 triangle 420:300 fade t 0.001 $(decay 0.05)
cut brown.wav 1.1 0.08 ah_noise.wav lowpass 1200 fade t 0.001 $(decay 0.07)
cut white.wav 1.7 0.015 ah_tick.wav bandpass 3000 1500h fade t 0 0.015 0.014
mix ah.wav ah_low.wav 1 ah_knock.wav 0.5 ah_noise.wav 0.7 ah_tick.wav 0.25
fin ah.wav arrow_hit

# ---- balloon_explode: a sharp pop with a short rubbery tail ---------------
cut white.wav 2.0 0.14 bp_burst.wav highpass 700 lowpass 7000 fade t 0.0005 $(decay 0.1)
syn bp_thump.wav synth 0.07 sine 520:140 fade t 0.0005 $(decay 0.06)
cut pink.wav 2.5 0.2 bp_tail.wav bandpass 1800 1200h fade t 0.005 $(decay 0.2)
mix bp.wav bp_burst.wav 1 bp_thump.wav 0.6 bp_tail.wav 0.3
fin bp.wav balloon_explode

# ---- bow_shoot: a string twang with an air whoosh --------------------------
syn bs_twang.wav synth 0.45 pluck 147 0 0 60 gain -6 lowpass 3500 fade t 0.001 $(decay 0.45)
syn bs_bend.wav synth 0.3 sine 330:196 fade t 0.002 $(decay 0.3)
syn bs_twang2.wav synth 0.3 pluck 294 gain -6 lowpass 5000 fade t 0.001 $(decay 0.2)
cut pink.wav 3.0 0.35 bs_air.wav bandpass 2200 1800h fade t 0.08 0.35 0.25
mix bs.wav bs_twang.wav 1 bs_bend.wav 0.45 bs_twang2.wav 0.3 bs_air.wav 0.45
fin bs.wav bow_shoot

# ---- soo: the extinguisher's spray hiss ------------------------------------
cut white.wav 3.5 0.6 so_hiss.wav highpass 2500 lowpass 11000 fade q 0.04 0.6 0.3
cut pink.wav 4.0 0.6 so_body.wav bandpass 1200 1000h fade q 0.06 0.6 0.35
mix so.wav so_hiss.wav 1 so_body.wav 0.5
fx so.wav so2.wav tremolo 23 15
fin so2.wav soo

# ---- house_crash_0..4: crunches of wood and plaster, each its own mix ------
# per variant: thump start Hz, thump length, bed low-pass Hz, bed length,
# crackle count, crackle spacing s, crackle band centre Hz
crash_params=(
  "95 0.35 1400 0.55 6 0.045 2200"
  "75 0.45 900  0.70 8 0.055 1600"
  "120 0.28 2200 0.45 5 0.035 3000"
  "85 0.40 1100 0.65 9 0.040 1900"
  "105 0.32 1800 0.50 7 0.050 2600"
)
for n in 0 1 2 3 4; do
  read -r tf tl lp bl cc cs cf <<<"${crash_params[$n]}"
  base=$(calc "0.9*$n + 0.2")
  syn "hc${n}_thump.wav" synth "$tl" sine "$tf:$(calc "$tf*0.45")" fade t 0.002 $(decay "$tl")
  cut brown.wav "$base" "$bl" "hc${n}_bed.wav" lowpass "$lp" fade t 0.003 $(decay "$bl")
  cut white.wav "$base" "$bl" "hc${n}_grit.wav" bandpass "$cf" 2500h fade t 0.001 $(decay "$(calc "$bl*0.7")")
  args=("hc${n}_thump.wav" 0.9 "hc${n}_bed.wav" 0.9 "hc${n}_grit.wav" 0.35)
  for ((k = 0; k < cc; k++)); do
    # crackles crowd the start and thin out, like pieces settling
    at=$(calc "$cs*$k + $cs*$k*$k*0.12 + 0.005*(($k*7+$n*3)%5)")
    cl=$(calc "0.018 + 0.006*(($k+$n)%3)")
    fc=$(calc "$cf*(0.7 + 0.15*(($k*5+$n)%5))")
    cut white.wav "$(calc "$base + 0.31*$k + 0.05")" "$cl" "hc${n}_k$k.wav" \
      bandpass "$fc" 0.8q fade t 0.0005 $(decay "$cl") pad "$at"
    args+=("hc${n}_k$k.wav" "$(calc "0.9 * 0.82^$k")")
  done
  mix "hc$n.wav" "${args[@]}"
  fin "hc$n.wav" "house_crash_$n"
done

# ---- fire_loop: soft crackle over a low rumble, seamless at 1 s ------------
# Bed of 1.2 s; its last 0.2 s is cross-faded onto its first 0.2 s, so the end
# of the 1 s loop runs straight into its start.
cut brown.wav 5.0 1.2 fl_bed.wav lowpass 450 gain -n
cut pink.wav 5.5 1.2 fl_air.wav bandpass 900 700h gain -n
mix fl_bed2.wav fl_bed.wav 0.8 fl_air.wav 0.15
fx fl_bed2.wav fl_head.wav trim 0 0.2 fade q 0.2 0.2 0
fx fl_bed2.wav fl_tail.wav trim 1.0 0.2 fade q 0 0.2 0.2
fx fl_bed2.wav fl_mid.wav trim 0.2 0.8
mixraw fl_seam.wav fl_head.wav fl_tail.wav
cat_ fl_loop.wav fl_seam.wav fl_mid.wav
# pops well inside the loop so each has died away before the seam
pops=(0.06 0.13 0.21 0.27 0.38 0.44 0.52 0.61 0.66 0.74 0.83 0.9)
# the bed stays well under the pops: a soft bed, crackles on top
args=(fl_loop.wav 0.22)
i=0
for at in "${pops[@]}"; do
  pl=$(calc "0.006 + 0.004*(($i*3)%4)")
  fc=$(calc "1500 + 600*(($i*7)%5)")
  cut white.wav "$(calc "6.0 + 0.13*$i")" "$pl" "fl_p$i.wav" bandpass "$fc" 1q gain -n fade t 0.0003 $(decay "$pl") pad "$at"
  args+=("fl_p$i.wav" "$(calc "0.6 + 0.13*(($i*5)%4)")")
  i=$((i + 1))
done
mix fl.wav "${args[@]}"
fx fl.wav flt.wav trim 0 1.0
fin flt.wav fire_loop loop

# ---- fail: a descending trombone-ish 'wah-wah' -----------------------------
horn() { # OUT FREQ LEN
  local o=$1 f=$2 l=$3
  syn "h1_$o" synth "$l" sawtooth "$f" gain -8 lowpass 1400 lowpass 2200 fade h 0.06 "$l" "$(calc "$l*0.55")"
  syn "h2_$o" synth "$l" square "$(calc "$f*1.004")" gain -8 lowpass 900 fade h 0.08 "$l" "$(calc "$l*0.6")"
  mix "$o" "h1_$o" 1 "h2_$o" 0.4
}
horn fa1.wav 392 0.2
horn fa2.wav 370 0.2
horn fa3.wav 349 0.2
horn fa4.wav 330 0.6
fx fa4.wav fa4b.wav gain -6 tremolo 6 35 bend 0.2,-150,0.5
cat_ fa.wav fa1.wav fa2.wav fa3.wav fa4b.wav
fin fa.wav fail

# ---- win: a rising bell jingle ending on a bright chord --------------------
ding w1.wav 1046.5 0.25
ding w2.wav 1318.5 0.25
ding w3.wav 1568 0.25
ding w4.wav 2093 0.6
ding w5.wav 2637 0.55
fx w2.wav w2d.wav pad 0.09
fx w3.wav w3d.wav pad 0.18
fx w4.wav w4d.wav pad 0.27
fx w5.wav w5d.wav pad 0.29
cut white.wav 7.0 0.5 w_sp.wav highpass 6000 fade t 0.05 0.5 0.4 pad 0.27
mix w.wav w1.wav 0.8 w2d.wav 0.8 w3d.wav 0.85 w4d.wav 1 w5d.wav 0.5 w_sp.wav 0.08
fin w.wav win

# ---- cheer: a short brass fanfare over a crowd 'yay' -----------------------
brass() { # OUT FREQ LEN
  local o=$1 f=$2 l=$3
  syn "b1_$o" synth "$l" sawtooth "$f" gain -8 lowpass 2600 lowpass 3500 fade h 0.02 "$l" "$(calc "$l*0.4")"
  syn "b2_$o" synth "$l" sawtooth "$(calc "$f*1.006")" gain -8 lowpass 2000 fade h 0.03 "$l" "$(calc "$l*0.4")"
  mix "$o" "b1_$o" 1 "b2_$o" 0.6
}
brass ch1.wav 392 0.13
brass ch2.wav 523.3 0.13
brass ch3.wav 659.3 0.13
brass ch4a.wav 784 1.05
brass ch4b.wav 523.3 1.05
brass ch4c.wav 659.3 1.05
mix ch4.wav ch4a.wav 1 ch4b.wav 0.6 ch4c.wav 0.6
fx ch4.wav ch4v.wav tremolo 5.5 12
cat_ chf.wav ch1.wav ch2.wav ch3.wav ch4v.wav
# crowd: several band-passed noise 'voices' with their own wobble
cut pink.wav 0.5 1.5 cr1.wav bandpass 700 500h tremolo 7 60 fade q 0.25 1.5 0.9
cut pink.wav 2.2 1.5 cr2.wav bandpass 1300 800h tremolo 9.5 55 fade q 0.3 1.5 0.8
cut pink.wav 4.1 1.5 cr3.wav bandpass 2400 1200h tremolo 12 50 fade q 0.35 1.5 0.7
cut white.wav 5.3 1.5 cr4.wav bandpass 3200 1500h tremolo 4 40 fade q 0.4 1.5 0.9
mix crowd.wav cr1.wav 1 cr2.wav 0.9 cr3.wav 0.6 cr4.wav 0.3
mix chr.wav chf.wav 1 crowd.wav 0.9
fx chr.wav chrt.wav trim 0 1.5 fade t 0 1.5 0.3
fin chrt.wav cheer

# ---- the balloon race -------------------------------------------------------
# race_grab: a rubbery squeak rising as a balloon is caught
syn rg_sq.wav synth 0.16 sine 620:1240 fade t 0.003 $(decay 0.16)
syn rg_sq2.wav synth 0.16 triangle 1240:2480 fade t 0.003 $(decay 0.1)
cut pink.wav 5.5 0.05 rg_rub.wav bandpass 2600 1600h fade t 0.001 0.05 0.04
mix rg.wav rg_sq.wav 1 rg_sq2.wav 0.25 rg_rub.wav 0.3
fin rg.wav race_grab
# race_release: a soft falling "pwoo" as a balloon floats away
syn rr_tone.wav synth 0.3 sine 900:420 fade t 0.01 $(decay 0.3)
cut pink.wav 6.0 0.25 rr_air.wav bandpass 1400 900h fade t 0.02 0.25 0.2
mix rr.wav rr_tone.wav 1 rr_air.wav 0.35
fin rr.wav race_release
# race_leap: a springy boing with an upward whoosh
syn rl_boing.wav synth 0.35 sine 180:520 tremolo 18 30 fade t 0.002 $(decay 0.35)
cut white.wav 6.5 0.3 rl_air.wav bandpass 1800 1400h fade t 0.04 0.3 0.22
mix rl.wav rl_boing.wav 1 rl_air.wav 0.4
fin rl.wav race_leap
# race_perfect: a bright arpeggio of three dings
ding rp1.wav 784 0.35
ding rp2.wav 988 0.35
ding rp3.wav 1319 0.6
fx rp2.wav rp2d.wav pad 0.09
fx rp3.wav rp3d.wav pad 0.18
mix rp.wav rp1.wav 1 rp2d.wav 1 rp3d.wav 1.1
fin rp.wav race_perfect
# race_crash: a heavy thud with a clatter
syn rc_thud.wav synth 0.4 sine 110:40 fade t 0.001 $(decay 0.4)
cut brown.wav 6.8 0.35 rc_bed.wav lowpass 900 fade t 0.001 $(decay 0.3)
cut white.wav 7.2 0.25 rc_clat.wav bandpass 2500 1500h tremolo 30 70 fade t 0.001 $(decay 0.25)
mix rc.wav rc_thud.wav 1 rc_bed.wav 0.8 rc_clat.wav 0.35
fin rc.wav race_crash
# race_pass: a quick whoosh going by, low to high
cut pink.wav 7.0 0.45 rps_air.wav bandpass 1100 900h fade q 0.2 0.45 0.22
syn rps_tone.wav synth 0.45 sine 300:700 fade q 0.2 0.45 0.22 gain -10
mix rps.wav rps_air.wav 1 rps_tone.wav 0.3
fin rps.wav race_pass

echo "gen_sounds: wrote $(ls "$OUT"/*.wav | wc -l) sounds to $OUT"
