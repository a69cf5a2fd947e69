#!/usr/bin/env bash
# The Debian package as users get it, without touching this machine: builds
# it (tools/package.sh), runs lintian on it, and installs it with apt-get
# into a throwaway Debian root made by mmdebstrap from this machine's own
# package source (minbase and man-db, made once and kept as a tarball in
# build/package/roots/, unpacked afresh for every run). Each command runs
# there through chroot, in a mount and PID namespace of its own (unshare),
# as root or as an ordinary user (setpriv with numeric ids, each user with
# their own HOME); the X server (Xvfb) and xdotool run out here, where the
# root's programs reach the server's abstract socket.
#
# Checked there: two users and root each scan a copy of the demo cache from
# their own program directory with their own settings, and none touches
# another's files; nothing below /usr changes (a listing with hashes before
# and after every run); zevexport list, man zevexport, zevexport and zevview
# in English (LANG=C) and in Dutch (LANGUAGE=nl), zevrowin started from
# the desktop entry's Exec line (its window appears, and a scan started from
# it writes the user's report); zevview from its own entry, with a cache
# (its window appears), and man zevview; the launchers refuse a program directory of
# the wrong mode or owner, one that is too long, and a file of the user's
# under a program's name, and run nothing (started without a terminal, they
# say so in a message box too); an upgrade to a higher version keeps each
# user's files and repairs their links; and after the removal nothing of the
# package is left in /usr.
#
# Needs root (chroot, namespaces), as CI has. Exit status 77 (a skip for
# ctest) with the reason where no throwaway root can be made here; any other
# failure fails.
set -euo pipefail
source_dir=$(cd "${1:?usage: install_test.sh SOURCE_DIR}" && pwd)
cd "$source_dir"

skip() {
  echo "SKIPPED: $*"
  exit 77
}
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
step() { echo "== $*"; }

[ "$(id -u)" -eq 0 ] || skip "the throwaway root needs root (chroot and namespaces); run as root"
for tool in mmdebstrap lintian unshare chroot setpriv Xvfb xdotool; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/install-deps.sh installs it)"
done

out=$source_dir/build/package
mkdir -p "$out"
step "the package (tools/package.sh)"
tools/package.sh >"$out/package.log" 2>&1 || {
  tail -n 40 "$out/package.log"
  fail "tools/package.sh"
}
deb=$(tail -n 1 "$out/package.log")
[ -f "$deb" ] || fail "tools/package.sh made no package"
version=$(dpkg-deb -f "$deb" Version)

step "lintian"
status=0
lintian --fail-on error,warning --info "$deb" >"$out/lintian.log" 2>&1 || status=$?
grep -v "running with root privileges" "$out/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian reports an error or a warning"

# The throwaway root: minbase, man-db to read man pages, from the Debian
# package source of this machine. The tarball is named after what makes it.
sources=/etc/apt/sources.list.d/debian.sources
[ -s "$sources" ] || sources=/etc/apt/sources.list
[ -s "$sources" ] || skip "this machine names no Debian package source ($sources)"
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$suite" ] || skip "this machine does not say which Debian release it is (/etc/os-release)"
make_root=(mmdebstrap --variant=minbase --include=man-db --mode=root --format=tar "$suite")
key=$( (echo "${make_root[*]}"; cat "$sources") | sha256sum | cut -c1-16)
tarball=$out/roots/$suite-$key.tar
if [ ! -f "$tarball" ]; then
  step "making the throwaway root ($suite, minbase)"
  mkdir -p "$out/roots"
  rm -rf "$out"/roots/*.tar.part
  if ! "${make_root[@]}" "$tarball.part" "$sources" >"$out/roots/mmdebstrap.log" 2>&1; then
    tail -n 20 "$out/roots/mmdebstrap.log"
    skip "mmdebstrap could not make a root from $sources (log: $out/roots/mmdebstrap.log)"
  fi
  mv "$tarball.part" "$tarball"
fi

work=$(mktemp -d "$out/install-test.XXXXXX")
root=$work/root
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  # Nothing is mounted on the root out here: every mount lies in a
  # namespace that ended with its command.
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$root"
tar -xf "$tarball" -C "$root"

# The home of user $1 in the root (uid 0 is root).
home_of() { if [ "$1" -eq 0 ]; then echo /root; else echo "/home/u$1"; fi; }

# root_command UID [VAR=VALUE...] COMMAND...: sets `cmd` to what runs
# COMMAND in the root as the user UID (group UID, no other groups; root for
# 0) with a clean environment of PATH, LANG, HOME and the variables given.
root_command() {
  local user=()
  [ "$1" -eq 0 ] || user=(setpriv --reuid "$1" --regid "$1" --clear-groups)
  cmd=(unshare --mount --pid --fork --kill-child --mount-proc="$root/proc"
    chroot "$root" "${user[@]}" env -i PATH=/usr/bin:/bin:/usr/sbin:/sbin LANG=C.UTF-8
    HOME="$(home_of "$1")" "${@:2}")
}
as_user() {
  root_command "$@"
  "${cmd[@]}"
}
in_root() { as_user 0 "$@"; }

# A listing of /usr in the root: every entry with its type, mode, owner and
# link target, every file with its hash.
usr_listing() {
  in_root sh -c 'find /usr -xdev -printf "%p %y %m %U:%G %l\n" | sort;
                 find /usr -xdev -type f -print0 | sort -z | xargs -0 sha256sum'
}
# Every file below DIR in the root with its hash, owner and mode.
tree_listing() {
  in_root sh -c 'cd "$1" && find . -printf "%p %y %m %U:%G %l\n" | sort;
                 find . -type f -print0 | sort -z | xargs -0 -r sha256sum' sh "$1"
}

step "installing $(basename "$deb") with apt-get"
in_root find /usr -xdev -printf "%p %y %m %U:%G %l\n" | sort >"$work/usr-before-install"
cp "$deb" "$root/tmp/"
in_root apt-get update -qq >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get update"; }
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "/tmp/$(basename "$deb")" >>"$work/apt.log" 2>&1 || {
  cat "$work/apt.log"
  fail "apt-get install of the package"
}
usr_listing >"$work/usr-installed"

# The users: numeric ids, their homes in the root only, each with a copy of
# the demo cache and of the real-library sample.
users=(1001 1002)
for uid in "${users[@]}" 0; do
  home=$(home_of "$uid")
  mkdir -p "$root$home"
  cp -r samples/cache "$root$home/cache"
  cp -r samples/dbcache "$root$home/dbcache"
  chown -R "$uid:$uid" "$root$home"
done
user_dir() { echo "$(home_of "$1")/.local/share/zevro"; }

step "zevscan: two users and root, each in their own program directory"
for uid in "${users[@]}" 0; do
  home=$(home_of "$uid")
  dir=$(user_dir "$uid")
  others=()
  for other in "${users[@]}" 0; do [ "$other" = "$uid" ] || others+=("$other"); done
  for other in "${others[@]}"; do tree_listing "$(home_of "$other")" >"$work/before-$other"; done
  # The first start makes the directory, with the scan's defaults.
  as_user "$uid" zevscan "$home" >"$work/out" 2>&1 || fail "first zevscan of $uid: $(cat "$work/out")"
  [ "$(in_root stat -c '%u %a %F' "$dir")" = "$uid 700 directory" ] ||
    fail "user $uid's program directory: $(in_root stat -c '%u %a %F' "$dir")"
  for name in zevscan zevrowin zevhelp zevmsgbox zevro.hlp; do
    [ "$(in_root readlink "$dir/$name")" = "/usr/lib/zevro/$name" ] ||
      fail "user $uid's link $name: $(in_root readlink "$dir/$name")"
  done
  for name in result.htm zevro.dat zevro.usr; do
    [ "$(in_root stat -c %u "$dir/$name")" = "$uid" ] || fail "user $uid has no own $name"
  done
  # Their own settings: a report directory of their own, and an option that
  # shows in the report (types for the first user, titles for the others).
  option="Extract Title"
  [ "$uid" = "${users[0]}" ] && option="Show type"
  as_user "$uid" mkdir "$home/report"
  printf '[Zevro]\r\nCache directory=%s/cache\r\nResult directory=%s/report\r\n%s=1\r\n' \
    "$home" "$home" "$option" | as_user "$uid" sh -c "cat > '$dir/zevro.ini'"
  as_user "$uid" zevscan >"$work/out" 2>&1 || fail "second zevscan of $uid: $(cat "$work/out")"
  report=$root$home/report/result.htm
  [ "$(stat -c %u "$report")" = "$uid" ] || fail "user $uid's report is not in their report directory"
  if [ "$option" = "Show type" ]; then
    grep -q "text/html" "$report" || fail "user $uid's report shows no type"
  else
    grep -q "text/html" "$report" && fail "user $uid's report shows types it was not asked for"
  fi
  [ -s "$root$dir/zevro.dat" ] || fail "user $uid's index file is empty"
  for other in "${others[@]}"; do
    tree_listing "$(home_of "$other")" >"$work/after-$other"
    cmp -s "$work/before-$other" "$work/after-$other" ||
      fail "user $uid's runs changed the files of user $other"
  done
done

step "zevexport list, man zevexport"
"$out/build/bin/zevexport" list samples/dbcache >"$work/list-expected"
as_user 1001 zevexport list /home/u1001/dbcache >"$work/list" || fail "zevexport list"
cmp -s "$work/list" "$work/list-expected" || fail "zevexport list writes other rows than the build's"
as_user 1001 MANWIDTH=80 man zevexport >"$work/man" 2>&1 || fail "man zevexport: $(cat "$work/man")"
grep -q "zevexport list CACHE_DIR" "$work/man" || fail "man zevexport shows no synopsis"

# The root has no locale but C.UTF-8: LANGUAGE picks Dutch there, from the
# installed catalogue; LANG=C gives the English texts.
step "zevexport and zevview in English (LANG=C) and in Dutch (LANGUAGE=nl)"
# Each case: the language's variable, the command, and how its output begins.
for case in "LANG=C|zevexport --help|Usage: zevexport COMMAND" \
  "LANGUAGE=nl|zevexport --help|Gebruik: zevexport OPDRACHT" \
  "LANG=C|zevexport list /home/u1001/missing|zevexport: No cache found! " \
  "LANGUAGE=nl|zevexport list /home/u1001/missing|zevexport: Geen Cache gevonden ! " \
  "LANG=C|zevview --help|Usage: zevview " "LANGUAGE=nl|zevview --help|Gebruik: zevview "; do
  IFS='|' read -r language command begins <<<"$case"
  # shellcheck disable=SC2086 # the command's words
  as_user 1001 "$language" $command >"$work/said" 2>&1 || true
  grep -q "^$begins" "$work/said" || fail "$language $command: $(head -n 1 "$work/said")"
done

step "zevrowin from the desktop entry's Exec line, on Xvfb"
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/zevrowin.desktop")
case $exec_line in *[%\"\'\\]*) fail "the Exec line needs a parser of its own: $exec_line" ;; esac
# Xvfb picks a free display and writes its number to descriptor 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
display=$(head -n 1 "$work/display")
[ -n "$display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
# shellcheck disable=SC2086 # the Exec line is split at spaces, as desktops do
root_command 1001 DISPLAY=":$display" $exec_line
"${cmd[@]}" >"$work/zevrowin.log" 2>&1 &
zevrowin_pid=$!  # unshare, whose child (the launcher, then zevrowin) ends with it
window=$(DISPLAY=":$display" timeout 60 xdotool search --sync --onlyvisible --name '^Zevro 1\.0$' |
  head -n 1) || true
# A scan from the window ("&Begin onderzoek", Alt+B) runs the scanner from
# the same program directory, with this user's settings and report.
report=$root/home/u1001/report/result.htm
rm -f "$report"
if [ -n "$window" ]; then
  DISPLAY=":$display" xdotool windowfocus --sync "$window" key alt+b
  for _ in $(seq 300); do
    [ -s "$report" ] && [ ! -e "$root$(user_dir 1001)/zevro.pro" ] && break
    sleep 0.1
  done
fi
kill -KILL "$zevrowin_pid" 2>/dev/null || true  # unshare ignores TERM
wait "$zevrowin_pid" 2>/dev/null || true
[ -n "$window" ] || fail "zevrowin's window did not appear: $(cat "$work/zevrowin.log")"
[ -s "$report" ] || fail "a scan from zevrowin wrote no report: $(cat "$work/zevrowin.log")"

step "zevview from its desktop entry's Exec line, on Xvfb; man zevview"
viewer_exec=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/zevview.desktop")
[ "$viewer_exec" = zevview ] || fail "zevview's Exec line: $viewer_exec"
[ -s "$root/usr/share/icons/hicolor/48x48/apps/zevview.png" ] || fail "zevview has no icon"
root_command 1001 DISPLAY=":$display" "$viewer_exec" /home/u1001/dbcache
"${cmd[@]}" >"$work/zevview.log" 2>&1 &
zevview_pid=$!
window=$(DISPLAY=":$display" timeout 60 xdotool search --sync --onlyvisible \
  --name '^/home/u1001/dbcache – Zevro viewer$' | head -n 1) || true
kill -KILL "$zevview_pid" 2>/dev/null || true
wait "$zevview_pid" 2>/dev/null || true
[ -n "$window" ] || fail "zevview's window did not appear: $(cat "$work/zevview.log")"
as_user 1001 MANWIDTH=80 man zevview >"$work/man" 2>&1 || fail "man zevview: $(cat "$work/man")"
grep -q "zevview \[CACHE_DIR\]" "$work/man" || fail "man zevview shows no synopsis"

step "the launchers refuse what they cannot use, and run nothing"
u=1002
dir=$(user_dir $u)
prefix=/home/u$u/
long=$prefix$(printf "%0$((115 - 6 - ${#prefix}))d" 0 | tr 0 d)  # $long/zevro: 115 bytes
as_user $u mkdir "$long" "$long-"
# name | set-up run as root | the user's environment | the words of the message
refusals=(
  "mode 0755|chmod 0755 $dir||modus 755"
  "owned by another user|chown 1001 $dir||niet van u"
  "a file of the user under a program's name|rm $dir/zevhelp && cp /bin/true $dir/zevhelp && chown $u $dir/zevhelp||geen link naar /usr/lib/zevro/zevhelp"
  "a directory of 116 bytes|true|XDG_DATA_HOME=$long-|te lang: 116 bytes"
)
for refusal in "${refusals[@]}"; do
  IFS='|' read -r name setup env_var words <<<"$refusal"
  echo "   $name"
  in_root cp -a "$dir" "$dir.saved"
  in_root sh -c "$setup"
  tree_listing "/home/u$u" >"$work/before"
  status=0
  # shellcheck disable=SC2086 # no variable, or one
  as_user $u $env_var zevscan >"$work/out" 2>&1 || status=$?
  tree_listing "/home/u$u" >"$work/after"
  [ "$status" -eq 4 ] || fail "$name: status $status: $(cat "$work/out")"
  grep -q "^zevscan: .*$words" "$work/out" || fail "$name: the message: $(cat "$work/out")"
  cmp -s "$work/before" "$work/after" || fail "$name: files changed although nothing was to run"
  in_root sh -c "rm -rf '$dir' && mv '$dir.saved' '$dir'"
done
echo "   started from the desktop menu: the message in a message box too"
in_root chmod 0755 "$dir"
root_command $u DISPLAY=":$display" $exec_line
"${cmd[@]}" >"$work/zevrowin.log" 2>&1 &
zevrowin_pid=$!
box=$(DISPLAY=":$display" timeout 60 xdotool search --sync --onlyvisible --name '^Zevro$' |
  head -n 1) || true
kill -KILL "$zevrowin_pid" 2>/dev/null || true
wait "$zevrowin_pid" 2>/dev/null || true
in_root chmod 0700 "$dir"
[ -n "$box" ] || fail "no message box for a refused program directory: $(cat "$work/zevrowin.log")"
grep -q "^zevrowin: .*modus 755" "$work/zevrowin.log" || fail "the message: $(cat "$work/zevrowin.log")"
echo "   a directory of 115 bytes works"
as_user $u XDG_DATA_HOME="$long" zevscan "/home/u$u" >"$work/out" 2>&1 ||
  fail "a program directory of 115 bytes: $(cat "$work/out")"
[ -s "$root$long/zevro/result.htm" ] || fail "no report in the program directory of 115 bytes"

step "nothing below /usr changed"
usr_listing >"$work/usr-after-runs"
diff "$work/usr-installed" "$work/usr-after-runs" || fail "the runs changed files below /usr"

step "an upgrade to a higher version keeps the users' files and repairs their links"
upgrade=$work/upgrade
dpkg-deb -R "$deb" "$upgrade"
sed -i "s/^Version: .*/Version: $version+1/" "$upgrade/DEBIAN/control"
dpkg-deb --root-owner-group -Zxz --build "$upgrade" "$root/tmp/zevro-upgrade.deb" >/dev/null
u=1001
dir=$(user_dir $u)
in_root rm "$dir/zevhelp"
in_root ln -sfn /bin/true "$dir/zevmsgbox"
in_root ln -s /usr/lib/zevro/zevold "$dir/zevold"  # a program that was dropped
settings_before=$(cat "$root$dir/zevro.ini")
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq /tmp/zevro-upgrade.deb \
  >>"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install of the upgrade"; }
[ "$(in_root dpkg-query -W -f '${Version}' zevro)" = "$version+1" ] || fail "not upgraded"
as_user $u zevscan >"$work/out" 2>&1 || fail "zevscan after the upgrade: $(cat "$work/out")"
for name in zevscan zevrowin zevhelp zevmsgbox zevro.hlp; do
  [ "$(in_root readlink "$dir/$name")" = "/usr/lib/zevro/$name" ] ||
    fail "after the upgrade, link $name: $(in_root readlink "$dir/$name")"
done
[ ! -L "$root$dir/zevold" ] || fail "the link to a dropped program stays"
[ "$(cat "$root$dir/zevro.ini")" = "$settings_before" ] || fail "the upgrade changed the settings"
[ -s "$root/home/u$u/report/result.htm" ] || fail "no report after the upgrade"

step "removal"
in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq --autoremove zevro \
  >>"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get purge"; }
in_root find /usr -xdev -printf "%p %y %m %U:%G %l\n" | sort >"$work/usr-after-removal"
diff "$work/usr-before-install" "$work/usr-after-removal" ||
  fail "/usr after the removal is not what it was before the install"
echo "PASSED: the package $(basename "$deb") installs, runs and leaves"
