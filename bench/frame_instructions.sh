#!/bin/sh
# Instruction counts of bench_frame's measured frames, per case: the whole frame and the
# physics step inside it (PhysicsSystem::FixedStep), from callgrind, which a loaded machine
# does not disturb. Usage: bench/frame_instructions.sh BENCH_FRAME [FRAMES] [CASE...]
# (cases as numbered by bench_frame: the levels' heaviest stations, then 1..16 guards).
set -eu
bench=$1
frames=${2:-200}
shift 2 2>/dev/null || shift $#
cases=${*:-$(seq 0 23)}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf '%-22s %14s %14s %7s\n' case "frame Ir/f" "physics Ir/f" ratio
for c in $cases; do
    label=$(SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy valgrind --tool=callgrind \
        --toggle-collect='*MeasureFrames*' --callgrind-out-file="$out/cg.$c" \
        "$bench" --case "$c" --frames "$frames" --no-draw 2>/dev/null | cut -c1-22 |
        sed 's/ *$//') || true
    [ -s "$out/cg.$c" ] || continue
    total=$(callgrind_annotate "$out/cg.$c" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}')
    physics=$(callgrind_annotate --inclusive=yes "$out/cg.$c" 2>/dev/null |
        awk '/PhysicsSystem::FixedStep\(float\)/ {gsub(",", "", $1); print $1; exit}')
    awk -v l="$label" -v t="$total" -v p="${physics:-0}" -v f="$frames" 'BEGIN {
        printf "%-22s %14.0f %14.0f %7.2f\n", l, t / f, p / f, (p > 0 ? t / p : 0) }'
done
