"""What kind of build the binaries under test come from, read from its CMakeCache.txt."""

import os

from harness import BIN

BUILD_DIR = os.path.dirname(os.path.abspath(BIN))


def cache_entries():
    entries = {}
    with open(os.path.join(BUILD_DIR, "CMakeCache.txt")) as f:
        for line in f:
            name, sep, value = line.strip().partition("=")
            if sep and not line.startswith(("#", "//")):
                entries[name.split(":")[0]] = value
    return entries


def instrumented():
    """A sanitizer or fuzz build: its run-time needs what the unit's sandbox forbids (ptrace for
    the leak check, personality changes) and conflicts with the hardening flags."""
    cache = cache_entries()
    return any(cache.get(option) == "ON" for option in ("QUILLMERE_SANITIZE", "QUILLMERE_TSAN", "QUILLMERE_FUZZ"))


def hardened():
    """Built with the hardening flags: a release build without sanitizers."""
    cache = cache_entries()
    return cache.get("QUILLMERE_HARDEN") == "ON" and cache.get("CMAKE_BUILD_TYPE") != "Debug" and not instrumented()
