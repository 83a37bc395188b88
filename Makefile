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
export JOBS VERBOSE PLIM_TEST_TIMEOUT_SCALE
# Compile jobs: one a core, but for the build `make test` makes (below).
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
# Built once, then the three suites: side by side wherever there are two
# cores or more (each sizing its workers from its share), so that one
# suite's waits leave room for another's work; one after the other on a
# single core. Every suite runs even when one fails.
# Its build runs four compile jobs more than there are cores: beside other
# work on the same cores every process gets about an equal turn, so one job
# a core got only a fifth of them beside four busy processes on each.
# First of all, before its own build loads the machine, it sets the scale
# of every ceiling from how fast the machine is now (scripts/timeout-scale.sh,
# which prints it on its line; a setting of PLIM_TEST_TIMEOUT_SCALE wins).
test:
	@scale="$$($(ROOT)/scripts/timeout-scale.sh)" && \
	  $(MAKE) --no-print-directory native BUILD_JOBS=$$(( $(JOBS) + 4 )) && \
	  $(MAKE) --no-print-directory test-suites PLIM_TEST_TIMEOUT_SCALE="$$scale"

test-suites:
	@echo "Running the test suites: native, front end and browser."
	@if (( $(JOBS) >= 2 )); then \
	  $(MAKE) --no-print-directory -k -j3 --output-sync=target JOBS=$(SHARE) test-native test-frontend test-browser; \
	else \
	  $(MAKE) --no-print-directory -k test-native test-frontend test-browser; \
	fi

# A test's ceiling in CTest follows the waits' scale (PLIM_TEST_TIMEOUT_SCALE).
CTEST_TIMEOUT = $(shell awk -v s="$(or $(PLIM_TEST_TIMEOUT_SCALE),1)" 'BEGIN { s += 0; if (s <= 0) s = 1; printf "%d", 600 * s }')

test-native:
	cd $(NATIVE_BUILD) && ctest --output-on-failure -j$(JOBS) --timeout $(CTEST_TIMEOUT)

# Vitest, the longest of the three, runs twice its share of workers: it then
# takes more of the cores while the other two run, and on its own it still
# has enough workers to keep them busy beside other work.
test-frontend:
	cd $(APP) && npm run --silent typecheck && node src/test/run.mjs --maxWorkers=$$(( $(JOBS) * 2 ))

test-browser:
	@if [[ -f $(APP)/e2e/run.mjs ]]; then cd $(APP) && node e2e/run.mjs; else echo "No browser tests yet."; fi

bench: native
	@if [[ -x $(ROOT)/scripts/bench.sh ]]; then $(ROOT)/scripts/bench.sh; else echo "No benchmarks yet."; fi

clean:
	rm -rf $(ROOT)/build $(APP)/dist
