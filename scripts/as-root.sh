# shellcheck shell=bash
# Sourced by the scripts that install Debian packages or change apt sources.
#
#   can_be_root WHAT || exit 1   before a step that needs root; WHAT names the
#                                step in the message when root is out of reach
#   as_root COMMAND [ARGS...]    runs COMMAND as root for that step
#
# A script running as root (a root shell on a fresh machine, which often has no
# sudo) runs the commands itself; any other user goes through sudo, and
# without sudo the step stops with a message saying what needed root.
asRootPrefix=()

can_be_root() {
  if [ "$(id -u)" = 0 ]; then
    asRootPrefix=(env DEBIAN_FRONTEND=noninteractive)
  elif command -v sudo >/dev/null 2>&1; then
    # NOTE: sudo resets the environment, so the front-end setting goes along
    # on the command line.
    asRootPrefix=(sudo env DEBIAN_FRONTEND=noninteractive)
  else
    printf '%s: %s needs root, and sudo is not installed: run this as root\n' "${0##*/}" "$1" >&2
    return 1
  fi
}

as_root() {
  "${asRootPrefix[@]}" "$@"
}
