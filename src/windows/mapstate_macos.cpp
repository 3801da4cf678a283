#include "windows/mapstate.h"

namespace ilvo {

// Showing a window there brings it back as it was; no hints to mend.
void mapInNormalState(QWindow *) { }

} // namespace ilvo
