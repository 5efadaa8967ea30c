# The README's two commands: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PORT ?= 8080

.PHONY: run test bootstrap web server test-cpp test-web test-e2e test-fuzz bench-server clean

bootstrap:
	./scripts/bootstrap

web: bootstrap
	npm run build

server: web
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVELTRANO_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS)

run: server
	$(BUILD)/bin/veltrano-server --data ./data --web web/dist --port $(PORT)

# A test that hangs fails after five minutes rather than holding the run (the slowest takes 20 s).
test-cpp: server
	cd $(BUILD) && ctest --output-on-failure --timeout 300 -j$(JOBS)

test-web: bootstrap
	npm test

test-e2e: server
	npm run test:e2e

# The query-string parser, the body-to-row path, the report CSV writer and every procedure's
# and function's arguments under libFuzzer, 15 s each, when clang's fuzzer runtime is present.
# A fixed seed: a slower machine runs a prefix of the inputs tried here, so CI repeats what passed.
FUZZ_TARGETS = fuzz_query_parser fuzz_body_rows fuzz_report_csv fuzz_procedure_args
test-fuzz: server
	@if [ -x $(BUILD)/bin/fuzz_query_parser ]; then \
	  cmake --build $(BUILD) -j$(JOBS) --target $(FUZZ_TARGETS) || exit 1; \
	  dir=$$(mktemp -d); cd $$dir; \
	  for t in $(FUZZ_TARGETS); do \
	    $(CURDIR)/$(BUILD)/bin/$$t -seed=1 -max_total_time=15 -max_len=1024 >$$t.log 2>&1; \
	    rc=$$?; echo "$$t:"; tail -3 $$t.log; [ $$rc -eq 0 ] || exit $$rc; \
	  done; \
	else echo "fuzz: skipped (no clang fuzzer runtime)"; fi

test: test-cpp test-web test-e2e test-fuzz
	@echo "All test suites passed."

clean:
	rm -rf $(BUILD) web/dist
