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
            qt6-base-dev qt6-webengine-dev qt6-webchannel-dev qt6-pdf-dev \
            libxml2-dev libxslt1-dev zlib1g-dev libchm-dev fp-utils-3.2.2 \
            libgtest-dev libgmock-dev libbenchmark-dev libxml2-utils \
            fonts-dejavu-core shared-mime-info

.PHONY: all deps configure build test run bench clean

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

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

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
	cmake --build $(BUILD) -j $(JOBS) --target bench_load bench_viewer bench_startup bench_search bench_sidedata zavizedu
	$(BUILD)/bench/bench_load
	$(BUILD)/bench/bench_viewer
	$(ROOTENV) $(BUILD)/bench/bench_startup $(VIEWER) $(SAMPLE)
	$(BUILD)/bench/bench_search
	$(BUILD)/bench/bench_sidedata

clean:
	rm -rf $(BUILD)
