# The one entry for people and CI. `make run` builds and starts the
# application on the demo store; `make test` builds and runs every test.
SHELL := /bin/bash
ROOT := $(abspath .)
APP := $(ROOT)/app
NATIVE_BUILD := $(ROOT)/build/native
EXE := $(NATIVE_BUILD)/tolvaran-plim
JOBS ?= $(shell nproc)

.PHONY: all deps frontend native run test test-native test-frontend test-browser bench clean

all: native

deps:
	@$(ROOT)/scripts/install-deps.sh

frontend: deps
	cd $(APP) && npm run --silent build

# Ninja compiles the libraries side by side; a folder configured with
# another generator is started afresh.
define configure_native
	@if [[ -f $(NATIVE_BUILD)/CMakeCache.txt ]] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' $(NATIVE_BUILD)/CMakeCache.txt; then \
	  rm -rf $(NATIVE_BUILD); fi
	cmake -S $(APP)/native -B $(NATIVE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
endef

native: frontend
	$(configure_native)
	cmake --build $(NATIVE_BUILD) -j$(JOBS)

# Only what running needs: the executable and its embedded front end (the
# test suites are built by `make test`).
run: frontend
	$(configure_native)
	cmake --build $(NATIVE_BUILD) -j$(JOBS) --target tolvaran-plim
	@$(ROOT)/scripts/run.sh $(EXE)

test: native
	@status=0; \
	$(MAKE) --no-print-directory test-native || status=1; \
	$(MAKE) --no-print-directory test-frontend || status=1; \
	$(MAKE) --no-print-directory test-browser || status=1; \
	exit $$status

test-native:
	cd $(NATIVE_BUILD) && ctest --output-on-failure -j$(JOBS) --timeout 600

test-frontend:
	cd $(APP) && npm run --silent typecheck && npx vitest run

test-browser:
	@if [[ -f $(APP)/e2e/run.mjs ]]; then cd $(APP) && node e2e/run.mjs; else echo "No browser tests yet."; fi

bench: native
	@if [[ -x $(ROOT)/scripts/bench.sh ]]; then $(ROOT)/scripts/bench.sh; else echo "No benchmarks yet."; fi

clean:
	rm -rf $(ROOT)/build $(APP)/dist
