# Sourced by scripts/fuzz and scripts/fuzz-campaign: building the libFuzzer
# targets (the sanitized test build, clang with ASan + UBSan), listing them,
# and the seed folders of each
# (the codecs declare theirs, `vellinor-cli formats --fuzz-seeds`; targets that
# are not one format's reader are named in fuzz/seeds.txt).

fuzz_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
fuzz_build=$fuzz_root/build/test
fuzz_shared=$("$fuzz_root/scripts/shared-dir" || true)

# Exit status 77 (skipped) without clang.
fuzz_build_targets() {
  if ! command -v clang++ >/dev/null; then
    echo "fuzz: clang not installed, skipped"
    return 77
  fi
  "$fuzz_root/scripts/build" "$fuzz_build" --preset sanitized
}

fuzz_all_targets() {
  for src in "$fuzz_root"/fuzz/fuzz_*.cpp; do basename "$src" .cpp; done
}

# The folders that seed a target, one a line (only those present): its fixed
# inputs in fuzz/inputs/<target> (targets that read no file format) and its
# corpus folders.
fuzz_seed_dirs() {
  local target=$1
  [[ -d "$fuzz_root/fuzz/inputs/$target" ]] && echo "$fuzz_root/fuzz/inputs/$target"
  [[ -n "$fuzz_shared" ]] || return 0
  {
    "$fuzz_build/vellinor-cli" formats --fuzz-seeds
    grep -v '^#' "$fuzz_root/fuzz/seeds.txt" 2>/dev/null
  } | awk -v t="$target" '$1 == t { for (i = 2; i <= NF; i++) print $i }' | sort -u |
    while read -r folder; do
      [[ -d "$fuzz_shared/corpus/$folder" ]] && echo "$fuzz_shared/corpus/$folder"
    done
}
