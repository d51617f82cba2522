// These tests measure the resident size of the process: a block the engine
// frees goes back to the allocator for reuse at once, instead of waiting in
// AddressSanitizer's quarantine (where a build has it), which would make
// every freed block look like memory still in use.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=1"; }
