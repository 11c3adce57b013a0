# The README's commands. Each installs what is missing first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
BENCH_DIR ?= build-release
SANITIZE_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
PROGRAMMER := $(BUILD_DIR)/src/app/torven-programmer
TEST_TIMEOUT := 300

.PHONY: setup build test sanitize fuzz run demo bench install package clean

setup:
	@scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout $(TEST_TIMEOUT)

# The suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer
# in a build of its own; any error or leak fails its test. The Debian package
# and the benchmark's smoke run are left to make test: they build a package
# and time the same code, and neither finds more when instrumented. The
# instrumented code is slower, so every time limit is multiplied.
SANITIZE_TIME_SCALE ?= 3
sanitize: export ASAN_OPTIONS = detect_leaks=1:check_initialization_order=1:strict_init_order=1
sanitize: export LSAN_OPTIONS = suppressions=$(CURDIR)/tests/leak-suppressions.txt:print_suppressions=0
sanitize: export UBSAN_OPTIONS = print_stacktrace=1:halt_on_error=1
sanitize: setup
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DTORVEN_SANITIZE=ON \
	    -DTORVEN_TEST_TIME_SCALE=$(SANITIZE_TIME_SCALE)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS) \
	    --timeout $$(($(TEST_TIMEOUT) * $(SANITIZE_TIME_SCALE))) --label-exclude '^(packaging|bench)$$'

# The image-file decoder under libFuzzer and both sanitizers (clang), for
# FUZZ_SECONDS. Inputs that reach new code are kept in $(FUZZ_DIR)/corpus for
# the next run; an input that fails is left in $(FUZZ_DIR)/findings, and the
# fuzzer given that file runs it again.
fuzz: export UBSAN_OPTIONS = print_stacktrace=1
fuzz: setup
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_CXX_COMPILER=clang++ \
	    -DTORVEN_SANITIZE=ON -DTORVEN_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target image_file_fuzzer
	mkdir -p $(FUZZ_DIR)/corpus $(FUZZ_DIR)/findings
	$(FUZZ_DIR)/tests/fuzz/image_file_fuzzer -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
	    -print_final_stats=1 -artifact_prefix=$(FUZZ_DIR)/findings/ \
	    $(FUZZ_DIR)/corpus tests/fuzz/corpus tests/data

run: build
	$(PROGRAMMER) $(ARGS)

# Only the window and the simulated unit, not the tests and the benchmark,
# in the benchmark's release build (no debug information). A new one is made
# for Ninja, which compiles a library's files while the ones it uses are
# still being built, where make finishes each library first; one that
# `make bench` made keeps its generator.
demo: setup
	CMAKE_GENERATOR=Ninja cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_DIR) -j $(JOBS) --target torven-programmer mcusim
	scripts/demo.sh $(BENCH_DIR)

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
	rm -rf $(BUILD_DIR) $(BENCH_DIR) $(SANITIZE_DIR) $(FUZZ_DIR)
