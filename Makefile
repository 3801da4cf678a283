# Entry points for people and CI. CMake does the building; this file only
# strings the steps together. Variables: BUILD (folder), STATION (profile
# under station/), JOBS (parallel compile jobs).
BUILD   ?= build
STATION ?= demo
JOBS    ?= 2
# The generator of a build folder: the one it was configured with, or for a new
# folder Ninja when set-up has installed it. Worked out in the recipe, after
# set-up, so that a folder made before ninja was there keeps its generator.
generator = $$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' $(1)/CMakeCache.txt 2>/dev/null | grep . || \
	{ command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles"; })

.PHONY: all setup configure build run test lint fuzz bench package clean

all: build

# The tests' and the package's extra tools come only with the targets that use them.
setup:
	@scripts/setup.sh $(SETUP_FOR)
test bench: SETUP_FOR = --test
package: SETUP_FOR = --package

configure: setup
	@cmake -S . -B $(BUILD) -G "$(call generator,$(BUILD))" -DILVO_STATION=$(STATION) >/dev/null

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# The demo station (when built) and the player; the station stops with the player.
run: build
	scripts/run-demo.sh $(BUILD)

# Every layer (host, UI unit, browser, demo station, end-to-end) through CTest,
# one test at a time: they share the X server and the audio tools.
test: build
	@station=$(BUILD)/tools/demo-station/ilvo-demo-station; \
	if [ -x $$station ] && ! out=$$($$station --profile station/demo.json --bind-check --quiet 2>&1 >/dev/null); then \
		echo "make test: the demo station cannot start: $$out"; \
		echo "make test: is \`make run\` still running (its player may be in the tray: Quit it there), or \`make bench\`?"; \
		exit 1; \
	fi
	cd $(BUILD) && ctest --output-on-failure; status=$$?; \
		echo "Browser-test screenshots: $(CURDIR)/ui/browser-tests/screenshots"; exit $$status

lint: configure
	clang-format --dry-run -Werror $$(find src tools tests -name node_modules -prune -o \
		\( -name '*.cpp' -o -name '*.h' \) -print)
	run-clang-tidy -quiet -p $(BUILD) -j $(JOBS) '$(CURDIR)/(src|tools/demo-station/src|tools/packer)/.*\.cpp$$'
	cd ui && npm run typecheck && npm run lint

# The Debian package, always from the production profile in a build folder of
# its own (PACKAGE_BUILD): only the player is built, then CPack. The install
# tree is left in $(PACKAGE_BUILD)/stage for a look at what the package holds.
PACKAGE_BUILD ?= build-package
package: setup
	@cmake -S . -B $(PACKAGE_BUILD) -G "$(call generator,$(PACKAGE_BUILD))" -DILVO_STATION=ilvo-fm -DCMAKE_BUILD_TYPE=Release \
		-DBUILD_TESTING=OFF -DILVO_DEMO_STATION=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
	cmake --build $(PACKAGE_BUILD) --target ilvo-fm -j$(JOBS)
	rm -rf $(PACKAGE_BUILD)/stage
	cmake --install $(PACKAGE_BUILD) --prefix $(PACKAGE_BUILD)/stage/usr >/dev/null
	cd $(PACKAGE_BUILD) && cpack -G DEB
	@ls -1 $(PACKAGE_BUILD)/*.deb

# The benchmarks (bench/): the player beside the engine floor and Goodvibes,
# about 20 minutes; prints a table and rewrites docs/BENCHMARKS.md. Not part of
# `make test`. BENCH_RUNS, BENCH_STARTS and BENCH_WINDOW_S shorten it.
bench: build
	@scripts/setup.sh --bench
	cmake --build $(BUILD) --target bench -j$(JOBS)

# The fuzz targets (tests/fuzz/); says so when a build folder has none (a
# folder configured without the tests).
fuzz: build
	@if { test -f $(BUILD)/build.ninja && ninja -C $(BUILD) -t query $@; } >/dev/null 2>&1 || \
		{ test -f $(BUILD)/Makefile && $(MAKE) -C $(BUILD) -n $@; } >/dev/null 2>&1; then \
		cmake --build $(BUILD) --target $@ -j$(JOBS); \
	else \
		echo "make $@: no '$@' target in this build yet"; \
	fi

clean:
	rm -rf $(BUILD)
