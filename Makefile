# The commands a newcomer needs: `make demo` shows the server at work against a fake Basecamp,
# `make run` starts it for real, `make test` runs every test.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
DESTDIR ?=
FUZZ_SECONDS ?= 60

.PHONY: deps build run demo test test-asan test-tsan fuzz install package clean

deps:
	@scripts/install-deps

build: deps
	@cmake --preset release $(CMAKE_FLAGS) >/dev/null
	@cmake --build --preset release -j $(JOBS)

run: build
	exec build/quillmere-mcp

# The server and a fake Basecamp with a sample account, connected; Ctrl-C stops both.
# PORT=N chooses the server's port (default 3100).
demo: build
	@exec scripts/demo $(if $(PORT),--port $(PORT))

test: build
	@ctest --preset release -j $(JOBS)

test-asan: deps
	@cmake --preset asan $(CMAKE_FLAGS) >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(JOBS)

# The whole suite, end-to-end tests included, against a ThreadSanitizer build.
test-tsan: deps
	@cmake --preset tsan $(CMAKE_FLAGS) >/dev/null
	@cmake --build --preset tsan -j $(JOBS)
	@ctest --preset tsan -j $(JOBS)

# Every fuzz target of fuzz/ (built in the AddressSanitizer tree) for FUZZ_SECONDS each.
fuzz: deps
	@cmake --preset asan $(CMAKE_FLAGS) >/dev/null
	@cmake --build --preset asan -j $(JOBS) --target fuzzers
	@fuzz/run build-asan/fuzz $(FUZZ_SECONDS)

# Both programs, the systemd user unit and the example env file under PREFIX (DESTDIR honoured);
# then, unless staged (DESTDIR) or run through sudo, the installing user's env file with a random
# key, when there is none yet.
install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# A Debian package in build/package/, its dependencies computed by dpkg-shlibdeps plus the libcurl
# version the code needs.
package: build
	@cd build && cpack --config CPackConfig.cmake

clean:
	rm -rf build build-asan build-tsan
