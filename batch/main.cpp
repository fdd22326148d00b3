// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batchrun.h"

// Hands the command line to RunBatch and returns its exit status.
int main(int argc, char** argv) {
  return kiln::RunBatch(argc, argv);
}
