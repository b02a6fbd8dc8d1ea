// The program's own pseudo-random numbers: fast, not for security.
#pragma once

// A uniformly distributed integer from low to high, both included (low and
// high are swapped when given the wrong way round). Each thread has its own
// generator, seeded once from the clock at its first use.
int randomInt(int low, int high);
