#!/usr/bin/env bash
# Whole-process timings of a font compared with itself: TeX Gyre Pagella and the same font with
# every glyph repeated 8 times (made with t1disasm and t1asm). Shows the time per glyph, how the
# time grows with the glyphs, and, when FontForge is there, the time and peak memory against its
# CompareFonts (outlines, exact, warn, hints) run the same way. Then the in-process benchmark of
# both fonts.
#   ZEN_BENCH_RUNS=n        runs per measurement, the fastest counts (default 7)
#   ZEN_BENCH_BUILD_DIR=dir release build directory (default build-bench)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
zen_install_missing "${ZEN_BUILD_PACKAGES[@]}" libbenchmark-dev t1utils tex-gyre time
# FontForge only gives the yardstick; without it the ratios are left out.
zen_install_missing fontforge-nox || echo "fontforge-nox could not be installed: no comparison with FontForge."

build="${ZEN_BENCH_BUILD_DIR:-$root/build-bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEN_BUILD_TESTS=OFF \
  -DZEN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target compare_fonts_cli compare_bench
cli="$build/bench/compare_fonts_cli"
runs="${ZEN_BENCH_RUNS:-7}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pagella="/usr/share/texmf/fonts/type1/public/tex-gyre/qplr.pfb"
t1disasm "$pagella" "$work/pagella.txt"
awk -v times=8 -f "$root/bench/repeat_glyphs.awk" "$work/pagella.txt" >"$work/pagella8.txt"
t1asm -b "$work/pagella8.txt" "$work/pagella8.pfb"

# best_of <label> command...: the fastest wall time in ms over $runs runs and the largest peak
# resident size in KB, as "ms kb".
best_of() {
  local best="" peak=0 start end ms kb
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    /usr/bin/time -o "$work/mem" -f "%M" "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    kb=$(tail -n 1 "$work/mem")
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    if [ "$kb" -gt "$peak" ]; then peak=$kb; fi
  done
  echo "$best $peak"
}

glyphs_of() {
  "$cli" "$1" "$1" "$work/count.txt" >/dev/null
  sed -n 's/^\([0-9]*\) chars in first font.*/\1/p' "$work/count.txt"
}

have_fontforge=0
command -v fontforge >/dev/null 2>&1 && have_fontforge=1
# 1 outlines, 2 exactly, 4 warn about near matches, 8 hints.
fontforge_flags=15

printf "%-12s %7s %9s %10s" "font" "glyphs" "ours ms" "us/glyph"
[ $have_fontforge = 1 ] && printf " %12s %8s %9s %9s %8s" "FontForge ms" "ratio" "ours KB" "FF KB" "mem"
printf "\n"
declare -A time_of glyphs
for name in pagella pagella8; do
  font="$pagella"
  [ $name = pagella8 ] && font="$work/pagella8.pfb"
  glyphs[$name]=$(glyphs_of "$font")
  read -r ms kb < <(best_of "$cli" "$font" "$font" "$work/report.txt")
  time_of[$name]=$ms
  per_glyph=$(awk -v ms="$ms" -v n="${glyphs[$name]}" 'BEGIN { printf "%.1f", ms * 1000 / n }')
  printf "%-12s %7s %9s %10s" "$name" "${glyphs[$name]}" "$ms" "$per_glyph"
  if [ $have_fontforge = 1 ]; then
    read -r ff_ms ff_kb < <(best_of fontforge -quiet -lang=ff -c "Open(\$1); CompareFonts(\$2, \$3, $fontforge_flags)" \
      "$font" "$font" "$work/fontforge.txt")
    awk -v a="$ms" -v b="$ff_ms" -v c="$kb" -v d="$ff_kb" \
      'BEGIN { printf " %12s %8.2f %9s %9s %8.2f", b, a / b, c, d, c / d }'
  fi
  printf "\n"
done
awk -v g1="${glyphs[pagella]}" -v g8="${glyphs[pagella8]}" -v t1="${time_of[pagella]}" -v t8="${time_of[pagella8]}" \
  'BEGIN { printf "growth: %.1f times the glyphs take %.1f times the time\n", g8 / g1, t8 / t1 }'

echo
echo "In-process comparison (no process start-up), mode 0 without plots:"
ZEN_BENCH_PAGELLA8="$work/pagella8.pfb" "$build/bench/compare_bench" \
  --benchmark_filter='BM_CompareFonts/pair:[34]/mode:0/plot:0' --benchmark_min_time=1
