# Thin wrapper over CMake: `make run` opens the program, `make test` runs every test.
BUILD ?= build
PREFIX ?= /usr/local
SANITIZED ?= build-sanitized
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 300
# A small quarantine: ASan's default keeps 256 MB of freed memory, which the
# window's memory check would count as the program's.
SANITIZER_ENV = LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	ASAN_OPTIONS=quarantine_size_mb=16

ARM64 ?= build-arm64
WEB_BUILD ?= build-web
# Debian's emscripten finds its acorn there.
WEB_ENV = NODE_PATH=/usr/share/nodejs
SOFT ?= build-soft
# Every processor builds.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps deps-test build build-all run test bench clean test-sanitized fuzz fuzz-build install uninstall package \
	check-extended test-soft cross-arm64 test-arm64 web web-test-deps test-web bench-web

all: build

deps:
	@tools/install-deps.sh run

deps-test:
	@tools/install-deps.sh test

# The window and hensai-cli alone: what `make run` needs.
build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(BUILD) --parallel $(JOBS)

# With the tests and benchmarks.
build-all: deps-test
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
	@cmake --build $(BUILD) --parallel $(JOBS)

run: build
	$(BUILD)/ui/hensai

test: build-all
	ctest --test-dir $(BUILD) --output-on-failure

bench: build-all
	$(BUILD)/bench/listing_bench
	$(BUILD)/bench/run_timed --stdout /dev/null $(BUILD)/cli/hensai-cli --method equal --payments 10000000 --cp932
	bench/pipe.sh $(BUILD) --cp932
	bench/formats.sh $(BUILD)
	bench/unpaid_lines.sh $(BUILD)
	$(BUILD)/bench/costs_bench
	bench/effective_rate.sh $(BUILD)
	bench/rises.sh $(BUILD)
	bench/skipped.sh $(BUILD)
	bench/reviews.sh $(BUILD)
	xvfb-run -a $(BUILD)/bench/window_bench press
	xvfb-run -a $(BUILD)/bench/window_bench first-rows
	xvfb-run -a $(BUILD)/bench/window_bench big-press
	xvfb-run -a $(BUILD)/bench/window_bench what-if
	xvfb-run -a $(BUILD)/bench/window_bench reviews
	xvfb-run -a $(BUILD)/bench/window_bench rises
	xvfb-run -a $(BUILD)/bench/window_bench save $(BUILD)/cli/hensai-cli
	xvfb-run -a $(BUILD)/bench/window_bench pdf
	xvfb-run -a bench/startup.sh $(BUILD)
	$(MAKE) bench-web

# The page: calc in WebAssembly, put together into web/build/ (index.html and the engine beside it).
web:
	@tools/install-deps.sh web
	@$(WEB_ENV) emcmake cmake -S web -B $(WEB_BUILD) -G Ninja >/dev/null
	@$(WEB_ENV) cmake --build $(WEB_BUILD) --parallel $(JOBS)
	@python3 web/build.py $(WEB_BUILD)/engine.js web/build

# Debian's chromium, and the pinned driver for it from npm.
web-test-deps:
	@tools/install-deps.sh web-test
	@cd tests/web && npm ci --no-audit --no-fund --loglevel=error >/dev/null

# The page in Debian's chromium against hensai-cli.
test-web: web build-all web-test-deps
	node tests/web/page_test.js web/build/index.html $(BUILD)/cli/hensai-cli

# The page's first paint, the engine ready and first rows, and its rows a second against hensai-cli's.
bench-web: web build-all web-test-deps
	NODE_PATH=tests/web/node_modules node bench/web_bench.js web/build/index.html $(BUILD)/cli/hensai-cli

# PREFIX (/usr/local) and DESTDIR as usual.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

uninstall:
	tools/uninstall.sh $(BUILD) $(PREFIX)

# A Debian package into $(BUILD).
package: build
	@tools/install-deps.sh package
	cmake --build $(BUILD) --target package

# Every test with AddressSanitizer and UndefinedBehaviorSanitizer, then a
# short run of each fuzz target.
test-sanitized: deps-test fuzz-build
	@cmake -S . -B $(SANITIZED) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHENSAI_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZED) --parallel $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(SANITIZED) --output-on-failure
	tools/fuzz.sh $(FUZZ_BUILD) 30

fuzz-build: deps
	@tools/install-deps.sh sanitize
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DHENSAI_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) --parallel $(JOBS)

# Each fuzz target for FUZZ_SECONDS; what they find new joins fuzz/corpus.
fuzz: fuzz-build
	tools/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) --keep

# The software extended type against the x87 over 100 million pairs of each operation.
check-extended: build-all
	$(BUILD)/tests/check_extended 100000000

# Every test with the software extended type forced on this x86.
test-soft: deps-test
	@cmake -S . -B $(SOFT) -G Ninja -DCMAKE_BUILD_TYPE=Release -DHENSAI_SOFT_EXTENDED=ON >/dev/null
	@cmake --build $(SOFT) --parallel $(JOBS)
	ctest --test-dir $(SOFT) --output-on-failure

# The calculation, its tests and hensai-cli for aarch64; the tests run under qemu-user.
cross-arm64: deps-test
	@tools/install-deps.sh arm64
	@cmake -S . -B $(ARM64) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/aarch64-linux-gnu.cmake >/dev/null
	@cmake --build $(ARM64) --parallel $(JOBS)

test-arm64: cross-arm64
	ctest --test-dir $(ARM64) --output-on-failure

clean:
	rm -rf $(BUILD) $(SANITIZED) $(FUZZ_BUILD) $(SOFT) $(ARM64) $(WEB_BUILD) web/build
