/*
 * Passes the command line to RunKilnmark without hooks; its result becomes the exit code.
 */
#include "app/startup.h"

int main(int argc, char** argv) {
  return kiln::RunKilnmark(argc, argv);
}
