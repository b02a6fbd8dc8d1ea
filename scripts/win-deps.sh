#!/usr/bin/env bash
# Builds the static x86_64-w64-mingw32 libraries the Windows build links against
# (libpng, libogg, libvorbis, libFLAC, GoogleTest/GoogleMock) from Debian's own
# source packages, installs them into a cache prefix outside the repository and
# prints that prefix as the last line of stdout:
#
#   TALLBELL_WIN_DEPS=$(scripts/win-deps.sh | tail -n1)
#
# The prefix name carries a key made from the Debian versions of the sources and
# the cross toolchain, so a new version builds a new prefix; a complete prefix is
# reused as it is; `win-deps.sh --rebuild` builds it again. Progress goes to
# stderr. Installing packages and enabling source lines run as root: directly
# when the script runs as root, through sudo otherwise; once the tools and
# source lines are there, nothing needs root.
set -euo pipefail

# Bump when the build recipe below changes in a way that alters the libraries.
readonly recipe=1
readonly sourcePackages=(libpng1.6 libogg libvorbis flac)
readonly toolPackages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  libz-mingw-w64-dev dpkg-dev make cmake googletest
)
readonly gtestSource=/usr/src/googletest
readonly debSrcName=tallbell-deb-src
readonly aptDir=/etc/apt

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/as-root.sh
. "$here/as-root.sh"
readonly toolchain="$here/../cmake/mingw-w64-x86_64.cmake"
cacheRoot=${TALLBELL_CACHE:-${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}/.cache/tallbell}
jobs=$(nproc 2>/dev/null || echo 2)

export DEBIAN_FRONTEND=noninteractive
export LC_ALL=C
aptOpts=(-q -y -o DPkg::Lock::Timeout=600 -o APT::Get::Assume-Yes=true)

log() { printf 'win-deps: %s\n' "$*" >&2; }
die() { log "error: $*"; exit 1; }

aptUpdated=0
# Refreshes the package lists, at most once per run.
apt_update() {
  [ "$aptUpdated" = 0 ] || return 0
  aptUpdated=1
  if ! can_be_root "refreshing the package lists"; then
    log "warning: the package lists stay as they are"
    return 0
  fi
  log "apt-get update"
  # A third-party entry without source indexes makes update complain; the
  # look-ups that follow tell whether what this script needs is there.
  if ! as_root apt-get "${aptOpts[@]}" update >&2 </dev/null; then
    log "warning: apt-get update reported errors, going on"
  fi
}

# Installs the packages that are not installed yet.
install_tools() {
  local missing=() p
  for p in "${toolPackages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  [ "${#missing[@]}" = 0 ] && return 0
  can_be_root "installing ${missing[*]}" || exit 1
  # Lists can be absent on a fresh machine or stale on an old one.
  if ! apt-cache show "${missing[@]}" >/dev/null 2>&1; then apt_update; fi
  log "installing ${missing[*]}"
  if ! as_root apt-get "${aptOpts[@]}" install --no-install-recommends "${missing[@]}" >&2 </dev/null; then
    apt_update
    as_root apt-get "${aptOpts[@]}" install --no-install-recommends "${missing[@]}" >&2 </dev/null
  fi
}

# Writes deb-src twins of the deb822 stanzas that have "Types: deb" and no
# source counterpart yet (same URIs and Suites).
derive_deb822() {
  awk '
    function norm(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); gsub(/[ \t]+/, " ", s); return s }
    BEGIN { RS = ""; FS = "\n" }
    {
      types = ""; uris = ""; suites = ""; enabled = "yes"; body = ""
      for (i = 1; i <= NF; i++) {
        line = $i
        if (line ~ /^#/) continue
        if (line ~ /^[^ \t#][^:]*:/) {
          c = index(line, ":")
          name = tolower(substr(line, 1, c - 1)); value = norm(substr(line, c + 1))
          if (name == "types") { types = " " value " "; continue }
          if (name == "uris") uris = value
          else if (name == "suites") suites = value
          else if (name == "enabled") enabled = tolower(value)
        }
        body = body line "\n"
      }
      if (enabled == "no") next
      n++; key[n] = uris "|" suites; text[n] = body
      isDeb[n] = (types ~ / deb /)
      if (types ~ / deb-src /) hasSrc[uris "|" suites] = 1
    }
    END {
      for (i = 1; i <= n; i++) {
        if (!isDeb[i] || (key[i] in hasSrc) || (key[i] in done)) continue
        done[key[i]] = 1
        if (out++) printf "\n"
        printf "Types: deb-src\n%s", text[i]
      }
    }' "$@"
}

# Writes deb-src twins of one-line "deb" entries that have none yet; entries
# match on address, suite and components, whatever their [options].
derive_one_line() {
  awk '
    function key(rest) { sub(/^\[[^]]*\] */, "", rest); return rest }
    {
      line = $0; sub(/^[ \t]+/, "", line); gsub(/[ \t]+/, " ", line); sub(/ $/, "", line)
      if (line ~ /^deb-src /) { hasSrc[key(substr(line, 9))] = 1; next }
      if (line ~ /^deb /) {
        rest = substr(line, 5)
        if (!(key(rest) in seen)) { seen[key(rest)] = 1; order[++n] = rest }
      }
    }
    END { for (i = 1; i <= n; i++) if (!(key(order[i]) in hasSrc)) print "deb-src " order[i] }' "$@"
}

# Puts new content into an apt source file; returns 0 when it changed.
replace_source_file() {
  local target=$1 content=$2
  if [ -z "$content" ]; then
    [ -e "$target" ] || return 1
    can_be_root "removing $target" || exit 1
    as_root rm -f "$target"
    return 0
  fi
  if [ -e "$target" ] && [ "$(cat "$target")" = "$content" ]; then return 1; fi
  can_be_root "writing $target" || exit 1
  printf '%s\n' "$content" | as_root tee "$target.tmp.$$" >/dev/null
  as_root chmod 644 "$target.tmp.$$"
  as_root mv "$target.tmp.$$" "$target"
  log "wrote $target"
  return 0
}

# Enables source packages by deriving deb-src entries from the machine's own
# binary entries, so the script follows whatever mirror the machine uses.
enable_deb_src() {
  local deb822=() oneLine=() f changed=0 content
  shopt -s nullglob
  for f in "$aptDir"/sources.list.d/*.sources; do
    [ "$(basename "$f")" = "$debSrcName.sources" ] || deb822+=("$f")
  done
  [ -f "$aptDir/sources.list" ] && oneLine+=("$aptDir/sources.list")
  for f in "$aptDir"/sources.list.d/*.list; do
    [ "$(basename "$f")" = "$debSrcName.list" ] || oneLine+=("$f")
  done
  shopt -u nullglob

  content=""
  [ "${#deb822[@]}" = 0 ] || content=$(derive_deb822 "${deb822[@]}")
  if replace_source_file "$aptDir/sources.list.d/$debSrcName.sources" "$content"; then changed=1; fi
  content=""
  [ "${#oneLine[@]}" = 0 ] || content=$(derive_one_line "${oneLine[@]}")
  if replace_source_file "$aptDir/sources.list.d/$debSrcName.list" "$content"; then changed=1; fi
  if [ "$changed" = 1 ]; then
    aptUpdated=0
    apt_update
  fi
}

# Prints the versions of a source package in the package lists, newest first.
source_versions() {
  local versions=() v i j t
  while read -r v; do versions+=("$v"); done < <(
    apt-cache showsrc --only-source "$1" 2>/dev/null </dev/null | awk '/^Version: / { print $2 }' | sort -u)
  for ((i = 1; i < ${#versions[@]}; i++)); do
    for ((j = i; j > 0; j--)); do
      dpkg --compare-versions "${versions[j]}" gt "${versions[j - 1]}" || break
      t=${versions[j]}; versions[j]=${versions[j - 1]}; versions[j - 1]=$t
    done
  done
  [ "${#versions[@]}" = 0 ] || printf '%s\n' "${versions[@]}"
}

installed_version() {
  dpkg-query -W -f='${Version}' "$1" 2>/dev/null
}

# Prints the lines that identify one build: recipe, source and toolchain versions.
describe_inputs() {
  local p v
  echo "recipe $recipe"
  for p in "${sourcePackages[@]}"; do
    v=$(source_versions "$p" | head -n1)
    if [ -z "$v" ]; then
      apt_update
      v=$(source_versions "$p" | head -n1)
    fi
    [ -n "$v" ] || die "source package $p not found (are deb-src entries enabled?)"
    echo "$p $v"
  done
  for p in googletest gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev; do
    v=$(installed_version "$p")
    [ -n "$v" ] || die "package $p is not installed"
    echo "$p $v"
  done
}

readonly expectedFiles=(
  include/png.h include/ogg/ogg.h include/vorbis/vorbisfile.h include/FLAC/stream_decoder.h
  include/gtest/gtest.h include/gmock/gmock.h
  lib/libpng16.a lib/libogg.a lib/libvorbis.a lib/libvorbisfile.a lib/libFLAC.a
  lib/libgtest.a lib/libgtest_main.a lib/libgmock.a lib/libgmock_main.a
  VERSIONS .complete
)

# Tells whether a prefix holds a finished build.
prefix_complete() {
  local f
  [ -d "$1" ] || return 1
  for f in "${expectedFiles[@]}"; do [ -e "$1/$f" ] || return 1; done
}

# Configures, builds and installs one CMake project into the stage prefix.
cmake_build() {
  local name=$1 src=$2
  shift 2
  log "building $name"
  cmake -S "$src" -B "$work/build-$name" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DTALLBELL_WIN_DEPS="$stage" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$stage" \
    -DCMAKE_INSTALL_LIBDIR=lib \
    -DCMAKE_PREFIX_PATH="$stage" \
    -DBUILD_SHARED_LIBS=OFF \
    -DBUILD_TESTING=OFF \
    "$@" >"$work/log-$name.txt" 2>&1 || { tail -n 40 "$work/log-$name.txt" >&2; die "configuring $name failed"; }
  cmake --build "$work/build-$name" -j "$jobs" >>"$work/log-$name.txt" 2>&1 ||
    { tail -n 40 "$work/log-$name.txt" >&2; die "building $name failed"; }
  cmake --install "$work/build-$name" >>"$work/log-$name.txt" 2>&1 ||
    { tail -n 40 "$work/log-$name.txt" >&2; die "installing $name failed"; }
}

# Prints the directory that `apt-get source` unpacked a package into.
unpacked_dir() {
  local d
  for d in "$work/src/$1"-*/; do
    [ -d "$d" ] && { echo "${d%/}"; return 0; }
  done
  die "no unpacked source for $1"
}

builtVersions=()
# Fetches and unpacks one source package into $work/src. NOTE: a mirror can
# list a version (typically a fresh security update) whose source files it does
# not serve; older versions from the lists are tried then, with a warning.
fetch_source() {
  local p=$1 v dir wanted=""
  while read -r v; do
    [ -n "$wanted" ] || wanted=$v
    dir="$work/fetch-$p-$v"
    mkdir -p "$dir"
    # The download runs as _apt when that user may write the folder.
    if [ "$(id -u)" = 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$dir"; fi
    log "fetching source $p $v"
    if (cd "$dir" && apt-get "${aptOpts[@]}" source --only-source "$p=$v" >"$dir.log" 2>&1 </dev/null); then
      mv "$dir"/"$p"-*/ "$work/src/"
      if [ "$v" = "$wanted" ]; then
        builtVersions+=("$p $v")
      else
        log "warning: $p $wanted could not be fetched, built $v instead"
        builtVersions+=("$p $v (newest listed: $wanted, not downloadable)")
      fi
      return 0
    fi
    grep -E '^(E|W): ' "$dir.log" | grep -v unsandboxed >&2 || true
  done < <(source_versions "$p")
  die "could not fetch any version of source package $p"
}

build_all() {
  mkdir -p "$work/src" "$stage"
  local p pngSrc oggSrc vorbisSrc flacSrc
  for p in "${sourcePackages[@]}"; do fetch_source "$p"; done
  pngSrc=$(unpacked_dir libpng1.6)
  oggSrc=$(unpacked_dir libogg)
  vorbisSrc=$(unpacked_dir libvorbis)
  flacSrc=$(unpacked_dir flac)

  cmake_build png "$pngSrc" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_EXECUTABLES=ON
  cmake_build ogg "$oggSrc" \
    -DINSTALL_DOCS=OFF -DINSTALL_PKG_CONFIG_MODULE=ON -DINSTALL_CMAKE_PACKAGE_MODULE=ON
  cmake_build vorbis "$vorbisSrc" \
    -DINSTALL_CMAKE_PACKAGE_MODULE=ON
  cmake_build flac "$flacSrc" \
    -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF \
    -DBUILD_UTILS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=OFF \
    -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF \
    -DINSTALL_PKGCONFIG_MODULES=ON -DINSTALL_CMAKE_CONFIG_MODULE=ON
  cmake_build googletest "$gtestSource" \
    -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=ON

  # Man pages, config scripts and the headers of the C++ binding that is not
  # built have no use in a cross prefix.
  rm -rf "${stage:?}/share" "${stage:?}/bin" "${stage:?}/include/FLAC++"
  # NOTE: FLAC's headers declare the API dllimport unless FLAC__NO_DLL is
  # defined; its CMake package says so for a static build, its .pc does not.
  sed -i '/^Cflags:/{/FLAC__NO_DLL/!s/$/ -DFLAC__NO_DLL/}' "$stage/lib/pkgconfig/flac.pc"
}

main() {
  local rebuild=0
  case ${1:-} in
    --rebuild) rebuild=1 ;;
    "") ;;
    *) echo "usage: win-deps.sh [--rebuild]" >&2; exit 2 ;;
  esac
  # Source entries first: a fresh machine then needs one apt-get update only.
  enable_deb_src
  install_tools
  local inputs key
  inputs=$(describe_inputs)
  key=$(printf '%s\n' "$inputs" | sha256sum | cut -c1-16)
  prefix="$cacheRoot/win-deps-$key"
  if [ "$rebuild" = 0 ] && prefix_complete "$prefix"; then
    log "up to date"
    echo "$prefix"
    return 0
  fi

  mkdir -p "$cacheRoot"
  exec 9>"$cacheRoot/win-deps.lock"
  if ! flock -n 9; then
    log "waiting for another win-deps.sh to finish"
    flock 9
  fi
  # Another run may have finished the same prefix while this one waited.
  if [ "$rebuild" = 0 ] && prefix_complete "$prefix"; then
    echo "$prefix"
    return 0
  fi
  # Holding the lock, no other build is running: stages left over are from
  # interrupted runs.
  rm -rf "$cacheRoot"/win-deps-*.partial.* "$cacheRoot"/win-deps-*.old.*

  stage="$prefix.partial.$$"
  work=$(mktemp -d "${TMPDIR:-/tmp}/windeps-build.XXXXXX")
  trap 'rm -rf "$work" "$stage"' EXIT
  # Lets apt's unprivileged download user reach the fetch folders.
  chmod 755 "$work"
  log "building into $prefix ($jobs jobs)"
  build_all

  {
    printf '%s\n' "$inputs" | grep -v -E "^($(IFS='|'; echo "${sourcePackages[*]}")) "
    printf '%s\n' "${builtVersions[@]}"
  } >"$stage/VERSIONS"
  # Text files that name the stage (pkg-config files) are pointed at the
  # final prefix; the CMake package files are relative already.
  { grep -rlIF --null "$stage" "$stage" 2>/dev/null || true; } | xargs -0 -r sed -i "s|$stage|$prefix|g"
  touch "$stage/.complete"
  # A prefix being replaced (--rebuild, or one missing files) stays usable
  # until the new one takes its name.
  if [ -e "$prefix" ]; then mv -T "$prefix" "$prefix.old.$$"; fi
  mv -T "$stage" "$prefix"
  rm -rf "$prefix.old.$$"
  rm -rf "$work"
  trap - EXIT
  log "done"
  echo "$prefix"
}

main "$@"
