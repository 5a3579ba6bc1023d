#!/usr/bin/env bash
# The photo-safe stamp of one 6000 x 4000 q92 JPEG: `vellinor-cli stamp
# in.jpg -o out.jpg` with the defaults (blocks kept) side by side with a full
# decode and encode, `vips copy in.jpg out.jpg[Q=92]`, and with the floor of
# the coefficient approach, `jpegtran -copy all` (the coefficients read and
# written, nothing else). Files in the page cache, runs alternating; the best
# and the median of each are shown, the best compared. Targets: <= 0.85 x
# vips, <= 1.1 x jpegtran, peak memory <= 2.5 x the decoded picture.
#   bench/stamp_blocks.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
runs=${2:-7}
cli=$build/vellinor-cli
source "$root/bench/timing.sh"
bench_prepare stamp_blocks "$cli" vips jpegtran /usr/bin/time

"$root/bench/make_photo.sh" "$work/in.jpg"
cat "$work/in.jpg" >/dev/null
echo "input: $(vipsheader "$work/in.jpg") $(stat -c %s "$work/in.jpg") bytes"

ours_cmd=("$cli" stamp "$work/in.jpg" -o "$work/ours.jpg")
vips_cmd=(vips copy "$work/in.jpg" "$work/vips.jpg[Q=92]")
jpegtran_cmd=(jpegtran -copy all -outfile "$work/jpegtran.jpg" "$work/in.jpg")

ours=() vipses=() jpegtrans=()
for ((i = 0; i < runs; i++)); do
  ours+=("$(seconds "${ours_cmd[@]}")")
  vipses+=("$(seconds "${vips_cmd[@]}")")
  jpegtrans+=("$(seconds "${jpegtran_cmd[@]}")")
done
[[ -s "$work/ours.jpg" && -s "$work/vips.jpg" && -s "$work/jpegtran.jpg" ]] ||
  { echo "stamp_blocks: a run wrote no picture"; exit 1; }
way=$("${ours_cmd[@]}" 2>&1 | tail -n 1)
[[ "$way" == *"blocks kept"* ]] || { echo "stamp_blocks: the blocks were not kept: $way"; exit 1; }
o=$(best "${ours[@]}") v=$(best "${vipses[@]}") j=$(best "${jpegtrans[@]}")
peak_kb=$(/usr/bin/time -f %M "${ours_cmd[@]}" 2>&1 >/dev/null | tail -n 1)
decoded=$((6000 * 4000 * 3))
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
r_vips=$(ratio "$o" "$v")
r_jpegtran=$(ratio "$o" "$j")
r_memory=$(ratio "$((peak_kb * 1024))" "$decoded")
size_in=$(stat -c %s "$work/in.jpg") size_out=$(stat -c %s "$work/ours.jpg")
printf 'vellinor-cli stamp:  best %.3f s, median %.3f s (%d runs): %s\n' "$o" "$(median "${ours[@]}")" "$runs" "${way#*, }"
printf 'vips copy Q=92:      best %.3f s, median %.3f s\n' "$v" "$(median "${vipses[@]}")"
printf 'jpegtran -copy all:  best %.3f s, median %.3f s\n' "$j" "$(median "${jpegtrans[@]}")"
printf 'stamp / vips:        %s (target <= 0.85)\n' "$r_vips"
printf 'stamp / jpegtran:    %s (target <= 1.1)\n' "$r_jpegtran"
printf 'peak memory:         %d KiB = %s x the decoded %d bytes (target <= 2.5)\n' \
  "$peak_kb" "$r_memory" "$decoded"
printf 'output size:         %s x the input\n' "$(ratio "$size_out" "$size_in")"
over=0
awk -v r="$r_vips" 'BEGIN { exit !(r > 0.85) }' && { echo "stamp_blocks: vips target missed"; over=1; }
awk -v r="$r_jpegtran" 'BEGIN { exit !(r > 1.1) }' && { echo "stamp_blocks: jpegtran target missed"; over=1; }
awk -v r="$r_memory" 'BEGIN { exit !(r > 2.5) }' && { echo "stamp_blocks: memory target missed"; over=1; }
exit "$over"
