# Helpers of the timed comparison scripts (sourced).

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
