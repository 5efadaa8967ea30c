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

test: test-cpp test-web test-e2e
	@echo "All test suites passed."

clean:
	rm -rf $(BUILD) web/dist
