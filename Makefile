# Thin wrapper over CMake: `make run` opens the program, `make test` runs every test.
BUILD ?= build
PREFIX ?= /usr/local
SANITIZED ?= build-sanitized
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 300
SANITIZER_ENV = LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: all deps build run test bench clean test-sanitized fuzz fuzz-build install uninstall package

all: build

deps:
	@tools/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD)

run: build
	$(BUILD)/ui/hensai

test: build
	ctest --test-dir $(BUILD) --output-on-failure

bench: build
	$(BUILD)/bench/listing_bench
	$(BUILD)/bench/run_timed --stdout /dev/null $(BUILD)/cli/hensai-cli --method equal --payments 10000000 --cp932
	bench/pipe.sh $(BUILD) --cp932
	bench/formats.sh $(BUILD)
	xvfb-run -a $(BUILD)/bench/window_bench press
	xvfb-run -a $(BUILD)/bench/window_bench first-rows
	xvfb-run -a $(BUILD)/bench/window_bench big-press
	xvfb-run -a $(BUILD)/bench/window_bench save $(BUILD)/cli/hensai-cli
	xvfb-run -a bench/startup.sh $(BUILD)

# PREFIX (/usr/local) and DESTDIR as usual.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

uninstall:
	tools/uninstall.sh $(BUILD) $(PREFIX)

# A Debian package into $(BUILD).
package: build
	cmake --build $(BUILD) --target package

# Every test with AddressSanitizer and UndefinedBehaviorSanitizer, then a
# short run of each fuzz target.
test-sanitized: deps fuzz-build
	@cmake -S . -B $(SANITIZED) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHENSAI_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZED)
	$(SANITIZER_ENV) ctest --test-dir $(SANITIZED) --output-on-failure
	tools/fuzz.sh $(FUZZ_BUILD) 30

fuzz-build: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DHENSAI_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD)

# Each fuzz target for FUZZ_SECONDS; what they find new joins fuzz/corpus.
fuzz: fuzz-build
	tools/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) --keep

clean:
	rm -rf $(BUILD) $(SANITIZED) $(FUZZ_BUILD)
