#!/bin/sh
# Installs what building and testing thicket needs on Debian.
set -e
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends \
  cmake make g++ libjsoncpp-dev libgtest-dev
