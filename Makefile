# The README's commands. Each installs what is missing first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
BENCH_DIR ?= build-release
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
PROGRAMMER := $(BUILD_DIR)/src/app/torven-programmer

.PHONY: setup build test run demo bench install package clean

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

# The two programs with their desktop entry, icons, metadata, manual pages,
# completion and documentation under $(PREFIX); DESTDIR stages them
# elsewhere.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)" --strip

# The Debian package of the same set, left here for
# "sudo apt install ./torven-programmer_*.deb".
package: build
	rm -rf $(BUILD_DIR)/package
	cpack --config $(BUILD_DIR)/CPackConfig.cmake -B $(BUILD_DIR)/package
	mv $(BUILD_DIR)/package/torven-programmer_*.deb .

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR)
