# The one entry for people and CI. `make run` builds and starts the
# application on the demo store; `make test` builds and runs every test.
# Quiet by default (one line per step); VERBOSE=1 shows every step's output.
SHELL := /bin/bash
ROOT := $(abspath .)
APP := $(ROOT)/app
NATIVE_BUILD := $(ROOT)/build/native
EXE := $(NATIVE_BUILD)/tolvaran-plim
# As many jobs as there are cores this process can use: an affinity mask
# such as taskset's counts, and so does a control group's cap on CPU time.
JOBS ?= $(shell $(ROOT)/scripts/cores.sh)
# Side by side, the three suites share those cores rather than each taking
# all of them: a third each, at least two.
SHARE = $(shell j=$(JOBS); s=$$(( (j + 2) / 3 )); echo $$(( s < 2 ? 2 : s )))
# The browser runner reads it too.
export JOBS VERBOSE
# Compile jobs. `make test` runs twice as many as there are cores, beside the
# unit tests: on a machine busy with other work the scheduler shares a core
# among all the processes ready to run on it, so a build that ran one job a
# core got a fifth of its cores beside four other busy processes on each.
# On quiet cores the extra jobs wait their turn.
BUILD_JOBS ?= $(JOBS)

.PHONY: all deps frontend native run test test-suites test-native test-frontend test-browser bench clean FORCE

all: native

deps:
	@$(ROOT)/scripts/install-deps.sh

# ---- front end --------------------------------------------------------------
# Built only when something it reads is newer than the last build: its
# sources (not the tests), its configuration, the installed packages and
# the build-time settings.
DIST_INDEX := $(APP)/dist/index.html
FRONTEND_ENV := $(ROOT)/build/frontend-settings
FRONTEND_INPUTS := $(shell find $(APP)/src $(APP)/vite -type f ! -name '*.test.*' 2>/dev/null) \
  $(APP)/index.html $(APP)/vite.config.ts $(APP)/package.json $(APP)/package-lock.json \
  $(APP)/node_modules/.plim-lock-stamp $(wildcard $(APP)/.env $(APP)/.env.local $(APP)/.env.production \
  $(APP)/.env.production.local) $(FRONTEND_ENV)

# The packages are installed first, by a make of its own, so the rule below
# sees the lock stamp as npm left it.
frontend: deps
	@$(MAKE) --no-print-directory $(DIST_INDEX)

$(DIST_INDEX): $(FRONTEND_INPUTS)
	@echo "Building the front end"
	@cd $(APP) && npm run --silent build -- --logLevel $(if $(VERBOSE),info,warn)

# The build-time settings (BUILD_* from the environment), rewritten only
# when they change.
$(FRONTEND_ENV): FORCE
	@mkdir -p $(@D); env | grep '^BUILD_' | sort > $@.new || true; \
	if cmp -s $@.new $@; then rm $@.new; else mv $@.new $@; fi

# ---- native -----------------------------------------------------------------
native: frontend
	@$(ROOT)/scripts/build-native.sh $(NATIVE_BUILD) $(BUILD_JOBS)

# Only what running needs: the executable and its embedded front end (the
# test suites are built by `make test`).
run: frontend
	@$(ROOT)/scripts/build-native.sh $(NATIVE_BUILD) $(JOBS) tolvaran-plim
	@echo "Starting Tolvaran Plim"
	@$(ROOT)/scripts/run.sh $(EXE)

# ---- tests ------------------------------------------------------------------
# The front end is built first. Wherever there are two cores or more the
# three suites then run side by side (each sizing its workers from its
# share), so that one suite's waits leave room for another's work: the type
# check and the unit tests, which need no native code, beside the native
# build; CTest and the browser tests once it is done (the browser tests
# start after it so that the build, which CTest waits for, keeps the larger
# part of the cores). On a single core everything runs one after the other.
# Every suite runs even when another fails.
test: frontend
	@$(MAKE) --no-print-directory test-suites

test-suites:
	@if (( $(JOBS) >= 2 )); then \
	  $(MAKE) --no-print-directory -k -j3 --output-sync=target JOBS=$(SHARE) BUILD_JOBS=$$(( 2 * $(JOBS) )) \
	    AFTER_BUILD=native test-frontend test-native test-browser; \
	else \
	  $(MAKE) --no-print-directory -k native test-native test-frontend test-browser; \
	fi

# What CTest and the browser tests wait for (only `make test` sets it).
AFTER_BUILD ?=

# A test's ceiling in CTest follows the waits' scale (PLIM_TEST_TIMEOUT_SCALE).
CTEST_TIMEOUT = $(shell awk -v s="$${PLIM_TEST_TIMEOUT_SCALE:-1}" 'BEGIN { s += 0; if (s <= 0) s = 1; printf "%d", 600 * s }')

test-native: $(AFTER_BUILD)
	cd $(NATIVE_BUILD) && ctest --output-on-failure -j$(JOBS) --timeout $(CTEST_TIMEOUT)

test-frontend:
	cd $(APP) && npm run --silent typecheck && node src/test/run.mjs --maxWorkers=$(JOBS)

test-browser: $(AFTER_BUILD)
	@if [[ -f $(APP)/e2e/run.mjs ]]; then cd $(APP) && node e2e/run.mjs; else echo "No browser tests yet."; fi

bench: native
	@if [[ -x $(ROOT)/scripts/bench.sh ]]; then $(ROOT)/scripts/bench.sh; else echo "No benchmarks yet."; fi

clean:
	rm -rf $(ROOT)/build $(APP)/dist
