# Debian packages, by the step that needs them. Sourced by run.sh, test.sh and bench/.
BUILD_PACKAGES="cmake g++ make pkg-config qt6-base-dev qt6-svg-dev qt6-translations-l10n libqrencode-dev libssl-dev libxcb1-dev"
BUILD_PACKAGES="$BUILD_PACKAGES libicu-dev zlib1g-dev libgtest-dev libgmock-dev nlohmann-json3-dev libcurl4-openssl-dev"
# Through the home router: UPnP IGD and NAT-PMP clients.
BUILD_PACKAGES="$BUILD_PACKAGES libminiupnpc-dev libnatpmp-dev"
# Making the Debian package (CPack computes its dependencies with dpkg-shlibdeps and file).
PACKAGE_PACKAGES="dpkg-dev file"
TEST_PACKAGES="clang libclang-rt-14-dev curl wget rclone chromium stunnel4 openssl unzip p7zip-full pebble testssl.sh"
# Checking the package with the tools of the ecosystem (tests/e2e/package.sh).
TEST_PACKAGES="$TEST_PACKAGES $PACKAGE_PACKAGES lintian desktop-file-utils appstream man-db systemd"
# The real-desktop tests: a virtual X server, a tray, the accessibility bus with its Python
# binding, pictures of the screen.
TEST_PACKAGES="$TEST_PACKAGES xvfb trayer xdotool dbus-daemon at-spi2-core python3-pyatspi imagemagick x11-utils"
# The home-router lab (tests/e2e/router.sh): a real UPnP/NAT-PMP daemon in a network namespace.
# The daemon's package must never start a host-wide router: ensure_packages answers its question.
TEST_PACKAGES="$TEST_PACKAGES miniupnpd miniupnpd-nftables nftables miniupnpc natpmpc iproute2"

# ensure_packages PKG...: installs the packages that are missing; apt-get update only when
# something must be installed.
ensure_packages() {
  local missing=()
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  case " ${missing[*]} " in
    *" miniupnpd "*) echo 'miniupnpd miniupnpd/start_daemon boolean false' | $sudo debconf-set-selections ;;
  esac
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build_release [TARGET...]: configures and builds Release into build/ (everything, or only
# the targets named).
build_release() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j2 ${1:+--target "$@"}
}
