#!/usr/bin/env bash
# A shoot of 24 photos of 6000 x 4000 (q92 JPEG) stamped by the batch engine,
# `vellinor-cli stamp -j 2 ... --out-dir`, against `vips copy in.jpg
# out.jpg[Q=92]` on the same files one after another. Files in the page
# cache, runs alternating; the best of each is compared. Target: the batch
# <= 0.5 x the vips loop.
#   bench/batch_compare.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
runs=${2:-3}
cli=$build/vellinor-cli
command -v vips >/dev/null || { echo "batch_compare: vips not installed (scripts/install-deps --bench)"; exit 0; }
[[ -x "$cli" ]] || { echo "batch_compare: $cli not built"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$root/bench/make_photo.sh" "$work/photo.jpg"
mkdir "$work/in" "$work/ours" "$work/vips"
for i in $(seq -w 1 24); do cp "$work/photo.jpg" "$work/in/photo$i.jpg"; done
cat "$work"/in/*.jpg >/dev/null

source "$root/bench/timing.sh"
batch() { "$cli" stamp "$work"/in/*.jpg --out-dir "$work/ours" -j 2; }
loop() { for f in "$work"/in/*.jpg; do vips copy "$f" "$work/vips/$(basename "$f")[Q=92]"; done; }
ours=() vipses=()
for ((i = 0; i < runs; i++)); do
  ours+=("$(seconds batch)")
  vipses+=("$(seconds loop)")
done
[[ $(ls "$work/ours" | wc -l) -eq 24 && $(ls "$work/vips" | wc -l) -eq 24 ]] ||
  { echo "batch_compare: a run wrote too few pictures"; exit 1; }
o=$(best "${ours[@]}") v=$(best "${vipses[@]}")
r=$(awk -v a="$o" -v b="$v" 'BEGIN { printf "%.3f", a / b }')
printf 'vellinor-cli stamp -j 2, 24 photos: %.3f s (best of %d)\n' "$o" "$runs"
printf 'vips copy, one by one:              %.3f s\n' "$v"
printf 'batch / vips loop:                  %s (target <= 0.5)\n' "$r"
awk -v r="$r" 'BEGIN { exit !(r > 0.5) }' && { echo "batch_compare: target missed"; exit 1; }
exit 0
