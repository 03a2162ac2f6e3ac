# Thin wrapper over CMake: `make run` opens the program, `make test` runs every test.
BUILD ?= build

.PHONY: all deps build run test bench clean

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
	xvfb-run -a $(BUILD)/bench/window_bench press
	xvfb-run -a $(BUILD)/bench/window_bench first-rows
	xvfb-run -a $(BUILD)/bench/window_bench big-press
	xvfb-run -a $(BUILD)/bench/window_bench save $(BUILD)/cli/hensai-cli
	xvfb-run -a bench/startup.sh $(BUILD)

clean:
	rm -rf $(BUILD)
