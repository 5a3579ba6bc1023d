#!/usr/bin/env bash
# Writes the benchmarks' photograph: 6000 x 4000, JPEG quality 92, a picture
# of the shared corpus enlarged (smooth waves without the corpus) with the
# grain of a camera, so that the entropy coder has real work.
#   bench/make_photo.sh OUT.jpg
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shared=$("$root/scripts/shared-dir" || true)
source=$shared/corpus/jpeg/flower2.jpg
if [[ -f "$source" ]]; then
  vips thumbnail "$source" "$work/big.v" 6000 --height 4000 --size force
else
  vips sines "$work/sines.v" 6000 4000 --hfreq 3 --vfreq 2
  vips linear "$work/sines.v" "$work/grey.v" 100 128 --uchar
  vips bandjoin "$work/grey.v $work/grey.v $work/grey.v" "$work/big.v"
fi
vips gaussnoise "$work/noise.v" 6000 4000 --sigma 6 --mean 0
vips add "$work/big.v" "$work/noise.v" "$work/sum.v"
vips cast "$work/sum.v" "$work/photo.v" uchar
vips jpegsave "$work/photo.v" "$out" --Q 92
