#!/usr/bin/env bash
# Builds the Debian packages (cpack -G DEB) from a fresh build configured for
# /usr, checks what each holds and depends on, then installs them with
# apt-get into a throw-away root: an overlay over this machine's root in a
# mount namespace of its own, from which every earlier Lintra installation is
# removed first. There the example part is built against the packages with
# CMake and with pkg-config, and lintra-parttest checks it.
#
#   packages_test.sh SOURCE_DIR WORK_DIR [JOBS]
#
# Needs root (unshare, mount, chroot), overlayfs, dpkg-dev and apt-get.
set -euo pipefail

src=$(realpath "$1")
work=$2
jobs=${3:-4}

fail() { echo "packages_test: $*" >&2; exit 1; }
# Exit status 77: this machine cannot run the test (CTest reports it skipped).
skip() { echo "packages_test: skipped: $*" >&2; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "needs root for the mount namespace and chroot"
command -v unshare >/dev/null && command -v chroot >/dev/null || skip "unshare or chroot is missing"
grep -qw overlay /proc/filesystems || modprobe overlay 2>/dev/null || skip "the kernel has no overlayfs"
# In a chroot whose / is no mount point the namespace's mounts cannot be made
# private, and would leak into the machine's own.
unshare --mount --propagation private true 2>/dev/null || skip "no private mount namespace here (/ is no mount point, as in a chroot)"
command -v dpkg-shlibdeps >/dev/null || fail "dpkg-shlibdeps is missing (scripts/setup-deps installs dpkg-dev)"

rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")

echo "== building the packages"
cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DLINTRA_BUILD_TESTS=OFF -DLINTRA_BUILD_BENCH=OFF -Wno-dev >"$work/configure.log" 2>&1 \
    || { cat "$work/configure.log"; fail "configuring failed"; }
cmake --build "$work/build" --parallel "$jobs" >"$work/build.log" 2>&1 \
    || { tail -50 "$work/build.log"; fail "building failed"; }
(cd "$work/build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }

# CPack warns about shared objects it cannot name in a shlibs file.
if grep -i "warning" "$work/cpack.log"; then
    fail "cpack warned"
fi

debs=("$work"/build/liblintra0_*.deb "$work"/build/liblintra-dev_*.deb "$work"/build/lintra-tools_*.deb)
for deb in "${debs[@]}"; do
    [ -f "$deb" ] || fail "cpack made no $deb"
done

# contains DEB PATH...: each path is in the package.
contains() {
    local deb=$1; shift
    local list
    list=$(dpkg-deb -c "$deb" | awk '{print $6}')
    for path in "$@"; do
        grep -qx "./$path" <<<"$list" || fail "$(basename "$deb") lacks $path"
    done
}
# depends DEB PACKAGE...: the Depends field names each package.
depends() {
    local deb=$1; shift
    local field
    field=$(dpkg-deb -f "$deb" Depends)
    for package in "$@"; do
        grep -Eq "(^|, )$package( |,|$)" <<<"$field" || fail "$(basename "$deb") does not depend on $package: $field"
    done
}
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
lib=usr/lib/$multiarch
contains "${debs[0]}" "$lib/liblintra.so.0" "$lib/liblintrahost.so.0" "$lib/liblintrahostcore.so.0" usr/share/locale/de/LC_MESSAGES/lintra6.mo \
    "$lib/plugins/zel6/parts/texteditor.so" "$lib/plugins/zel6/parts/folderview.so"
contains "${debs[1]}" usr/include/Lintra/part.h usr/include/LintraHost/guiclient.h usr/include/LintraTest/parttester.h \
    usr/include/LintraTest/nginxfixture.h usr/include/LintraTest/serverprocess.h "$lib/liblintra.so" "$lib/liblintratest.so.0" \
    "$lib/cmake/Lintra/LintraConfig.cmake" "$lib/cmake/Lintra/LintraTestTargets.cmake" \
    "$lib/pkgconfig/lintra.pc" "$lib/pkgconfig/lintrahost.pc" usr/bin/lintra-parttest
contains "${debs[2]}" usr/bin/lintra-shell usr/bin/lintra-parts usr/bin/lintra-copy
if dpkg-deb -c "${debs[0]}" | grep -Eq '/include/|/lib[^/]*\.so$'; then
    fail "the runtime package holds development files"
fi
for i in 0 1 2; do
    name=$(dpkg-deb -f "${debs[$i]}" Package)
    contains "${debs[$i]}" "usr/share/doc/$name/copyright"
done
recommends=$(dpkg-deb -f "${debs[0]}" Recommends)
for package in qt6-image-formats-plugins libqt6svg6; do
    grep -Eq "(^|, )$package( |,|$)" <<<"$recommends" || fail "liblintra0 does not recommend $package: $recommends"
done
dpkg-deb --ctrl-tarfile "${debs[0]}" | tar -xO ./shlibs | grep -q "^liblintra 0 liblintra0" \
    || fail "liblintra0 has no shlibs entry for liblintra"
depends "${debs[0]}" libqt6core6 libqt6widgets6 libqt6xml6 libqt6network6 libc6
depends "${debs[1]}" liblintra0 qt6-base-dev libqt6test6
depends "${debs[2]}" liblintra0 libqt6widgets6

echo "== installing them into a throw-away root"
root=$work/root
mkdir -p "$root/upper" "$root/work" "$root/merged"
cp "${debs[@]}" "$work/"
mkdir -p "$work/example"
cp -r "$src/docs/example-part/." "$work/example/"
cp "$src/tests/install/consumer/main.cpp" "$work/consumer.cpp"
cp "$src/tests/parts/data/squares.svg" "$src/tests/packages/tile.webp" "$work/"

cat >"$work/inside.sh" <<'INSIDE'
#!/usr/bin/env bash
set -euo pipefail
fail() { echo "inside the throw-away root: $*" >&2; exit 1; }
work=$1
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
# The packages' own plugin folder is the one to find here.
unset QT_PLUGIN_PATH LINTRA_NO_INSTALLED_PLUGINS LD_LIBRARY_PATH CMAKE_PREFIX_PATH PKG_CONFIG_PATH
export HOME=$work/home TMPDIR=$work/tmp XDG_CONFIG_HOME=$work/home/config XDG_CACHE_HOME=$work/home/cache
mkdir -p "$HOME" "$TMPDIR"

# Nothing of an earlier installation may be found instead of the packages.
find /usr /opt -xdev \( -iname '*lintra*' -o -name 'zel6' \) -prune -print -exec rm -rf {} + 2>/dev/null || true
dpkg -s liblintra0 >/dev/null 2>&1 && fail "liblintra0 is installed already"

apt-get install -y -q "$work"/liblintra0_*.deb "$work"/liblintra-dev_*.deb "$work"/lintra-tools_*.deb \
    >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install failed"; }
dpkg -s liblintra0 liblintra-dev lintra-tools | grep -q '^Status: install ok installed' || fail "not installed"

# The image formats the image viewer shows come with the packages' recommendations.
for image in squares.svg tile.webp; do
    lintra-shell --screenshot "$work/$image.png" "$work/$image" >"$work/image.log" 2>&1 \
        || { cat "$work/image.log"; fail "lintra-shell could not show $image"; }
done

# CMake: find_package(Lintra) from the standard prefix, installed into the packages' plugin folder.
cmake -S "$work/example" -B "$work/example-build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    >"$work/example.log" 2>&1 && cmake --build "$work/example-build" >>"$work/example.log" 2>&1 \
    && cmake --install "$work/example-build" >>"$work/example.log" 2>&1 \
    || { cat "$work/example.log"; fail "the example part did not build against the packages with CMake"; }
lintra-parts --mime application/octet-stream | grep -q hexviewer || fail "lintra-parts does not list the example part"
printf '\001\002\003\376\377 bytes' >"$work/bytes.bin"
lintra-parttest hexviewer "$work/bytes.bin" >"$work/parttest.log" 2>&1 || { cat "$work/parttest.log"; fail "lintra-parttest failed"; }
cat "$work/parttest.log" | grep -E '^(PASS|FAIL|SKIP)|passed'

# pkg-config: the same part built by hand, loaded from a folder of its own.
moc=$(pkg-config --variable=libexecdir Qt6Core)/moc
rcc=$(pkg-config --variable=libexecdir Qt6Core)/rcc
out=$work/pc/zel6/parts
mkdir -p "$out"
# shellcheck disable=SC2046
(cd "$work/example" && "$moc" $(pkg-config --cflags-only-I lintra) hexviewerpart.cpp -o "$work/pc/hexviewerpart.moc")
"$rcc" -name hexviewer "$work/example/hexviewer.qrc" -o "$work/pc/qrc_hexviewer.cpp"
# shellcheck disable=SC2046
g++ -std=c++17 -fPIC -shared -O2 -I"$work/pc" "$work/example/hexviewerpart.cpp" "$work/pc/qrc_hexviewer.cpp" \
    -o "$out/hexviewerpc.so" $(pkg-config --cflags --libs lintra) || fail "the example part did not build with pkg-config"
QT_PLUGIN_PATH=$work/pc lintra-parttest "$out/hexviewerpc.so" "$work/bytes.bin" >"$work/parttest-pc.log" 2>&1 \
    || { cat "$work/parttest-pc.log"; fail "lintra-parttest failed on the part built with pkg-config"; }
tail -1 "$work/parttest-pc.log"
echo "packages installed; the example part passes lintra-parttest, built with CMake and with pkg-config"
INSIDE
chmod +x "$work/inside.sh"

unshare --mount --propagation private bash -euo pipefail -c '
    root=$1; work=$2
    mount -t overlay overlay -o "lowerdir=/,upperdir=$root/upper,workdir=$root/work" "$root/merged"
    for fs in proc sys dev; do mount --rbind "/$fs" "$root/merged/$fs"; done
    # The work folder itself, writable and the same path inside.
    mkdir -p "$root/merged$work"
    mount --bind "$work" "$root/merged$work"
    chroot "$root/merged" "$work/inside.sh" "$work"
' _ "$root" "$work"
rm -rf "$work"
echo "packages_test: passed"
