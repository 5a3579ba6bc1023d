#!/usr/bin/env bash
# WebP, HEIC, AVIF and JPEG XL: whole commands side by side on a 12-megapixel
# photo (4000 x 3000), files in the page cache, the best of RUNS each.
# Decoding: `vellinor-cli decode IN OUT.pam` against dwebp (-pam), djxl (PPM)
# and heif-convert / avifdec (PNG, the RGB output they have; and Y4M, which
# skips the colour conversion). Encoding from PNG: `vellinor-cli convert`
# against cwebp, avifenc and cjxl at the same settings (WebP q90 method 4;
# AVIF quality 80 = aom cq-level 13, speed 6, 4:2:0, 8 bits, all cores;
# JPEG XL distance 1, effort 7), from the photo with its camera's ICC profile
# and from the same pixels without one. Each line gives the best wall time
# and the CPU time (user + system) of that run. Target: every ratio <= 1.1.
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
vips copy "$work/photo.png" "$work/plain.png[strip]"
cwebp -quiet -q 90 -m 4 "$work/photo.png" -o "$work/photo.webp"
heif-enc -q 85 -o "$work/photo.heic" "$work/photo.png" >/dev/null
avifenc -j all -s 6 --min 0 --max 63 -a end-usage=q -a cq-level=13 -y 420 \
  "$work/photo.png" "$work/photo.avif" >/dev/null
cjxl -d 1 -e 7 "$work/photo.png" "$work/photo.jxl" >/dev/null 2>&1
cat "$work"/photo.* >/dev/null

# COMMAND -> "wall cpu" in seconds (the command's output is dropped).
timed() {
  /usr/bin/time -f "%e %U %S" -o "$work/time.txt" bash -c "$1" >/dev/null 2>&1
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$work/time.txt"
}
# The run of least wall time among "wall cpu" lines.
fastest() { printf '%s\n' "$@" | sort -g | head -n 1; }

# NAME OURS-COMMAND THEIRS-COMMAND: the best times and their ratio.
failed=0
compare() {
  local name=$1 ours=$2 theirs=$3 a=() b=() i
  for ((i = 0; i < runs; i++)); do
    a+=("$(timed "$ours")")
    b+=("$(timed "$theirs")")
  done
  local x y
  x=$(fastest "${a[@]}") y=$(fastest "${b[@]}")
  local r
  r=$(awk -v a="${x%% *}" -v b="${y%% *}" 'BEGIN { printf "%.2f", a / b }')
  printf '%-36s ours %6.3f s (cpu %6.3f)  theirs %6.3f s (cpu %6.3f)  ratio %s\n' \
    "$name" "${x%% *}" "${x##* }" "${y%% *}" "${y##* }" "$r"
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
for source in photo plain; do
  compare "encode WebP, $source (cwebp -q 90)" "$cli convert $w/$source.png $w/o-$source.webp" \
    "cwebp -quiet -q 90 -m 4 $w/$source.png -o $w/t-$source.webp"
  compare "encode AVIF, $source (avifenc q80)" "$cli convert $w/$source.png $w/o-$source.avif" \
    "avifenc -j all -s 6 --min 0 --max 63 -a end-usage=q -a cq-level=13 -y 420 $w/$source.png $w/t-$source.avif"
  compare "encode JPEG XL, $source (cjxl -d 1)" "$cli convert $w/$source.png $w/o-$source.jxl" \
    "cjxl -d 1 -e 7 $w/$source.png $w/t-$source.jxl"
done
echo "sizes (bytes): ours / theirs"
for f in photo.webp plain.webp photo.avif plain.avif photo.jxl plain.jxl; do
  printf '  %-11s %9d / %9d\n' "$f" "$(stat -c %s "$w/o-$f")" "$(stat -c %s "$w/t-$f")"
done
[[ $failed -eq 0 ]] || { echo "modern_formats: a ratio is above 1.1"; exit 1; }
