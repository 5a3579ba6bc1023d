#!/usr/bin/env bash
# A shoot of 24 photos of 6000 x 4000 (q92 JPEG) stamped three ways: from the
# batch dialog (its Start to its end, thumbnails already read), by
# `vellinor-cli stamp -j 2 ... --out-dir`, and by `vips copy in.jpg
# out.jpg[Q=92]` on the same files one after another. Files in the page
# cache, runs alternating; the best of each is compared. Targets: the dialog
# and the command line within 5 % of each other, both <= 0.5 x the vips loop.
#   bench/batch_compare.sh [BUILD_DIR] [RUNS]
# BUILD_DIR (default build/bench) is a Release build with the benchmarks; it
# is made when missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
runs=${2:-3}
command -v vips >/dev/null || { echo "batch_compare: vips not installed (scripts/install-deps --bench)"; exit 0; }
if [[ ! -x "$build/bench/batch_dialog_run" || ! -x "$build/vellinor-cli" ]]; then
  "$root/scripts/build" "$build" -DCMAKE_BUILD_TYPE=Release -DVELLINOR_TESTS=OFF
fi
cli=$build/vellinor-cli
dialog=$build/bench/batch_dialog_run
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$root/bench/make_photo.sh" "$work/photo.jpg"
mkdir "$work/in"
for i in $(seq -w 1 24); do cp "$work/photo.jpg" "$work/in/photo$i.jpg"; done
cat "$work"/in/*.jpg >/dev/null

source "$root/bench/timing.sh"
fresh() { rm -rf "$work/$1"; mkdir "$work/$1"; }
batch() { "$cli" stamp "$work"/in/*.jpg --out-dir "$work/ours" -j 2; }
loop() { for f in "$work"/in/*.jpg; do vips copy "$f" "$work/vips/$(basename "$f")[Q=92]"; done; }
dialogs=() ours=() vipses=()
for ((i = 0; i < runs; i++)); do
  fresh dialog
  dialogs+=("$(QT_QPA_PLATFORM=offscreen "$dialog" "$work/dialog" "$work"/in/*.jpg 2>/dev/null)")
  fresh ours
  ours+=("$(seconds batch)")
  fresh vips
  vipses+=("$(seconds loop)")
done
for d in dialog ours vips; do
  [[ $(ls "$work/$d" | wc -l) -eq 24 ]] || { echo "batch_compare: $d wrote too few pictures"; exit 1; }
done
cmp -s "$work/dialog/photo01.jpg" "$work/ours/photo01.jpg" ||
  { echo "batch_compare: the dialog and the command line wrote different files"; exit 1; }
g=$(best "${dialogs[@]}") o=$(best "${ours[@]}") v=$(best "${vipses[@]}")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
printf 'batch dialog, 24 photos:            %.3f s (best of %d)\n' "$g" "$runs"
printf 'vellinor-cli stamp -j 2, 24 photos: %.3f s\n' "$o"
printf 'vips copy, one by one:              %.3f s\n' "$v"
printf 'dialog / command line:              %s (target 0.95 to 1.05)\n' "$(ratio "$g" "$o")"
printf 'command line / vips loop:           %s (target <= 0.5)\n' "$(ratio "$o" "$v")"
printf 'dialog / vips loop:                 %s (target <= 0.5)\n' "$(ratio "$g" "$v")"
awk -v g="$g" -v o="$o" -v v="$v" 'BEGIN { r = g / o; exit !(r < 0.95 || r > 1.05 || o / v > 0.5 || g / v > 0.5) }' &&
  { echo "batch_compare: target missed"; exit 1; }
exit 0
