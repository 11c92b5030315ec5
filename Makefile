# Set-up commands: each installs what is missing (Debian and npm packages),
# then builds. See README.md.
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test bench format

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD)
	@echo "built $(BUILD)/varnoket"

run: build
	@scripts/run.sh $(BUILD)/varnoket

test: CMAKE_FLAGS += -DVARNOKET_WERROR=ON
test: build
	@scripts/test.sh $(BUILD)

bench: build
	@scripts/bench.sh $(BUILD)

format: deps
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format -i
	@cd web && npx prettier --write . >/dev/null && npx eslint --fix .
	@npx --prefix web prettier --config web/.prettierrc.json --write testing/service tests/e2e bench/*.mjs >/dev/null
