#!/usr/bin/env bash
# JPEG -> JPEG transcode of a 6000 x 4000 photograph: `vellinor-cli convert`
# (quality 80, 2 x 2 chroma subsampling) against `vips copy` with the same
# settings on one thread, both over the same libjpeg-turbo, files in the page
# cache, alternating runs; the best of each is compared. Target: ours within
# 1.15 x of vips (the glue adds no copy or conversion the library does not
# need).
#   bench/jpeg_transcode.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/dev}
runs=${2:-7}
cli=$build/vellinor-cli
source "$root/bench/timing.sh"
bench_prepare jpeg_transcode "$cli" vips

"$root/bench/make_photo.sh" "$work/in.jpg"
cat "$work/in.jpg" >/dev/null
echo "input: $(vipsheader "$work/in.jpg") $(stat -c %s "$work/in.jpg") bytes"

ours=() theirs=()
for ((i = 0; i < runs; i++)); do
  # --reencode: without it a JPEG saved as JPEG keeps its blocks, no transcode.
  ours+=("$(seconds "$cli" convert "$work/in.jpg" "$work/ours.jpg" --reencode \
            --set JpegQuality=80 --set JpegChromaSubsampling=1)")
  theirs+=("$(seconds vips copy "$work/in.jpg" "$work/theirs.jpg[Q=80]" --vips-concurrency=1)")
done
o=$(best "${ours[@]}")
t=$(best "${theirs[@]}")
ratio=$(awk -v a="$o" -v b="$t" 'BEGIN { printf "%.6f", a / b }')
printf 'vellinor-cli convert: %.3f s (best of %d)\n' "$o" "$runs"
printf 'vips copy:            %.3f s (best of %d)\n' "$t" "$runs"
printf 'ratio: %.3f (target <= 1.15); output sizes %s / %s bytes\n' "$ratio" \
  "$(stat -c %s "$work/ours.jpg")" "$(stat -c %s "$work/theirs.jpg")"
if awk -v r="$ratio" 'BEGIN { exit !(r > 1.15) }'; then
  echo "jpeg_transcode: OVER target"
  exit 1
fi
