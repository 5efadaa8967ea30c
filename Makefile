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

test-cpp: server
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

test-web: bootstrap
	npm test

test-e2e: server
	npm run test:e2e

# The query-string parser under libFuzzer for 30 s, when clang's fuzzer runtime is present.
test-fuzz: server
	@if [ -x $(BUILD)/bin/fuzz_query_parser ]; then \
	  dir=$$(mktemp -d); cd $$dir; $(CURDIR)/$(BUILD)/bin/fuzz_query_parser -max_total_time=30 -max_len=1024 >fuzz.log 2>&1; \
	  rc=$$?; tail -3 fuzz.log; exit $$rc; \
	else echo "fuzz: skipped (no clang fuzzer runtime)"; fi

test: test-cpp test-web test-e2e test-fuzz
	@echo "All test suites passed."

clean:
	rm -rf $(BUILD) web/dist
