# Shared by scripts/run and scripts/test: installs the Debian packages the build needs when missing.
# Usage: . scripts/deps.sh; zen_install_missing pkg...
zen_install_missing() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq || return 1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" || return 1
}

# libxkbcommon-dev: Qt's Gui package looks for XKB at every find_package and reports it missing on each.
ZEN_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libgl-dev libxkbcommon-dev
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools)
# What the program loads at run time beyond the libraries it links: Qt's own translations of its
# dialogs.
ZEN_RUN_PACKAGES=(qt6-translations-l10n)
# The fuzz targets: clang with its sanitizer and fuzzer runtimes (libclang-rt-dev), which clang only
# recommends, so an install without recommends lacks them. The runtimes follow clang's default
# version (libclang-rt-14-dev on Debian 12).
ZEN_FUZZ_PACKAGES=(clang libclang-rt-dev)
ZEN_TEST_PACKAGES=(libgtest-dev libgmock-dev googletest libbenchmark-dev "${ZEN_FUZZ_PACKAGES[@]}"
  t1utils fonts-urw-base35 tex-gyre lmodern ghostscript xvfb xauth python3-fonttools fonts-dejavu-core)
