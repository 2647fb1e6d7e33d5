# `make run` and `make test` do the whole set-up on a fresh Debian 12 machine.
BUILD     ?= build
BUILDTYPE ?= RelWithDebInfo
JOBS      ?= 2
SAMPLE    := $(BUILD)/examples/fasteners.tbe
CLI       := $(BUILD)/src/cli/zavizedu-cli
VIEWER    := $(BUILD)/src/app/zavizedu
SHOT      := $(BUILD)/zavizedu-screenshot.png
# Qt WebEngine refuses to run as root inside its sandbox.
ROOTENV   := $(if $(filter 0,$(shell id -u)),QTWEBENGINE_DISABLE_SANDBOX=1,)

# Debian packages the project builds and tests with (see README for why each is there).
PACKAGES := cmake g++ pkg-config make \
            qt6-base-dev qt6-webengine-dev qt6-pdf-dev libqpdf-dev libcups2-dev \
            libxml2-dev libxslt1-dev zlib1g-dev libicu-dev duktape-dev libchm-dev fp-utils-3.2.2 \
            nlohmann-json3-dev libcli11-dev \
            libgtest-dev libgmock-dev libbenchmark-dev libxml2-utils \
            fonts-dejavu-core shared-mime-info qt6-gtk-platformtheme \
            scdoc librsvg2-bin dpkg-dev lintian appstream desktop-file-utils \
            chromium

.PHONY: all deps configure build test test-core test-sanitize run bench clean deb

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:$$missing"; \
	  if [ "$$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi; \
	  $$SUDO apt-get update && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y --no-install-recommends $$missing; \
	fi

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILDTYPE) -DZAVIZEDU_WERROR=ON

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Every test in the normal build, the core's again without the viewer, then every test in a
# build under AddressSanitizer and UndefinedBehaviorSanitizer in a folder of its own, where any
# report fails its test.
# (The browser engine inside Qt WebEngine, not built for the sanitizer, deletes objects through
# a base of another size, so that one check is off.)
SAN_BUILD ?= build-sanitize
SAN_ENV   := ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:new_delete_type_mismatch=0 \
             LSAN_OPTIONS=suppressions=$(abspath tests/sanitizer/lsan.supp):print_suppressions=0 \
             UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-core
	$(MAKE) --no-print-directory test-sanitize

# The core and zavizedu-cli alone, without Qt Widgets or WebEngine, as publishers build the tool
# on servers.
CORE_BUILD ?= build-core
test-core: deps
	cmake -S . -B $(CORE_BUILD) -DCMAKE_BUILD_TYPE=$(BUILDTYPE) -DZAVIZEDU_WERROR=ON -DZAVIZEDU_BUILD_VIEWER=OFF
	cmake --build $(CORE_BUILD) -j $(JOBS)
	cd $(CORE_BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DZAVIZEDU_WERROR=ON -DZAVIZEDU_SANITIZE=ON
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && $(SAN_ENV) ctest --output-on-failure -j $(JOBS)

# Opens the sample catalog in the viewer; without a display it renders offscreen and leaves
# a screenshot of the window.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  $(ROOTENV) $(VIEWER) $(SAMPLE); \
	else \
	  echo "No display: rendering offscreen."; \
	  QT_QPA_PLATFORM=offscreen ZAVIZEDU_SCREENSHOT=$(abspath $(SHOT)) $(ROOTENV) $(VIEWER) $(SAMPLE); \
	fi

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target bench_load bench_viewer bench_startup bench_search bench_sidedata bench_dialect bench_publish zavizedu
	$(BUILD)/bench/bench_load
	$(BUILD)/bench/bench_viewer
	$(ROOTENV) $(BUILD)/bench/bench_startup $(VIEWER) $(SAMPLE)
	$(BUILD)/bench/bench_search
	$(BUILD)/bench/bench_sidedata
	$(BUILD)/bench/bench_dialect
	$(BUILD)/bench/bench_publish

# The Debian packages zavizedu and zavizedu-cli, left in this folder for
# `apt-get install ./zavizedu_*.deb ./zavizedu-cli_*.deb`.
deb: build
	cd $(BUILD) && cpack -G DEB -D CPACK_OUTPUT_FILE_PREFIX=$(CURDIR)
	rm -rf $(BUILD)/_CPack_Packages

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(CORE_BUILD)

# Fuzzing with libFuzzer and the address and undefined-behaviour sanitizers, in a build folder
# of its own (clang): each target runs FUZZ_SECONDS, one after the other, from a working
# corpus seeded with the seeds and the regressions; crashes are left in build-fuzz/artifacts.
FUZZ_BUILD    ?= build-fuzz
FUZZ_SECONDS  ?= 600
FUZZ_TARGETS  := catalog_load tbx_address group_file side_data user_data
FUZZ_PACKAGES := clang libclang-rt-dev

.PHONY: fuzz
fuzz:
	$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGES) $(FUZZ_PACKAGES)"
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAVIZEDU_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	@status=0; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/artifacts/$$t; \
	  echo "== fuzz_$$t for $(FUZZ_SECONDS) s"; \
	  $(FUZZ_BUILD)/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 -timeout=10 \
	    -artifact_prefix=$(abspath $(FUZZ_BUILD))/artifacts/$$t/ \
	    $$(test -f fuzz/$$t.dict && echo -dict=fuzz/$$t.dict) \
	    $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/fuzz/seeds/$$t fuzz/seeds/$$t \
	    $$(test -d fuzz/regressions/$$t && echo fuzz/regressions/$$t) || status=1; \
	done; exit $$status
