# The commands a newcomer needs: `make demo` shows the server at work against a fake Basecamp,
# `make run` starts it for real, `make test` runs every test.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: deps build run demo test test-asan install package clean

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

# Both programs, the systemd user unit and the example env file under PREFIX (DESTDIR honoured).
install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# A Debian package in build/package/, its dependencies computed by dpkg-shlibdeps.
package: build
	@cd build && cpack --config CPackConfig.cmake

clean:
	rm -rf build build-asan
