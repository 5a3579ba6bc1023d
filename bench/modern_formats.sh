#!/usr/bin/env bash
# WebP, HEIC, AVIF and JPEG XL: whole commands side by side on a 12-megapixel
# photo (4000 x 3000), files in the page cache, the best of RUNS each.
# Decoding: `vellinor-cli decode IN OUT.pam` against dwebp (-pam), djxl (PPM)
# and heif-convert / avifdec (PNG, the RGB output they have; and Y4M, which
# skips the colour conversion). Encoding from PNG: `vellinor-cli convert`
# against cwebp, avifenc and cjxl at the same settings (WebP q90 method 4;
# AVIF quality 80 = aom cq-level 13, speed 6, 4:2:0, 8 bits, all cores;
# JPEG XL distance 1, effort 7). Target: every ratio <= 1.1.
#   bench/modern_formats.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
runs=${2:-7}
source "$root/bench/timing.sh"
if [[ ! -x "$build/vellinor-cli" ]]; then
  "$root/scripts/build" "$build" -DCMAKE_BUILD_TYPE=Release -DVELLINOR_TESTS=OFF >/dev/null
fi
cli=$build/vellinor-cli
bench_prepare modern_formats "$cli" vips cwebp dwebp avifenc avifdec cjxl djxl heif-enc heif-convert

"$root/bench/make_photo.sh" "$work/big.jpg"
vips thumbnail "$work/big.jpg" "$work/photo.png" 4000 --height 3000 --size force
cwebp -quiet -q 90 -m 4 "$work/photo.png" -o "$work/photo.webp"
heif-enc -q 85 -o "$work/photo.heic" "$work/photo.png" >/dev/null
avifenc -j all -s 6 --min 0 --max 63 -a end-usage=q -a cq-level=13 -y 420 \
  "$work/photo.png" "$work/photo.avif" >/dev/null
cjxl -d 1 -e 7 "$work/photo.png" "$work/photo.jxl" >/dev/null 2>&1
cat "$work"/photo.* >/dev/null

# NAME OURS-COMMAND THEIRS-COMMAND: the best times and their ratio.
failed=0
compare() {
  local name=$1 ours=$2 theirs=$3 a=() b=() i
  for ((i = 0; i < runs; i++)); do
    a+=("$(seconds bash -c "$ours")")
    b+=("$(seconds bash -c "$theirs")")
  done
  local x y
  x=$(best "${a[@]}") y=$(best "${b[@]}")
  local r
  r=$(awk -v a="$x" -v b="$y" 'BEGIN { printf "%.2f", a / b }')
  printf '%-34s ours %6.3f s  theirs %6.3f s  ratio %s\n' "$name" "$x" "$y" "$r"
  awk -v r="$r" 'BEGIN { exit !(r > 1.1) }' && failed=1
  return 0
}
w=$work
compare "decode WebP (dwebp -pam)" "$cli decode $w/photo.webp $w/o.pam" "dwebp $w/photo.webp -pam -o $w/t.pam"
compare "decode JPEG XL (djxl .ppm)" "$cli decode $w/photo.jxl $w/o.pam" "djxl $w/photo.jxl $w/t.ppm"
compare "decode HEIC (heif-convert .png)" "$cli decode $w/photo.heic $w/o.pam" "heif-convert $w/photo.heic $w/t.png"
compare "decode HEIC (heif-convert .y4m)" "$cli decode $w/photo.heic $w/o.pam" "heif-convert $w/photo.heic $w/t.y4m"
compare "decode AVIF (avifdec .png)" "$cli decode $w/photo.avif $w/o.pam" "avifdec -j all $w/photo.avif $w/t.png"
compare "decode AVIF (avifdec .y4m)" "$cli decode $w/photo.avif $w/o.pam" "avifdec -j all $w/photo.avif $w/t.y4m"
compare "encode WebP (cwebp -q 90 -m 4)" "$cli convert $w/photo.png $w/o.webp" \
  "cwebp -quiet -q 90 -m 4 $w/photo.png -o $w/t.webp"
compare "encode AVIF (avifenc q80 s6)" "$cli convert $w/photo.png $w/o.avif" \
  "avifenc -j all -s 6 --min 0 --max 63 -a end-usage=q -a cq-level=13 -y 420 $w/photo.png $w/t.avif"
compare "encode JPEG XL (cjxl -d 1 -e 7)" "$cli convert $w/photo.png $w/o.jxl" \
  "cjxl -d 1 -e 7 $w/photo.png $w/t.jxl"
ls -l "$w"/o.webp "$w"/t.webp "$w"/o.avif "$w"/t.avif "$w"/o.jxl "$w"/t.jxl | awk '{ print $5, $9 }'
[[ $failed -eq 0 ]] || { echo "modern_formats: a ratio is above 1.1"; exit 1; }
