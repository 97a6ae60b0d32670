# make run    installs what is missing, builds, starts the console
# make test   installs what is missing, builds, runs every test headless
# make test-asan   the same tests built with address and undefined-behaviour sanitizers
# make test-windows   everything cross-built for Windows (static Qt) and tested under Wine
# make package-windows   the Windows ZIP: build-win/package/TALVENO-1.0-windows-x64.zip
# make fuzz   the libFuzzer targets (tests/fuzz) built with clang in build-fuzz,
#             each run FUZZ_SECONDS (default 60) under the sanitizers
# make format-check   every C++ file against .clang-format (make format rewrites them),
#                     and its first line the licence's (scripts/spdx-stamp adds it)
# make tidy   clang-tidy with .clang-tidy over the build's compile commands
# make package   the Debian package (talveno_1.0_<arch>.deb in the build folder)

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
# Extra CMake settings, e.g. CMAKE_FLAGS=-DTALVENO_WERROR=ON (CI does this).
CMAKE_FLAGS ?=

.PHONY: all bootstrap build test asan-build test-asan fuzz test-windows package-windows package run \
        bench clean format-check format tidy

all: build

bootstrap:
	@scripts/bootstrap

build: bootstrap
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest -j$(JOBS) --output-on-failure

asan-build: bootstrap
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTALVENO_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j$(JOBS)

test-asan: asan-build
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen ctest -j$(JOBS) --output-on-failure

# Only the fuzz targets: the console itself is not built there.
fuzz:
	@scripts/bootstrap fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DTALVENO_FUZZ=ON -DBUILD_TESTING=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) --target fuzz_targets -j$(JOBS)
	scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Builds in build-win, build-win-qt, build-win-gtest and build-win-native
# (scripts/build-windows, scripts/test-windows).
test-windows:
	scripts/test-windows

package-windows:
	scripts/build-windows --target package-windows

# Every C++ file git knows, so a build folder or a stray file never counts.
CXX_FILES = $(shell git ls-files '*.cpp' '*.h')

format-check:
	@scripts/bootstrap lint
	clang-format --dry-run --Werror $(CXX_FILES)
	scripts/spdx-stamp --check

format:
	@scripts/bootstrap lint
	clang-format -i $(CXX_FILES)

# The folders whose sources clang-tidy checks (headers follow .clang-tidy's
# HeaderFilterRegex). Needs a configured build for compile_commands.json.
TIDY_DIRS ?= link devsim console
tidy: build
	@scripts/bootstrap lint
	run-clang-tidy -p $(BUILD) -j$(JOBS) -quiet \
	    '^$(CURDIR)/($(shell echo $(TIDY_DIRS) | tr ' ' '|'))/'

# The console on its built-in simulated device.
run: build
	$(BUILD)/console/talveno --simulator

package: build
	cmake --build $(BUILD) --target package

bench: build
	bench/run_all.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
