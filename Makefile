# Entry points: `make run` plays, `make test` runs every test. Both install what is missing.
BUILD   ?= build
ASAN    ?= build-asan
FUZZ    ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?=
RUN_ARGS ?=

.PHONY: all deps configure build run test test-release test-asan bench fuzz package clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

$(ASAN)/build.ninja: | deps
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTANKS_SANITIZE=ON $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/tanks $(RUN_ARGS)

test-release: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps $(ASAN)/build.ninja
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) -LE nosanitize

test: test-release test-asan

bench: build
	bash scripts/run-benchmarks.sh $(BUILD)

# The libFuzzer targets of fuzz/ (clang only, a build folder of their own), each run for
# FUZZ_SECONDS on its corpus. `make test` replays the corpora in both builds instead.
$(FUZZ)/build.ninja: | deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTANKS_BUILD_BENCH=OFF $(CMAKE_FLAGS)

fuzz: deps $(FUZZ)/build.ninja
	cmake --build $(FUZZ) -j $(JOBS) --target fuzz_targets
	bash scripts/run-fuzzers.sh $(FUZZ) $(FUZZ_SECONDS)

# The server's .deb (tanks-server, tanksctl, assets, systemd unit) in $(BUILD).
package: build
	cd $(BUILD) && cpack

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ)
