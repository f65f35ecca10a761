# The project's commands. `make run` and `make test` install what they need.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS := $(shell nproc)
MAKEFLAGS += --no-print-directory
# Test groups that parse outside input, run again under the sanitizers.
SANITIZED_TESTS ?= *Text*:*Label*:*Endian*:*FinderInfo*:*AppleDouble*:*Malformed*:*Codec*:*Document*:*Ident*:*Expansion*:*DragItems*:*Duplicate*:*AutoFilter*:*FilterRows*

.PHONY: deps build run test test-asan bench clean

deps:
	@bash scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The program alone: the test suite is built by `make test`.
run: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target quorvane
	./$(BUILD)/quorvane

test: build test-asan
	@bash scripts/run-tests $(BUILD)

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) --target quorvane_tests
	@bash scripts/run-tests $(ASAN_BUILD) --sanitized '$(SANITIZED_TESTS)'

bench: build
	@bash bench/run $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
