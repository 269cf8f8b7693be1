#pragma once
// Heap allocations made through the global operator new since the program started. Linking
// vexa_bench_support replaces the global allocation functions with counting ones over malloc.
long allocationCount();
