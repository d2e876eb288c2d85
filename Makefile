# The commands a newcomer needs: `make run` starts the server, `make test` runs every test.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60

.PHONY: deps build run test test-asan test-tsan fuzz clean

deps:
	@scripts/install-deps

build: deps
	@cmake --preset release $(CMAKE_FLAGS) >/dev/null
	@cmake --build --preset release -j $(JOBS)

run: build
	exec build/quillmere-mcp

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

clean:
	rm -rf build build-asan build-tsan
