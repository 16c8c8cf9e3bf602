# make test  - install missing packages, build, run every test, then again under ASan+UBSan
# make demo  - build what the demo runs (vhost, the add-on, Pavlen) and run the demo drawing
#              through calculate and play
# make bench - build and run the benchmarks
# make fuzz  - run every fuzz target for FUZZ_SECONDS each (clang, libFuzzer, ASan+UBSan)
JOBS ?= $(shell nproc)
BUILD ?= build
SAN_BUILD ?= build-san
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 300
# Each fuzz target <name>_fuzzer has its seed corpus in fuzz/corpus/<name>.
FUZZ_TARGETS = drawing_reader change_line settings
FUZZ_ENV = ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# What the demo runs: the host program, the add-on library and the continuous-play assistant.
DEMO_TARGETS = vhost Quorin pavlen

.PHONY: deps build build-demo build-san build-fuzz test test-plain test-san test-fuzz fuzz demo bench clean

deps:
	@tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

build-demo: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS) --target $(DEMO_TARGETS)

build-san: deps
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUORIN_SANITIZE=ON -DQUORIN_BENCH=OFF
	cmake --build $(SAN_BUILD) -j$(JOBS)

test-plain: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

test-san: build-san
	ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --test-dir $(SAN_BUILD) --output-on-failure -j$(JOBS)

build-fuzz: deps
	cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target $(addsuffix _fuzzer,$(FUZZ_TARGETS))

# A regression run of seconds: every seed once, then a short fixed-seed run from a
# copy of the corpus (what it finds stays out of the tree).
test-fuzz: build-fuzz
	@for t in $(FUZZ_TARGETS); do \
	  echo "fuzz regression: $$t"; \
	  $(FUZZ_ENV) $(FUZZ_BUILD)/$${t}_fuzzer fuzz/corpus/$$t/* || exit 1; \
	  rm -rf $(FUZZ_BUILD)/regression/$$t && mkdir -p $(FUZZ_BUILD)/regression/$$t && \
	  cp fuzz/corpus/$$t/* $(FUZZ_BUILD)/regression/$$t/ && \
	  $(FUZZ_ENV) $(FUZZ_BUILD)/$${t}_fuzzer -seed=1 -runs=20000 -max_total_time=20 \
	    -artifact_prefix=$(FUZZ_BUILD)/ $(FUZZ_BUILD)/regression/$$t || exit 1; \
	done

test: test-plain test-san test-fuzz

# Fuzzes each target for FUZZ_SECONDS; the growing corpus and any crash input stay in
# $(FUZZ_BUILD). A crash's input goes into fuzz/corpus/<name> with its fix.
fuzz: build-fuzz
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/artifacts/$$t && \
	  $(FUZZ_ENV) $(FUZZ_BUILD)/$${t}_fuzzer -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
	    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/artifacts/$$t/ \
	    $(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t || exit 1; \
	done

demo: build-demo
	@tools/demo.sh $(BUILD)

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD)
