# Helpers of the timed comparison scripts (sourced).

# NAME CLI TOOL...: leaves quietly when a tool is missing (it is optional),
# fails when the program is not built; then makes $work, removed on exit.
bench_prepare() {
  local name=$1 cli=$2 tool
  shift 2
  for tool in "$@"; do
    command -v "$tool" >/dev/null ||
      { echo "$name: $tool not installed (scripts/install-deps --bench)"; exit 0; }
  done
  [[ -x "$cli" ]] || { echo "$name: $cli not built"; exit 1; }
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
}

# command... -> elapsed seconds on stdout (the command's output is dropped).
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}

# The smallest of the numbers given.
best() { printf '%s\n' "$@" | sort -g | head -n 1; }

# The median of the numbers given.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
