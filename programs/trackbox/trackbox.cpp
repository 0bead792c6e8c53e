#include "programs/trackbox/trackbox.hpp"

int trackbox_main(model& m) {
  (void)m;
  return 0;
}
