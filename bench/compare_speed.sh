#!/usr/bin/env bash
# Whole-process timings of a font compared with itself: TeX Gyre Pagella and the same font with
# every glyph repeated 8 times (made with t1disasm and t1asm). Shows the time per glyph, how the
# time grows with the glyphs, and, when FontForge is there, the time and peak memory against its
# CompareFonts (outlines, exact, warn, hints) run the same way. Then the in-process benchmark of
# both fonts.
# Times are CPU times (user and system) of the whole process, the least of several runs: on a
# shared machine the wall time says more about the neighbours (it is shown too). Each run is
# spawned by bench/cpu_time.py rather than forked from a shell loop, whose copy of the shell cost
# each process about 15 ms on the machine measured, more than a small font's whole comparison.
#   ZEN_BENCH_RUNS=n        batches per measurement (default 3)
#   ZEN_BENCH_BATCH=n       processes per batch (default 5); the fastest of all runs counts
#   ZEN_BENCH_BUILD_DIR=dir release build directory (default build-bench)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
zen_install_missing "${ZEN_BUILD_PACKAGES[@]}" libbenchmark-dev t1utils tex-gyre time python3
# FontForge only gives the yardstick; without it the ratios are left out.
zen_install_missing fontforge-nox || echo "fontforge-nox could not be installed: no comparison with FontForge."

build="${ZEN_BENCH_BUILD_DIR:-$root/build-bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEN_BUILD_TESTS=OFF \
  -DZEN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target compare_fonts_cli compare_bench
cli="$build/bench/compare_fonts_cli"
runs="${ZEN_BENCH_RUNS:-3}"
batch="${ZEN_BENCH_BATCH:-5}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pagella="/usr/share/texmf/fonts/type1/public/tex-gyre/qplr.pfb"
t1disasm "$pagella" "$work/pagella.txt"
awk -v times=8 -f "$root/bench/repeat_glyphs.awk" "$work/pagella.txt" >"$work/pagella8.txt"
t1asm -b "$work/pagella8.txt" "$work/pagella8.pfb"

# best_of command...: "cpu_ms wall_ms kb": the least CPU and wall time of one process over
# $runs * $batch runs, and the peak resident size of one process in KB.
best_of() {
  local cpu wall
  read -r cpu wall < <(python3 "$root/bench/cpu_time.py" $((runs * batch)) "$@")
  /usr/bin/time -o "$work/mem" -f "%M" "$@" >/dev/null 2>&1 || true
  echo "$cpu $wall $(tail -n 1 "$work/mem")"
}

glyphs_of() {
  "$cli" "$1" "$1" "$work/count.txt" >/dev/null
  sed -n 's/^\([0-9]*\) chars in first font.*/\1/p' "$work/count.txt"
}

have_fontforge=0
command -v fontforge >/dev/null 2>&1 && have_fontforge=1
# 1 outlines, 2 exactly, 4 warn about near matches, 8 hints.
fontforge_flags=15

printf "%-9s %6s %8s %8s %9s" "font" "glyphs" "cpu ms" "wall ms" "us/glyph"
[ $have_fontforge = 1 ] && printf " %9s %9s %6s %8s %8s %5s" "FF cpu ms" "FF wall" "ratio" "ours KB" "FF KB" "mem"
printf "\n"
declare -A time_of glyphs
for name in pagella pagella8; do
  font="$pagella"
  [ $name = pagella8 ] && font="$work/pagella8.pfb"
  glyphs[$name]=$(glyphs_of "$font")
  read -r ms wall kb < <(best_of "$cli" "$font" "$font" "$work/report.txt")
  time_of[$name]=$ms
  per_glyph=$(awk -v ms="$ms" -v n="${glyphs[$name]}" 'BEGIN { printf "%.1f", ms * 1000 / n }')
  printf "%-9s %6s %8s %8s %9s" "$name" "${glyphs[$name]}" "$ms" "$wall" "$per_glyph"
  if [ $have_fontforge = 1 ]; then
    read -r ff_ms ff_wall ff_kb < <(best_of fontforge -quiet -lang=ff \
      -c "Open(\$1); CompareFonts(\$2, \$3, $fontforge_flags)" "$font" "$font" "$work/fontforge.txt")
    awk -v a="$ms" -v b="$ff_ms" -v w="$ff_wall" -v c="$kb" -v d="$ff_kb" \
      'BEGIN { printf " %9s %9s %6.2f %8s %8s %5.2f", b, w, a / b, c, d, c / d }'
  fi
  printf "\n"
done
awk -v g1="${glyphs[pagella]}" -v g8="${glyphs[pagella8]}" -v t1="${time_of[pagella]}" -v t8="${time_of[pagella8]}" \
  'BEGIN { printf "growth: %.1f times the glyphs take %.1f times the time\n", g8 / g1, t8 / t1 }'

echo
echo "In-process comparison (no process start-up), mode 0 without plots:"
ZEN_BENCH_PAGELLA8="$work/pagella8.pfb" "$build/bench/compare_bench" \
  --benchmark_filter='BM_CompareFonts/pair:[34]/mode:0/plot:0' --benchmark_min_time=1
