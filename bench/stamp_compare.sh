#!/usr/bin/env bash
# Stamping a 6000 x 4000 JPEG: `vellinor-cli stamp` (object mode, soft
# shadow, antialiased merge, quality 80) against ImageMagick doing the same
# job (an italic Liberation Serif line of the same 32-pixel cell in yellow over a
# blurred black copy of it, quality 80) and against the bare decode and
# encode `vips copy in.jpg out.jpg[Q=80]`; then a batch of 8 such files in one
# `vellinor-cli stamp` call against `vips copy` on the 8 files one after
# another. Files are in the page cache, runs alternate, the best of each
# counts. Targets: <= 0.5 x ImageMagick, <= 1.3 x the vips transcode, peak
# memory <= 3 x the decoded picture, the batch no slower than the vips loop.
#   bench/stamp_compare.sh [BUILD_DIR] [RUNS]
# STAMP_COMPARE_KEEP=DIR keeps crops of the stamped corners to look at.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
runs=${2:-5}
cli=$build/vellinor-cli
magick=convert-im6.q16
source "$root/bench/timing.sh"
bench_prepare stamp_compare "$cli" vips "$magick" /usr/bin/time

"$root/bench/make_photo.sh" "$work/in.jpg"
mkdir "$work/batch" "$work/batch-ours" "$work/batch-vips"
for i in 1 2 3 4 5 6 7 8; do cp "$work/in.jpg" "$work/batch/photo$i.jpg"; done
cat "$work/in.jpg" "$work"/batch/*.jpg >/dev/null
echo "input: $(vipsheader "$work/in.jpg") $(stat -c %s "$work/in.jpg") bytes"

text="Copyright (c) 2010, Osterlind"
# Where the window puts the line: left 80, 60 above the bottom, 32 high.
top=$((4000 - 60))
ours_cmd=("$cli" stamp "$work/in.jpg" -o "$work/ours.jpg" --text "$text" --set JpegQuality=80)
magick_cmd=("$magick" "$work/in.jpg"
  \( -size 1200x60 xc:none -font Liberation-Serif-Italic -pointsize 28 -fill black
     -annotate +12+37 "$text" -blur 0x3 \) -geometry +$((80 - 8))+$((top - 4)) -composite
  -font Liberation-Serif-Italic -pointsize 28 -fill yellow -annotate +80+$((top + 25)) "$text"
  -quality 80 "$work/magick.jpg")
vips_cmd=(vips copy "$work/in.jpg" "$work/vips.jpg[Q=80]")
batch_ours() { "$cli" stamp "$work"/batch/*.jpg --out-dir "$work/batch-ours" --text "$text" \
                 --set JpegQuality=80; }
batch_vips() { for f in "$work"/batch/*.jpg; do
                 vips copy "$f" "$work/batch-vips/$(basename "$f")[Q=80]"; done; }

ours=() magicks=() vipses=() bours=() bvipses=()
for ((i = 0; i < runs; i++)); do
  ours+=("$(seconds "${ours_cmd[@]}")")
  magicks+=("$(seconds "${magick_cmd[@]}")")
  vipses+=("$(seconds "${vips_cmd[@]}")")
  bours+=("$(seconds batch_ours)")
  bvipses+=("$(seconds batch_vips)")
done
# Every run must have written its pictures, or its time means nothing.
[[ -s "$work/ours.jpg" && -s "$work/magick.jpg" && -s "$work/vips.jpg" ]] ||
  { echo "stamp_compare: a run wrote no picture"; exit 1; }
[[ $(ls "$work/batch-ours" | wc -l) -eq 8 && $(ls "$work/batch-vips" | wc -l) -eq 8 ]] ||
  { echo "stamp_compare: a batch wrote too few pictures"; exit 1; }
if [[ -n "${STAMP_COMPARE_KEEP:-}" ]]; then
  mkdir -p "$STAMP_COMPARE_KEEP"
  vips crop "$work/ours.jpg" "$STAMP_COMPARE_KEEP/ours-corner.png" 0 3880 1200 120
  vips crop "$work/magick.jpg" "$STAMP_COMPARE_KEEP/magick-corner.png" 0 3880 1200 120
fi
o=$(best "${ours[@]}") m=$(best "${magicks[@]}") v=$(best "${vipses[@]}")
bo=$(best "${bours[@]}") bv=$(best "${bvipses[@]}")
peak_kb=$(/usr/bin/time -f %M "${ours_cmd[@]}" 2>&1 >/dev/null | tail -n 1)
decoded=$((6000 * 4000 * 3))
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
r_magick=$(ratio "$o" "$m")
r_vips=$(ratio "$o" "$v")
r_memory=$(ratio "$((peak_kb * 1024))" "$decoded")
r_batch=$(ratio "$bo" "$bv")
printf 'vellinor-cli stamp:   %.3f s (best of %d)\n' "$o" "$runs"
printf 'ImageMagick:          %.3f s\n' "$m"
printf 'vips copy:            %.3f s\n' "$v"
printf 'stamp / ImageMagick:  %s (target <= 0.5)\n' "$r_magick"
printf 'stamp / vips copy:    %s (target <= 1.3)\n' "$r_vips"
printf 'peak memory:          %d KiB = %s x the decoded %d bytes (target <= 3)\n' \
  "$peak_kb" "$r_memory" "$decoded"
printf 'batch of 8: stamp %.3f s, vips copy loop %.3f s, ratio %s (target <= 1)\n' \
  "$bo" "$bv" "$r_batch"
over=0
awk -v r="$r_magick" 'BEGIN { exit !(r > 0.5) }' && { echo "stamp_compare: ImageMagick target missed"; over=1; }
awk -v r="$r_vips" 'BEGIN { exit !(r > 1.3) }' && { echo "stamp_compare: vips target missed"; over=1; }
awk -v r="$r_memory" 'BEGIN { exit !(r > 3) }' && { echo "stamp_compare: memory target missed"; over=1; }
awk -v r="$r_batch" 'BEGIN { exit !(r > 1) }' && { echo "stamp_compare: batch target missed"; over=1; }
exit "$over"
