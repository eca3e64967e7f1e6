# Sourced: apt_get ARGS... runs apt-get, but first waits (bounded, with a line
# saying so) while another apt or dpkg run holds the package manager's locks,
# as a desktop's automatic updates do, instead of failing at once. The bound
# is PORTLOTSE_APT_WAIT seconds (15 minutes), for all calls together.
apt_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)
apt_deadline=
apt_said=

apt_busy() {
  # No grep -q: an early exit would break the pipe, and pipefail would call that "free".
  lslocks --noheadings --raw --output PATH 2>/dev/null | grep -xF "${apt_locks[@]/#/-e}" >/dev/null
}

apt_wait() {
  local limit=${PORTLOTSE_APT_WAIT:-900}
  [ -n "$apt_deadline" ] || apt_deadline=$((SECONDS + limit))
  while apt_busy; do
    if [ -z "$apt_said" ]; then
      echo "${0##*/}: another apt or dpkg run holds the package manager; waiting for it (at most $((limit / 60)) minutes)" >&2
      apt_said=1
    fi
    if [ $SECONDS -ge $apt_deadline ]; then
      echo "${0##*/}: the package manager is still busy after $((limit / 60)) minutes; try again when it is done" >&2
      return 1
    fi
    sleep 2
  done
}

# apt-get update never waits for a lock, apt-get install does when told to;
# and between the look and its start another run may have come in: so a
# failure while the locks are held is waited out and tried again.
apt_get() {
  while :; do
    apt_wait || return 1
    if apt-get -o DPkg::Lock::Timeout=$((apt_deadline - SECONDS > 0 ? apt_deadline - SECONDS : 0)) "$@"; then
      return 0
    fi
    apt_busy && [ $SECONDS -lt $apt_deadline ] || return 1
  done
}
