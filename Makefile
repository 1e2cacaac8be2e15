# The two commands of the README: `make test` and `make demo`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps deps-build build programs test sanitize release fuzz-build fuzz coverage demo \
  demo-settings install bench-build bench format format-check clean

all: build

# The Debian packages, in two lists. BUILD_DEPS are what building and
# running the programs needs (`make demo`, `make install`); TEST_DEPS the
# rest, for the tests, the benchmarks, the sanitizer and fuzz builds, the
# man-page checks, the network tests and the format check (`make test` and the other
# targets). `make deps` installs both, `make deps-build` the first only;
# each installs only the packages that are missing (checked with dpkg -s),
# as root or through sudo, and with everything present prints nothing.
BUILD_DEPS := build-essential cmake libcli11-dev nlohmann-json3-dev
TEST_DEPS := libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev llvm-14 \
  man-db groff-base binkd clang-format
DEPS := $(BUILD_DEPS) $(TEST_DEPS)

# The sub-makes that CMake's build runs say nothing of the folders they
# enter.
MAKEFLAGS += --no-print-directory

deps:
	@$(call install_missing,$(DEPS))

deps-build:
	@$(call install_missing,$(BUILD_DEPS))

define install_missing
command -v dpkg >/dev/null 2>&1 || { echo "make deps: no dpkg here; install by hand: $(1)"; exit 0; }; \
missing=""; \
for p in $(1); do \
  dpkg -s "$$p" 2>/dev/null | grep -q '^Status: install ok installed' || missing="$$missing $$p"; \
done; \
[ -z "$$missing" ] && exit 0; \
if [ "$$(id -u)" = 0 ]; then sudo=""; \
elif command -v sudo >/dev/null 2>&1; then sudo="sudo"; \
else echo "make deps: missing packages:$$missing (run as root or install them by hand)"; exit 1; fi; \
echo "make deps: installing$$missing"; \
export DEBIAN_FRONTEND=noninteractive; \
$$sudo apt-get -qq -o DPkg::Lock::Timeout=300 update && \
$$sudo apt-get -qq -y -o DPkg::Lock::Timeout=300 install --no-install-recommends $$missing >/dev/null
endef

# Every build made here treats warnings as errors (PAIRLOOM_WERROR); a
# plain `cmake` does not, so that a sysop's newer compiler is no obstacle.
WERROR := -DPAIRLOOM_WERROR=ON

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAIRLOOM_TESTS=ON $(WERROR)
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole test suite built with clang under the address and undefined-
# behaviour sanitizers (any report ends the test that caused it), and the
# optimised Release build with GCC at -O3, each in a folder of its own.
SANITIZE_BUILD ?= build-sanitize
RELEASE_BUILD ?= build-release
SANITIZE_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer

sanitize: deps
	CXX=clang++ cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR) \
	  -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)"
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS)

release: deps
	CXX=g++ cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release $(WERROR) \
	  -DCMAKE_CXX_FLAGS_RELEASE="-O3 -DNDEBUG"
	cmake --build $(RELEASE_BUILD) -j $(JOBS)
	cd $(RELEASE_BUILD) && ctest --output-on-failure -j $(JOBS)

# The fuzz targets (fuzz/), built with clang, libFuzzer and the address and
# undefined-behaviour sanitizers, each run for FUZZ_SECONDS over its seeds
# (fuzz/corpus/NAME) and what earlier runs found (build-fuzz/corpus/NAME).
# A finding (a crash, a sanitizer report, a property of fuzz/session_checks.h
# that does not hold) is written to build-fuzz/findings/ and ends the run
# with an error; each target's log is build-fuzz/NAME.log. The targets run
# in an empty folder, build-fuzz/run; after them that folder must still be
# empty, nothing in the clone (outside build-fuzz and .git, whose objects a
# local clone shares with the repository it came from, so that git work there
# touches them) may be newer than the start of the run, and the top of the
# file system must hold no new name. A new target is one more name here and
# one more line in fuzz/CMakeLists.txt.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := session drop_file member_file question_file mailbox question_text league_packet \
  line_editor settings_file
FUZZ_FLAGS := -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all \
  -fno-omit-frame-pointer
FUZZ_DIR := $(abspath $(FUZZ_BUILD))

fuzz-build: deps
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DPAIRLOOM_FUZZ=ON -DPAIRLOOM_TESTS=OFF $(WERROR) \
	  -DPAIRLOOM_COVERAGE=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)"
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS:%=%_fuzzer)

fuzz: fuzz-build
	@set -e; mkdir -p "$(FUZZ_DIR)/findings"; \
	run="$(FUZZ_DIR)/run"; stamp="$(FUZZ_DIR)/run.stamp"; \
	rm -rf "$$run"; mkdir -p "$$run"; touch "$$stamp"; root="$$(ls -A /)"; \
	for t in $(FUZZ_TARGETS); do \
	  mkdir -p "$(FUZZ_DIR)/corpus/$$t"; \
	  if ! (cd "$$run" && "$(FUZZ_DIR)/$${t}_fuzzer" -max_total_time=$(FUZZ_SECONDS) -timeout=1 \
	      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$(FUZZ_DIR)/findings/$$t-" \
	      "$(FUZZ_DIR)/corpus/$$t" "$(CURDIR)/fuzz/corpus/$$t") > "$(FUZZ_DIR)/$$t.log" 2>&1; then \
	    tail -n 60 "$(FUZZ_DIR)/$$t.log"; echo "fuzz: $$t found a fault"; exit 1; \
	  fi; \
	  echo "fuzz: $$t $(FUZZ_SECONDS) s: $$(grep -a -o 'cov: [0-9]*' "$(FUZZ_DIR)/$$t.log" | tail -n 1)," \
	    "$$(grep -a -o 'exec_per_sec: *[0-9]*' "$(FUZZ_DIR)/$$t.log" | tr -s ' ') executions/s"; \
	done; \
	outside="$$(ls -A "$$run"; ls -A / | grep -vxF "$$root" | sed 's|^|/|'; \
	  find "$(CURDIR)" \( -path "$(FUZZ_DIR)" -o -path "$(CURDIR)/.git" \) -prune -o -newer "$$stamp" -print)"; \
	if [ -n "$$outside" ]; then \
	  echo "fuzz: the fuzz runs created or changed files outside their folder:"; \
	  echo "$$outside"; exit 1; \
	fi

# Line coverage of the fuzz targets' corpora (the seeds and what fuzz runs
# kept in build-fuzz/corpus), per folder of the code they reach: the targets
# built with clang's coverage instrumentation and a main that runs each
# input once, the profiles merged and reported by llvm-cov. The report is
# build-coverage/coverage.txt (per folder), build-coverage/files.txt (per
# file) and build-coverage/html/.
COVERAGE_BUILD ?= build-coverage
COVERAGE_DIR := $(abspath $(COVERAGE_BUILD))
LLVM_BIN ?= /usr/lib/llvm-14/bin

coverage: deps
	CXX=clang++ cmake -S . -B $(COVERAGE_BUILD) -DPAIRLOOM_FUZZ=ON -DPAIRLOOM_TESTS=OFF \
	  -DPAIRLOOM_COVERAGE=ON -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping"
	cmake --build $(COVERAGE_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS:%=%_fuzzer)
	@set -e; rm -rf "$(COVERAGE_DIR)/profiles" "$(COVERAGE_DIR)/run"; \
	mkdir -p "$(COVERAGE_DIR)/profiles" "$(COVERAGE_DIR)/run"; \
	for t in $(FUZZ_TARGETS); do \
	  (cd "$(COVERAGE_DIR)/run" && LLVM_PROFILE_FILE="$(COVERAGE_DIR)/profiles/$$t.profraw" \
	    "$(COVERAGE_DIR)/$${t}_fuzzer" "$(CURDIR)/fuzz/corpus/$$t" "$(FUZZ_DIR)/corpus/$$t" \
	    | sed "s/^/coverage: $$t: /"); \
	done; \
	"$(LLVM_BIN)/llvm-profdata" merge -sparse "$(COVERAGE_DIR)"/profiles/*.profraw \
	  -o "$(COVERAGE_DIR)/corpora.profdata"; \
	objects="$(COVERAGE_DIR)/session_fuzzer"; \
	for t in $(filter-out session,$(FUZZ_TARGETS)); do objects="$$objects -object $(COVERAGE_DIR)/$${t}_fuzzer"; done; \
	ignore='^(/usr/|$(CURDIR)/fuzz/|$(CURDIR)/tests/)'; \
	"$(LLVM_BIN)/llvm-cov" report $$objects -instr-profile="$(COVERAGE_DIR)/corpora.profdata" \
	  -ignore-filename-regex="$$ignore" > "$(COVERAGE_DIR)/files.txt"; \
	"$(LLVM_BIN)/llvm-cov" show $$objects -instr-profile="$(COVERAGE_DIR)/corpora.profdata" \
	  -ignore-filename-regex="$$ignore" -format=html -output-dir="$(COVERAGE_DIR)/html"; \
	awk 'index($$1, "/") > 1 && $$1 !~ /^-/ { folder = substr($$1, 1, index($$1, "/") - 1); \
	    lines[folder] += $$8; missed[folder] += $$9 } \
	  END { for (f in lines) printf "%-10s %8d %8d %7.1f%%\n", f, lines[f], missed[f], \
	      lines[f] ? 100 * (lines[f] - missed[f]) / lines[f] : 0 }' \
	  "$(COVERAGE_DIR)/files.txt" | sort > "$(COVERAGE_DIR)/coverage.body"; \
	{ printf "%-10s %8s %8s %8s\n" folder lines missed covered; cat "$(COVERAGE_DIR)/coverage.body"; } \
	  > "$(COVERAGE_DIR)/coverage.txt"; rm -f "$(COVERAGE_DIR)/coverage.body"; \
	cat "$(COVERAGE_DIR)/coverage.txt"

# A local session of the door in this terminal, against a demo board folder
# $(BUILD)/demo made on first use: an initialized member file seeded with
# 300 members, the local caller (named $USER, or Sysop) among them with a
# welcome message waiting, a parameter file for that caller, a settings
# file that clears the screen with the ANSI sequence and the sample
# questionnaire compiled (again whenever the sample is newer).
# Only the programs are built, not the tests. Remove $(BUILD)/demo to start
# over. With DROPFILE=door32 the same board runs from a DOOR32.SYS for a
# new caller, "Door32 Guest" (no gender in it: the door asks).
DEMO_BUILD := $(abspath $(BUILD))
DEMO := $(DEMO_BUILD)/demo
PROGRAMS := pairloom pairinit pairadmin pairquery pairnet

# A build folder that `make demo` or `make install` makes first is
# configured without the tests, whose packages the build needs not have;
# `make test` turns them on in it.
programs: deps-build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DPAIRLOOM_TESTS=OFF)
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS)

# The demo board's settings file (kept when it is there): the screen is
# cleared with the ANSI sequence, which terminals of today understand.
demo-settings:
	@mkdir -p "$(DEMO)"
	@if [ ! -f "$(DEMO)/pairloom.ini" ]; then \
	  printf '%s\n' '; The door'"'"'s settings (see docs/sysop.md).' '[screen]' \
	    '; A terminal of today takes a form feed for a line feed.' 'clear = ansi' \
	    > "$(DEMO)/pairloom.ini"; \
	fi

demo: programs demo-settings
	@caller="$$(printf '%.25s' "$${USER:-Sysop}")"; \
	if [ ! -f "$(DEMO)/people.dat" ]; then \
	  cd "$(DEMO)" && "$(DEMO_BUILD)/pairinit" && \
	  "$(DEMO_BUILD)/pairadmin" seed 300 --seed 1 --caller "$$caller" --caller-gender M; \
	fi; \
	if [ ! -f "$(DEMO)/door.sys" ]; then \
	  printf '%s\r\n' 0 "$$caller" LOCAL DEMO 100 M 0 "$$(date +%m/%d/%y)" 80 24 0 \
	    0 0 0 0 3600 ./ '' pairloom.log > "$(DEMO)/door.sys"; \
	fi
	@if [ ! -f "$(DEMO)/query.dat" ] || [ query/sample_questions.txt -nt "$(DEMO)/query.dat" ]; then \
	  "$(DEMO_BUILD)/pairquery" compile query/sample_questions.txt "$(DEMO)/query.dat"; \
	fi
	@if [ "$(DROPFILE)" = door32 ] && [ ! -f "$(DEMO)/door32.sys" ]; then \
	  printf '%s\r\n' 0 -1 0 "Pairloom demo" 1 "$${USER:-Sysop}" "Door32 Guest" 100 60 1 1 \
	    > "$(DEMO)/door32.sys"; \
	fi
	@cd "$(DEMO)" && "$(DEMO_BUILD)/pairloom" $(if $(filter door32,$(DROPFILE)),door32.sys,door.sys)

# Installs the programs, the sample questionnaire and the man pages under
# $(PREFIX) (bin, share/pairloom, share/man/man1); DESTDIR stages the tree.
PREFIX ?= /usr/local

install: programs
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The scoring pass of the match list against a plain read of a member file
# of 32,766 members (in-process), the same pass over 32,766 members here and
# 32,766 of other boards of a league against the pass over the members here
# alone, the door's peak memory over a whole
# session with 10 and with 32,766 members, and whole-process runs of the
# door (lookup, scoring pass; to a file, a pipe and a pseudo-terminal) next
# to a net cat of the file, the peak memory with 50 MB mailboxes, and
# sixteen doors scoring at once while four save, from an optimised build of
# its own.
BENCH_BUILD ?= build-bench
BENCH_ROUNDS ?= 150

# bench-build only builds them, as CI does, so that they cannot rot.
BENCH_TARGETS := scoring_bench league_bench peak_memory door_bench nodes_bench pairloom

bench-build: deps
	cmake -S . -B $(BENCH_BUILD) -DPAIRLOOM_BENCH=ON -DPAIRLOOM_TESTS=OFF -DCMAKE_BUILD_TYPE=Release \
	  $(WERROR)
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target $(BENCH_TARGETS)

bench: bench-build
	$(BENCH_BUILD)/scoring_bench --benchmark_report_aggregates_only=true
	$(BENCH_BUILD)/league_bench --benchmark_report_aggregates_only=true
	$(BENCH_BUILD)/peak_memory
	$(BENCH_BUILD)/door_bench $(BENCH_ROUNDS)
	$(BENCH_BUILD)/nodes_bench

# The C++ lines changed since FORMAT_BASE, against .clang-format:
# format-check shows what clang-format would change and fails if anything,
# format changes those lines in place. Lines older than the base are left
# as they are, so that formatting never rewrites whole files under work
# that is going on elsewhere.
FORMAT_BASE ?= dfcf1e4c7bbbbe181b984c973d9ef34ded08bb3e

format-check:
	@out="$$(git clang-format --diff --extensions cpp,h $(FORMAT_BASE) 2>&1)"; \
	case "$$out" in diff*) printf '%s\n' "$$out"; \
	  echo "format-check: these lines are not formatted; 'make format' formats them"; exit 1;; esac

format:
	@git clang-format --extensions cpp,h $(FORMAT_BASE)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(RELEASE_BUILD) $(FUZZ_BUILD) $(COVERAGE_BUILD) $(BENCH_BUILD)
