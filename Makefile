# Shortcuts for the README's commands.
.PHONY: test run clean
test:
	@bash scripts/test.sh
run:
	@bash scripts/run.sh
clean:
	rm -rf build build-asan build-tsan build-fuzz
