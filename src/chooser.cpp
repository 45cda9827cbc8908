#include "chooser.h"

namespace kyx {

void choose() {}

}  // namespace kyx
