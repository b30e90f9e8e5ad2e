BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test run clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest -j $(JOBS) --output-on-failure --timeout 600

# Dorvanta on the demo agency (logins in db/demo/README.md). The run folder is the
# program's folder: the ini file and the demo database are made there when missing
# (delete $(RUN_DIR)/demo.fdb to start from the demo again).
RUN_DIR = $(BUILD_DIR)/run

run: build
	@test -f $(RUN_DIR)/demo.fdb || DV_SOURCE_ROOT=$(CURDIR) $(BUILD_DIR)/tools/mkdb/mkdb $(RUN_DIR)/demo.fdb db/demo
	@test -f $(RUN_DIR)/Dorvanta.ini || printf '[DB]\r\nDBName=demo.fdb\r\n' > $(RUN_DIR)/Dorvanta.ini
	@$(RUN_DIR)/Dorvanta

clean:
	rm -rf $(BUILD_DIR)
