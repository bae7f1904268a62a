#!/bin/bash
# Builds the Debian package from the build folder and checks it as an
# installer would meet it: its files against a folder install, its declared
# dependencies, its man pages and units, lintian, and the program started
# offscreen from an unpacked root on a fresh home.
#
# From CTest: CPACK, CMAKE, BUILD_DIR, PKG, LIBDIR (under /usr), VERSION (the
# package's), PROJECT_VERSION, PROGRAM_VERSION (the one the menu shows), PROGRAMS, LIBRARIES,
# SHIPPED_DIR, SHIPPED_FILES, UNITS (lists separated by spaces).
set -uo pipefail

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
failures=0

for tool in dpkg-deb dpkg-shlibdeps file systemd-analyze man lintian; do
    command -v "$tool" >/dev/null ||
        skip "$tool is missing (packages dpkg-dev, file, systemd, man-db and lintian build and check the package)"
done

work=$(mktemp -d)
cleanup() {
    [[ -n "${desk_pid:-}" ]] && kill "$desk_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# ---------------------------------------------------------------- the build
if ! "$CPACK" --config "$BUILD_DIR/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack could not build the package"
    exit 1
fi
debs=("$work"/out/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { cat "$work/cpack.log"; echo "FAIL: no single .deb"; exit 1; }
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[[ $(basename "$deb") == "${PKG}_${VERSION}_${arch}.deb" ]] ||
    fail "the package is named $(basename "$deb"), not ${PKG}_${VERSION}_${arch}.deb"
[[ $(dpkg-deb -f "$deb" Package) == "$PKG" ]] || fail "Package is not $PKG"
[[ $(dpkg-deb -f "$deb" Version) == "$VERSION" ]] || fail "Version is not $VERSION"
[[ $PROJECT_VERSION == "$PROGRAM_VERSION" ]] ||
    fail "project() says $PROJECT_VERSION while the program shows Ver $PROGRAM_VERSION (desk/core/schema.h)"

# ---------------------------------------------------------- dependencies
# shlibdeps must have found the system libraries; the runtime pieces that
# no library names must be declared by hand.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for dep in libqt6widgets6 libqt6serialport6 libqt6multimedia6 libsqlite3-0 libpq5 'libicu[0-9]+' \
           liblhasa0 libmdb3 'libre[0-9]+' qt6-qpa-plugins fonts-ipafont-gothic libc6; do
    grep -Eq "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep"
done
# None of the package's own libraries may appear as a dependency.
grep -Eq 'VXCMD|VXCAL|Gojuren|Zipora|jpfold' <<<"$depends" && fail "Depends names a library of the package itself"

# ----------------------------------------------------------------- files
root=$work/root
dpkg-deb -x "$deb" "$root"
lib=$root/usr/$LIBDIR

# Whatever a folder install lays out beside the program (programs and
# libraries) the package holds in /usr/lib/<arch>/<name>/, and nothing else.
"$CMAKE" --install "$BUILD_DIR" --prefix "$work/folder" >/dev/null || fail "the folder install failed"
folder_set=$(cd "$work/folder" && for f in ./*; do
    [[ -f $f && $(head -c4 "$f") == $'\x7fELF' ]] && echo "$f"
done | sort)
package_set=$(cd "$lib" && find . -maxdepth 1 -type f -print | sort)
[[ "$folder_set" == "$package_set" ]] ||
    fail "programs and libraries differ from a folder install: $(diff <(echo "$folder_set") <(echo "$package_set") | grep '^[<>]' | tr '\n' ' ')"

for program in $PROGRAMS; do
    [[ -x $lib/$program ]] || fail "/usr/$LIBDIR/$program is missing"
    [[ $(readlink "$root/usr/bin/$program") == "../$LIBDIR/$program" ]] ||
        fail "/usr/bin/$program does not lead to /usr/$LIBDIR/$program"
done
for library in $LIBRARIES; do
    [[ -f $lib/lib$library.so ]] || fail "/usr/$LIBDIR/lib$library.so is missing"
done
for f in $SHIPPED_FILES; do
    cmp -s "$SHIPPED_DIR/$f" "$root/usr/share/$PKG/$f" || fail "/usr/share/$PKG/$f is not the shipped file"
done
for f in usr/share/applications/$PKG.desktop usr/share/icons/hicolor/scalable/apps/$PKG.svg \
         usr/share/metainfo/$PKG.metainfo.xml usr/share/doc/$PKG/copyright usr/share/doc/$PKG/changelog.gz \
         usr/share/doc/$PKG/examples/$PKG.conf $UNITS; do
    [[ -f $root/$f ]] || fail "/$f is missing"
done
exec_line=$(grep '^Exec=' "$root/usr/share/applications/$PKG.desktop" | cut -d= -f2- | cut -d' ' -f1)
[[ -e $root/usr/bin/$exec_line ]] || fail "the desktop entry starts $exec_line, which the package lacks"

# The package enables nothing: no links under /etc, and no maintainer
# script starts or enables a unit. The only scripts are those that make the
# line service's user and data directory, where the package has that unit.
[[ -e $root/etc/systemd ]] && fail "the package enables a unit"
ctrl=$work/ctrl
mkdir -p "$ctrl"
dpkg-deb -e "$deb" "$ctrl"
scripts=$(cd "$ctrl" && ls postinst prerm postrm preinst 2>/dev/null | sort | tr '\n' ' ')
line_unit=$root/usr/lib/systemd/system/ctiline.service
if [[ -f $line_unit ]]; then
    [[ $scripts == "postinst postrm " ]] || fail "maintainer scripts are '$scripts', not postinst and postrm"
else
    [[ -z $scripts ]] || fail "the package has maintainer scripts ($scripts) without the line service"
fi
grep -Eq 'systemctl|deb-systemd-(helper|invoke)|invoke-rc.d' "$ctrl"/post* "$ctrl"/pre* 2>/dev/null &&
    fail "a maintainer script starts or enables a unit"

# The scripts run against a throwaway root ($DPKG_ROOT), with the commands
# that touch the system's users played by stubs that note their arguments.
if [[ -f $line_unit ]]; then
    grep -q ' adduser\( \|,\|$\)' <<<" $(dpkg-deb -f "$deb" Depends | tr -d ',')" ||
        fail "Depends lacks adduser, which postinst runs"
    user=$(sed -n 's/^User=//p' "$line_unit")
    unit_data=$(sed -n 's/^Environment=CTILINE_DATA=//p' "$line_unit")
    sysroot=$work/sysroot
    stubs=$work/stubs
    mkdir -p "$sysroot" "$stubs"
    : >"$stubs/users"
    for cmd in adduser deluser delgroup chown; do
        printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "$cmd" "$stubs" >"$stubs/$cmd"
    done
    # The user added is there from then on.
    printf 'for a; do last=$a; done\necho "$last" >>"%s/users"\n' "$stubs" >>"$stubs/adduser"
    printf '#!/bin/sh\n[ "$1" = passwd ] && grep -qx "$2" "%s/users"\n' "$stubs" >"$stubs/getent"
    chmod +x "$stubs"/*
    run_script() { env PATH="$stubs:$PATH" DPKG_ROOT="$sysroot" sh "$ctrl/$1" "$2" ||
        fail "$1 $2 ended with status $?"; }

    run_script postinst configure
    grep -Eq "^adduser --system .*--group.* $user\$" "$stubs/calls" ||
        fail "postinst did not add the system user $user: $(cat "$stubs/calls")"
    for dir in /var/lib/rbcti "$unit_data"; do
        [[ -d $sysroot$dir ]] || fail "postinst did not make $dir"
        [[ $(stat -c %a "$sysroot$dir") == 750 ]] || fail "$dir is not mode 750"
        grep -qx "chown $user:$user $sysroot$dir" "$stubs/calls" || fail "postinst did not give $dir to $user"
    done
    # An upgrade: the user is there, the spool stays as it is.
    echo "spooled calls" >"$sysroot$unit_data/ctiline-spool.db"
    : >"$stubs/calls"
    run_script postinst configure
    [[ -s $stubs/calls ]] && fail "postinst on an upgrade ran: $(cat "$stubs/calls")"
    [[ $(cat "$sysroot$unit_data/ctiline-spool.db") == "spooled calls" ]] || fail "an upgrade touched the spool"
    run_script postrm remove
    [[ -f $sysroot$unit_data/ctiline-spool.db ]] || fail "postrm remove took the data directory"
    run_script postrm purge
    [[ -e $sysroot/var/lib/rbcti ]] && fail "postrm purge left /var/lib/rbcti"
    grep -Eq "^deluser --system .*$user\$" "$stubs/calls" || fail "postrm purge did not remove the user $user"
fi

# --------------------------------------------------------------- man pages
# Every command has its page, and each page formats without a warning.
for cmd in "$root"/usr/bin/*; do
    [[ -f $root/usr/share/man/man1/$(basename "$cmd").1.gz ]] || fail "$(basename "$cmd") has no man page"
done
for page in "$root"/usr/share/man/man1/*.1.gz; do
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [[ -z $out ]] || fail "man -l $(basename "$page"): $out"
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q NAME || fail "man -l $(basename "$page") shows nothing"
done

# ------------------------------------------------------------------- units
# Verified against the unpacked root: the commands they run are the
# package's own (systemd-analyze --user cannot take --root, so the copies
# point into the root).
mkdir -p "$work/units/user" "$work/units/system" "$work/run"
chmod 700 "$work/run"
for kind in user system; do
    for unit in "$root"/usr/lib/systemd/$kind/*; do
        [[ -f $unit ]] || continue
        sed "s#^\(Exec[A-Za-z]*=[-@:+!]*\)/usr/#\1$root/usr/#" "$unit" >"$work/units/$kind/$(basename "$unit")"
    done
    units=("$work/units/$kind"/*)
    [[ -f ${units[0]} ]] || continue
    flag=; [[ $kind == user ]] && flag=--user
    out=$(XDG_RUNTIME_DIR=$work/run MANPATH=$root/usr/share/man systemd-analyze $flag verify "${units[@]}" 2>&1) ||
        fail "systemd-analyze verify ($kind units): $out"
done

# ----------------------------------------------------------------- lintian
lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
cat "$work/lintian.log"
grep -q '^E: ' "$work/lintian.log" && fail "lintian reports errors"

# ------------------------------------------------- first start of the desk
# A fresh home: the program makes ~/.local/share/<name>/ from the shipped
# files and starts on it; a second start keeps the user's files and puts
# back only what is missing.
home=$work/home
mkdir -p "$home"
data=$home/.local/share/$PKG
start_desk() {
    env -i PATH=/usr/bin:/bin HOME="$home" QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 \
        "$root/usr/bin/PrjTelban" >"$work/desk.log" 2>&1 &
    desk_pid=$!
    # Started: start-up holds the data and the work database open for the
    # whole run (and nothing open when it fails), so both show among the
    # process's open files.
    local opened=
    for _ in $(seq 1 120); do
        kill -0 "$desk_pid" 2>/dev/null || break
        if ls -l /proc/"$desk_pid"/fd 2>/dev/null | grep -q "$data/RbCtiData2K.mdb" &&
            ls -l /proc/"$desk_pid"/fd 2>/dev/null | grep -q "$data/RbctiWork2K.mdb"; then
            opened=1
            break
        fi
        sleep 0.5
    done
    if [[ -n $opened ]]; then
        kill "$desk_pid"
        wait "$desk_pid" 2>/dev/null
        desk_pid=
        return 0
    fi
    kill "$desk_pid" 2>/dev/null && echo "the program runs without its databases open:"
    wait "$desk_pid"
    echo "the program ended with status $?:"
    cat "$work/desk.log"
    desk_pid=
    return 1
}
start_desk || fail "the packaged program did not start on a fresh home"
for f in $SHIPPED_FILES; do
    [[ -f $data/$f ]] || fail "the first start did not make $data/$f"
done
for f in RbCtiData2K.mdb RbctiWork2K.mdb; do
    [[ -w $data/$f ]] || fail "$data/$f is not writable by its user"
done
echo "the user's own sound" >"$data/chime.wav"
rm -f "$data/warning.wav"
start_desk || fail "the packaged program did not start again"
[[ $(cat "$data/chime.wav") == "the user's own sound" ]] || fail "a second start replaced the user's chime.wav"
cmp -s "$SHIPPED_DIR/warning.wav" "$data/warning.wav" || fail "a second start did not put back warning.wav"

if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "package $(basename "$deb") checked"
