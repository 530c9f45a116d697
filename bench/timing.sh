# Shared by the benchmark scripts (sourced).

# Microseconds that one run of the command takes, its output discarded (no
# process is started to read the clock).
elapsed_us() {
  local start=${EPOCHREALTIME/./} end
  "$@" >/dev/null
  end=${EPOCHREALTIME/./}
  echo $((end - start))
}

# The median of the numbers given (the upper one of the middle two).
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
