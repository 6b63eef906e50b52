#!/usr/bin/env bash
# Installs the Debian packages the project needs and that are missing.
# Usage: scripts/deps.sh build|web|test   (web: also the browser build; test: everything)
set -euo pipefail

build_pkgs=(g++ cmake ninja-build pkg-config nlohmann-json3-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
  libglfw3-dev libopenal-dev libstb-dev fonts-dejavu-core libgl1-mesa-dri libglx-mesa0 libegl1 libgl-dev)
test_pkgs=(clang libclang-rt-dev mono-mcs mono-runtime libmono-system-runtime-serialization4.0-cil tzdata locales
  xvfb xauth imagemagick glslang-tools)

# The browser build (./run --web, build/web) and its tests in Chromium (tests/web).
web_pkgs=(emscripten python3 python3-fonttools brotli)
web_test_pkgs=(chromium)

want=("${build_pkgs[@]}")
if [ "${1:-build}" = test ]; then want+=("${test_pkgs[@]}" "${web_pkgs[@]}" "${web_test_pkgs[@]}"); fi
if [ "${1:-build}" = web ]; then want+=("${web_pkgs[@]}"); fi
# Node comes with emscripten; npm (for Playwright) only with Debian's own Node, not with another one.
if [ "${1:-build}" = test ] && ! command -v npm >/dev/null; then want+=(npm); fi

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Tests format numbers in a German locale to check the decimal separator.
if [ "${1:-build}" = test ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  sudo=""; if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi

# Playwright's library for the browser tests, at the version tests/web/package-lock.json names.
web_tests="$(dirname "$0")/../tests/web"
if [ "${1:-build}" = test ] && [ ! -f "$web_tests/node_modules/playwright-core/package.json" ]; then
  (cd "$web_tests" && npm ci --no-audit --no-fund --loglevel=error)
fi
