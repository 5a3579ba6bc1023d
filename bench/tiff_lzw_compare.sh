#!/usr/bin/env bash
# TIFF LZW with the horizontal predictor, 6000 x 4000 RGB, as whole commands
# side by side with libtiff's own tool:
#   write: `vellinor-cli convert big.tif out.tif --set TiffCompression=5`
#          against `tiffcp -c lzw:2 big.tif out.tif`;
#   read:  `vellinor-cli decode lzw.tif out.pam` against
#          `tiffcp -c none lzw.tif out.tif`.
# Inputs in the page cache, outputs synced between runs, the order
# alternating; the best and the median of each are shown, the best compared.
# Target: <= 1.0 x libtiff both ways.
#   bench/tiff_lzw_compare.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
runs=${2:-7}
cli=$build/vellinor-cli
source "$root/bench/timing.sh"
bench_prepare tiff_lzw_compare "$cli" vips tiffcp tiffcmp

"$root/bench/make_photo.sh" "$work/photo.jpg"
vips tiffsave "$work/photo.jpg" "$work/big.tif" --compression none --strip
tiffcp -c lzw:2 "$work/big.tif" "$work/lzw.tif"
cat "$work/big.tif" "$work/lzw.tif" >/dev/null
echo "input: $(vipsheader "$work/big.tif"), LZW file $(stat -c %s "$work/lzw.tif") bytes"

ours_write=("$cli" convert "$work/big.tif" "$work/ours.tif" --set TiffCompression=5)
theirs_write=(tiffcp -c lzw:2 "$work/big.tif" "$work/theirs.tif")
ours_read=("$cli" decode "$work/lzw.tif" "$work/ours.pam")
theirs_read=(tiffcp -c none "$work/lzw.tif" "$work/theirs-plain.tif")

# Each run starts with the earlier runs' output on disk (sync), so that no
# command pays for another's write-back; the order alternates.
timed() { sync; seconds "$@"; }
ow=() tw=() orr=() tr=()
for ((i = 0; i < runs; i++)); do
  if ((i % 2 == 0)); then
    ow+=("$(timed "${ours_write[@]}")")
    tw+=("$(timed "${theirs_write[@]}")")
    orr+=("$(timed "${ours_read[@]}")")
    tr+=("$(timed "${theirs_read[@]}")")
  else
    tw+=("$(timed "${theirs_write[@]}")")
    ow+=("$(timed "${ours_write[@]}")")
    tr+=("$(timed "${theirs_read[@]}")")
    orr+=("$(timed "${ours_read[@]}")")
  fi
  rm -f "$work/ours.tif" "$work/theirs.tif" "$work/ours.pam" "$work/theirs-plain.tif"
done

# Both of ours must hold the picture itself.
"${ours_write[@]}" >/dev/null
"${ours_read[@]}" >/dev/null
tiffcmp -t "$work/big.tif" "$work/ours.tif" >/dev/null ||
  { echo "tiff_lzw_compare: our LZW file does not hold the picture"; exit 1; }
predictor=$(tiffinfo "$work/ours.tif" 2>/dev/null | grep -c "Predictor: horizontal" || true)
[[ "$predictor" -ge 1 ]] || { echo "tiff_lzw_compare: our LZW file has no predictor"; exit 1; }
/usr/bin/python3 - "$work/ours.pam" "$work/big.tif" <<'PY' ||
import sys
from PIL import Image
pam = open(sys.argv[1], "rb").read()
end = pam.index(b"ENDHDR\n") + 7
fields = dict(l.split(" ", 1) for l in pam[:end].decode().splitlines()[1:-1])
depth = int(fields["DEPTH"])
pixels = pam[end:]
rgb = b"".join(pixels[c::depth] for c in range(3))
want = Image.open(sys.argv[2]).convert("RGB").tobytes()
sys.exit(0 if rgb == b"".join(want[c::3] for c in range(3)) else 1)
PY
  { echo "tiff_lzw_compare: our decode differs from the picture"; exit 1; }

o_w=$(best "${ow[@]}") t_w=$(best "${tw[@]}") o_r=$(best "${orr[@]}") t_r=$(best "${tr[@]}")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
printf 'write  vellinor-cli convert:   best %.3f s, median %.3f s (%d runs)\n' "$o_w" "$(median "${ow[@]}")" "$runs"
printf '       tiffcp -c lzw:2:        best %.3f s, median %.3f s\n' "$t_w" "$(median "${tw[@]}")"
printf 'read   vellinor-cli decode:    best %.3f s, median %.3f s\n' "$o_r" "$(median "${orr[@]}")"
printf '       tiffcp -c none:         best %.3f s, median %.3f s\n' "$t_r" "$(median "${tr[@]}")"
printf 'write ours / libtiff: %s (target <= 1.0)\n' "$(ratio "$o_w" "$t_w")"
printf 'read  ours / libtiff: %s (target <= 1.0)\n' "$(ratio "$o_r" "$t_r")"
