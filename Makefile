# The README's two commands: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PORT ?= 8080

.PHONY: run test bootstrap web server test-cpp test-web test-e2e test-fuzz bench-server clean \
        phase-times-reset

# Each phase notes how long it took, so `make test` ends with where its time went.
PHASE_TIMES = $(CURDIR)/$(BUILD)/phase-times
# $(call timed,PHASE,COMMAND): runs COMMAND, then adds its wall-clock seconds to PHASE's line.
timed = @start=$$(date +%s); $(2) || exit $$?; mkdir -p $(dir $(PHASE_TIMES)); \
	echo "$(1) $$(( $$(date +%s) - start ))" >> $(PHASE_TIMES)

phase-times-reset:
	@mkdir -p $(dir $(PHASE_TIMES)); : > $(PHASE_TIMES)

bootstrap:
	$(call timed,bootstrap,./scripts/bootstrap)

web: bootstrap
	$(call timed,build,npm run build)

server: web
	$(call timed,build,cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVELTRANO_WERROR=ON $(CMAKE_FLAGS))
	$(call timed,build,cmake --build $(BUILD) -j$(JOBS))

run: server
	$(BUILD)/bin/veltrano-server --data ./data --web web/dist --port $(PORT)

# The tests' databases and files go to memory where it has room (peak about 400 MB at 8 jobs):
# a sync there costs nothing, and the tests check what the server does, not the disk; the
# power-cut tests model the disk themselves. A test that hangs fails after five minutes.
TEST_TMPDIR = $(shell [ -d /dev/shm ] && [ -w /dev/shm ] && \
	[ "$$(df --output=avail -k /dev/shm 2>/dev/null | tail -1)" -gt 1048576 ] 2>/dev/null && \
	echo /dev/shm || echo $${TMPDIR:-/tmp})
test-cpp: server
	$(call timed,CTest,cd $(BUILD) && TMPDIR=$(TEST_TMPDIR) ctest --output-on-failure --timeout 300 -j$(JOBS))

test-web: bootstrap
	$(call timed,Vitest,npm test)

test-e2e: server
	$(call timed,browser suite,npm run test:e2e)

# The query-string parser, the body-to-row path, the report CSV writer and every procedure's
# and function's arguments under libFuzzer, 15 s each, when clang's fuzzer runtime is present.
# A fixed seed: a slower machine runs a prefix of the inputs tried here, so CI repeats what passed.
# The targets run side by side, one a core, each for its own 15 s.
FUZZ_TARGETS = fuzz_query_parser fuzz_body_rows fuzz_report_csv fuzz_procedure_args
FUZZ_RUN = dir=$$(mktemp -d) && cd $$dir && \
	printf '%s\n' $(FUZZ_TARGETS) | xargs -P $(JOBS) -I{} sh -c \
	  '$(CURDIR)/$(BUILD)/bin/{} -seed=1 -max_total_time=15 -max_len=1024 >{}.log 2>&1; echo $$? >{}.rc'; \
	rc=0; for t in $(FUZZ_TARGETS); do \
	  echo "$$t:"; tail -3 $$t.log; [ "$$(cat $$t.rc)" = 0 ] || rc=1; \
	done; exit $$rc
test-fuzz: server
	@if [ -x $(BUILD)/bin/fuzz_query_parser ]; then \
	  $(MAKE) --no-print-directory fuzz-build fuzz-run; \
	else echo "fuzz: skipped (no clang fuzzer runtime)"; fi

.PHONY: fuzz-build fuzz-run
fuzz-build:
	$(call timed,fuzz build,cmake --build $(BUILD) -j$(JOBS) --target $(FUZZ_TARGETS))
fuzz-run:
	$(call timed,fuzzing,($(FUZZ_RUN)))

test: phase-times-reset test-cpp test-web test-e2e test-fuzz
	@echo "All test suites passed. Time per phase:"
	@awk '{ t = $$NF; $$NF = ""; sub(/ $$/, ""); if (!($$0 in s)) o[n++] = $$0; s[$$0] += t; all += t } \
	  END { for (i = 0; i < n; i++) printf "  %-14s %3dm %02ds\n", o[i], s[o[i]] / 60, s[o[i]] % 60; \
	        printf "  %-14s %3dm %02ds\n", "total", all / 60, all % 60 }' $(PHASE_TIMES)

clean:
	rm -rf $(BUILD) web/dist
