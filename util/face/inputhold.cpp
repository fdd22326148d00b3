// SPDX-License-Identifier: GPL-3.0-or-later
#include <utility>

#include "util/face/eventpump.h"

namespace kiln {

namespace {
std::function<std::unique_ptr<InputHold>()>& Holder() {
  static std::function<std::unique_ptr<InputHold>()> holder;
  return holder;
}
}  // namespace

void SetInputHolder(std::function<std::unique_ptr<InputHold>()> holder) {
  Holder() = std::move(holder);
}

std::unique_ptr<InputHold> HoldInput() {
  // The first call fetches the stored function, the second runs it. With none installed the result
  // is a null pointer, which callers must expect.
  return Holder() ? Holder()() : nullptr;
}

}  // namespace kiln
