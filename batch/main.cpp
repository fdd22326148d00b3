#include "batch/batchrun.h"

int main(int argc, char** argv) {
  return kiln::RunBatch(argc, argv);
}
