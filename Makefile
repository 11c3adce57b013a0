# The README's commands. Each installs what is missing first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
BENCH_DIR ?= build-release
JOBS ?= $(shell nproc)
PROGRAMMER := $(BUILD_DIR)/src/app/torven-programmer

.PHONY: setup build test run demo bench clean

setup:
	@scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout 300

run: build
	$(PROGRAMMER) $(ARGS)

demo: build
	scripts/demo.sh $(BUILD_DIR)

# Release build of its own, then the table of figures against their targets;
# BENCH_ARGS="--runs 9" for more runs.
bench: setup
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_DIR) -j $(JOBS) --target torven-bench
	bench/run.sh $(BENCH_DIR)/bench/torven-bench $(BENCH_ARGS)

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR)
