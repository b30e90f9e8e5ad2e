BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test sanitize tsan run bench clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# One process per test suite (DV_TEST_BY_SUITE): a process per case would spend more on starting
# than on most cases. `ctest -R Name` in the build folder still runs one case.
test: build
	@cd $(BUILD_DIR) && DV_TEST_BY_SUITE=1 ctest -j $(JOBS) --output-on-failure --timeout 600

# The tests under AddressSanitizer and UndefinedBehaviorSanitizer, in a folder of their own.
# Any report fails the run; leaks inside the Firebird client library are not ours
# (scripts/lsan.supp).
SANITIZE_DIR ?= build-sanitize
SANITIZE_FLAGS = -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
# intercept_tls_get_addr=0: GCC 12's runtime can take a heap block that happens to sit at offset 16 of
# a page for an old glibc TLS header and feed a bogus range to the leak tracer, which then crashes
# ("Tracer caught signal 11") after every test has passed; which process hits it depends on the
# environment's size, so it came and went with how a test was started.
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:intercept_tls_get_addr=0 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

sanitize: deps
	@cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE_FLAGS)" \
		-DCMAKE_SHARED_LINKER_FLAGS="$(SANITIZE_FLAGS)" >/dev/null
	@env $(SANITIZE_ENV) cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@cd $(SANITIZE_DIR) && env $(SANITIZE_ENV) ctest -j $(JOBS) --output-on-failure --timeout 1800

# The tests of the synchronisation worker and of what it shares with the main thread under
# ThreadSanitizer, in a folder of their own (only their target is built): those of the
# background worker and the photo downloads of a card beside the background's. Reports inside
# libraries that are not built with the sanitizer (the Firebird engine, Qt, GLib, cpp-httplib,
# glibc's tzset), whose own synchronisation it cannot see, are suppressed by scripts/tsan.supp.
TSAN_DIR ?= build-tsan
TSAN_FLAGS = -fsanitize=thread -fno-omit-frame-pointer
# detect_deadlocks=0: the Firebird engine holds more locks at once than the deadlock detector
# can follow (its CHECK fails). The build makes the test databases with an instrumented mkdb,
# whose reports are not what is tested.
TSAN_ENV = TSAN_OPTIONS=suppressions=$(CURDIR)/scripts/tsan.supp:detect_deadlocks=0:halt_on_error=1
TSAN_BUILD_ENV = TSAN_OPTIONS=detect_deadlocks=0:report_bugs=0
TSAN_TESTS ?= SyncManagerTest|SyncEnginesTest.InteractiveAndBackgroundPhotoDownloadsKeepTheirOwnPictures

tsan: deps
	@cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_CXX_FLAGS="$(TSAN_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(TSAN_FLAGS)" \
		-DCMAKE_SHARED_LINKER_FLAGS="$(TSAN_FLAGS)" >/dev/null
	@env $(TSAN_BUILD_ENV) cmake --build $(TSAN_DIR) -j $(JOBS) --target test_sync
	@cd $(TSAN_DIR) && env $(TSAN_ENV) ctest -j $(JOBS) -R '$(TSAN_TESTS)' --output-on-failure --timeout 1800

# Dorvanta on the demo agency (logins in db/demo/README.md). The run folder is the
# program's folder: the ini file and the demo database are made there when missing
# (delete $(RUN_DIR)/demo.fdb to start from the demo again).
RUN_DIR = $(BUILD_DIR)/run

run: build
	@test -f $(RUN_DIR)/demo.fdb || DV_SOURCE_ROOT=$(CURDIR) $(BUILD_DIR)/tools/mkdb/mkdb $(RUN_DIR)/demo.fdb db/demo
	@test -f $(RUN_DIR)/Dorvanta.ini || printf '[DB]\r\nDBName=demo.fdb\r\n' > $(RUN_DIR)/Dorvanta.ini
	@$(RUN_DIR)/Dorvanta

# Every benchmark of bench/, then one table of their figures against the bare side of the
# same work (BENCH="list start" runs those alone). Their logs and databases stay in
# $(BUILD_DIR)/bench-data. Takes about an hour; run it on a quiet computer.
BENCH ?=

bench: build
	@scripts/bench.sh $(BUILD_DIR) $(BENCH)

clean:
	rm -rf $(BUILD_DIR)
