#!/usr/bin/env bash
# Installs what building and testing Zabrin needs on Debian 12: the native toolchain and
# test libraries, the MinGW-w64 cross compilers, Wine, a virtual X server, the X11 and cairo
# libraries of zabrin.so and Ardour to test it in, and the LV2
# headers, tools and hosts of the LV2 edition. Idempotent: when every package is present
# it only asks dpkg and returns.
set -euo pipefail

packages=(
    cmake ninja-build g++ clang         # native build, sanitizers
    libclang-rt-14-dev                  # the libFuzzer runtime
    googletest libgtest-dev             # GoogleTest: sources for MinGW, libraries for Linux
    libbenchmark-dev                    # the native benchmarks
    g++-mingw-w64-x86-64 g++-mingw-w64-i686 # zabrin.dll, 64-bit and 32-bit
    wine wine64                         # runs the Windows test programs and the host
    xvfb xauth                          # a virtual display for Wine's and zabrin.so's windows
    x11-xkb-utils                       # setxkbmap: the X11 tests' German and French layouts
    fonts-liberation                    # Wine's Arial; the Linux editor's text
    pkg-config libx11-dev libcairo2-dev # zabrin.so: keysym names, cairo
    libxcb1-dev libxcb-xinput-dev libxcb-xkb-dev # zabrin.so: XCB, XInput2 and XKB on XCB
    libxkbcommon-dev libxkbcommon-x11-dev # zabrin.so: the keyboard layouts
    libxi-dev                           # the Linux tests read XInput2 devices
    libxtst-dev                         # the Linux tests press keys with XTest
    ardour                              # the Linux host test: scanner, session runner, dummy backend
    lv2-dev liblilv-dev                 # the LV2 edition's headers; our lilv test host
    lilv-utils sordi                    # lv2_validate (which needs sordi), lv2ls, lv2info
    jalv jackd2                         # the LV2 edition in jalv on JACK's dummy backend, jack_midi_dump
    x11-utils                           # xwininfo: the LV2 picture waits for jalv's window
    imagemagick                         # turns window captures into PNG
    python3                             # packs and checks the release zip
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    if [[ "$status" != "install ok installed" ]]; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo=()
if ((EUID != 0)); then
    if ! command -v sudo >/dev/null; then
        echo "install-deps: run as root (or install sudo) to install: ${missing[*]}" >&2
        exit 1
    fi
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q "${missing[@]}"
