#include "app/startup.h"

#include "platform/application.h"

namespace kiln {

int RunKilnmark(int argc, char** argv) {
  KilnApplication app(argc, argv);
  return 0;
}

}  // namespace kiln
